// The SDL backend without a display (SDL's dummy video driver): the one-instance lock, the
// window's frame loop paced at 60 per second, closing, the player's keys, the pause and the
// volume keys.
#include <fcntl.h>
#include <sys/file.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "kit_present.h"
#include "kit_test_util.h"

namespace {

void PushKey(SDL_Scancode key, bool down = true) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = key;
    SDL_PushEvent(&e);
}

void PushTap(SDL_Scancode key) {
    PushKey(key, true);
    PushKey(key, false);
}

class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        KitReset();
        KitSelectBackend(KitBackend::Sdl);
    }
    void TearDown() override {
        KitReset();
        KitSelectBackend(KitBackend::Headless);
        std::filesystem::current_path(home_);
    }
    std::filesystem::path home_;
    common::TempDir temp_{"kit-sdl"};
    const std::filesystem::path& dir_ = temp_.Path();
};

TEST_F(SdlBackendTest, SecondInstanceIsRefusedBeforeAnyWindow) {
    // Another process's hold on the lock, as far as flock can tell.
    int other = open((dir_ / "brakmoor.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(InitKit(), -1);
    EXPECT_EQ(ProcessFrameMessages(), -1);
    EXPECT_FALSE(std::filesystem::exists("Log.txt")) << "the running instance's log is left alone";
    close(other);  // the holder ends: the lock is free again
    EXPECT_EQ(InitKit(), 0);
    EndKit();
}

TEST_F(SdlBackendTest, FrameLoopIsPacedAtSixtyAndEndsOnClose) {
    ASSERT_EQ(InitKit(), 0);
    SetWindowTitle("Brakmoor");
    ASSERT_EQ(SetScreenMode(800, 600, 16, 60), 0);
    int other = open((dir_ / "brakmoor.lock").c_str(), O_RDWR | O_CREAT, 0600);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0) << "the running kit holds the lock";
    close(other);

    int frames = 0;
    auto start = std::chrono::steady_clock::now();
    while (ProcessFrameMessages() == 0) {
        ClearDrawTarget();
        DrawFilledBox(0, 0, 10 * frames, 10, MakeColor(255, 0, 0));
        PresentBackBuffer();
        if (++frames == 60) {
            SDL_Event quit{};
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
        ASSERT_LT(frames, 1000) << "closing the window did not end the loop";
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(frames, 60);
    // Sixty frames are a second; a loaded machine may be slower, never faster.
    EXPECT_GE(seconds, 0.95);
    EXPECT_LT(seconds, 10.0);
    int w, h;
    const std::uint32_t* px;
    KitScreen(&w, &h, &px);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(px[589], 0xFF0000u) << "the sixtieth frame is on the screen";
    EXPECT_EQ(px[590], 0u);
    EndKit();
    std::ifstream log("Log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("60 frames presented"), std::string::npos) << text;
}

TEST_F(SdlBackendTest, TapShorterThanAFrameStillCountsForOneSample) {
    ASSERT_EQ(InitKit(), 0);
    ASSERT_EQ(ProcessFrameMessages(), 0);
    EXPECT_EQ(IsKeyDown(KeyRight), 0);
    // Pressed and released between two samples, as on a loaded machine.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event key{};
        key.type = type;
        key.key.keysym.scancode = SDL_SCANCODE_RIGHT;
        SDL_PushEvent(&key);
    }
    ASSERT_EQ(ProcessFrameMessages(), 0);
    EXPECT_EQ(IsKeyDown(KeyRight), 1) << "the tap is seen by the next sample";
    EXPECT_EQ(IsKeyDown(KeyLeft), 0);
    ASSERT_EQ(ProcessFrameMessages(), 0);
    EXPECT_EQ(IsKeyDown(KeyRight), 0) << "and only by that one";
    EndKit();
}

// F11 and Alt+Enter toggle fullscreen and are never the game's keys; Enter alone, or with more
// than Alt, stays an ordinary key. The change is told to the program once, at the latest at EndKit.
TEST_F(SdlBackendTest, FullscreenKeysToggleAndNeverReachTheGame) {
    struct Case {
        SDL_Scancode key;
        Uint16 mod;
        int code;  // the key's DirectInput code
        bool toggles;
    } cases[] = {
        {SDL_SCANCODE_F11, KMOD_NONE, 0x57, true},
        {SDL_SCANCODE_RETURN, KMOD_LALT, 0x1C, true},
        {SDL_SCANCODE_KP_ENTER, KMOD_RALT, 0x9C, true},
        {SDL_SCANCODE_RETURN, KMOD_NONE, 0x1C, false},
        {SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_LCTRL, 0x1C, false},
        {SDL_SCANCODE_R, KMOD_LALT, KeyR, false},
    };
    std::vector<KitPresentation> told;
    KitSetPresentation({});
    KitOnPresentationChange([&](const KitPresentation& p) { told.push_back(p); });
    ASSERT_EQ(InitKit(), 0);
    bool fullscreen = false;
    for (const Case& c : cases) {
        for (int repeat : {0, 1}) {  // a key held down repeats: one toggle only
            SDL_Event key{};
            key.type = SDL_KEYDOWN;
            key.key.repeat = static_cast<Uint8>(repeat);
            key.key.keysym.scancode = c.key;
            key.key.keysym.mod = c.mod;
            SDL_PushEvent(&key);
        }
        ASSERT_EQ(ProcessFrameMessages(), 0);
        if (c.toggles) fullscreen = !fullscreen;
        EXPECT_EQ(KitCurrentPresentation().fullscreen, fullscreen)
            << "scancode " << c.key << " mod " << c.mod;
        EXPECT_EQ(IsKeyDown(c.code), c.toggles ? 0 : 1) << "scancode " << c.key << " mod " << c.mod;
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), fullscreen ? SDL_DISABLE : SDL_ENABLE)
            << "the pointer hides while fullscreen";
        SDL_Event up{};
        up.type = SDL_KEYUP;
        up.key.keysym.scancode = c.key;
        SDL_PushEvent(&up);
        ASSERT_EQ(ProcessFrameMessages(), 0);
    }
    EXPECT_TRUE(KitCurrentPresentation().fullscreen);
    EndKit();
    ASSERT_FALSE(told.empty()) << "the change was never told";
    EXPECT_TRUE(told.back().fullscreen);
    KitOnPresentationChange(nullptr);
    KitSetPresentation({});
}

// For tools: the frame's key presses in order with their modifiers, a click shorter than a frame
// where it was made, a close request held for the tool to answer, and no part in the lock.
TEST_F(SdlBackendTest, ToolsSeePressesClicksAndCloseRequestsAndMayLeaveTheLockAlone) {
    int other = open((dir_ / "brakmoor.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);  // the game runs
    KitSkipInstanceLock();
    KitHoldCloseRequests(true);
    ASSERT_EQ(InitKit(), 0) << "a tool starts beside the game";
    ASSERT_EQ(SetScreenMode(800, 600, 16, 60), 0);
    ASSERT_EQ(ProcessFrameMessages(), 0);
    EXPECT_TRUE(KitKeyPresses().empty());

    const std::pair<SDL_Scancode, Uint16> keys[] = {{SDL_SCANCODE_Z, KMOD_LCTRL},
                                                    {SDL_SCANCODE_Z, KMOD_LCTRL | KMOD_LSHIFT},
                                                    {SDL_SCANCODE_0, 0},
                                                    {SDL_SCANCODE_PAGEDOWN, 0},
                                                    {SDL_SCANCODE_RETURN, 0}};
    for (const auto& [scancode, mod] : keys) {
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = scancode;
        key.key.keysym.mod = mod;
        SDL_PushEvent(&key);
    }
    SDL_Window* window = nullptr;  // the one window open; earlier tests' ones are gone
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* found = SDL_GetWindowFromID(id)) window = found;
    ASSERT_NE(window, nullptr);
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event click{};
        click.type = type;
        click.button.button = SDL_BUTTON_RIGHT;
        click.button.x = w * 100 / 800;  // frame point (100, 50) at the window's scale
        click.button.y = h * 50 / 600;
        SDL_PushEvent(&click);
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);

    ASSERT_EQ(ProcessFrameMessages(), 0) << "the close request is held for the tool";
    ASSERT_EQ(KitKeyPresses().size(), 5u);
    const KitKeyPress& undo = KitKeyPresses()[0];
    const KitKeyPress& redo = KitKeyPresses()[1];
    EXPECT_EQ(undo.code, KeyZ);
    EXPECT_TRUE(undo.ctrl);
    EXPECT_FALSE(undo.shift);
    EXPECT_TRUE(redo.ctrl && redo.shift);
    EXPECT_EQ(KitKeyPresses()[2].code, 0x0B);  // the digit 0
    EXPECT_EQ(KitKeyPresses()[3].code, 0xD1);  // PageDown
    EXPECT_EQ(KitKeyPresses()[4].code, 0x1C);  // Enter
    const KitPointer p = KitPointerState();
    EXPECT_EQ(p.pressed, 2u);
    EXPECT_EQ(p.held & 2u, 0u);
    EXPECT_EQ(p.pressX, 100);
    EXPECT_EQ(p.pressY, 50);
    EXPECT_TRUE(KitTakeCloseRequest());
    EXPECT_FALSE(KitTakeCloseRequest()) << "told once";

    ASSERT_EQ(ProcessFrameMessages(), 0);
    EXPECT_TRUE(KitKeyPresses().empty()) << "presses last one frame";
    EXPECT_EQ(KitPointerState().pressed, 0u);
    EndKit();
    close(other);
}

// The player's keys stand for the game's six; the keys they replace and the window's own keys
// never reach the game.
TEST_F(SdlBackendTest, PlayerKeysStandForTheGamesKeys) {
    struct Case {
        const char* name;
        KitAction action;  // given `keys` alone; KitActionCount: the defaults
        std::vector<int> keys;
        SDL_Scancode pressed;
        int seen;  // the one key of the game's the game sees, or -1 for none
    } cases[] = {
        {"W as up", KitAction(KitActionCount), {}, SDL_SCANCODE_W, KeyUp},
        {"A as left", KitAction(KitActionCount), {}, SDL_SCANCODE_A, KeyLeft},
        {"S as down", KitAction(KitActionCount), {}, SDL_SCANCODE_S, KeyDown},
        {"D as right", KitAction(KitActionCount), {}, SDL_SCANCODE_D, KeyRight},
        {"the arrow as up", KitAction(KitActionCount), {}, SDL_SCANCODE_UP, KeyUp},
        {"Escape as itself", KitAction(KitActionCount), {}, SDL_SCANCODE_ESCAPE, KeyEscape},
        {"I as up", KitAction::Up, {SDL_SCANCODE_I}, SDL_SCANCODE_I, KeyUp},
        {"W no longer up", KitAction::Up, {SDL_SCANCODE_I}, SDL_SCANCODE_W, -1},
        {"the arrow no longer up", KitAction::Up, {SDL_SCANCODE_I}, SDL_SCANCODE_UP, -1},
        {"Space as start", KitAction::Start, {SDL_SCANCODE_SPACE}, SDL_SCANCODE_SPACE, KeyR},
        {"R no longer start", KitAction::Start, {SDL_SCANCODE_SPACE}, SDL_SCANCODE_R, -1},
        {"Escape as back", KitAction::Back, {SDL_SCANCODE_ESCAPE}, SDL_SCANCODE_ESCAPE, KeyZ},
        {"the mute key", KitAction(KitActionCount), {}, SDL_SCANCODE_M, -1},
        {"the volume key", KitAction(KitActionCount), {}, SDL_SCANCODE_EQUALS, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KitPresentation p;
        if (c.action != KitAction(KitActionCount)) p.keys[static_cast<int>(c.action)] = c.keys;
        KitSetPresentation(p);
        KitUsePlayerKeys(true);
        ASSERT_EQ(InitKit(), 0);
        ASSERT_EQ(ProcessFrameMessages(), 0);
        PushKey(c.pressed);
        ASSERT_EQ(ProcessFrameMessages(), 0);
        for (int code : {KeyR, KeyZ, KeyUp, KeyDown, KeyLeft, KeyRight, KeyEscape})
            EXPECT_EQ(IsKeyDown(code), code == c.seen ? 1 : 0) << code;
        if (c.pressed == SDL_SCANCODE_M || c.pressed == SDL_SCANCODE_EQUALS) {
            EXPECT_EQ(IsKeyDown(c.pressed == SDL_SCANCODE_M ? 0x32 : 0x0D), 0)
                << "the window's key as itself";
        }
        PushKey(c.pressed, false);
        ASSERT_EQ(ProcessFrameMessages(), 0);
        EndKit();
        KitReset();
    }
    KitSetPresentation({});
}

// P pauses until P again, as an inactive window stands: ProcessFrameMessages does not return,
// and the spell is told to the recorder. Losing the focus meanwhile keeps the pause. (A pad's
// Guide button: pad_test.cpp.)
TEST_F(SdlBackendTest, PauseStandsUntilThePauseKeyAgain) {
    std::vector<std::pair<int, int>> spells;
    KitSetPresentation({});
    KitUsePlayerKeys(true);
    ASSERT_EQ(InitKit(), 0);
    KitObserveInput({nullptr, [&](int frame, int ms) { spells.push_back({frame, ms}); }, nullptr});
    ASSERT_EQ(ProcessFrameMessages(), 0);
    PresentBackBuffer();
    std::atomic<bool> returned{false};
    auto later = [&](std::vector<SDL_Event> events, bool expectStill) {
        return std::thread([&returned, events, expectStill] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (expectStill) EXPECT_FALSE(returned.load()) << "the pause ended on its own";
            for (SDL_Event e : events) SDL_PushEvent(&e);
        });
    };
    SDL_Event pause{}, pauseKey{}, lost{}, gained{};
    pause.type = pauseKey.type = SDL_KEYDOWN;
    pause.key.keysym.scancode = SDL_SCANCODE_P;
    pauseKey.key.keysym.scancode = SDL_SCANCODE_PAUSE;
    lost.type = gained.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    struct Case {
        const char* name;
        SDL_Event start;
        std::vector<SDL_Event> meanwhile;  // 300 ms in; the pause must still stand after them
        SDL_Event end;
    } cases[] = {
        {"the pause key", pause, {}, pause},
        {"the Pause key, then P", pauseKey, {}, pause},
        {"the focus lost and back", pause, {lost, gained}, pause},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A frame between pauses: SDL's poll may stop short at what the last wait left queued.
        ASSERT_EQ(ProcessFrameMessages(), 0);
        spells.clear();
        returned = false;
        SDL_Event startEvent = c.start;
        ASSERT_EQ(SDL_PushEvent(&startEvent), 1);
        std::thread first = later(c.meanwhile, true);
        std::thread second = std::thread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(700));
            EXPECT_FALSE(returned.load()) << "the pause ended before its key";
            SDL_Event end = c.end;
            SDL_PushEvent(&end);
        });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(ProcessFrameMessages(), 0);
        returned = true;
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        first.join();
        second.join();
        EXPECT_GE(ms, 650);
        ASSERT_EQ(spells.size(), 1u);
        EXPECT_EQ(spells[0].first, 2) << "told before the coming frame";
        EXPECT_GE(spells[0].second, 650);
        EXPECT_EQ(IsKeyDown(0x19), 0) << "P is not the game's";
    }
    EndKit();
}

// M mutes and unmutes, - and = step by 10 within 0 to 100 and unmute; every change is told
// to the program to be remembered.
TEST_F(SdlBackendTest, VolumeKeysStepMuteAndAreTold) {
    std::vector<KitPresentation> told;
    KitPresentation start;
    start.music = 30;
    KitSetPresentation(start);
    KitOnPresentationChange([&](const KitPresentation& p) { told.push_back(p); });
    KitUsePlayerKeys(true);
    ASSERT_EQ(InitKit(), 0);
    struct Step {
        SDL_Scancode key;
        int taps;
        int music;
        bool muted;
    } steps[] = {
        {SDL_SCANCODE_MINUS, 1, 20, false},    {SDL_SCANCODE_MINUS, 3, 0, false},
        {SDL_SCANCODE_M, 1, 0, true},          {SDL_SCANCODE_EQUALS, 1, 10, false},
        {SDL_SCANCODE_M, 1, 10, true},         {SDL_SCANCODE_M, 1, 10, false},
        {SDL_SCANCODE_EQUALS, 12, 100, false},
    };
    for (const Step& s : steps) {
        for (int i = 0; i < s.taps; ++i) PushTap(s.key);
        ASSERT_EQ(ProcessFrameMessages(), 0);
        EXPECT_EQ(KitCurrentPresentation().music, s.music) << "scancode " << s.key;
        EXPECT_EQ(KitCurrentPresentation().muted, s.muted) << "scancode " << s.key;
    }
    EndKit();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back().music, 100);
    EXPECT_FALSE(told.back().muted);
    KitOnPresentationChange(nullptr);
    KitSetPresentation({});
}

}  // namespace

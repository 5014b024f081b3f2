// Pads through the SDL backend on SDL's dummy video driver, SDL's virtual joysticks standing in
// for real pads: plugged in before the start and at any time, several at once, unplugged with a
// button held, the window inactive, the buttons and the left stick as the game's keys, and the
// confirm button on the title, game-over and ending screens of the game itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/temp_dir.h"
#include "game.h"
#include "kit.h"
#include "kit_control.h"
#include "kit_present.h"

namespace {

namespace fs = std::filesystem;

// The game's keys held in the latest sample, in a fixed order: "R Z Up Down Left Right".
std::string KeysDown() {
    const std::pair<int, const char*> keys[] = {{0x13, "R"},    {0x2C, "Z"},    {0xC8, "Up"},
                                                {0xD0, "Down"}, {0xCB, "Left"}, {0xCD, "Right"}};
    std::string out;
    for (auto [code, name] : keys) {
        if (IsKeyDown(code)) out += out.empty() ? name : std::string(" ") + name;
    }
    return out;
}

// A pad as SDL presents one of the standard layout: buttons and axes numbered as
// SDL_GameControllerButton and SDL_GameControllerAxis.
class VirtualPad {
public:
    explicit VirtualPad(const char* name, SDL_JoystickType type = SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                        int buttons = SDL_CONTROLLER_BUTTON_MAX, int axes = SDL_CONTROLLER_AXIS_MAX,
                        Uint16 productId = 0) {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = static_cast<Uint16>(type);
        desc.naxes = static_cast<Uint16>(axes);
        desc.nbuttons = static_cast<Uint16>(buttons);
        desc.vendor_id = 0x1209;
        // Pads of one kind share their mapping, and with it their name.
        static Uint16 product = 0x0B00;
        desc.product_id = productId ? productId : ++product;
        desc.name = name;
        int index = SDL_JoystickAttachVirtualEx(&desc);
        EXPECT_GE(index, 0) << SDL_GetError();
        if (index < 0) return;
        joystick_ = SDL_JoystickOpen(index);
        id_ = SDL_JoystickInstanceID(joystick_);
        char guid[33];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick_), guid, sizeof guid);
        guid_ = guid;
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0); }
    void Stick(int x, int y) {
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x));
        SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTY, static_cast<Sint16>(y));
    }
    void Unplug() {
        // After EndKit SDL is down and took the device with it.
        if (joystick_ && SDL_WasInit(SDL_INIT_JOYSTICK)) {
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
            SDL_JoystickClose(joystick_);
        }
        joystick_ = nullptr;
    }
    const std::string& Guid() const { return guid_; }

private:
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
    std::string guid_;
};

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        home_ = fs::current_path();
        fs::current_path(temp_.Path());
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("XDG_RUNTIME_DIR", temp_.Path().c_str(), 1);
        // No mapping file or variable of the machine's own.
        setenv("XDG_CONFIG_HOME", (temp_.Path() / "config").c_str(), 1);
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        KitReset();
        KitSelectBackend(KitBackend::Sdl);
    }
    void TearDown() override {
        KitReset();
        KitSelectBackend(KitBackend::Headless);
        fs::current_path(home_);
    }

    // SDL's joysticks up before the kit, for pads plugged in before the start.
    static void JoysticksBeforeStart() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    }
    // One message handling; the keys it sampled.
    static std::string Sample() {
        EXPECT_EQ(ProcessFrameMessages(), 0);
        return KeysDown();
    }
    static std::string Log() { return common::ReadFile("Log.txt"); }
    static void PushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    fs::path home_;
    common::TempDir temp_{"pad"};
};

TEST_F(PadTest, PadsPluggedInBeforeAndAfterTheStartBothPlay) {
    JoysticksBeforeStart();
    VirtualPad early("Early Pad");
    ASSERT_EQ(InitKit(), 0);
    EXPECT_EQ(Sample(), "");
    early.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(Sample(), "Left");

    VirtualPad late("Late Pad");
    EXPECT_EQ(Sample(), "Left");
    late.Button(SDL_CONTROLLER_BUTTON_B, true);
    EXPECT_EQ(Sample(), "Z Left") << "any pad plays, several at once";
    early.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_EQ(Sample(), "Z");
    late.Button(SDL_CONTROLLER_BUTTON_B, false);
    EXPECT_EQ(Sample(), "");
    std::string log = Log();
    EXPECT_NE(log.find("pad connected: Early Pad"), std::string::npos) << log;
    EXPECT_NE(log.find("pad connected: Late Pad"), std::string::npos) << log;
}

TEST_F(PadTest, ButtonsGiveTheGamesKeys) {
    struct Case {
        SDL_GameControllerButton button;
        const char* pressed;  // the first sample of the press
        const char* held;     // the samples after it
    };
    const Case cases[] = {
        // Confirm: R only as the press begins (see the scene tests below), Z while held.
        {SDL_CONTROLLER_BUTTON_A, "R Z", "Z"},
        {SDL_CONTROLLER_BUTTON_START, "R Z", "Z"},
        {SDL_CONTROLLER_BUTTON_B, "Z", "Z"},
        {SDL_CONTROLLER_BUTTON_BACK, "Z", "Z"},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "Up", "Up"},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "Down", "Down"},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "Left", "Left"},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "Right", "Right"},
        {SDL_CONTROLLER_BUTTON_X, "", ""},
        {SDL_CONTROLLER_BUTTON_Y, "", ""},
        {SDL_CONTROLLER_BUTTON_GUIDE, "", ""},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "", ""},
    };
    ASSERT_EQ(InitKit(), 0);
    VirtualPad pad("Test Pad");
    EXPECT_EQ(Sample(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(c.button));
        pad.Button(c.button, true);
        EXPECT_EQ(Sample(), c.pressed);
        EXPECT_EQ(Sample(), c.held);
        EXPECT_EQ(Sample(), c.held);
        pad.Button(c.button, false);
        EXPECT_EQ(Sample(), "");
    }
    // Pressed and released between two samples, as on a loaded machine: seen once, like a key.
    for (auto [button, seen] :
         {std::pair{SDL_CONTROLLER_BUTTON_A, "R Z"}, {SDL_CONTROLLER_BUTTON_DPAD_UP, "Up"}}) {
        pad.Button(button, true);
        SDL_PumpEvents();
        pad.Button(button, false);
        EXPECT_EQ(Sample(), seen);
        EXPECT_EQ(Sample(), "");
    }
    // Keyboard and pad together.
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.scancode = SDL_SCANCODE_LEFT;
    SDL_PushEvent(&key);
    EXPECT_EQ(Sample(), "Down Left");
}

TEST_F(PadTest, LeftStickPastHalfwayWithHysteresisOnItsDominantAxis) {
    struct Step {
        int x, y;
        const char* arrow;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;  // from the centre
    };
    const Case cases[] = {
        {"on at 16384, off under 12288",
         {{16383, 0, ""},
          {16384, 0, "Right"},
          {12288, 0, "Right"},
          {12287, 0, ""},
          {16383, 0, ""},
          {32767, 0, "Right"}}},
        {"every direction, y negative is up",
         {{0, -20000, "Up"}, {0, 20000, "Down"}, {-20000, 0, "Left"}, {-32768, 0, "Left"}, {0, 0, ""}}},
        {"a stick resting at the threshold does not flicker",
         {{16500, 0, "Right"},
          {15000, 0, "Right"},
          {16400, 0, "Right"},
          {13000, 0, "Right"},
          {16390, 0, "Right"},
          {12500, 0, "Right"}}},
        {"under the threshold it stays off however it wobbles",
         {{16000, 0, ""}, {14000, 0, ""}, {16383, 0, ""}, {15000, -16383, ""}}},
        {"aiming right does not also give up",
         {{30000, -20000, "Right"}, {30000, -29000, "Right"}, {-25000, 20000, "Left"}}},
        {"the held axis keeps the arrow until the other clearly leads",
         {{20000, 0, "Right"},
          {20000, 23000, "Right"},
          {20000, 24096, "Right"},
          {20000, 24097, "Down"},
          {23000, 24097, "Down"},
          {29000, 24097, "Right"}}},
        {"from the centre the larger axis wins",
         {{17000, -18000, "Up"}, {0, 0, ""}, {-18000, 17000, "Left"}, {0, 0, ""}, {20000, 20000, "Right"}}},
        {"straight through the centre to the other side",
         {{30000, 0, "Right"}, {-30000, 0, "Left"}, {0, 30000, "Down"}, {0, -30000, "Up"}}},
        {"past the off threshold, a fresh choice after falling back",
         {{20000, 0, "Right"}, {12000, 14000, ""}, {12000, 17000, "Down"}}},
    };
    ASSERT_EQ(InitKit(), 0);
    VirtualPad pad("Test Pad");
    EXPECT_EQ(Sample(), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step& s : c.steps) {
            pad.Stick(s.x, s.y);
            EXPECT_EQ(Sample(), s.arrow) << "stick at " << s.x << ", " << s.y;
        }
        pad.Stick(0, 0);
        EXPECT_EQ(Sample(), "");
    }
    // The D-pad and the stick together: both count.
    pad.Stick(0, -30000);
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(Sample(), "Up Left");
}

TEST_F(PadTest, UnpluggingAPadReleasesItsButtons) {
    ASSERT_EQ(InitKit(), 0);
    VirtualPad first("First Pad");
    VirtualPad second("Second Pad");
    EXPECT_EQ(Sample(), "");
    first.Button(SDL_CONTROLLER_BUTTON_A, true);
    first.Stick(-30000, 0);
    second.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    EXPECT_EQ(Sample(), "R Z Up Left");
    first.Unplug();
    EXPECT_EQ(Sample(), "Up") << "the unplugged pad's button and stick count no more";
    EXPECT_EQ(Sample(), "Up");
    second.Unplug();
    EXPECT_EQ(Sample(), "");

    VirtualPad third("Third Pad");
    third.Button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(Sample(), "Right") << "a pad plugged in later plays at once";
    std::string log = Log();
    EXPECT_NE(log.find("pad removed: First Pad"), std::string::npos) << log;
    EXPECT_NE(log.find("pad removed: Second Pad"), std::string::npos) << log;
    EXPECT_NE(log.find("pad connected: Third Pad"), std::string::npos) << log;
}

TEST_F(PadTest, WhileTheWindowIsInactivePadInputIsIgnored) {
    ASSERT_EQ(InitKit(), 0);
    VirtualPad pad("Test Pad");
    EXPECT_EQ(Sample(), "");
    pad.Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(Sample(), "Down");

    // Away: a press on the pad, and a pad plugged in with a button held; the game stands still
    // until the focus is back. Another thread does what the player and the window system would.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    std::unique_ptr<VirtualPad> meanwhile;
    std::thread away([&meanwhile] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        meanwhile = std::make_unique<VirtualPad>("Meanwhile Pad");
        meanwhile->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    });
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Sample(), "Down") << "presses made while away do not count, the D-pad held before still does";
    away.join();
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350))
        << "no frame while the window is inactive";
    EXPECT_EQ(Sample(), "Down") << "not even once the window is back: they must be pressed again";
    pad.Button(SDL_CONTROLLER_BUTTON_A, false);
    meanwhile->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    EXPECT_EQ(Sample(), "Down");
    pad.Button(SDL_CONTROLLER_BUTTON_A, true);
    meanwhile->Button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(Sample(), "R Z Down Left") << "the pad plugged in while away plays once the window is back";
    std::string log = Log();
    std::size_t paused = log.find("window inactive"), plugged = log.find("pad connected: Meanwhile Pad");
    EXPECT_TRUE(paused < plugged && plugged < log.find("window active again")) << log;
    meanwhile.reset();
}

// Mappings SDL does not know, from the settings folder's gamecontrollerdb.txt and from
// SDL_GAMECONTROLLERCONFIG: a plain joystick becomes a pad. Without either it is only named in
// the log, with what a mapping line needs.
TEST_F(PadTest, MappingsFromTheSettingsFolderAndTheEnvironment) {
    constexpr Uint16 PlainProduct = 0x7001;
    // The plain joystick's GUID, which a mapping line starts with. SDL reads its variable as its
    // joysticks start, so this one is gone again before the variable is set.
    JoysticksBeforeStart();
    std::string guid = VirtualPad("Plain Stick", SDL_JOYSTICK_TYPE_UNKNOWN, 4, 2, PlainProduct).Guid();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    // Its buttons 0-3 are B, A, D-pad up and D-pad left; axes 0 and 1 the left stick.
    const std::string mapping =
        guid + ",Plain Stick,a:b1,b:b0,dpup:b2,dpleft:b3,leftx:a0,lefty:a1,platform:Linux,";
    enum From { File, Variable, Nowhere };
    for (From from : {File, Variable, Nowhere}) {
        SCOPED_TRACE(from == File       ? "gamecontrollerdb.txt"
                     : from == Variable ? "SDL_GAMECONTROLLERCONFIG"
                                        : "none");
        KitReset();
        unsetenv("SDL_GAMECONTROLLERCONFIG");
        fs::remove_all(temp_.Path() / "config");
        if (from == File)
            common::WriteFile(temp_.Path() / "config/brakmoor/gamecontrollerdb.txt",
                              "# mappings of my own\n" + mapping + "\n");
        if (from == Variable) setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
        JoysticksBeforeStart();
        VirtualPad plain("Plain Stick", SDL_JOYSTICK_TYPE_UNKNOWN, 4, 2, PlainProduct);
        ASSERT_EQ(InitKit(), 0);
        EXPECT_EQ(Sample(), "");
        plain.Button(1, true);
        plain.Button(3, true);
        std::string log = Log();
        if (from == Nowhere) {
            EXPECT_EQ(Sample(), "");
            std::string line = "joystick Plain Stick (" + guid + ") has no pad mapping";
            std::size_t at = log.find(line);
            EXPECT_NE(at, std::string::npos) << log;
            EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "named once: " << log;
        } else {
            EXPECT_EQ(Sample(), "R Z Left") << "its button 1 is A, its button 3 the D-pad's left";
            EXPECT_NE(log.find("pad connected: Plain Stick"), std::string::npos) << log;
        }
        EXPECT_EQ(log.find("pad mappings read from") != std::string::npos, from == File) << log;
        plain.Unplug();
        EndKit();
    }
}

// The game's own title, game-over and ending handlers, one frame per step as its loop runs
// them: a confirm press acts on the screen that is up when it begins, and never on the next.
TEST_F(PadTest, ConfirmActsOnOneScreenPerPress) {
    enum Pad { Press, Hold, Release, Tap };
    struct Step {
        Pad pad;
        int scene;  // after the frame
    };
    struct Case {
        const char* name;
        int scene, endingFrames;
        SDL_GameControllerButton button;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"title: A starts a game",
         SceneTitle,
         0,
         SDL_CONTROLLER_BUTTON_A,
         {{Hold, SceneTitle}, {Press, SceneStageIntro}}},
        {"title: a tap of Start shorter than a frame starts a game",
         SceneTitle,
         0,
         SDL_CONTROLLER_BUTTON_START,
         {{Tap, SceneStageIntro}}},
        {"game over: A returns to the title and, held, does not start a game",
         SceneGameOver,
         0,
         SDL_CONTROLLER_BUTTON_A,
         {{Hold, SceneGameOver},
          {Press, SceneTitle},
          {Hold, SceneTitle},
          {Hold, SceneTitle},
          {Release, SceneTitle},
          {Press, SceneStageIntro}}},
        {"game over: Start as well",
         SceneGameOver,
         0,
         SDL_CONTROLLER_BUTTON_START,
         {{Press, SceneTitle}, {Hold, SceneTitle}, {Release, SceneTitle}, {Press, SceneStageIntro}}},
        {"ending: pressed on the third picture and held, back to the title on the fourth only",
         SceneEnding,
         387,
         SDL_CONTROLLER_BUTTON_A,
         {{Press, SceneEnding},
          {Hold, SceneEnding},
          {Hold, SceneEnding},
          {Hold, SceneTitle},
          {Hold, SceneTitle},
          {Release, SceneTitle},
          {Press, SceneStageIntro}}},
        {"ending: the last picture",
         SceneEnding,
         400,
         SDL_CONTROLLER_BUTTON_START,
         {{Press, SceneTitle}, {Hold, SceneTitle}}},
        {"B returns to the title and never starts a game",
         SceneGameOver,
         0,
         SDL_CONTROLLER_BUTTON_B,
         {{Press, SceneTitle}, {Release, SceneTitle}, {Press, SceneTitle}, {Tap, SceneTitle}}},
    };
    ASSERT_EQ(InitKit(), 0);
    VirtualPad pad("Test Pad");
    ASSERT_EQ(ProcessFrameMessages(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game = GameState{};
        game.scene = c.scene;
        game.endingFrames = c.endingFrames;
        game.titleStarted = true;
        int frame = 0;
        for (const Step& s : c.steps) {
            ++frame;
            if (s.pad == Press) pad.Button(c.button, true);
            if (s.pad == Release) pad.Button(c.button, false);
            if (s.pad == Tap) {
                pad.Button(c.button, true);
                SDL_PumpEvents();
                pad.Button(c.button, false);
            }
            ASSERT_EQ(ProcessFrameMessages(), 0);
            RunScene();
            PresentBackBuffer();
            EXPECT_EQ(game.scene, s.scene) << "after step " << frame;
        }
        pad.Button(c.button, false);
        ASSERT_EQ(ProcessFrameMessages(), 0);
    }
}

// A pad's Guide button pauses the game as the pause key does, until it is pressed again; the
// other buttons pressed meanwhile do not count.
TEST_F(PadTest, GuidePausesUntilPressedAgain) {
    JoysticksBeforeStart();
    VirtualPad pad("Guide Pad");
    KitUsePlayerKeys(true);  // as the game's program does
    ASSERT_EQ(InitKit(), 0);
    EXPECT_EQ(Sample(), "");
    pad.Button(SDL_CONTROLLER_BUTTON_GUIDE, true);
    std::thread later([&pad] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        pad.Button(SDL_CONTROLLER_BUTTON_A, true);
        pad.Button(SDL_CONTROLLER_BUTTON_A, false);
        pad.Button(SDL_CONTROLLER_BUTTON_GUIDE, false);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        pad.Button(SDL_CONTROLLER_BUTTON_GUIDE, true);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Sample(), "") << "A pressed while paused";
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
            .count();
    later.join();
    EXPECT_GE(ms, 650) << "the pause did not last until Guide was pressed again";
    EXPECT_NE(Log().find("paused by the player"), std::string::npos) << Log();
    EXPECT_EQ(Sample(), "");
    EndKit();
}

}  // namespace

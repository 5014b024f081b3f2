// The headless backend: simulated clock, scripted keyboard and window, music timed on the
// simulated clock, the log, and the same output for the same input.
#include <cmath>
#include <functional>

#include "kit_test_util.h"

namespace {

using HeadlessTest = KitTest;

// The game's loop in miniature: returns how many frames ran.
int RunLoop(const std::function<void(int frame)>& body) {
    // The loop has no end of its own. A test must set a frame limit or script a Close event first,
    // or ProcessFrameMessages keeps returning 0 and this never returns.
    int frames = 0;
    while (ProcessFrameMessages() == 0) {
        ClearDrawTarget();
        // Counting before the call makes the first frame number 1, as in the scripts and the frame
        // hook, and the value returned is the number of the last frame that ran.
        body(++frames);
        PresentBackBuffer();
    }
    return frames;
}

// Silence as a WAV file of the given length (22050 Hz, mono, 16 bits).
void WriteWav(const std::string& path, int samples) {
    std::string b;
    auto u32 = [&b](std::uint32_t v) {
        // Low byte first, as WAV files need: 22050 is 0x5622 and is stored as 22 56 00 00.
        for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    auto u16 = [&b](std::uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    b += "RIFF";
    // The RIFF size leaves out the 8 bytes up to and including itself, so 36 of the 44 header
    // bytes count, plus 2 per sample: 11025 samples give 22086.
    u32(36 + 2 * samples);
    b += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(22050);
    // Bytes per second: 22050 samples of 2 bytes each. It has to agree with the rate, the block
    // size and the bit depth around it.
    u32(44100);
    u16(2);
    u16(16);
    b += "data";
    u32(2 * samples);
    b.append(2 * static_cast<std::size_t>(samples), '\0');
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file, so a test can play it on the next line.
    std::ofstream(path, std::ios::binary).write(b.data(), static_cast<std::streamsize>(b.size()));
}

TEST_F(HeadlessTest, EachFrameIsOneSixtiethOfASecond) {
    HeadlessSetFrameLimit(120);
    std::vector<double> clock;
    // The clock is read inside the frame, before PresentBackBuffer, so entry n holds the time
    // after n whole frames and the first entry is 0.
    int frames = RunLoop([&clock](int) { clock.push_back(HeadlessClockMs()); });
    EXPECT_EQ(frames, 120);
    EXPECT_DOUBLE_EQ(clock[0], 0.0);
    EXPECT_NEAR(clock[1], 1000.0 / 60, 1e-6);
    EXPECT_DOUBLE_EQ(HeadlessClockMs(), 2000.0) << "no drift: 120 frames are exactly two seconds";
    // A wait moves the simulated clock by its whole length without running a frame.
    WaitMilliseconds(1000);
    EXPECT_DOUBLE_EQ(HeadlessClockMs(), 3000.0);
}

TEST_F(HeadlessTest, ScriptTakesEffectBeforeItsFrame) {
    std::vector<HeadlessEvent> script(4);
    script[0].kind = HeadlessEvent::Keys;
    script[0].frame = 3;
    // A Keys event gives the complete set of held keys until the next one: R and Up stay down in
    // frames 3 and 4, and the event at frame 5 replaces both with Z.
    script[0].keys = {KeyR, KeyUp};
    script[1].kind = HeadlessEvent::Inactive;
    script[1].frame = 4;
    script[1].ms = 500;
    script[2].kind = HeadlessEvent::Keys;
    script[2].frame = 5;
    script[2].keys = {KeyZ};
    script[3].kind = HeadlessEvent::Close;
    script[3].frame = 7;
    HeadlessSetScript(script);
    std::vector<std::string> seen;
    std::vector<double> clock;
    int frames = RunLoop([&](int) {
        std::string keys;
        if (IsKeyDown(KeyR)) keys += "R";
        if (IsKeyDown(KeyUp)) keys += "U";
        if (IsKeyDown(KeyZ)) keys += "Z";
        // Escape is in no event, so an E in the results would mean a key went down that the script
        // never pressed.
        if (IsKeyDown(KeyEscape)) keys += "E";
        seen.push_back(keys);
        clock.push_back(HeadlessClockMs());
    });
    EXPECT_EQ(frames, 6) << "frame 7 does not run";
    EXPECT_EQ(seen, (std::vector<std::string>{"", "", "RU", "RU", "Z", "Z"}));
    // Index 2 is frame 3 and index 3 is frame 4, so the difference is one ordinary frame plus the
    // 500 ms.
    EXPECT_NEAR(clock[3] - clock[2], 1000.0 / 60 + 500, 1e-6) << "inactive time passes before frame 4";
    EXPECT_EQ(ProcessFrameMessages(), -1) << "a closed window stays closed";
}

TEST_F(HeadlessTest, FrameLimitAndHook) {
    std::vector<int> hooked;
    HeadlessSetFrameHook([&hooked](int frame) { hooked.push_back(frame); });
    HeadlessSetFrameLimit(3);
    // The limit lets three frames through and the fourth ProcessFrameMessages ends the loop. The
    // hook must see the same numbers as the loop body.
    EXPECT_EQ(RunLoop([](int) {}), 3);
    EXPECT_EQ(hooked, (std::vector<int>{1, 2, 3}));
}

TEST_F(HeadlessTest, EscapeDoesNotCloseTheWindow) {
    std::vector<HeadlessEvent> script(1);
    // The kind is left at its default, so this also relies on a new event being a Keys event.
    script[0].frame = 1;
    script[0].keys = {KeyEscape};
    HeadlessSetScript(script);
    HeadlessSetFrameLimit(10);
    int escapes = 0;
    // IsKeyDown gives 1 for a held key, so the sum counts the frames in which Escape was seen. The
    // loop has to run all ten, stopped by the limit and not by the key.
    EXPECT_EQ(RunLoop([&escapes](int) { escapes += IsKeyDown(KeyEscape); }), 10);
    EXPECT_EQ(escapes, 10);
}

TEST_F(HeadlessTest, OnceOnlyMusicPlaysForItsLengthOnTheSimulatedClock) {
    WriteWav("half.wav", 11025);  // 0.5 s
    std::vector<HeadlessEvent> script(1);
    script[0].kind = HeadlessEvent::Inactive;
    script[0].frame = 10;
    // A minute is far longer than the half-second piece. If inactive time counted, the music would
    // be over from frame 10 instead of frame 31.
    script[0].ms = 60000;  // music stands still while inactive
    HeadlessSetScript(script);
    HeadlessSetFrameLimit(40);
    std::vector<int> playing;
    RunLoop([&playing](int frame) {
        // Starting the music inside the first frame puts its beginning at clock 0, which the frame
        // arithmetic below depends on.
        if (frame == 1) {
            EXPECT_EQ(PlayMusicFile("half.wav", MusicOnce), 0);
        }
        playing.push_back(IsMusicPlaying());
    });
    // Started in frame 1; frame n asks after n - 1 frames: 30 frames are 0.5 s.
    for (int frame = 1; frame <= 40; ++frame)
        EXPECT_EQ(playing[frame - 1], frame <= 30 ? 1 : 0) << "frame " << frame;
    // A piece that has run out stays current with its path. Only its playing flag drops, unlike
    // after StopMusicPlayback, which leaves nothing current.
    KitMusicInfo info = KitMusicState();
    EXPECT_TRUE(info.current);
    EXPECT_EQ(info.path, "half.wav");
    EXPECT_FALSE(info.loop);
    EXPECT_EQ(info.playing, 0);
}

TEST_F(HeadlessTest, LoopingMusicPlaysUntilStoppedAndWaitsCount) {
    WriteWav("half.wav", 11025);
    EXPECT_EQ(PlayMusicFile("half.wav", MusicLoop), 0);
    // Twenty times the length of the piece, so only looping can keep it playing.
    WaitMilliseconds(10000);
    EXPECT_EQ(IsMusicPlaying(), 1);
    EXPECT_TRUE(KitMusicState().loop);
    EXPECT_EQ(StopMusicPlayback(), 0);
    EXPECT_EQ(IsMusicPlaying(), 0);
    EXPECT_FALSE(KitMusicState().current);
    EXPECT_EQ(StopMusicPlayback(), 0) << "stopping with nothing current does nothing";

    EXPECT_EQ(PlayMusicFile("half.wav", MusicOnce), 0);
    // The position counts from this new start, not from the ten seconds waited earlier. Together
    // the two waits hit the end exactly, at 500 ms.
    WaitMilliseconds(499);
    EXPECT_EQ(IsMusicPlaying(), 1);
    WaitMilliseconds(1);
    EXPECT_EQ(IsMusicPlaying(), 0);
}

TEST_F(HeadlessTest, MusicThatCannotBeReadLeavesNoneCurrent) {
    WriteWav("good.wav", 22050);
    WriteFile("noise.mp3", std::string(4000, '\x5a'));
    WriteFile("empty.mp3", "");
    for (const char* bad : {"missing.mp3", "noise.mp3", "empty.mp3"}) {
        SCOPED_TRACE(bad);
        // Each bad file is tried while a good piece loops, so the checks below can tell a failed
        // start that stops the old piece from one that leaves it running.
        ASSERT_EQ(PlayMusicFile("good.wav", MusicLoop), 0);
        EXPECT_EQ(PlayMusicFile(bad, MusicLoop), -1);
        EXPECT_EQ(IsMusicPlaying(), 0) << "the old piece was stopped and none is current";
        EXPECT_FALSE(KitMusicState().current);
    }
    // The kit is still running here, so the message must already have reached the file and not
    // just a buffer.
    EXPECT_NE(ReadFile("Log.txt").find("noise.mp3"), std::string::npos);
}

TEST_F(HeadlessTest, LogIsRecreatedAtEveryStart) {
    // SetUp has already started the kit once. The old text has to be written after this reset and
    // before the next InitKit, so that it is the new start that meets it.
    KitReset();
    WriteFile("Log.txt", "old contents that must go\n");
    KitSelectBackend(KitBackend::Headless);
    ASSERT_EQ(InitKit(), 0);
    LoadImageFile("graphic/missing.bmp");
    HeadlessSetFrameLimit(2);
    RunLoop([](int) {});
    EndKit();
    std::string log = ReadFile("Log.txt");
    EXPECT_EQ(log.find("old contents"), std::string::npos);
    EXPECT_NE(log.find("headless"), std::string::npos) << log;
    EXPECT_NE(log.find("graphic/missing.bmp"), std::string::npos) << log;
    EXPECT_NE(log.find("2 frames presented"), std::string::npos) << log;
}

TEST_F(HeadlessTest, NoLogWhereNoneCanBeWritten) {
    KitReset();
    std::filesystem::remove("Log.txt");
    // A directory of that name cannot be opened as a file for writing, so the start finds no log
    // to create.
    std::filesystem::create_directory("Log.txt");  // stands in for a folder we may not write
    KitSelectBackend(KitBackend::Headless);
    ASSERT_EQ(InitKit(), 0);
    // A failed load is something the kit logs, so this makes it report with nowhere to write.
    LoadImageFile("missing.bmp");
    HeadlessSetFrameLimit(3);
    EXPECT_EQ(RunLoop([](int) { DrawFormattedText(0, 0, 0xFFFFFF, "still running"); }), 3);
}

TEST_F(HeadlessTest, SameScriptSameScreens) {
    auto run = [this]() {
        // A full restart for each run, so no handle, clock time, held key or music carries over
        // from the first run into the second.
        KitReset();
        KitSelectBackend(KitBackend::Headless);
        EXPECT_EQ(InitKit(), 0);
        SetScreenMode(200, 100, 16, 60);
        SaveBmp("p.bmp", 3, 3, std::vector<std::uint32_t>(9, 0x336699));
        int pic = LoadImageFile("p.bmp");
        std::vector<HeadlessEvent> script(2);
        script[0].frame = 2;
        script[0].keys = {KeyRight};
        script[1].frame = 6;
        script[1].kind = HeadlessEvent::Close;
        HeadlessSetScript(script);
        std::vector<std::string> shots;
        HeadlessSetFrameHook([&shots](int frame) {
            std::string name = "shot" + std::to_string(frame) + ".png";
            EXPECT_TRUE(KitSaveScreenshot(name.c_str()));
            shots.push_back(ReadFile(name));
        });
        int x = 0;
        RunLoop([&](int frame) {
            // Right is held from frame 2, so x is 0, 7, 14, 21 and 28 in frames 1 to 5. The Close
            // event keeps frame 6 from running.
            x += IsKeyDown(KeyRight) * 7;
            DrawImage(x, 10, pic, true);
            DrawFormattedText(x, 40, MakeColor(255, 255, 255), "frame %d", frame);
            DrawLineSegment(0, 99, x, 0, MakeColor(255, 0, 0));
        });
        EndKit();
        return std::make_pair(shots, ReadFile("Log.txt"));
    };
    auto first = run();
    auto second = run();
    ASSERT_EQ(first.first.size(), 5u);
    // Guards against a hollow pass: if the drawings never reached the screenshots, all of them
    // would be equal and the comparison of the runs would prove nothing.
    EXPECT_NE(first.first[0], first.first[4]);
    // Comparing inside EXPECT_TRUE keeps the raw PNG bytes out of the message when the runs
    // differ.
    EXPECT_TRUE(first.first == second.first) << "screens differ between identical runs";
    EXPECT_EQ(first.second, second.second) << "headless logs differ between identical runs";
}

}  // namespace

// The play frame over time: flood levels, clocks, time-out, game over, and the music.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// The time runs out on play frame 3600; the game-over scene is set on play frame 3660.
constexpr int TimeOutFrame = PlayFrame(3600);
// The play scene still runs the frame that sets the game-over scene, so the game-over scene's own
// first frame is the one after it.
constexpr int GameOverFirst = PlayFrame(3661);
// Six game-over frames pass with Z up, which shows that the scene waits for the key and does not
// leave by itself.
constexpr int ZPress = GameOverFirst + 6;

// Compares the whole string, so labels must match down to their full-width spaces. The first match
// wins. The colour and y are written only on a match and keep the caller's values otherwise; null
// skips them.
bool HasText(const Json& frame, const std::string& text, Rgb* rgb = nullptr, int* y = nullptr) {
    for (const Json& t : frame["texts"].Items()) {
        if (t["text"].Str() == text) {
            if (rgb) *rgb = {t["rgb"][0].Int(), t["rgb"][1].Int(), t["rgb"][2].Int()};
            if (y) *y = t["y"].Int();
            return true;
        }
    }
    return false;
}

// Builds the expected clock text at 60 frames a second. Minutes are not wrapped into hours and
// carry no leading zero: 3659 frames give 3659 / 3600 = 1, 60 % 60 = 0 and 3659 % 60 = 59, so
// "1:00:59".
std::string Clock(int frames) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", frames / 3600, (frames / 60) % 60, frames % 60);
    return buf;
}

// Plays one game of over 3600 frames into the time-out and shares its record between the tests of
// the fixture. The static locals are set up once, on the first call, and the folder comes first
// because the lambda that fills the result uses it. Tests must only read the result.
const RunResult& TimeOutGame() {
    static GameFolder folder("TimeOutGame");
    static RunResult result = [] {
        folder.AddPictures();
        Grid map(1);
        // One cell for each terrain look that TilesChangeWithTheFloodLevel checks, besides the
        // plain floor. Nothing in the input moves the player, so the exit at (17, 0) cannot end
        // the stage early.
        map.Set(5, 5, 2).Set(6, 6, 7).Set(17, 0, 6);
        folder.Map(1, map);
        RunRequest r;
        r.frames = ZPress + 1;
        r.input = StartScript() + std::to_string(ZPress) + " keys Z\n";
        // Draw lists are looked up by frame with draws.at, so a test that needs another frame has
        // to add it here.
        r.draws = {PlayFrame(1),    PlayFrame(2),  PlayFrame(1802), PlayFrame(2702),
                   PlayFrame(3601), GameOverFirst, ZPress,          ZPress + 1};
        return RunReplay(folder, r);
    }();
    return result;
}

class TimeOutTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running on the record of a failed replay.
    void SetUp() override { ASSERT_EQ(run.exitCode, 0) << run.errors; }
    const RunResult& run = TimeOutGame();
};

// The cases sit in pairs on both sides of each change. With a limit of 3600, play frame 1 has all
// 3600 frames left (level 0) and frame 2 has 3599 (level 1). Frame 1801 has 1800, still level 1,
// and 1802 has 1799, level 2. Frame 2701 has 900 and 2702 has 899, level 3. Frame 3601 has 0,
// level 4.
TEST_F(TimeOutTest, FloodLevelsAndStatusTexts) {
    struct Case {
        int k, level;
        const char* text;
        Rgb rgb;
    };
    // The level is taken from the time left before the frame's clocks advance: 3601 - k.
    const Case cases[] = {
        {1, 0, "浸水状況：余裕", {255, 255, 255}},
        {2, 1, "浸水状況：低", {200, 190, 190}},
        {1801, 1, "浸水状況：低", {200, 190, 190}},
        {1802, 2, "浸水状況：中", {190, 150, 150}},
        {2701, 2, "浸水状況：中", {190, 150, 150}},
        {2702, 3, "浸水状況：高", {180, 100, 100}},
        {3600, 3, "浸水状況：高", {180, 100, 100}},
        {3601, 4, "浸水状況：YOU ARE DIED", {170, 40, 40}},
        {3660, 4, "浸水状況：YOU ARE DIED", {170, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("play frame " + std::to_string(c.k));
        const Json& f = run.Frame(PlayFrame(c.k));
        EXPECT_EQ(f["floodLevel"].Int(), c.level);
        Rgb rgb{};
        int y = 0;
        EXPECT_TRUE(HasText(f, c.text, &rgb, &y));
        EXPECT_EQ(rgb, c.rgb);
        EXPECT_EQ(y, 368);
    }
}

// Up to level 3 a tile moves on by 7 per level, so wall 2 becomes 9, 16 and 23. Level 4 has its
// own short set: floor 7 ends at 32 and the exit at 31, where another step of 7 would give 35 and
// 34.
TEST_F(TimeOutTest, TilesChangeWithTheFloodLevel) {
    struct Cell {
        int x, y;
        int tiles[5];  // by level
    };
    const Cell cells[] = {
        {0, 0, {1, 8, 15, 22, 29}},    // floor 1
        {5, 5, {2, 9, 16, 23, 30}},    // wall 2
        {6, 6, {7, 14, 21, 28, 32}},   // floor 7
        {17, 0, {6, 13, 20, 27, 31}},  // exit
    };
    // The first play frame of each level, so a tile set that changes a frame late fails here.
    const int frames[5] = {PlayFrame(1), PlayFrame(2), PlayFrame(1802), PlayFrame(2702), PlayFrame(3601)};
    for (int level = 0; level < 5; ++level) {
        const Json& draws = run.draws.at(frames[level]);
        for (const Cell& c : cells) {
            // The board is drawn column by column, 18 cells each, so x is the slow index: cell (6,
            // 6) is draw 2 + 108 + 6 = 116. An extra draw ahead of the board would shift every
            // lookup.
            const Json& d = draws[std::size_t(2 + 18 * c.x + c.y)];  // after the clear and the background
            EXPECT_EQ(d["x"].Int(), 12 + 32 * c.x);
            EXPECT_EQ(d["y"].Int(), 12 + 32 * c.y);
            EXPECT_EQ(d["src"].Str(), "graphic/マップ.bmp#" + std::to_string(c.tiles[level]))
                << "level " << level << " cell " << c.x << "," << c.y;
        }
    }
}

TEST_F(TimeOutTest, TimeRunsOutThenGameOverThenTitle) {
    EXPECT_TRUE(run.Frame(TimeOutFrame - 1)["timeLeft"].Bool());
    const Json& out = run.Frame(TimeOutFrame);
    EXPECT_FALSE(out["timeLeft"].Bool());
    EXPECT_EQ(out["endDelay"].Int(), 1);
    EXPECT_EQ(out["totalFrames"].Int(), 3600);
    // The flag drops after this frame's texts are settled, so the message first shows one frame
    // later.
    EXPECT_FALSE(HasText(out, "時間切れ"));

    Rgb rgb{};
    int y = 0;
    EXPECT_TRUE(HasText(run.Frame(TimeOutFrame + 1), "時間切れ", &rgb, &y));
    // The outer parentheses keep the macro from splitting the braced value at its commas.
    EXPECT_EQ(rgb, (Rgb{100, 20, 20}));
    EXPECT_EQ(y, 346);

    // The clocks keep running after the time is out.
    const Json& last = run.Frame(PlayFrame(3660));
    EXPECT_EQ(last["totalFrames"].Int(), 3660);
    EXPECT_EQ(last["stageFrames"].Int(), 3660);
    EXPECT_EQ(last["scene"].Int(), 5);
    EXPECT_EQ(run.Frame(PlayFrame(3659))["scene"].Int(), 3);
    // The delay counts 1 on play frame 3600 and one more each frame: 60 on frame 3659, and the
    // scene changes on the next.
    EXPECT_EQ(run.Frame(PlayFrame(3659))["endDelay"].Int(), 60);

    const Json& over = run.draws.at(GameOverFirst);
    // Fatal, because the lines below index the second draw. The first is the clear.
    ASSERT_EQ(over.Size(), 2u);
    EXPECT_EQ(over[1]["op"].Str(), "image");
    EXPECT_EQ(over[1]["src"].Str(), "graphic/GAME OVER画面.bmp");
    EXPECT_EQ(run.Frame(ZPress - 1)["scene"].Int(), 5);

    // Z: back to the title with nothing drawn; the title shows from the next frame.
    EXPECT_EQ(run.Frame(ZPress)["scene"].Int(), 1);
    EXPECT_EQ(run.Frame(ZPress)["introFrames"].Int(), 0);
    EXPECT_EQ(run.draws.at(ZPress).Size(), 1u);
    const Json& title = run.draws.at(ZPress + 1);
    ASSERT_EQ(title.Size(), 2u);
    EXPECT_EQ(title[1]["src"].Str(), "graphic/タイトル.bmp");
    EXPECT_TRUE(run.Frame(ZPress + 1)["titleStarted"].Bool());
}

TEST_F(TimeOutTest, ClocksShowMinutesSecondsFramesBeforeTheAdvance) {
    // Frame 1 shows zero, 62 shows 61 frames (seconds and frames both 1), 3601 shows the first
    // full minute, and 3660 is the last play frame.
    for (int k : {1, 62, 3601, 3660}) {
        SCOPED_TRACE("play frame " + std::to_string(k));
        const Json& f = run.Frame(PlayFrame(k));
        EXPECT_TRUE(HasText(f, "総合経過時間　　 " + Clock(k - 1)));
        EXPECT_TRUE(HasText(f, "ステージ経過時間 " + Clock(k - 1)));
        EXPECT_TRUE(HasText(f, "現在のステージ：1"));
    }
    // Pins the helper to texts written by hand, so that the loop above does not rest on Clock
    // alone.
    EXPECT_EQ(Clock(61), "0:01:01");
    EXPECT_EQ(Clock(3659), "1:00:59");
}

// With both keys down, each scene is left on its first frame: game over takes Z, then the title
// takes R. Each of those frames draws only the clear.
TEST(GameOver, ZAndRHeldThroughTheTimeOutStartAnotherGameAtOnce) {
    GameFolder folder;
    Grid map(1);
    folder.Map(1, map);
    RunRequest r;
    r.frames = GameOverFirst + 3;
    // R is named again on the second line because a keys line gives the full set of held keys.
    r.input = "2 keys R\n" + std::to_string(GameOverFirst - 100) + " keys R Z\n";
    r.draws = {GameOverFirst, GameOverFirst + 1};
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    EXPECT_EQ(run.Frame(GameOverFirst - 1)["scene"].Int(), 5);
    // The game-over picture is never shown.
    EXPECT_EQ(run.Frame(GameOverFirst)["scene"].Int(), 1);
    EXPECT_EQ(run.draws.at(GameOverFirst).Size(), 1u);
    // The title's first frame takes the held R.
    EXPECT_EQ(run.Frame(GameOverFirst + 1)["scene"].Int(), 2);
    EXPECT_FALSE(run.Frame(GameOverFirst + 1)["titleStarted"].Bool());
    EXPECT_EQ(run.draws.at(GameOverFirst + 1).Size(), 1u);
    const Json& intro = run.Frame(GameOverFirst + 2);
    EXPECT_EQ(intro["stage"].Int(), 1);
    // The new game gets the plain 3600 limit and a zero total, though the old game had run to 3660
    // frames.
    EXPECT_EQ(intro["timeLimit"].Int(), 3600);
    EXPECT_EQ(intro["totalFrames"].Int(), 0);
    EXPECT_EQ(intro["introFrames"].Int(), 1);
    EXPECT_TRUE(intro["timeLeft"].Bool() == false);  // set again only when play starts
}

TEST(Play, ClocksStopAtTheExitAndTheBudgetCarriesOver) {
    GameFolder folder;
    Grid one(1);
    one.Set(3, 16, 6);
    folder.Map(1, one);
    Grid two(1);
    two.Set(17, 0, 6);
    folder.Map(2, two);
    RunRequest r;
    // Right held well past the arrival: input is off once the exit is reached. Ten seconds in
    // another window on the way change nothing: no frame runs meanwhile.
    r.input = StartScript() + std::to_string(PlayFrame(1)) + " keys Right\n" + std::to_string(PlayFrame(30)) +
              " inactive 10000\n" + std::to_string(PlayFrame(95)) + " keys\n";
    // Arrival on play frame 41 starts the same 60-frame wait as a time-out, so the scene changes
    // on frame 101 and the intro runs from the next.
    constexpr int Stage2Intro = PlayFrame(101) + 1;
    // The intro takes 61 frames before play begins.
    constexpr int Stage2Play = Stage2Intro + 61;
    r.frames = Stage2Play + 1;
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // Right fires on hold frames 1, 21 and 41: the exit at x = 3 is reached on play frame 41.
    EXPECT_FALSE(run.Frame(PlayFrame(40))["goalReached"].Bool());
    const Json& arrival = run.Frame(PlayFrame(41));
    EXPECT_TRUE(arrival["goalReached"].Bool());
    EXPECT_EQ(arrival["playerX"].Int(), 3);
    // The arrival frame does not advance the clocks: 40 frames were counted before it, and the
    // total stays at 40 through the wait.
    EXPECT_EQ(arrival["totalFrames"].Int(), 40);
    EXPECT_TRUE(HasText(arrival, "総合経過時間　　 0:00:40"));
    EXPECT_TRUE(HasText(arrival, "ゲームクリア"));
    const Json& waiting = run.Frame(PlayFrame(100));
    // Right stays down until play frame 95 and would have fired again on hold frames 61 and 81.
    EXPECT_EQ(waiting["playerX"].Int(), 3);
    EXPECT_EQ(waiting["totalFrames"].Int(), 40);
    EXPECT_EQ(waiting["stageFrames"].Int(), 40);
    EXPECT_EQ(run.Frame(PlayFrame(101))["scene"].Int(), 2);

    const Json& intro = run.Frame(Stage2Intro);
    EXPECT_EQ(intro["stage"].Int(), 2);
    EXPECT_EQ(intro["timeLimit"].Int(), 4800);  // 3560 left plus 1200
    EXPECT_EQ(intro["totalFrames"].Int(), 40);
    EXPECT_EQ(intro["stageFrames"].Int(), 0);
    EXPECT_EQ(intro["endDelay"].Int(), 0);

    const Json& first = run.Frame(Stage2Play);
    EXPECT_TRUE(HasText(first, "総合経過時間　　 0:00:40"));
    EXPECT_TRUE(HasText(first, "ステージ経過時間 0:00:00"));
    EXPECT_TRUE(HasText(first, "現在のステージ：2"));
    // The 40 frames spent in stage 1 are already taken off the budget, so stage 2 opens at level 0
    // as if nothing had been used.
    EXPECT_EQ(first["floodLevel"].Int(), 0);
    const Json& second = run.Frame(Stage2Play + 1);
    EXPECT_TRUE(HasText(second, "総合経過時間　　 0:00:41"));
    EXPECT_TRUE(HasText(second, "ステージ経過時間 0:00:01"));
}

TEST(Play, KeyDoorAndWarpOnTheLastStages) {
    const QuickTimeline t{};
    GameFolder folder;
    AddQuickStages(folder);
    Grid map11(1);
    // The exit lies just below the warp's landing cell (1, 1), so a single press of Down finishes
    // the stage.
    map11.Set(1, 2, 6);
    folder.Map(11, map11);
    Grid items11(0);
    items11.Set(2, 16, 31).Set(4, 16, 32).Set(6, 16, 24);  // key, door, warp to (1, 1)
    folder.Script(11, items11);
    Grid map12(1);
    // The start is at x = 0 in row 16, so the door at x = 1 blocks the way to this exit unless the
    // key was carried over.
    map12.Set(2, 16, 6);
    folder.Map(12, map12);
    Grid items12(0);
    items12.Set(1, 16, 32);
    folder.Script(12, items12);

    const int play11 = t.FirstPlay(11);
    const int down = play11 + 110;
    // 60 frames of waiting after the arrival on frame down, then one more to the first intro
    // frame.
    const int intro12 = down + 61;
    const int play12 = intro12 + 61;
    RunRequest r;
    r.frames = play12 + 25;
    r.input = StartScript() + std::to_string(play11) + " keys Right\n" + std::to_string(play11 + 101) +
              " keys\n" + std::to_string(down) + " keys Down\n" + std::to_string(down + 1) + " keys\n" +
              std::to_string(play12) + " keys Right\n";
    // Frame play11 + n is hold frame n + 1, so play11 + 19 is the last frame before the step onto
    // the key.
    r.states = {play11 + 19, play11 + 20, play11 + 60, play11 + 101, intro12, play12};
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // Hold frame 21: onto the key.
    EXPECT_FALSE(run.states.at(play11 + 19)["hasKey"].Bool());
    const Json& key = run.states.at(play11 + 20);
    EXPECT_EQ(key["playerX"].Int(), 2);
    EXPECT_TRUE(key["hasKey"].Bool());
    // The recorded layer is indexed by row and then column, the reverse of Set(x, y, code).
    EXPECT_EQ(key["itemLayer"][16][2].Int(), 0);
    // Hold frame 61: the door opens and the key stays.
    const Json& door = run.states.at(play11 + 60);
    EXPECT_EQ(door["playerX"].Int(), 4);
    EXPECT_EQ(door["itemLayer"][16][4].Int(), 0);
    EXPECT_TRUE(door["hasKey"].Bool());
    // Hold frame 101: onto warp 24, which leads to (1, 1).
    const Json& warp = run.states.at(play11 + 100 + 1);
    EXPECT_EQ(warp["playerX"].Int(), 1);
    EXPECT_EQ(warp["playerY"].Int(), 1);
    // The warp keeps the facing: the player still looks right.
    EXPECT_EQ(warp["moveDX"].Int(), 1);
    EXPECT_TRUE(run.Frame(down)["goalReached"].Bool());
    EXPECT_EQ(run.Frame(down)["playerY"].Int(), 2);

    // Stage 12 keeps the key and so opens its door.
    EXPECT_TRUE(run.states.at(intro12)["hasKey"].Bool());
    EXPECT_EQ(run.states.at(intro12)["stage"].Int(), 12);
    EXPECT_EQ(run.states.at(intro12)["itemLayer"][16][1].Int(), 32);
    const Json& opened = run.states.at(play12);
    EXPECT_EQ(opened["playerX"].Int(), 1);
    EXPECT_EQ(opened["itemLayer"][16][1].Int(), 0);
    EXPECT_TRUE(run.Frame(play12 + 20)["goalReached"].Bool());
}

// ---------------------------------------------------------------- music

std::string MusicPath(const Json& frame) {
    // Silence gives an empty path, so a path comparison fails plainly and never reads into a null
    // value.
    return frame["music"].IsNull() ? "" : frame["music"]["path"].Str();
}

TEST(Music, PlaylistRunsAcrossStages) {
    if (!CanMakeMusic()) GTEST_SKIP() << "lame is not installed";
    // Must agree with the frame on which the input below presses R. The later press leaves title
    // frames on which to check the music.
    const QuickTimeline t{10};
    GameFolder folder;
    AddQuickStages(folder);
    folder.AddMusic("タイトル.mp3", 2000);
    // The length matters: the piece has to outlast stage 1's play and end before stage 2's first
    // play frame.
    folder.AddMusic("水底の牢獄.mp3", 1500);
    folder.AddMusic("怪様侵蒼水.mp3", 1500);
    // Much shorter than the stages it covers, so it can still be playing at the end of stage 12
    // only by looping.
    folder.AddMusic("Final_Loop.mp3", 500);  // the third piece is missing
    RunRequest r;
    r.frames = t.EndingStart() + 1;
    // Five seconds in another window during stage 1: the first piece stands still meanwhile.
    r.input = "10 keys R\n11 keys\n" + std::to_string(t.FirstPlay(1) + 20) + " inactive 5000\n";
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    for (int f : {2, 9}) {
        const Json& m = run.Frame(f)["music"];
        ASSERT_FALSE(m.IsNull()) << "frame " << f;
        EXPECT_EQ(m["path"].Str(), "music/タイトル.mp3");
        EXPECT_TRUE(m["loop"].Bool());
        EXPECT_TRUE(m["playing"].Bool());
    }
    EXPECT_TRUE(run.Frame(10)["music"].IsNull());
    EXPECT_TRUE(run.Frame(t.FirstPlay(1) - 1)["music"].IsNull());  // the intro leaves music alone

    const Json& first = run.Frame(t.FirstPlay(1));
    EXPECT_EQ(MusicPath(first), "music/水底の牢獄.mp3");
    EXPECT_FALSE(first["music"]["loop"].Bool());
    EXPECT_EQ(first["musicTrack"].Int(), 1);
    EXPECT_TRUE(run.Frame(t.LastPlay(1))["music"]["playing"].Bool());
    // It ends during stage 2's intro; the next piece waits for stage 2's first play frame.
    const Json& introEnd = run.Frame(t.FirstPlay(2) - 1);
    EXPECT_EQ(MusicPath(introEnd), "music/水底の牢獄.mp3");
    EXPECT_FALSE(introEnd["music"]["playing"].Bool());
    EXPECT_EQ(introEnd["musicTrack"].Int(), 1);
    EXPECT_EQ(MusicPath(run.Frame(t.FirstPlay(2))), "music/怪様侵蒼水.mp3");
    EXPECT_EQ(run.Frame(t.FirstPlay(2))["musicTrack"].Int(), 2);
    // The missing third piece is passed over on the next play frame.
    EXPECT_EQ(MusicPath(run.Frame(t.FirstPlay(3) - 1)), "music/怪様侵蒼水.mp3");
    // Passing over the missing piece costs one silent frame: the track number moves to 3 here, and
    // the loop starts on the next play frame.
    EXPECT_TRUE(run.Frame(t.FirstPlay(3))["music"].IsNull());
    EXPECT_EQ(run.Frame(t.FirstPlay(3))["musicTrack"].Int(), 3);
    for (int f : {t.FirstPlay(3) + 1, t.FirstPlay(5), t.LastPlay(12)}) {
        const Json& m = run.Frame(f)["music"];
        ASSERT_FALSE(m.IsNull()) << "frame " << f;
        EXPECT_EQ(m["path"].Str(), "music/Final_Loop.mp3");
        EXPECT_TRUE(m["loop"].Bool());
        EXPECT_TRUE(m["playing"].Bool());
    }
    // The ending is silent.
    EXPECT_TRUE(run.Frame(t.EndingStart())["music"].IsNull());
}

TEST(Music, TimeOutTrackPlaysIntoTheGameOverScreen) {
    if (!CanMakeMusic()) GTEST_SKIP() << "lame is not installed";
    GameFolder folder;
    folder.Map(1, Grid(1));
    folder.AddMusic("タイトル.mp3", 1000);
    folder.AddMusic("Final_Loop.mp3", 500);
    // Has to outlast the 66 frames from its start to the press of Z, since it does not loop.
    folder.AddMusic("藁をも掴めぬ者.mp3", 3000);
    RunRequest r;
    r.frames = ZPress + 1;
    r.input = StartScript() + std::to_string(ZPress) + " keys Z\n";
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    EXPECT_EQ(MusicPath(run.Frame(TimeOutFrame)), "music/Final_Loop.mp3");
    const Json& m = run.Frame(TimeOutFrame + 1)["music"];
    ASSERT_FALSE(m.IsNull());
    EXPECT_EQ(m["path"].Str(), "music/藁をも掴めぬ者.mp3");
    EXPECT_FALSE(m["loop"].Bool());
    EXPECT_TRUE(m["playing"].Bool());
    // The three numbered pieces are all missing, so the track number had already run up to 3
    // before the time-out.
    EXPECT_EQ(run.Frame(TimeOutFrame + 1)["musicTrack"].Int(), 3);
    // The scene is already the title on this frame, but the old piece goes on until the title's
    // own first frame replaces it.
    const Json& over = run.Frame(ZPress)["music"];
    ASSERT_FALSE(over.IsNull());
    EXPECT_EQ(over["path"].Str(), "music/藁をも掴めぬ者.mp3");
    EXPECT_TRUE(over["playing"].Bool());
    EXPECT_EQ(MusicPath(run.Frame(ZPress + 1)), "music/タイトル.mp3");
}

}  // namespace

// Twelve stages cleared on their first play frame: stage table, captions, end delays, ending.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

const QuickTimeline T{};
// Z is held through the whole ending; R starts a second game a little later.
constexpr int ZDown = 1527, ZUp = 1918, SecondGame = 1925;

// The whole 1930-frame replay runs once, on the first call, and the tests below all read that one
// result. The folder is declared before the result because the initialiser fills it and then
// replays from it.
const RunResult& QuickGame() {
    static GameFolder folder("QuickGame");
    static RunResult result = [] {
        folder.AddPictures();
        AddQuickStages(folder);
        folder.Script(11, Grid(0));  // stage 12's script is missing
        RunRequest r;
        r.frames = 1930;
        // A keys line holds until the next one, so Z stays down from frame 1527 through 1917,
        // while R is down for frame 1925 alone.
        r.input = StartScript() + std::to_string(ZDown) + " keys Z\n" + std::to_string(ZUp) + " keys\n" +
                  std::to_string(SecondGame) + " keys R\n" + std::to_string(SecondGame + 1) + " keys\n";
        // States and draw lists are requested by frame number, so a test that looks up a further
        // frame in either must have it added here.
        for (int stage = 1; stage <= 12; ++stage) r.states.push_back(T.IntroStart(stage));
        r.draws = {T.IntroStart(1), T.IntroStart(2), T.FirstPlay(2) - 1};
        // The offsets stand on both sides of each picture change: 119 and 120, 269 and 270, 389
        // and 390.
        for (int f : {0, 119, 120, 269, 270, 389, 390}) r.draws.push_back(T.EndingStart() + f);
        return RunReplay(folder, r);
    }();
    return result;
}

class QuickGameTest : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps gtest from running the test body, so a replay that broke or
    // stopped early is reported here and not as lookups of frames that don't exist.
    void SetUp() override {
        const RunResult& run = QuickGame();
        ASSERT_EQ(run.exitCode, 0) << run.errors;
        ASSERT_EQ(run.FrameCount(), 1930);
    }
    // gtest builds a new fixture for each test; the reference lets them share the result without
    // copying it.
    const RunResult& run = QuickGame();
};

std::vector<std::string> Texts(const Json& frame) {
    std::vector<std::string> out;
    for (const Json& t : frame["texts"].Items()) out.push_back(t["text"].Str());
    return out;
}

std::vector<std::string> Ops(const Json& draws) {
    std::vector<std::string> out;
    for (const Json& d : draws.Items()) out.push_back(d["op"].Str());
    return out;
}

// Each row is checked on the stage's first intro frame, before play can move the player. The
// limits can be worked out: stage 9 has 3600 + 8 * 1200 = 13200, stage 10 has 14400, and stages 11
// and 12 add 1800 each.
TEST_F(QuickGameTest, StageTableRows) {
    struct Row {
        int stage, x, y, dx, dy, timeLimit;
    };
    // Stage 1 keeps the title's facing; the budget adds 1200, then 1800 for the last two.
    const Row rows[] = {
        {1, 0, 16, 0, 1, 3600},   {2, 1, 17, 0, -1, 4800},   {3, 0, 16, 1, 0, 6000},
        {4, 0, 16, 1, 0, 7200},   {5, 17, 1, -1, 0, 8400},   {6, 17, 1, -1, 0, 9600},
        {7, 1, 0, 0, 1, 10800},   {8, 17, 16, -1, 0, 12000}, {9, 1, 0, 0, 1, 13200},
        {10, 0, 16, 1, 0, 14400}, {11, 0, 16, 1, 0, 16200},  {12, 0, 16, 1, 0, 18000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE("stage " + std::to_string(row.stage));
        const Json& s = run.states.at(T.IntroStart(row.stage));
        EXPECT_EQ(s["scene"].Int(), 2);
        EXPECT_EQ(s["stage"].Int(), row.stage);
        EXPECT_EQ(s["playerX"].Int(), row.x);
        EXPECT_EQ(s["playerY"].Int(), row.y);
        EXPECT_EQ(s["moveDX"].Int(), row.dx);
        EXPECT_EQ(s["moveDY"].Int(), row.dy);
        EXPECT_EQ(s["timeLimit"].Int(), row.timeLimit);
        EXPECT_EQ(s["totalFrames"].Int(), 0);  // the clocks never ran: every exit was reached at once
        EXPECT_EQ(s["introFrames"].Int(), 1);
        // The stage's own map is read on the intro's first frame.
        EXPECT_EQ(s["mapLayer"][std::size_t(row.y)][std::size_t(row.x)].Int(), 6);
        // A second cell with another code shows that the map isn't simply filled with the start
        // cell's value.
        EXPECT_EQ(s["mapLayer"][8][5].Int(), 1);
    }
}

TEST_F(QuickGameTest, IntroCaptionsAndTiming) {
    const std::string message = "船が転覆し始めてしまった！！\n急いで甲板に上れ！！";
    struct Caption {
        int frame;
        std::vector<std::string> texts;
        int x, y;
    };
    // Stage 1 has two captions of 60 frames each: the message on frames 3 to 62, the stage name on
    // 63 to 122. Frame 123 switches to play and writes nothing.
    const Caption captions[] = {
        {3, {message}, 100, 100},       {62, {message}, 100, 100}, {63, {"ステージ1"}, 350, 150},
        {122, {"ステージ1"}, 350, 150}, {123, {}, 0, 0},
    };
    for (const Caption& c : captions) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        const Json& f = run.Frame(c.frame);
        // This must be an ASSERT, since the checks below index the first text.
        ASSERT_EQ(Texts(f), c.texts);
        if (!c.texts.empty()) {
            EXPECT_EQ(f["texts"][0]["x"].Int(), c.x);
            EXPECT_EQ(f["texts"][0]["y"].Int(), c.y);
            for (int i = 0; i < 3; ++i) EXPECT_EQ(f["texts"][0]["rgb"][std::size_t(i)].Int(), 255);
        }
    }
    EXPECT_EQ(run.Frame(122)["scene"].Int(), 2);
    EXPECT_EQ(run.Frame(122)["introFrames"].Int(), 120);
    EXPECT_EQ(run.Frame(123)["scene"].Int(), 3);

    // Later stages have no message, so their intro is 60 frames long and the switch to play comes
    // at offset 60.
    for (int stage = 2; stage <= 12; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        std::vector<std::string> caption{"ステージ" + std::to_string(stage)};
        const Json& first = run.Frame(T.IntroStart(stage));
        EXPECT_EQ(Texts(first), caption);
        EXPECT_EQ(first["texts"][0]["x"].Int(), 350);
        EXPECT_EQ(first["texts"][0]["y"].Int(), 150);
        EXPECT_EQ(Texts(run.Frame(T.IntroStart(stage) + 59)), caption);
        EXPECT_EQ(run.Frame(T.IntroStart(stage) + 59)["scene"].Int(), 2);
        const Json& start = run.Frame(T.IntroStart(stage) + 60);
        EXPECT_TRUE(Texts(start).empty());
        EXPECT_EQ(start["scene"].Int(), 3);
        // The counter is 1 on the first intro frame and 60 at offset 59; the switching frame
        // doesn't advance it.
        EXPECT_EQ(start["introFrames"].Int(), 60);
        EXPECT_TRUE(start["timeLeft"].Bool());
        // The stage before ended with its goal reached and a delay of 60, so both must have been
        // reset by now.
        EXPECT_FALSE(start["goalReached"].Bool());
        EXPECT_EQ(start["endDelay"].Int(), 0);
    }

    // The caption stands alone on the cleared screen; the frame that starts play is black.
    EXPECT_EQ(Ops(run.draws.at(T.IntroStart(1))), (std::vector<std::string>{"clear", "text"}));
    EXPECT_EQ(Ops(run.draws.at(T.IntroStart(2))), (std::vector<std::string>{"clear", "text"}));
    EXPECT_EQ(Ops(run.draws.at(T.FirstPlay(2) - 1)), (std::vector<std::string>{"clear"}));
}

// The arrival frame already counts as 1 in endDelay. The count reaches 60 on the 60th play frame
// and the stage is left on the next, which makes 61 play frames for each stage.
TEST_F(QuickGameTest, ExitEndsTheStageAfterSixtyMoreFrames) {
    for (int stage = 1; stage <= 12; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        const Json& arrival = run.Frame(T.FirstPlay(stage));
        EXPECT_EQ(arrival["scene"].Int(), 3);
        EXPECT_TRUE(arrival["goalReached"].Bool());
        EXPECT_EQ(arrival["endDelay"].Int(), 1);
        EXPECT_EQ(arrival["stageFrames"].Int(), 0);

        const Json& waiting = run.Frame(T.LastPlay(stage) - 1);
        EXPECT_EQ(waiting["scene"].Int(), 3);
        EXPECT_EQ(waiting["endDelay"].Int(), 60);
        EXPECT_EQ(waiting["stage"].Int(), stage);

        const Json& last = run.Frame(T.LastPlay(stage));
        // The state is logged with the change already made: the last play frame shows the next
        // scene and stage number. Stage 12 goes to scene 4 and keeps its number.
        EXPECT_EQ(last["scene"].Int(), stage < 12 ? 2 : 4);
        EXPECT_EQ(last["stage"].Int(), stage < 12 ? stage + 1 : 12);
        EXPECT_EQ(last["totalFrames"].Int(), 0);
        // The clear text must still be written on the last frame, although the scene has changed
        // by then. It is searched for by its string because play writes other texts too.
        for (int f : {T.FirstPlay(stage), T.LastPlay(stage)}) {
            bool clear = false;
            for (const Json& t : run.Frame(f)["texts"].Items()) {
                if (t["text"].Str() == "ゲームクリア") {
                    clear = true;
                    EXPECT_EQ(t["x"].Int(), 590);
                    EXPECT_EQ(t["y"].Int(), 346);
                    EXPECT_EQ(t["rgb"][0].Int(), 150);
                    EXPECT_EQ(t["rgb"][1].Int(), 50);
                    EXPECT_EQ(t["rgb"][2].Int(), 50);
                }
            }
            EXPECT_TRUE(clear) << "frame " << f;
        }
    }
}

TEST_F(QuickGameTest, EndingTimetableAndZBackToTitle) {
    const int e = T.EndingStart();
    // Stage 2's intro starts at 3 + 120 + 1 + 61 = 185. Each later stage takes 60 + 1 + 61 = 122
    // frames, so the ending starts at 185 + 11 * 122 = 1527, the frame where Z goes down.
    ASSERT_EQ(e, 1527);
    struct Slide {
        int offset;
        const char* picture;
    };
    const Slide slides[] = {{0, "graphic/ED1.bmp"},   {119, "graphic/ED1.bmp"}, {120, "graphic/ED2.bmp"},
                            {269, "graphic/ED2.bmp"}, {270, "graphic/ED3.bmp"}, {389, "graphic/ED3.bmp"},
                            {390, "graphic/ED4.bmp"}};
    for (const Slide& s : slides) {
        SCOPED_TRACE("ending frame " + std::to_string(s.offset));
        const Json& draws = run.draws.at(e + s.offset);
        ASSERT_EQ(Ops(draws), (std::vector<std::string>{"clear", "image"}));
        EXPECT_EQ(draws[1]["src"].Str(), s.picture);
        EXPECT_EQ(draws[1]["x"].Int(), 0);
        EXPECT_EQ(draws[1]["y"].Int(), 0);
        EXPECT_EQ(run.Frame(e + s.offset)["endingFrames"].Int(), s.offset + 1);
    }
    // Z, held all along, counts only from ED4's first frame.
    EXPECT_EQ(run.Frame(e + 389)["scene"].Int(), 4);
    // ED4 is still drawn on this frame, but the scene is already back to 1; the title starts one
    // frame later.
    EXPECT_EQ(run.Frame(e + 390)["scene"].Int(), 1);
    EXPECT_EQ(run.Frame(e + 390)["introFrames"].Int(), 0);
    EXPECT_TRUE(run.Frame(e + 391)["titleStarted"].Bool());

    // A second game starts afresh at the stage-1 message.
    const Json& newGame = run.Frame(SecondGame);
    EXPECT_EQ(newGame["scene"].Int(), 2);
    EXPECT_EQ(newGame["endingFrames"].Int(), 0);
    const Json& intro = run.Frame(SecondGame + 1);
    EXPECT_EQ(intro["stage"].Int(), 1);
    EXPECT_EQ(intro["timeLimit"].Int(), 3600);
    EXPECT_EQ(intro["totalFrames"].Int(), 0);
    EXPECT_EQ(intro["stageFrames"].Int(), 0);
    EXPECT_EQ(intro["musicTrack"].Int(), 0);
    EXPECT_EQ(intro["playerX"].Int(), 0);
    EXPECT_EQ(intro["playerY"].Int(), 16);
    EXPECT_EQ(Texts(intro), (std::vector<std::string>{"船が転覆し始めてしまった！！\n急いで甲板に上れ！！"}));
}

TEST_F(QuickGameTest, PlaylistWithoutMusicFilesMovesOnEachFrame) {
    // Every piece fails to open, so each play frame tries the next row; the last row is retried.
    EXPECT_EQ(run.Frame(T.FirstPlay(1) - 1)["musicTrack"].Int(), 0);
    EXPECT_EQ(run.Frame(T.FirstPlay(1))["musicTrack"].Int(), 1);
    EXPECT_EQ(run.Frame(T.FirstPlay(1) + 1)["musicTrack"].Int(), 2);
    EXPECT_EQ(run.Frame(T.FirstPlay(1) + 2)["musicTrack"].Int(), 3);
    // The track stays on the last row across stages and doesn't wrap round to 0.
    EXPECT_EQ(run.Frame(T.FirstPlay(5))["musicTrack"].Int(), 3);
    EXPECT_TRUE(run.Frame(T.FirstPlay(5))["music"].IsNull());
}

}  // namespace

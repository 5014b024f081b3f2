// The blind explorer against the real program, and the shipped stages against the fairness
// criteria, read from the checker's machine-readable report.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/run.h"
#include "common/temp_dir.h"

namespace {

using common::Json;

// Stage numbers count from 1 but the report's stage arrays are indexed from 0, so stage 11 sits at
// index 10.
constexpr int Stages = 12;
constexpr int ScenePlay = 3;

// Runs the checker on the repository's own stages and parses its standard output as JSON. The exit
// code is tested with EXPECT because the ASSERT macros of googletest need a function that returns
// void, so after a failure the parse is still tried.
Json Report(const std::vector<std::string>& options) {
    common::Command command;
    command.args = {BRAKMOOR_STAGES};
    command.args.insert(command.args.end(), options.begin(), options.end());
    command.args.push_back("--json");
    command.args.push_back(BRAKMOOR_ROOT_DIR);
    common::RunResult run = common::RunProgram(command);
    EXPECT_EQ(run.exitCode, 0) << run.err << run.out.substr(0, 2000);
    return common::ParseJson(run.out);
}

// Turns one letter of the explorer's arrows into the key name written to the replay script; a
// letter other than U, D or L counts as Right.
const char* KeyName(char arrow) {
    switch (arrow) {
    case 'U':
        return "Up";
    case 'D':
        return "Down";
    case 'L':
        return "Left";
    default:
        return "Right";
    }
}

// The whole game typed into the real program as the explorer played it, one tap every 10 frames
// from each stage's second play frame: every stage must end on the frame the explorer foresaw.
class ExplorerReplay : public testing::TestWithParam<int> {};

// Plays the game twice: a short replay finds the frame on which stage 1 begins, then a second one
// types in the whole run. Each stage's start is computed from the arrival foretold for the stage
// before, so one wrong forecast shifts all later presses.
TEST_P(ExplorerReplay, ReachesEveryExitOnTheForetoldFrame) {
    int runs = GetParam();
    Json report = Report({"--explore", "--seeds", std::to_string(runs)});
    // The last run: with one run, the fixed tie-breaks; otherwise random ones.
    const Json& game = report["explore"]["tapping"][runs - 1];
    // The script below spaces its presses 10 frames apart, which fits only a run explored at that
    // speed.
    ASSERT_EQ(game["framesPerMove"].Int(), 10);
    ASSERT_EQ(game["lostOnStage"].Int(), 0) << "the explorer did not clear the game: " << game.Dump();

    common::TempDir temp("explorer-replay");
    const std::string replay = BRAKMOOR_REPLAY;
    // Both replays use the same two file names, and the trace is parsed before the lambda returns,
    // so the second call may overwrite the first one's files.
    auto runReplay = [&](const std::string& script, int frames) {
        common::WriteFile(temp / "input.txt", script);
        common::Command command;
        command.args = {replay,
                        "--frames",
                        std::to_string(frames),
                        "--input",
                        (temp / "input.txt").string(),
                        "--trace",
                        (temp / "trace.jsonl").string()};
        command.cwd = BRAKMOOR_ROOT_DIR;  // the game reads its files from there
        common::RunResult run = common::RunProgram(command);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return common::ParseJsonLines(common::ReadFile(temp / "trace.jsonl"));
    };

    // Where stage 1's play begins after R on the title: its first clock tick.
    const std::string start = "3 keys R\n4 keys\n";
    // Stays at -1 when no frame matches, and the assertion after the loop then stops the test
    // before a script is built on it.
    int firstPlay = -1;
    for (const Json& frame : runReplay(start, 400)) {
        if (frame["scene"].Int() == ScenePlay && frame["stageFrames"].Int() == 1) {
            firstPlay = frame["frame"].Int();
            break;
        }
    }
    ASSERT_GT(firstPlay, 0) << "stage 1 never began";

    // After the arrival frame: 60 frames with the board still shown, the 60-frame caption, the
    // frame that starts play; the next stage's first play frame follows.
    constexpr int NextPlayAfterArrival = 122;
    std::ostringstream script;
    script << start;
    std::map<int, int> playBegins, arrives, arrivalFrame;
    int frame = firstPlay;
    for (const Json& stage : game["stages"].Items()) {
        int s = stage["stage"].Int();
        const std::string& arrows = stage["arrows"].Str();
        ASSERT_EQ(static_cast<int>(arrows.size()), stage["moves"].Int());
        playBegins[s] = frame;
        for (std::size_t k = 0; k < arrows.size(); ++k) {
            // From the stage's second play frame, as the explorer foretells it.
            int at = frame + 1 + 10 * static_cast<int>(k);
            // One frame down, then released. If play begins on frame 130, the third arrow (k = 2)
            // is pressed on frame 151 and released on 152.
            script << at << " keys " << KeyName(arrows[k]) << "\n" << at + 1 << " keys\n";
        }
        arrivalFrame[s] = stage["arrivalFrame"].Int();
        ASSERT_GT(arrivalFrame[s], 0) << stage.Dump();
        // The arrival frame counts the first play frame as 1, hence the minus one. With play
        // beginning on 130 and an arrival frame of 61, the exit is reached on 190 and the next
        // stage begins on 312.
        arrives[s] = frame + arrivalFrame[s] - 1;
        frame = arrives[s] + NextPlayAfterArrival;
    }

    std::map<int, int> sawBegin, sawArrival, stageFramesAtArrival;
    std::map<int, bool> keyAtArrival;
    // After the loop above, frame lies 122 frames past the last foretold arrival, so the replay is
    // long enough to show it.
    for (const Json& f : runReplay(script.str(), frame)) {
        if (f["scene"].Int() != ScenePlay) continue;
        int s = f["stage"].Int();
        // Only the first matching frame of a stage is kept, here and for the arrival, since
        // goalReached can stay set on later frames.
        if (!sawBegin.count(s) && f["stageFrames"].Int() == 1) sawBegin[s] = f["frame"].Int();
        if (!sawArrival.count(s) && f["goalReached"].Bool()) {
            sawArrival[s] = f["frame"].Int();
            stageFramesAtArrival[s] = f["stageFrames"].Int();
            keyAtArrival[s] = f["hasKey"].Bool();
        }
    }
    for (int s = 1; s <= Stages; ++s) {
        // A stage that never began has no entry, so the lookup gives 0 and differs from the
        // foretold frame. The assertions run in stage order and stop at the first mismatch, which
        // is the one that matters, as it upsets the stages after it.
        ASSERT_EQ(sawBegin[s], playBegins[s]) << "stage " << s << " began on another frame";
        ASSERT_EQ(sawArrival[s], arrives[s]) << "stage " << s << " was not cleared on the foretold frame";
        // The clocks stop on the frame of arrival.
        EXPECT_EQ(stageFramesAtArrival[s], arrivalFrame[s] - 1) << "stage " << s;
        EXPECT_EQ(keyAtArrival[s], game["stages"][s - 1]["keyAtEnd"].Bool()) << "stage " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, ExplorerReplay, testing::Values(1, 3),
                         [](const testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("FixedTies") : std::string("RandomTies");
                         });

// The shipped stages, as a first-time player meets them. Each criterion is worked out here from
// the raw figures, not taken from the checker's own verdict.
class ShippedStages : public testing::Test {
protected:
    // One exploration of 20 runs serves all tests of the suite, which only read it. The 20 returns
    // below as the expected number of runs and as a divisor, so these must change together.
    static void SetUpTestSuite() { report_ = new Json(Report({"--explore", "--seeds", "20"})); }
    static void TearDownTestSuite() {
        delete report_;
        report_ = nullptr;
    }
    // Valid only between the suite's set-up and tear-down, as it follows the shared pointer
    // without a check.
    static const Json& R() { return *report_; }
    static const Json& Explore() { return R()["explore"]; }
    static Json* report_;
};

Json* ShippedStages::report_ = nullptr;

TEST_F(ShippedStages, ShortestRoutesAndTimeStaySound) {
    ASSERT_EQ(R()["stages"].Size(), static_cast<std::size_t>(Stages));
    for (const Json& stage : R()["stages"].Items()) {
        EXPECT_TRUE(stage["sound"].Bool()) << stage["lines"].Dump();
        EXPECT_GT(stage["route"].Int(), 0);
        // At 10 frames a move the shortest route may use at most half of the stage's time: 1200
        // added frames allow 60 moves.
        EXPECT_LE(stage["route"].Int() * 10 * 2, stage["timeAdded"].Int())
            << "stage " << stage["stage"].Int();
    }
    EXPECT_TRUE(R()["sound"].Bool());
}

TEST_F(ShippedStages, NoTrapsAndEveryWarpBackIsHintedAndInTheOpen) {
    for (const Json& stage : R()["stages"].Items()) {
        std::vector<const Json*> analyses = {&stage["analysis"]};
        // A stage that can also begin with a carried key has a second analysis, held to the same
        // criteria. The pointers refer into the shared report, which outlives the test.
        if (stage.Has("carriedAnalysis")) analyses.push_back(&stage["carriedAnalysis"]);
        for (const Json* a : analyses) {
            EXPECT_FALSE((*a)["gaveUp"].Bool());
            EXPECT_EQ((*a)["trapWithoutKey"].Size(), 0u) << "stage " << stage["stage"].Int() << a->Dump();
            EXPECT_EQ((*a)["trapWithKey"].Size(), 0u) << "stage " << stage["stage"].Int() << a->Dump();
            for (const Json& w : (*a)["backWarps"].Items()) {
                EXPECT_TRUE(w["hinted"].Bool()) << "stage " << stage["stage"].Int() << " " << w.Dump();
                EXPECT_FALSE(w["pocket"].Bool()) << "stage " << stage["stage"].Int() << " " << w.Dump();
            }
        }
    }
}

TEST_F(ShippedStages, Stage11KeyPaysOffAndStage12IsHarderWithoutIt) {
    const Json& eleven = R()["stages"][10]["analysis"];
    // An exit count of 0 must stop the test here, because a 0 with the key would pass the
    // comparison below as a very short route.
    ASSERT_GT(eleven["exitWithoutKey"].Int(), 0) << "stage 11 cannot be cleared without its key";
    ASSERT_GT(eleven["exitWithKey"].Int(), 0);
    EXPECT_LT(eleven["exitWithKey"].Int(), eleven["exitWithoutKey"].Int());
    const Json& twelve = R()["stages"][11];
    EXPECT_GT(twelve["route"].Int(), twelve["routeWithCarriedKey"].Int());
}

TEST_F(ShippedStages, RouteKnowingPlayerHoldingTheKeysKeepsAQuarter) {
    const Json& route = R()["routeGame"];
    EXPECT_TRUE(route["takeKey"].Bool());
    int moves = 0;
    for (int s = 0; s < 10; ++s) moves += R()["stages"][s]["route"].Int();
    const Json& eleven = R()["stages"][10]["analysis"];
    const Json& twelve = R()["stages"][11];
    // The key links the last two stages: fetching it in stage 11 allows the shorter route in stage
    // 12, and skipping it means the plain one. The sums are compared as pairs, so a best stage 11
    // is not mixed with a stage 12 it does not lead to.
    moves += std::min(eleven["exitWithKey"].Int() + twelve["routeWithCarriedKey"].Int(),
                      eleven["exitWithoutKey"].Int() + twelve["route"].Int());
    EXPECT_EQ(route["moves"].Int(), moves);
    // Multiplied out to avoid rounding in a division. At 20 frames a move the limit is 675 moves:
    // 13500 frames are spent and 4500 of the 18000 remain, exactly a quarter.
    EXPECT_GE((18000 - 20 * moves) * 4, 18000) << moves << " moves at 20 frames";
    EXPECT_EQ(route["framesLeft"].Int(), 18000 - 20 * moves);
}

TEST_F(ShippedStages, ExplorerTappingClearsEachStageInItsOwnTimeOn18Of20) {
    ASSERT_EQ(Explore()["runs"].Int(), 20);
    ASSERT_EQ(Explore()["tapping"].Size(), 20u);
    for (int s = 0; s < Stages; ++s) {
        int added = R()["stages"][s]["timeAdded"].Int(), within = 0;
        for (const Json& run : Explore()["tapping"].Items()) {
            const Json& stage = run["stages"][s];
            // Time carried over from earlier stages does not count here: with 1200 frames added, a
            // run is within the limit up to 120 moves.
            within += stage["cleared"].Bool() && stage["moves"].Int() * 10 <= added ? 1 : 0;
        }
        EXPECT_GE(within, 18) << "stage " << s + 1;
    }
}

TEST_F(ShippedStages, ExplorerTappingClearsTheWholeGameOnEveryRun) {
    for (const Json& run : Explore()["tapping"].Items()) {
        EXPECT_EQ(run["lostOnStage"].Int(), 0) << "seed " << run["seed"].Int();
        // The time carried over is what the stages added less what the explorer spent.
        int left = 0;
        for (int s = 0; s < Stages; ++s) {
            // A running balance, checked after each stage. If 1200 frames are added and 700 spent,
            // 500 carry over; a next stage adding 1500 and taking 900 leaves 1100.
            left =
                (s == 0 ? 0 : left) + R()["stages"][s]["timeAdded"].Int() - run["stages"][s]["frames"].Int();
            EXPECT_GT(left, 0) << "seed " << run["seed"].Int() << " stage " << s + 1;
            EXPECT_EQ(run["stages"][s]["carried"].Int(), left);
        }
    }
}

TEST_F(ShippedStages, ExplorerHoldingTheKeysReachesStage6OnEveryRun) {
    ASSERT_EQ(Explore()["holding"].Size(), 20u);
    for (const Json& run : Explore()["holding"].Items()) {
        EXPECT_EQ(run["framesPerMove"].Int(), 20);
        // One past the last stage means that no stage was lost. The loop ends at the first loss,
        // so later stages of a lost run are not read.
        int left = 0, reached = Stages + 1;
        for (int s = 0; s < Stages && reached > Stages; ++s) {
            left += R()["stages"][s]["timeAdded"].Int() - run["stages"][s]["moves"].Int() * 20;
            // An empty balance counts as a loss even when the stage is marked cleared. The result
            // must match the explorer's own lostOnStage, which uses 0 for no loss.
            if (left <= 0 || !run["stages"][s]["cleared"].Bool()) reached = s + 1;
        }
        EXPECT_GE(reached, 6) << "seed " << run["seed"].Int();
        EXPECT_EQ(run["lostOnStage"].Int(), reached > Stages ? 0 : reached);
    }
}

TEST_F(ShippedStages, LaterStagesTakeTheExplorerMoreMoves) {
    double mean[Stages] = {};
    for (const Json& run : Explore()["tapping"].Items())
        for (int s = 0; s < Stages; ++s) mean[s] += run["stages"][s]["moves"].Int() / 20.0;
    double thirds[3] = {};
    // Integer division groups the stages by four: indices 0-3, 4-7 and 8-11 are stages 1-4, 5-8
    // and 9-12.
    for (int s = 0; s < Stages; ++s) thirds[s / 4] += mean[s] / 4;
    EXPECT_LT(thirds[0], thirds[1]);
    EXPECT_LT(thirds[1], thirds[2]);
    // The last two stages, with warps, key and doors, take the most.
    EXPECT_GT(std::min(mean[10], mean[11]), *std::max_element(mean, mean + 8));
}

}  // namespace

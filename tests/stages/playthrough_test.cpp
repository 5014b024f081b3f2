// The shipped game played through: the checker's shortest route of every stage, typed into the
// real program through the replay runner, must clear all twelve stages in time, reach the ending
// and come back to the title on Z.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "checker.h"
#include "common/json.h"
#include "common/run.h"
#include "common/temp_dir.h"
#include "kit_control.h"

namespace {

const char* KeyName(const RouteStep& step) {
    if (step.dirX > 0) return "Right";
    if (step.dirX < 0) return "Left";
    if (step.dirY > 0) return "Down";
    return "Up";
}

TEST(Playthrough, ShortestRoutesClearEveryStageReachTheEndingAndReturnToTheTitle) {
    KitSelectBackend(KitBackend::Headless);
    // Each press is held for one frame and followed by eleven free ones, so every press fires
    // at once and warps have long settled before the next.
    constexpr int PressEvery = 12;
    // From the frame of arrival: 60 end-delay frames, the 60-frame caption and its start frame.
    constexpr int NextStageAfter = 140;

    std::ostringstream script;
    script << "3 keys R\n4 keys\n";
    int frame = 140;  // stage 1's play begins after its 120-frame message
    std::map<int, int> stageOfFirstPress;
    bool keyCarried = false;
    for (int stage = 1; stage <= StageCount; ++stage) {
        StageCheck check = CheckStage(BRAKMOOR_ROOT_DIR, stage);
        // Stage 12 begins holding the key when stage 11's route ended with it.
        const SolveResult& solved = stage == 12 && keyCarried ? check.withKey : check.withoutKey;
        keyCarried = stage == 11 && solved.keyAtExit;
        ASSERT_TRUE(solved.exitReached) << "stage " << stage << " has no route";
        ASSERT_FALSE(solved.route.empty()) << "stage " << stage;
        stageOfFirstPress[frame] = stage;
        for (const RouteStep& step : solved.route) {
            script << frame << " keys " << KeyName(step) << "\n" << frame + 1 << " keys\n";
            frame += PressEvery;
        }
        frame += NextStageAfter - PressEvery;
    }
    // The ending's last picture takes Z from its 390th frame on.
    int zFrame = frame + 470;
    script << zFrame << " keys Z\n" << zFrame + 1 << " keys\n";
    int lastFrame = zFrame + 10;

    common::TempDir dir("playthrough");
    common::WriteFile(dir / "input.txt", script.str());
    // The game runs in the repository root, where its files are.
    common::RunResult run =
        common::RunProgram({BRAKMOOR_REPLAY, "--frames", std::to_string(lastFrame), "--input",
                            (dir / "input.txt").string(), "--trace", (dir / "trace.jsonl").string()},
                           BRAKMOOR_ROOT_DIR);
    ASSERT_EQ(run.exitCode, 0) << run;

    std::vector<common::Json> trace = common::ParseJsonLines(common::ReadFile(dir / "trace.jsonl"));
    ASSERT_FALSE(trace.empty());
    std::map<int, int> stageAtFrame;
    int endingFrame = -1, gameOverFrame = -1, maxStage = 0;
    for (const common::Json& line : trace) {
        int f = line["frame"].Int(), scene = line["scene"].Int(), stage = line["stage"].Int();
        stageAtFrame[f] = stage;
        if (scene == SceneEnding && endingFrame < 0) endingFrame = f;
        if (scene == SceneGameOver && gameOverFrame < 0) gameOverFrame = f;
        if (scene == ScenePlay && stage > maxStage) maxStage = stage;
    }
    const common::Json& last = trace.back();
    EXPECT_EQ(gameOverFrame, -1) << "the time ran out at frame " << gameOverFrame;
    for (const auto& [pressFrame, stage] : stageOfFirstPress)
        EXPECT_EQ(stageAtFrame[pressFrame], stage)
            << "stage " << stage << " was not under way at frame " << pressFrame;
    EXPECT_EQ(maxStage, 12);
    EXPECT_GT(endingFrame, 0) << "the ending never began; last frame: " << last.Dump();
    EXPECT_LT(endingFrame, zFrame - 390) << "the ending began too late for Z to count";
    EXPECT_EQ(last["scene"].Int(), SceneTitle) << last.Dump();
}

}  // namespace

// Whole games played with the replay runner's pad: started, moved and returned to the title
// with pad and stick commands only, no key at all.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

constexpr int SceneTitleNumber = 1, SceneStageIntroNumber = 2, SceneGameOverNumber = 5;
constexpr int HoldUpIndex = 0;

// Stage 1 starts at (0, 16), facing down.
TEST(PadPlay, StageOneClearedWithThePadOnly) {
    GameFolder folder;
    folder.AddPictures();
    // A walled corridor: up three cells, then right three to the exit.
    Grid one(2);
    for (int y = 13; y <= 16; ++y) one.Set(0, y, 1);
    one.Set(1, 13, 1).Set(2, 13, 1).Set(3, 13, 6);
    folder.Map(1, one);
    folder.Map(2, Grid(1));
    RunRequest r;
    // A on the title's first frame; up on the D-pad; right on the stick, a little off the
    // horizontal, past half its travel. A pressed in play changes nothing.
    r.input = std::to_string(StartInput) + " pad A\n" + std::to_string(StartInput + 1) + " pad\n" +
              std::to_string(PlayFrame(1)) + " pad DpadUp\n" + std::to_string(PlayFrame(42)) + " pad A\n" +
              std::to_string(PlayFrame(45)) + " stick 20000 -9000\n" + std::to_string(PlayFrame(100)) +
              " stick 0 0\n";
    constexpr int Stage2Intro = PlayFrame(85 + 60) + 1;
    r.frames = Stage2Intro;
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    EXPECT_EQ(run.Frame(StartInput)["scene"].Int(), SceneStageIntroNumber);
    // The D-pad fires on hold frames 1, 21 and 41, like the up key.
    const Json& corner = run.Frame(PlayFrame(41));
    EXPECT_EQ(corner["playerX"].Int(), 0);
    EXPECT_EQ(corner["playerY"].Int(), 13);
    EXPECT_EQ(corner["holdCounter"][HoldUpIndex].Int(), 41);
    EXPECT_EQ(run.Frame(PlayFrame(42))["holdCounter"][HoldUpIndex].Int(), 0) << "released";
    // The stick fires right on play frames 45, 65 and 85, and never up.
    const Json& before = run.Frame(PlayFrame(84));
    EXPECT_EQ(before["playerX"].Int(), 2);
    EXPECT_EQ(before["playerY"].Int(), 13);
    EXPECT_FALSE(before["goalReached"].Bool());
    const Json& arrival = run.Frame(PlayFrame(85));
    EXPECT_EQ(arrival["playerX"].Int(), 3);
    EXPECT_TRUE(arrival["goalReached"].Bool());
    const Json& next = run.Frame(Stage2Intro);
    EXPECT_EQ(next["scene"].Int(), SceneStageIntroNumber);
    EXPECT_EQ(next["stage"].Int(), 2);
}

// The pad's A held from the end of play into the game-over screen: back to the title, and not
// a new game as well, unlike R and Z held on the keyboard. A second press starts one.
TEST(PadPlay, ConfirmHeldThroughTheTimeOutReturnsToTheTitleOnly) {
    constexpr int GameOverFirst = PlayFrame(3661);
    GameFolder folder;
    folder.Map(1, Grid(1));
    RunRequest r;
    r.input = std::to_string(StartInput) + " pad Start\n" + std::to_string(StartInput + 1) + " pad\n" +
              std::to_string(GameOverFirst - 100) + " pad A\n" + std::to_string(GameOverFirst + 30) +
              " pad\n" + std::to_string(GameOverFirst + 40) + " pad A\n";
    r.frames = GameOverFirst + 42;
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    EXPECT_EQ(run.Frame(GameOverFirst - 1)["scene"].Int(), SceneGameOverNumber);
    EXPECT_EQ(run.Frame(GameOverFirst)["scene"].Int(), SceneTitleNumber) << "the held A returns at once";
    for (int f = GameOverFirst + 1; f < GameOverFirst + 40; ++f)
        ASSERT_EQ(run.Frame(f)["scene"].Int(), SceneTitleNumber) << "frame " << f;
    EXPECT_EQ(run.Frame(GameOverFirst + 40)["scene"].Int(), SceneStageIntroNumber) << "pressed again";
    EXPECT_EQ(run.Frame(GameOverFirst + 41)["stage"].Int(), 1);
}

}  // namespace

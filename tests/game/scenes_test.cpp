// The scene machine from the first frame: loading, title, new game, and a game with no files at all.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

std::vector<std::string> Ops(const Json& draws) {
    std::vector<std::string> out;
    for (const Json& d : draws.Items()) out.push_back(d["op"].Str());
    return out;
}

const std::vector<std::string> Black{"clear"};

TEST(Scenes, TitleThenNewGameWithBlackTransitionFrames) {
    GameFolder folder;
    folder.AddPictures();
    RunRequest r;
    r.frames = 12;
    r.input = "10 keys R\n11 keys\n";
    r.draws = {1, 2, 9, 10, 11};
    r.shots = {9, 10};
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    // Frame 1 loads and draws nothing; the title shows from frame 2.
    EXPECT_EQ(run.Frame(1)["scene"].Int(), 1);
    EXPECT_EQ(Ops(run.draws.at(1)), Black);
    EXPECT_FALSE(run.Frame(1)["titleStarted"].Bool());
    for (int f : {2, 9}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Json& draws = run.draws.at(f);
        ASSERT_EQ(Ops(draws), (std::vector<std::string>{"clear", "image"}));
        EXPECT_EQ(draws[1]["src"].Str(), "graphic/タイトル.bmp");
        EXPECT_EQ(draws[1]["x"].Int(), 0);
        EXPECT_EQ(draws[1]["y"].Int(), 0);
        EXPECT_EQ(run.Frame(f)["scene"].Int(), 1);
        EXPECT_TRUE(run.Frame(f)["titleStarted"].Bool());
    }
    EXPECT_EQ(LoadPng(run.shots.at(9)).At(5, 5), (Rgb{10, 20, 30}));

    // R: a new game, and a black frame.
    const Json& start = run.Frame(10);
    EXPECT_EQ(start["scene"].Int(), 2);
    EXPECT_FALSE(start["titleStarted"].Bool());
    EXPECT_EQ(start["stage"].Int(), 1);
    EXPECT_EQ(start["playerX"].Int(), 0);
    EXPECT_EQ(start["playerY"].Int(), 0);
    EXPECT_EQ(start["moveDX"].Int(), 0);
    EXPECT_EQ(start["moveDY"].Int(), 1);
    EXPECT_EQ(start["endingFrames"].Int(), 0);
    EXPECT_EQ(start["introFrames"].Int(), 0);
    EXPECT_EQ(Ops(run.draws.at(10)), Black);
    Picture black = LoadPng(run.shots.at(10));
    ASSERT_EQ(black.width, 800);
    ASSERT_EQ(black.height, 600);
    for (std::uint32_t p : black.pixels) ASSERT_EQ(p, 0u);

    // The stage-1 intro from the next frame.
    EXPECT_EQ(run.Frame(11)["scene"].Int(), 2);
    EXPECT_EQ(run.Frame(11)["introFrames"].Int(), 1);
    EXPECT_EQ(run.Frame(11)["playerY"].Int(), 16);
    EXPECT_EQ(Ops(run.draws.at(11)), (std::vector<std::string>{"clear", "text"}));
}

TEST(Scenes, GameRunsWithNoPicturesMusicOrStageFiles) {
    GameFolder folder;  // nothing but an empty data folder
    RunRequest r;
    r.frames = PlayFrame(3);
    r.input = StartScript();
    r.draws = {2, PlayFrame(1)};
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;

    EXPECT_EQ(run.Frame(1)["scene"].Int(), 1);
    EXPECT_EQ(run.Frame(PlayFrame(1) - 1)["scene"].Int(), 3);
    EXPECT_EQ(Ops(run.draws.at(PlayFrame(1) - 122)), Black);  // frame 2: R taken at once

    // The board is all code 0, a wall: the start cell steps the player back against the facing,
    // one cell a frame.
    EXPECT_EQ(run.Frame(PlayFrame(1))["playerY"].Int(), 15);
    EXPECT_EQ(run.Frame(PlayFrame(2))["playerY"].Int(), 14);
    EXPECT_EQ(run.Frame(PlayFrame(3))["playerY"].Int(), 13);
    EXPECT_TRUE(run.Frame(PlayFrame(1))["playerSprite"].IsNull());

    // Every picture draws nothing; lines, boxes and texts remain.
    int images = 0, named = 0, lines = 0, boxes = 0, texts = 0;
    for (const Json& d : run.draws.at(PlayFrame(1)).Items()) {
        const std::string& op = d["op"].Str();
        if (op == "image") {
            ++images;
            if (!d["src"].IsNull()) ++named;
        }
        lines += op == "line";
        boxes += op == "box";
        texts += op == "text";
    }
    EXPECT_EQ(images, 1 + 324 + 1 + 1 + 2);
    EXPECT_EQ(named, 0);
    EXPECT_EQ(lines, 38);
    EXPECT_EQ(boxes, 6);
    EXPECT_EQ(texts, 4);
}

TEST(Scenes, ClosingTheWindowEndsTheLoopEscapeDoesNot) {
    GameFolder folder;
    RunRequest r;
    r.frames = 100;
    r.input = "2 keys Escape\n20 keys\n50 close\n";
    RunResult run = RunReplay(folder, r);
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.FrameCount(), 49);
    EXPECT_EQ(run.Frame(49)["scene"].Int(), 1);
}

}  // namespace

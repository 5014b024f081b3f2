// The checker's fairness verdicts: traps in every key state, warps that send the player back
// without a hint, and a blind explorer that runs out of time where the shortest route fits.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checker_run.h"
#include "common/json.h"
#include "common/run.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using Case = CheckerCase;

const Case Cases[] = {
    // A warp into a room whose only way out is a door: a trap only for a player without the key.
    {"trap_only_without_the_key",
     {"--stage", "11", "@trap_without_key"},
     1,
     {"key: needed (no route reaches the exit without it)",
      "trap without the key: 5 cells from which no exit can be reached: (12, 16), (13, 16), (14, 16), (15, "
      "16), "
      "(16, 16)",
      "NOT SOUND"},
     {"trap holding the key", "traps: none"}},
    // A warp into a closed room: a trap whether or not the key is held.
    {"trap_behind_a_warp",
     {"--stage", "11", "@trap_behind_warp"},
     1,
     {"trap without the key: 6 cells from which no exit can be reached: (14, 15), (14, 16), (15, 15), (15, "
      "16), "
      "(16, 15), (16, 16)",
      "trap holding the key: 6 cells from which no exit can be reached: (14, 15), (14, 16), (15, 15), (15, "
      "16), "
      "(16, 15), (16, 16)"}},
    // The stages as they were before the revision: warps back that look like floor, and a room
    // on stage 12 that only a player without the carried key can be shut in.
    {"warps_back_that_look_like_floor",
     {"--stage", "11", "@before_revision"},
     1,
     {"warp 6 at (7, 15) sends the player back (80 presses from an exit before, 95 after) and looks like "
      "plain floor",
      "warp 7 at (13, 12) sends the player back (39 presses from an exit before, 49 after) and looks like "
      "plain "
      "floor"}},
    {"stage12_trap_without_a_carried_key",
     {"--stage", "12", "@before_revision"},
     1,
     {"without a carried key: trap without the key: 25 cells from which no exit can be reached: (1, 4),",
      "with the key from stage 11: traps: none"}},
    // Drawn as deeper floor, but at the end of a dead end: still not sound.
    {"hinted_warp_back_in_a_pocket",
     {"--stage", "11", "@warp_in_pocket"},
     1,
     {"warp 22 at (5, 15) sends the player back (11 presses from an exit before, 27 after) from a pocket of "
      "one "
      "cell"}},
    // The shortest route fits easily; the explorer wanders up every branch of the comb first.
    {"comb_shortest_route_fits",
     {"--stage", "3", "@explore_too_slow"},
     0,
     {"shortest route 16 moves", "160 frames at 10 a move", "fits", "traps: none", "Stage 3 is sound."}},
    {"comb_too_slow_for_an_explorer",
     {"--explore", "--stage", "3", "@explore_too_slow"},
     1,
     {"Stage 3 (data/stage3.csv)", "shortest route 16 moves",
      "explorer, stage 3: 0 of 1 runs tapping every 10 frames clear it within the 1200 frames it adds: too "
      "few",
      "Not sound: the explorer's figures."},
     {"Not sound: stage 3."}},
    {"corridor_fine_for_an_explorer",
     {"--explore", "--seeds", "5", "--stage", "3", "@good"},
     0,
     {"explorer, stage 3: 5 of 5 runs tapping every 10 frames clear it within the 1200 frames it adds",
      "Stage 3 is sound."}},
};

class FairnessVerdict : public testing::TestWithParam<Case> {};

TEST_P(FairnessVerdict, ExitAndReport) {
    common::RunResult run = RunChecker(GetParam().args);
    ExpectVerdict(GetParam(), run.exitCode, run.out);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FairnessVerdict, testing::ValuesIn(Cases), CheckerCaseName);

TEST(FairnessArguments, SeedsNeedExploreAndACount) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--seeds", "3", "@good"},
                                                 {"--explore", "--seeds", "@good"},
                                                 {"--explore", "--seeds", "0", "@good"},
                                                 {"--explore", "--seeds", "x", "@good"}}) {
        common::RunResult run = RunChecker(args);
        EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args[1] << "\n" << run.out;
        EXPECT_TRUE(run.out.empty()) << run.out;
        EXPECT_NE(run.err.find("brakmoor-stages: "), std::string::npos) << run.err;
    }
}

// The comb over 20 runs with random tie-breaks: runs that pass a branch by are quick, but too
// few of them to call the stage fair.
TEST(FairnessJson, ExplorerFiguresOfTheComb) {
    common::RunResult run =
        RunChecker({"--explore", "--seeds", "20", "--json", "--stage", "3", "@explore_too_slow"});
    ASSERT_EQ(run.exitCode, 1) << run.err;
    common::Json report = common::ParseJson(run.out);
    EXPECT_FALSE(report["sound"].Bool());
    EXPECT_TRUE(report["stages"][0]["sound"].Bool());
    EXPECT_EQ(report["stages"][0]["route"].Int(), 16);
    const common::Json& explore = report["explore"];
    EXPECT_FALSE(explore["sound"].Bool());
    ASSERT_EQ(explore["tapping"].Size(), 20u);
    ASSERT_EQ(explore["holding"].Size(), 20u);
    int within = 0;
    for (const common::Json& r : explore["tapping"].Items()) {
        const common::Json& stage = r["stages"][0];
        EXPECT_EQ(stage["stage"].Int(), 3);
        EXPECT_TRUE(stage["cleared"].Bool()) << r.Dump();
        EXPECT_EQ(stage["frames"].Int(), stage["moves"].Int() * 10);
        EXPECT_EQ(static_cast<int>(stage["arrows"].Str().size()), stage["moves"].Int());
        // Every run walks at least the route.
        EXPECT_GE(stage["moves"].Int(), 16);
        within += stage["frames"].Int() <= 1200 ? 1 : 0;
    }
    EXPECT_LT(within, 18);
    std::string line = "explorer, stage 3: " + std::to_string(within) + " of 20 runs";
    bool said = false;
    for (const common::Json& l : explore["lines"].Items()) said = said || l.Str().rfind(line, 0) == 0;
    EXPECT_TRUE(said) << line << " not in " << explore["lines"].Dump();
}

// The map crosses out every cell of a trap, and no other.
TEST(FairnessMap, TrapCellsAreCrossedOut) {
    common::TempDir temp("stages-trap-map");
    fs::copy(fs::path(STAGES_FIXTURES) / "trap_without_key", temp.Path(), fs::copy_options::recursive);
    fs::path out = temp / "map.png";
    common::RunResult run = RunChecker({"--map", "11", out.string(), temp.Path().string()});
    EXPECT_EQ(run.exitCode, 1) << run.out;
    SDL_Surface* loaded = IMG_Load(out.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgb, nullptr);
    auto pixel = [rgb](int x, int y) {
        return static_cast<const Uint32*>(rgb->pixels)[y * (rgb->pitch / 4) + x] & 0xFFFFFF;
    };
    // Both strokes of the cross meet in the middle of the cell.
    auto centre = [&](int x, int y) { return pixel(12 + 32 * x + 16, 12 + 32 * y + 16); };
    constexpr Uint32 Orange = 0xFF9614;
    for (int x = 12; x <= 16; ++x) EXPECT_EQ(centre(x, 16), Orange) << "trap cell (" << x << ", 16)";
    for (auto [x, y] : {std::pair{1, 16}, {3, 15}, {10, 16}, {10, 13}, {11, 16}})
        EXPECT_NE(centre(x, y), Orange) << "(" << x << ", " << y << ") is no trap";
    SDL_FreeSurface(rgb);
    EXPECT_NE(run.out.find("Map of stage 11 written to"), std::string::npos) << run.out;
}

}  // namespace

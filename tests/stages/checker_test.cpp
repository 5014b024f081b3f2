// The checker's command line: one fixture per verdict, each broken on purpose (or sound on
// purpose), with the verdict the stage rules call for.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "checker_run.h"
#include "common/run.h"
#include "common/small_disk.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exit = -1;
    std::string output;  // standard output and error as written
};

Outcome RunCheckerMerged(const std::vector<std::string>& args) {
    common::RunResult run = RunChecker(args, true);
    return {run.exitCode, run.out};
}

using Case = CheckerCase;

const Case Cases[] = {
    // Sound stages.
    {"corridor_is_sound",
     {"--stage", "3", "@good"},
     0,
     {"start (0, 16): floor, standable", "shortest route 6 moves", "60 frames", "Stage 3 is sound."}},
    {"short_remainder_is_read_correctly",
     {"--stage", "3", "@short_rest"},
     0,
     {"file data/stage3.csv: fine"},
     {"after the eighteenth comma", "shifted"}},
    {"key_fetched_before_the_door",
     {"--stage", "11", "@key_good"},
     0,
     {"shortest route 12 moves",
      "key: needed (no route reaches the exit without it), reachable after 3 moves"}},
    {"stage12_with_and_without_carried_key",
     {"--stage", "12", "@stage12_good"},
     0,
     {"without a carried key: exit: reachable; shortest route 12 moves", "without a carried key: key: needed",
      "with the key from stage 11: exit: reachable; shortest route 8 moves"}},

    // File problems.
    {"missing_map",
     {"--stage", "3", "@missing"},
     1,
     {"file data/stage3.csv: the file is missing", "not solved", "NOT SOUND", "Not sound: stage 3."}},
    {"lf_only_line_ends",
     {"--stage", "3", "@lf_only"},
     1,
     {"line 1 (row y=0) ends with LF only", "rows y=1-17 end up shifted", "fills no value into 144 cells"}},
    {"eighteenth_value_without_comma",
     {"--stage", "3", "@no_comma"},
     1,
     {"line 5 (row y=4) has no comma after its eighteenth value", "rows y=5-17 end up shifted"}},
    {"too_few_values",
     {"--stage", "3", "@few_values"},
     1,
     {"line 3 (row y=2) has only 17 values, not 18", "rows y=3-17 end up shifted"}},
    {"remainder_too_long",
     {"--stage", "3", "@long_rest"},
     1,
     {"line 4 (row y=3) carries 12 characters after the eighteenth comma", "rows y=4-17 end up shifted"}},
    {"file_too_short",
     {"--stage", "3", "@short_file"},
     1,
     {"the file has only 10 lines, not 18", "fills no value into 144 cells"}},
    {"unknown_terrain_code",
     {"--stage", "3", "@unknown_terrain"},
     1,
     {"terrain codes no table knows (walls to the game): 9 at (5, 3)", "shortest route 6 moves"}},
    {"unknown_item_code",
     {"--stage", "11", "@unknown_item"},
     1,
     {"item codes no table knows (inert in the game): 40 at (5, 5)"}},

    // Play verdicts.
    {"start_on_a_wall",
     {"--stage", "3", "@start_wall"},
     1,
     {"start (0, 16): a wall (code 2), not standable"}},
    {"exit_walled_off", {"--stage", "3", "@no_route"}, 1, {"exit: cannot be reached from the start"}},
    {"route_longer_than_half_the_time",
     {"--stage", "3", "@too_slow"},
     1,
     {"shortest route 67 moves",
      "670 frames at 10 a move; the stage adds 1200, half of it is 600: too long"}},
    {"key_guards_nothing",
     {"--stage", "11", "@key_not_needed"},
     1,
     {"key: not needed; the exit can be reached in 10 moves without it"}},
    {"key_out_of_reach",
     {"--stage", "11", "@key_unreachable"},
     1,
     {"exit: cannot be reached", "key: needed, but it cannot be reached"}},
    {"stage_without_key", {"--stage", "11", "@no_key"}, 1, {"key: the stage has none"}},
    {"stage12_needs_carried_key",
     {"--stage", "12", "@stage12_needs_carried_key"},
     1,
     {"without a carried key: exit: cannot be reached", "with the key from stage 11: exit: reachable"}},

    // The game's rules decide the route: a warp does not act on the player it has just brought.
    {"warp_landing_on_a_warp", {"--stage", "11", "@warp_landing"}, 1, {"shortest route 4 moves"}},
    // ... and a warp onto a wall steps the player back along the move that reached the warp.
    {"warp_onto_a_wall", {"--stage", "11", "@warp_onto_wall"}, 1, {"shortest route 3 moves"}},

    // Single files.
    {"single_files_sound",
     {"--file", "@files/stage_ok.csv", "@files/script_ok.csv"},
     0,
     {"read as a map layer", "read as an item script", "All 2 files are sound."}},
    {"single_file_lf_only",
     {"--file", "@files/stage_lf.csv"},
     1,
     {"ends with LF only", "Not sound: 1 of 1 file."}},
    {"single_file_no_line_end",
     {"--file", "@files/stage_no_line_end.csv"},
     1,
     {"line 18 (row y=17) has no line end"}},
    {"single_script_unknown_code", {"--file", "@files/script_unknown.csv"}, 1, {"33 at (0, 0)"}},
};

class CheckerVerdict : public testing::TestWithParam<Case> {};

TEST_P(CheckerVerdict, ExitAndReport) {
    Outcome run = RunCheckerMerged(GetParam().args);
    ExpectVerdict(GetParam(), run.exit, run.output);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CheckerVerdict, testing::ValuesIn(Cases), CheckerCaseName);

// Bad arguments and unreadable input: exit 2 with one line on the error stream, nothing else.
TEST(CheckerArguments, RefusedWithOneLine) {
    const std::vector<std::vector<std::string>> refused = {
        {"--stage", "13", "@good"},
        {"--stage"},
        {"--bogus"},
        {"@good", "@missing"},
        {"@no_such_folder"},
        {"@files"},  // a folder without data/
        {"--file"},
        {"--file", "@files/absent.csv"},
        {"--file", "@files"},
        {"--map", "0", "out.png", "@good"},
        {"--map", "3"},
    };
    for (const auto& args : refused) {
        std::string joined;
        for (const std::string& a : args) {
            joined += a + " ";
        }
        SCOPED_TRACE(joined);
        Outcome run = RunCheckerMerged(args);
        EXPECT_EQ(run.exit, 2);
        ASSERT_FALSE(run.output.empty());
        EXPECT_EQ(run.output.rfind("brakmoor-stages: ", 0), 0u) << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << run.output;
    }
}

class MapPicture : public testing::Test {
protected:
    void SetUp() override {
        fs::copy(fs::path(STAGES_FIXTURES) / "stage12_good", temp_.Path(), fs::copy_options::recursive);
    }
    common::TempDir temp_{"stages-map"};
    const fs::path& dir_ = temp_.Path();
};

// The PNG header: signature, then IHDR with width and height big-endian.
TEST_F(MapPicture, WritesThePictureOfTheStage) {
    fs::path out = dir_ / "map.png";
    Outcome run = RunCheckerMerged({"--map", "12", out.string(), dir_.string()});
    EXPECT_EQ(run.exit, 0) << run.output;
    EXPECT_NE(run.output.find("Map of stage 12 written to"), std::string::npos) << run.output;
    std::ifstream png(out, std::ios::binary);
    ASSERT_TRUE(png.good());
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof head);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_TRUE(std::equal(signature, signature + 8, head));
    int width = (head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19];
    int height = (head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23];
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);

    // No graphic/ in this folder: plain colours stand in for the tiles, marks and route on top.
    SDL_Surface* loaded = IMG_Load(out.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_NE(rgb, nullptr);
    auto pixel = [rgb](int x, int y) {
        Uint32 p = static_cast<const Uint32*>(rgb->pixels)[y * (rgb->pitch / 4) + x];
        return p & 0xFFFFFF;
    };
    auto cellCentre = [](int cell) { return 12 + 32 * cell + 16; };
    EXPECT_EQ(pixel(cellCentre(0), cellCentre(0)), 0x464854u) << "hull cell (0, 0)";
    EXPECT_EQ(pixel(cellCentre(0) + 16, cellCentre(16)), 0xFF40A0u) << "route from the start to (1, 16)";
    EXPECT_EQ(pixel(12 + 1, cellCentre(16)), 0x28E63Cu) << "start frame at (0, 16)";
    EXPECT_EQ(pixel(12 + 32 * 8 + 1, cellCentre(16) - 8), 0xF02828u) << "exit frame at (8, 16)";
    SDL_FreeSurface(rgb);
}

TEST_F(MapPicture, UnwritableOutputIsRefused) {
    Outcome run =
        RunCheckerMerged({"--map", "12", (dir_ / "no" / "such" / "map.png").string(), dir_.string()});
    EXPECT_EQ(run.exit, 2) << run.output;
    EXPECT_NE(run.output.find("brakmoor-stages: cannot write"), std::string::npos) << run.output;
}

// The checker's outputs where the disk is full: exit 2 with one line naming what could not be
// written, and nothing cut left behind: a redirected report is taken back out of its file, and a
// map that does not fit leaves the old picture.
struct FullDiskOutput {
    const char* name;
    std::vector<std::string> args;  // "@out" is the output file; a "> @out" pair redirects to it
    const char* says;
};

const FullDiskOutput FullDiskOutputs[] = {
    {"json_report",
     {"--json", BRAKMOOR_ROOT_DIR, ">", "@out"},
     "cannot write the report to the standard output"},
    {"text_report", {BRAKMOOR_ROOT_DIR, ">", "@out"}, "cannot write the standard output"},
    {"map", {"--map", "12", "@out", BRAKMOOR_ROOT_DIR}, "cannot write @out"},
};

common::RunResult RunCheckerInto(const FullDiskOutput& c, const std::string& out) {
    std::vector<std::string> args;
    std::string redirect;
    for (std::size_t i = 0; i < c.args.size(); ++i) {
        if (c.args[i] == ">") {
            redirect = c.args[++i] == "@out" ? out : c.args[i];
            continue;
        }
        args.push_back(c.args[i] == "@out" ? out : c.args[i]);
    }
    common::Command command;
    if (redirect.empty()) {
        command.args = {BRAKMOOR_STAGES};
        command.args.insert(command.args.end(), args.begin(), args.end());
    } else {
        // The shell opens the file, as a user's redirection does.
        command.args = {"/bin/sh", "-c",     "out=$1; shift; exec \"$@\" > \"$out\"",
                        "sh",      redirect, BRAKMOOR_STAGES};
        command.args.insert(command.args.end(), args.begin(), args.end());
    }
    return common::RunProgram(command);
}

void ExpectRefused(const FullDiskOutput& c, const common::RunResult& run, const std::string& out) {
    EXPECT_EQ(run.exitCode, 2) << c.name << ": " << run;
    std::string says = c.says;
    if (std::size_t at = says.find("@out"); at != std::string::npos) says.replace(at, 4, out);
    ASSERT_EQ(common::Lines(run.err).size(), 1u) << c.name << ": " << run.err;
    EXPECT_EQ(run.err.rfind("brakmoor-stages: " + says, 0), 0u) << c.name << ": " << run.err;
}

TEST(CheckerOnAFullDisk, FailsWithOneLineAndLeavesNoCutOutput) {
    common::SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    // Each output is larger than a page, so a disk with 4 KB left fills in the middle of it.
    for (const FullDiskOutput& c : FullDiskOutputs) {
        const std::string out = (disk / (std::string(c.name) + ".sized")).string();
        common::RunResult run = RunCheckerInto(c, out);
        ASSERT_LE(run.exitCode, 1) << c.name << ": " << run;
        EXPECT_GT(fs::file_size(out), 4096u) << c.name;
        fs::remove(out);
    }
    // The map's old file stays; a redirection empties its file before the checker starts.
    const std::string old = "the map of an earlier run\n";
    auto isMap = [](const FullDiskOutput& c) { return std::string(c.args[0]) == "--map"; };
    for (const FullDiskOutput& c : FullDiskOutputs) common::WriteFile(disk / c.name, isMap(c) ? old : "");
    for (const std::uint64_t free : {std::uint64_t{4096}, std::uint64_t{0}}) {
        disk.Fill(free);
        for (const FullDiskOutput& c : FullDiskOutputs) {
            SCOPED_TRACE(std::to_string(free) + " bytes free");
            const std::string out = (disk / c.name).string();
            ExpectRefused(c, RunCheckerInto(c, out), out);
            EXPECT_EQ(common::ReadFile(out), isMap(c) ? old : "") << c.name;
            EXPECT_EQ(disk.Free(), free) << c.name << ": a temporary file was left";
        }
    }
}

// A report into a device that takes nothing fails the same way, with no mount needed.
TEST(CheckerOnAFullDisk, ReportIntoDevFullFails) {
    for (const FullDiskOutput& c : FullDiskOutputs) {
        if (std::string(c.args[0]) == "--map") continue;
        ExpectRefused(c, RunCheckerInto(c, "/dev/full"), "/dev/full");
    }
}

}  // namespace

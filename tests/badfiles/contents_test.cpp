// Stage files whose bytes break the format in the ways people break CSV, whole games on
// damaged late pictures, a folder where the kit cannot write its log, and the tools on bad input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "checker.h"
#include "run.h"

using namespace badfiles;

namespace {

constexpr long MemoryLimitKb = 100 * 1024;

// Reads from the repository and not from the test's GameDir, so a test can damage its own copy and
// still take good bytes from here. u8path is needed because some names, such as graphic/鍵.bmp, are
// UTF-8 beyond ASCII.
std::string Shipped(const std::string& relative) {
    return ReadBytes(RepositoryRoot() / fs::u8path(relative));
}

// The frame count is checked only when the run left a trace; tests that set trace = false show how
// far they got through the scenes they read at late frames. Every check is an EXPECT, so the
// caller goes on to its own checks after a failure here.
void ExpectRanToTheEnd(const Outcome& run, int frames) {
    EXPECT_EQ(run.signal, 0) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    if (!run.trace.empty()) {
        EXPECT_EQ(static_cast<int>(run.trace.size()), frames) << run.errors;
    }
    // A sanitizer's own memory would be counted in the peak, so the limit holds for plain builds
    // only.
    if (!UnderSanitizer()) {
        EXPECT_LT(run.peakKb, MemoryLimitKb);
    }
}

// Splits at CRLF only; a lone LF stays inside its line. "a\r\nb" gives "a" and "b", and a CRLF at
// the very end adds no empty line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        // After a last line without CRLF this lands two past the end, which is why the loop tests
        // with < and not !=.
        start = end + 2;
    }
    return lines;
}

std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\r\n";
    return out;
}

// Rows 2 to 5 of the shipped first stage, changed by `edit`.
template <class Edit>
std::string EditRows(Edit edit) {
    std::vector<std::string> lines = Lines(Shipped("data/stage1.csv"));
    // Counted from 0, as the map's y is. The second bound keeps a shorter file from being indexed
    // past its end.
    for (std::size_t y = 2; y <= 5 && y < lines.size(); ++y) lines[y] = edit(lines[y]);
    return Join(lines);
}

struct ContentCase {
    const char* name;
    // A plain function pointer, which the captureless lambdas below convert to. The contents are
    // built inside the test that calls make, so neither the file reads nor the ten megabytes
    // happen while the table is initialised.
    std::string (*make)();
};

// GoogleTest finds this by the argument's type and shows the case by name instead of dumping the
// struct's bytes.
void PrintTo(const ContentCase& c, std::ostream* os) {
    *os << c.name;
}

const ContentCase ContentCases[] = {
    {"letters", [] { return EditRows([](std::string l) { return l.replace(4, 1, "a"); }); }},
    {"tabs", [] { return EditRows([](std::string l) { return "\t" + l.insert(6, "\t"); }); }},
    {"lone_commas", [] { return EditRows([](std::string) { return std::string(",,,,,,,,,,,,,,,,,,"); }); }},
    {"beyond_int",
     [] {
         // Two kinds of overflow take turns, nine of each in a row. 4294967297 is 2^32 + 1, which
         // would pass for a 1 if cut to 32 bits; the negative number does not fit 64 bits either.
         return EditRows([](std::string) {
             std::string row;
             for (int x = 0; x < 18; ++x) row += x % 2 ? "-99999999999999999999," : "4294967297,";
             return row;
         });
     }},
    {"nul_bytes",
     [] { return EditRows([](std::string l) { return l.insert(3, 1, '\0').insert(0, 2, '\0'); }); }},
    {"lf_only",
     [] {
         std::string s = Shipped("data/stage1.csv"), out;
         for (char c : s)
             if (c != '\r') out += c;
         return out;
     }},
    {"no_line_ends",
     [] {
         // With CR and LF both gone, all rows run together into one long line.
         std::string s = Shipped("data/stage1.csv"), out;
         for (char c : s)
             if (c != '\r' && c != '\n') out += c;
         return out;
     }},
    {"ten_mb_line",
     [] {
         // 10485760 bytes of "1,", so 5242880 fields with no line end anywhere. Reserving first
         // avoids regrowing the string on the way.
         std::string s;
         s.reserve(10u << 20);
         while (s.size() < (10u << 20)) s += "1,";
         return s;
     }},
    {"plus_signs_and_spaces", [] { return EditRows([](std::string l) { return "  +1," + l; }); }},
};

class StageContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(StageContent, GameReadsWhatItCanAndPlaysOn) {
    GameDir dir;
    dir.Write("data/stage1.csv", GetParam().make());
    RunOptions o;
    o.frames = 200;
    // A line gives a frame and the keys held from then on; "keys" alone lets go. R starts the
    // game, and the moves come once stage 1 is in play.
    o.script = "3 keys R\n4 keys\n131 keys Right\n132 keys\n141 keys Up\n142 keys\n151 keys Left\n152 keys\n";
    o.states = {190};
    o.draws = {190};
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, 200);
    const std::string& state = run.states.at(190);
    EXPECT_EQ(Field(state, "scene"), 3);
    // The player stands on the board or, after a step back from a wall it never walked onto,
    // at most one cell off it.
    for (const std::string& line : run.trace) {
        int x = Field(line, "playerX"), y = Field(line, "playerY");
        EXPECT_TRUE(x >= -1 && x <= 18 && y >= -1 && y <= 18) << line;
    }
    // A code without a tile is drawn as nothing.
    int level = Field(state, "floodLevel");
    // The layer is indexed row first, map[y][x], while the cells are drawn column by column. That
    // is why the draw index below is 1 + 18 * x + y, the 1 skipping the draw that comes before the
    // board.
    auto map = Layer(state, "mapLayer");
    std::vector<ImageDraw> draws = ImageDraws(run.draws.at(190));
    // 18 * 18 cells and at least the one draw before them. This has to be an ASSERT, as the loop
    // indexes up to draws[324] unchecked.
    ASSERT_GT(draws.size(), 324u);
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 18; ++y) {
            long long code = map[y][x];
            // Added up as long long, because a code near the top of int would overflow with the
            // level's share.
            long long index = code + 7LL * level;
            // Codes 0, 31 and 32 have a tile at any level, and at level 4 every code has one.
            // Otherwise the tile index moves by 7 a level and must be 0 to 33: code 33 draws at
            // level 0 but gives 40 at level 1, while code -5 has no tile at level 0 and gives 2 at
            // level 1.
            bool tile = code == 0 || code == 31 || code == 32 || level == 4 || (index >= 0 && index < 34);
            EXPECT_EQ(draws[1 + 18 * x + y].hasSrc, tile) << "code " << code << " at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(BrokenCsv, StageContent, ::testing::ValuesIn(ContentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A corridor of two floor cells walled in by codes no table knows.
TEST(UnknownCodes, TerrainOutsideTheTableIsAWallAndDrawsNothing) {
    // The floor is (0,16) and (1,16). The five cells that close it in on the right, above and
    // below get codes of their own; all the rest is 2.
    std::ostringstream csv;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            int code = 2;
            if (y == 16 && x <= 1) code = 1;
            if (y == 16 && x == 2) code = 2147483647;
            if (y == 15 && x == 0) code = -50;
            if (y == 15 && x == 1) code = 1000000;
            // The lowest int, written as a difference because 2147483648 by itself does not fit an
            // int.
            if (y == 17 && x == 0) code = -2147483647 - 1;
            if (y == 17 && x == 1) code = 8;
            csv << code << ',';
        }
        csv << "\r\n";
    }
    GameDir dir;
    dir.Write("data/stage1.csv", csv.str());
    RunOptions o;
    o.frames = 200;
    o.script =
        "3 keys R\n4 keys\n"
        "131 keys Right\n132 keys\n141 keys Right\n142 keys\n151 keys Up\n152 keys\n161 keys Down\n162 keys\n"
        "171 keys Left\n172 keys\n181 keys Up\n182 keys\n191 keys Down\n192 keys\n";
    // Each state is read four frames after a press, so each entry shows the result of exactly one
    // move.
    o.states = {135, 145, 155, 165, 175, 185, 195};
    o.draws = {195};
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, 200);
    // The first Right ends on x = 1. Right, Up and Down are then stopped by 2147483647, 1000000
    // and 8. Left goes back to x = 0, where Up and Down are stopped by -50 and the lowest int. A
    // wall that let the player through would change x or y in its own entry.
    const int expectedX[] = {1, 1, 1, 1, 0, 0, 0};
    for (int i = 0; i < 7; ++i) {
        const std::string& s = run.states.at(o.states[i]);
        EXPECT_EQ(Field(s, "playerX"), expectedX[i]) << "frame " << o.states[i];
        EXPECT_EQ(Field(s, "playerY"), 16) << "frame " << o.states[i];
    }
    std::vector<ImageDraw> draws = ImageDraws(run.draws.at(195));
    // The same column-by-column order as above; at() throws on a missing draw instead of reading
    // past the end.
    auto cell = [&](int x, int y) { return draws.at(1 + 18 * x + y); };
    EXPECT_FALSE(cell(2, 16).hasSrc);
    EXPECT_FALSE(cell(0, 15).hasSrc);
    EXPECT_FALSE(cell(1, 15).hasSrc);
    EXPECT_FALSE(cell(0, 17).hasSrc);
    EXPECT_TRUE(cell(1, 17).hasSrc);  // 8 is a wall with a tile of its own (another level's)
    EXPECT_TRUE(cell(0, 16).hasSrc);
}

// --- Whole games ---

// Stage 1 is in play from frame 125; each route press is held one frame, ten frames apart.
// After a stage's last press the next stage is in play at most 130 frames later.
struct RouteScript {
    std::string text;
    std::vector<int> playStart;  // playStart[k]: a frame in the early play of stage k (1-based)
    int lastPress = 0;
};

// Solves the shipped stages and turns the routes into one input script for all twelve. It fits
// only a GameDir whose stage files are unchanged, and its timing rests on the frame counts given
// above.
RouteScript FullRoute() {
    RouteScript r;
    std::ostringstream s;
    s << "3 keys R\n4 keys\n";
    // Thirteen entries so that stages 1 to 12 index directly; entry 0 is not used.
    r.playStart.assign(13, 0);
    int frame = 131;
    for (int stage = 1; stage <= 12; ++stage) {
        StageCheck check = CheckStage(RepositoryRoot().string(), stage);
        // The key picked up in stage 11 is carried into stage 12.
        const SolveResult& route = stage == 12 ? check.withKey : check.withoutKey;
        // A stage without a route leaves nothing to play, and the exception fails the calling test
        // at once.
        if (!route.exitReached) throw std::runtime_error("no route through stage " + std::to_string(stage));
        r.playStart[stage] = frame - 5;
        for (const RouteStep& step : route.route) {
            // The x direction is looked at first, and whatever is not left, right or up counts as
            // Down.
            const char* key = step.dirX < 0   ? "Left"
                              : step.dirX > 0 ? "Right"
                              : step.dirY < 0 ? "Up"
                                              : "Down";
            // Pressed for one frame and then let go, so that the next step is a fresh press even
            // in the same direction.
            s << frame << " keys " << key << "\n" << frame + 1 << " keys\n";
            r.lastPress = frame;
            frame += 10;
        }
        // Six frames after the latest start of the next stage. With a last press at 251, that
        // stage is in play by 381, its first press comes at 387 and its playStart is 382.
        frame = r.lastPress + 136;
    }
    r.text = s.str();
    return r;
}

TEST(WholeGame, EndingWithDamagedPicturesDrawsNothingForThemAndReturnsToTheTitle) {
    RouteScript route = FullRoute();
    GameDir dir;
    // Each file is broken in its own way: empty, filled with one byte, cut off just after the
    // usual 54 bytes of BMP headers, CSV text, and the start of an MP3. The door picture is among
    // them so that damage is met during play too, not only in the ending.
    dir.Write("graphic/ED1.bmp", "");
    dir.Write("graphic/ED2.bmp", std::string(4000, '\x7f'));
    dir.Write("graphic/ED3.bmp", Shipped("graphic/ED3.bmp").substr(0, 54) + "short");
    dir.Write("graphic/ED4.bmp", Shipped("data/stage4.csv"));
    dir.Write("graphic/扉.bmp", Shipped("music/Final_Loop.mp3").substr(0, 4096));
    // The ending starts 61 frames after the last goal, which comes at most 8 frames after the last press.
    int ending = route.lastPress + 8 + 61;
    // Four moments spread over the ending, all before the Z at ending + 420 that leaves it.
    std::vector<int> pictures = {ending + 60, ending + 200, ending + 330, ending + 400};
    RunOptions o;
    o.trace = false;
    o.frames = ending + 450;
    o.script =
        route.text + std::to_string(ending + 420) + " keys Z\n" + std::to_string(ending + 421) + " keys\n";
    o.states = pictures;
    o.states.push_back(route.playStart[11]);
    o.states.push_back(route.playStart[12]);
    o.states.push_back(o.frames);
    o.draws = pictures;
    o.draws.push_back(route.playStart[11]);
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, o.frames);

    // If the route had slipped out of step, the draws read below would belong to another stage, so
    // the stage numbers are checked first. hasKey must be 1 in stage 12 because its route was
    // solved with the key in hand.
    EXPECT_EQ(Field(run.states.at(route.playStart[11]), "stage"), 11);
    EXPECT_EQ(Field(run.states.at(route.playStart[12]), "stage"), 12);
    EXPECT_EQ(Field(run.states.at(route.playStart[12]), "hasKey"), 1);
    // The door names nothing; the key picture, undamaged, still draws.
    int doors = 0, keys = 0;
    for (const ImageDraw& d : ImageDraws(run.draws.at(route.playStart[11]))) {
        doors += d.src == "graphic/扉.bmp";
        keys += d.src == "graphic/鍵.bmp";
    }
    EXPECT_EQ(doors, 0);
    EXPECT_GT(keys, 0);
    for (int frame : pictures) {
        EXPECT_EQ(Field(run.states.at(frame), "scene"), 4) << "frame " << frame;
        std::vector<ImageDraw> draws = ImageDraws(run.draws.at(frame));
        // The picture's draw call is still made, once a frame, but without a source. The ASSERT
        // guards draws[0].
        ASSERT_EQ(draws.size(), 1u) << "frame " << frame;
        EXPECT_FALSE(draws[0].hasSrc) << draws[0].src;
    }
    EXPECT_EQ(Field(run.states.at(o.frames), "scene"), 1);
}

// No key is pressed after the start, so the time of stage 1 runs out by itself and the game-over
// scene is up by frame 3800. Z at 3820 must then lead to the title.
TEST(WholeGame, TimeOutWithDamagedGameOverPictureAndMusicStillReachesTheTitle) {
    GameDir dir;
    dir.Write("graphic/GAME OVER画面.bmp", Shipped("graphic/背景(仮）.png").substr(0, 300));
    dir.Write("music/藁をも掴めぬ者.mp3", "");
    RunOptions o;
    o.trace = false;
    o.frames = 3850;
    o.script = "3 keys R\n4 keys\n3820 keys Z\n3821 keys\n";
    o.states = {3800, 3850};
    o.draws = {3800};
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, o.frames);
    EXPECT_EQ(Field(run.states.at(3800), "scene"), 5);
    std::vector<ImageDraw> draws = ImageDraws(run.draws.at(3800));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FALSE(draws[0].hasSrc);
    EXPECT_EQ(Field(run.states.at(3850), "scene"), 1);
    // The silent fallback must still leave a trace for the player: the log names the music file
    // that was not played.
    EXPECT_NE(run.log.find("\"music/藁をも掴めぬ者.mp3\" not played"), std::string::npos) << run.log;
}

TEST(WholeGame, ShippedFilesStayUnderTheMemoryLimit) {
    if (UnderSanitizer()) GTEST_SKIP() << "the sanitizer's shadow memory makes the figure meaningless";
    RouteScript route = FullRoute();
    GameDir dir;
    RunOptions o;
    o.trace = false;
    // The ending begins at most 69 frames after the last press, so the peak also covers some 130
    // frames of it.
    o.frames = route.lastPress + 200;
    o.script = route.text;
    o.states = {o.frames};
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, o.frames);
    EXPECT_EQ(Field(run.states.at(o.frames), "scene"), 4);
    EXPECT_LT(run.peakKb, MemoryLimitKb);
}

// --- No log possible ---

TEST(NoLog, LogFileThatCannotBeWrittenIsNoReasonToStop) {
    GameDir dir;
    // A folder in the log's place: writing it fails for every user, root included.
    fs::create_directory(dir.Root() / "Log.txt");
    RunOptions o;
    o.frames = 170;
    o.script = "3 keys R\n4 keys\n131 keys Right\n132 keys\n";
    o.states = {170};
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, 170);
    EXPECT_EQ(Field(run.states.at(170), "scene"), 3);
    // The folder must still be there: the kit may not clear it away to make room for its log.
    EXPECT_TRUE(fs::is_directory(dir.Root() / "Log.txt"));
}

TEST(NoLog, ReadOnlyWorkingFolder) {
    if (geteuid() == 0)
        GTEST_SKIP() << "running as root, which writes into folders without write permission; "
                        "NoLog.LogFileThatCannotBeWrittenIsNoReasonToStop covers the failed write";
    GameDir dir;
    // Takes the write permission from the top folder alone; reading and entering it still work, so
    // the game can load its files.
    fs::permissions(dir.Root(), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    RunOptions o;
    o.frames = 170;
    o.trace = false;
    o.script = "3 keys R\n4 keys\n";
    Outcome run = Replay(dir, o);
    // Given back before the checks, since entries cannot be deleted from a folder without write
    // permission.
    fs::permissions(dir.Root(), fs::perms::owner_write, fs::perm_options::add);
    ExpectRanToTheEnd(run, 170);
    EXPECT_FALSE(fs::exists(dir.Root() / "Log.txt"));
}

// --- The tools on bad input ---

struct ToolCase {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    int exitCode;
    bool oneLine = true;  // false: a usage text of its own
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.program;
    for (const std::string& a : c.args) *os << " '" << a << "'";
    *os << " -> exit " << c.exitCode;
}

void ExpectError(const Outcome& run, int exitCode, bool oneLine) {
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, exitCode) << run.errors;
    // Needed before the one-line check: for an empty text, find gives npos and size() - 1 wraps
    // round to the same value, so the check would pass.
    ASSERT_FALSE(run.errors.empty());
    if (oneLine) {
        // The first line feed must be the last character, so the message is one line and is ended.
        EXPECT_EQ(run.errors.find('\n'), run.errors.size() - 1) << run.errors;
    }
}

class BadToolInput : public ::testing::TestWithParam<ToolCase> {};

TEST_P(BadToolInput, ClearErrorAndExitCode) {
    const ToolCase& c = GetParam();
    GameDir dir({"data"});
    // The length is passed because the text holds a NUL, at which a plain C string would end; 22
    // also counts the literal's closing NUL.
    dir.Write("bad.txt", std::string("1 keys R\n\0\x01\xff garbage\n", 22));
    dir.Write("empty.csv", "");
    dir.Write("random.csv", std::string(5000, '\xe3'));
    fs::create_directory(dir.Root() / "folder");
    // Creates a folder that exists but has no data folder in it, for the
    // stages_folder_without_data case.
    dir.Write("nodata/x", "");
    Outcome run = Tool(c.program, c.args, dir.Root());
    ExpectError(run, c.exitCode, c.oneLine);
}

// All of these end with 2, for a request the tool cannot carry out. A stage file that can be named
// but is not sound gives 1, as the last test checks.
const ToolCase ToolCases[] = {
    {"replay_unknown_option", BRAKMOOR_REPLAY, {"--fast"}, 2},
    {"replay_frames_not_a_number", BRAKMOOR_REPLAY, {"--frames", "12x"}, 2},
    {"replay_frames_beyond_int", BRAKMOOR_REPLAY, {"--frames", "99999999999"}, 2},
    {"replay_input_missing", BRAKMOOR_REPLAY, {"--input", "nothing.txt"}, 2},
    {"replay_input_folder", BRAKMOOR_REPLAY, {"--input", "folder"}, 2},
    {"replay_input_binary", BRAKMOOR_REPLAY, {"--input", "bad.txt"}, 2},
    {"replay_trace_into_missing_folder", BRAKMOOR_REPLAY, {"--trace", "no/such/folder/t.jsonl"}, 2},
    {"stages_missing_folder", BRAKMOOR_STAGES, {"no_such_folder"}, 2},
    {"stages_folder_without_data", BRAKMOOR_STAGES, {"nodata"}, 2},
    {"stages_stage_out_of_range", BRAKMOOR_STAGES, {"--stage", "13"}, 2},
    {"stages_stage_huge", BRAKMOOR_STAGES, {"--stage", "99999999999999999999"}, 2},
    {"stages_file_missing", BRAKMOOR_STAGES, {"--file", "nothing.csv"}, 2},
    {"stages_file_folder", BRAKMOOR_STAGES, {"--file", "folder"}, 2},
    {"stages_unknown_option", BRAKMOOR_STAGES, {"--fast"}, 2},
    {"stages_map_without_output", BRAKMOOR_STAGES, {"--map", "1"}, 2},
    {"pictures_no_arguments", BRAKMOOR_PICTURES, {}, 2},
    {"pictures_too_many_arguments", BRAKMOOR_PICTURES, {"a", "b"}, 2},
    {"music_no_arguments", BRAKMOOR_MUSIC, {}, 2, false},
};

// The case name becomes part of the test's name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tools, BadToolInput, ::testing::ValuesIn(ToolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Damaged files that the stage checker is asked about: a verdict, never a crash.
TEST(StageCheckerOnDamagedFiles, ReportsThemAsNotSound) {
    // Four kinds of damage in one folder: NUL bytes, a picture in a script's place, an empty file
    // and a missing one. Exit code 1 is the verdict "not sound"; a signal would mean the checker
    // itself broke down.
    GameDir dir({"data"});
    dir.Write("data/stage3.csv", std::string(3000, '\0'));
    dir.Write("data/script11.csv", Shipped("graphic/鍵.bmp"));
    dir.Write("data/stage7.csv", "");
    dir.Remove("data/stage9.csv");
    Outcome run = Tool(BRAKMOOR_STAGES, {"."}, dir.Root());
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    // The files that still exist are asked for again by name, which takes the --file path instead
    // of the folder's. The missing stage 9 is left out, as a named file that is not there gives 2.
    run = Tool(BRAKMOOR_STAGES, {"--file", "data/stage3.csv", "data/script11.csv", "data/stage7.csv"},
               dir.Root());
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
}

}  // namespace

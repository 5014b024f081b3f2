// brakmoor-replay as a separate process, run in the repository root like the game itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/json.h"
#include "common/run.h"
#include "common/small_disk.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using common::Json;
using common::Lines;
using common::RunResult;

// Turns a parse error into a test failure that shows the first 300 bytes of the text. It returns a
// default Json rather than stopping, because the fatal gtest macros work only in functions that
// return void; callers go on with that value.
Json ParseOrFail(const std::string& text) {
    try {
        return common::ParseJson(text);
    } catch (const common::JsonError& e) {
        ADD_FAILURE() << e.what() << "\n" << text.substr(0, 300);
        return Json();
    }
}

// Each test gets a fresh fixture and so a temporary folder of its own. Path names a file in that
// folder, Script fills one, Exec runs the program and hands back its result, and Trace does all of
// this for a plain run and reads the trace back.
class Replay : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    // Returns the path it wrote, so a script can be created right inside an argument list.
    std::string Script(const std::string& name, const std::string& text) const {
        common::WriteFile(Path(name), text);
        return Path(name);
    }

    // Runs the runner in the test's working directory, or in `cwd` when given.
    RunResult Exec(const std::vector<std::string>& args, const std::string& cwd = "") const {
        // The program itself has to be the first element, with the caller's arguments after it in
        // their order.
        std::vector<std::string> all = {BRAKMOOR_REPLAY};
        all.insert(all.end(), args.begin(), args.end());
        return common::RunProgram(all, cwd);
    }

    // Runs, expects exit 0, returns the trace parsed line by line.
    std::vector<Json> Trace(const std::string& script, int frames) const {
        // The trace goes to the same trace.jsonl on each call, so a test that compares two runs
        // has to read the first file before it calls again.
        std::vector<std::string> args = {"--frames", std::to_string(frames), "--trace", Path("trace.jsonl")};
        // An empty script means a run without --input, not a run with an empty input file.
        if (!script.empty()) args.insert(args.end(), {"--input", Script("in.txt", script)});
        RunResult run = Exec(args);
        // Not fatal, since this method returns a value. Callers check the number of lines
        // themselves before they index into them.
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<Json> lines;
        for (const std::string& line : Lines(common::ReadFile(Path("trace.jsonl"))))
            lines.push_back(ParseOrFail(line));
        return lines;
    }

    common::TempDir temp_{"replay-runner"};
    // Initialised from temp_, so it must stay declared below it: members are built in the order of
    // their declaration.
    const fs::path& dir_ = temp_.Path();
};

TEST_F(Replay, HelpPrintsUsage) {
    RunResult run = Exec({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--frames N", "--input FILE", "--trace FILE", "--state N:FILE",
                               "--draws N:FILE", "--screenshot N:FILE"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

// Each case must end with exit code 2, exactly one line of error output that names the culprit,
// and no trace file.
TEST_F(Replay, BadArgumentsAndScriptsExitTwoBeforeAnyFrame) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    std::string bad = Script("bad.txt", "# replay\n1 keys R\n\n2 keys Q\n");
    std::string backwards = Script("back.txt", "5 keys\n4 close\n");
    std::string zero = Script("zero.txt", "0 close\n");
    std::string junk = Script("junk.txt", "1 close\r\n2 inactive 100 200\r\n");
    const std::vector<Case> cases = {
        {{"--frames", "0"}, "--frames"},
        {{"--frames", "12", "--frames", "12"}, "--frames"},
        {{"--state", "5"}, "--state"},
        {{"--draws", "x:d.json"}, "--draws"},
        {{"--screenshot", "2:"}, "--screenshot"},
        {{"--frames", "3", "--state", "4:" + Path("s.json")}, "--state"},
        {{"--nope"}, "--nope"},
        {{"--input", Path("missing.txt")}, "--input: cannot read " + Path("missing.txt")},
        {{"--trace", Path("no/such/dir/t.jsonl")}, "--trace: cannot write"},
        {{"--input", bad}, bad + ":4: unknown key 'Q'"},
        {{"--input", backwards}, backwards + ":2: frame 4 comes after frame 5"},
        {{"--input", zero}, zero + ":1: "},
        {{"--input", junk}, junk + ":2: unexpected '200'"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The extra trace serves as a witness: if the program got as far as running frames,
        // t.jsonl would be there for the check at the end of the loop.
        args.insert(args.end(), {"--trace", Path("t.jsonl")});
        // The case whose own --trace is the bad one gets the added pair cut off again, so that the
        // option is not given twice and its own error is the one reported. The rfind from position
        // 0 tests for a prefix.
        if (c.message.rfind("--trace", 0) == 0) args.resize(c.args.size());
        RunResult run = Exec(args);
        EXPECT_EQ(run.exitCode, 2) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << "got: " << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_FALSE(fs::exists(Path("t.jsonl"))) << "a frame ran for " << c.message;
    }
}

// Reads the PNG header: 800 x 600, 8-bit RGB.
void ExpectRgbPng800x600(const std::string& png) {
    // 33 bytes are the 8-byte signature and the whole header chunk: 4 for its length, 4 for its
    // type, 13 of data and 4 of checksum. The check must come first, as the code below indexes up
    // to byte 25. A fatal failure leaves only this helper; the calling test goes on.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // Reads four bytes with the highest first. The width 800 is stored as 0, 0, 3, 32, and 3 * 256
    // + 32 = 800. The casts keep a byte of 128 or more from becoming negative where char is
    // signed.
    auto be32 = [&](std::size_t at) {
        return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
               (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
    };
    EXPECT_EQ(be32(16), 800u);
    EXPECT_EQ(be32(20), 600u);
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 2);  // colour type: RGB, no alpha
}

// Runs the same command twice with the file prefixes "a-" and "b-" and compares the outputs byte
// by byte, so anything taken from the real clock or left uninitialised in an output would show up
// as a difference.
TEST_F(Replay, SameInputsGiveByteIdenticalOutputs) {
    std::string script = Script("in.txt", "4 keys R\n6 keys Right Up\n8 inactive 700\n9 keys\n");
    const std::vector<std::string> outputs = {"trace.jsonl", "s6.json", "s12.json", "d2.json",
                                              "d7.json",     "p2.png",  "p7.png"};
    std::vector<std::string> first;
    for (const char* run : {"a-", "b-"}) {
        std::string p = run;
        RunResult r =
            Exec({"--frames", "12", "--input", script, "--trace", Path(p + "trace.jsonl"), "--state",
                  "6:" + Path(p + "s6.json"), "--state", "12:" + Path(p + "s12.json"), "--draws",
                  "2:" + Path(p + "d2.json"), "--draws", "7:" + Path(p + "d7.json"), "--screenshot",
                  "2:" + Path(p + "p2.png"), "--screenshot", "7:" + Path(p + "p7.png")});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (const std::string& name : outputs) {
            std::string bytes = common::ReadFile(Path(p + name));
            EXPECT_FALSE(bytes.empty()) << p + name;
            // The first run fills the list until it holds all the outputs; from then on each file
            // is compared with its entry. The loop variable is a reference into the vector, so the
            // difference of the addresses is its index.
            if (first.size() < outputs.size())
                first.push_back(bytes);
            else
                EXPECT_TRUE(bytes == first[&name - &outputs[0]]) << name << " differs between runs";
        }
    }
    // The indices follow the order of the names above: 0 is the trace, 1 and 2 the states, 3 and 4
    // the draw lists, 5 and 6 the pictures. The 700 ms of inactive time at frame 8 add no line, so
    // the trace has 12.
    EXPECT_EQ(Lines(first[0]).size(), 12u);
    for (const std::string& line : Lines(first[0])) ParseOrFail(line);
    for (int i : {1, 2}) EXPECT_TRUE(ParseOrFail(first[i]).IsObject());
    for (int i : {3, 4}) EXPECT_TRUE(ParseOrFail(first[i]).IsArray());
    ExpectRgbPng800x600(first[5]);
    ExpectRgbPng800x600(first[6]);
}

TEST_F(Replay, FramesStopsAfterFrameNAndEscapeDoesNotQuit) {
    // Escape is never released, so it stays held from frame 2 to the end, and the run must still
    // reach frame 7.
    std::vector<Json> trace = Trace("2 keys Escape\n", 7);
    ASSERT_EQ(trace.size(), 7u);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(trace[i]["frame"].Int(), i + 1);

    // Frame 1 only loads the assets and moves on to the title; it draws nothing but the clear.
    RunResult run = Exec({"--frames", "1", "--trace", Path("one.jsonl"), "--draws", "1:" + Path("d1.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines = Lines(common::ReadFile(Path("one.jsonl")));
    ASSERT_EQ(lines.size(), 1u);
    Json first = ParseOrFail(lines[0]);
    EXPECT_EQ(first["frame"].Int(), 1);
    EXPECT_EQ(first["scene"].Int(), 1);
    Json draws = ParseOrFail(common::ReadFile(Path("d1.json")));
    ASSERT_EQ(draws.Size(), 1u);
    EXPECT_EQ(draws[0]["op"].Str(), "clear");
}

TEST_F(Replay, CloseEndsTheRunBeforeItsFrame) {
    // The close at frame 5 wins over the limit of 100: frames 1 to 4 run, and frame 5 leaves no
    // line.
    std::vector<Json> trace = Trace("2 keys R\n5 close\n", 100);
    ASSERT_EQ(trace.size(), 4u);
    EXPECT_EQ(trace.back()["frame"].Int(), 4);

    // With a close at frame 1 no frame runs at all. That is still a success: the trace exists but
    // is empty, and the state asked for at frame 3 is not written.
    RunResult run = Exec({"--input", Script("first.txt", "1 close\n"), "--trace", Path("none.jsonl"),
                          "--state", "3:" + Path("never.json")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(fs::exists(Path("none.jsonl")));
    EXPECT_TRUE(common::ReadFile(Path("none.jsonl")).empty());
    EXPECT_FALSE(fs::exists(Path("never.json")));
}

TEST_F(Replay, KeysTakeEffectFromTheirFrame) {
    // R is first seen by frame 5, the title's fourth frame: it starts a new game at once,
    // and frame 6 is the first frame of the stage-1 intro.
    std::vector<Json> t = Trace("5 keys R\n", 6);
    ASSERT_EQ(t.size(), 6u);
    // The music is checked only if its file is present, so the test also works in a folder without
    // it. The runner is started in the same working directory and so sees the same file.
    bool titleMusic = fs::exists("music/タイトル.mp3");
    // Entry i holds frame i + 1, so these are frames 2 to 4, the title before the key is seen.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(t[i]["scene"].Int(), 1) << "frame " << i + 1;
        EXPECT_TRUE(t[i]["titleStarted"].Bool()) << "frame " << i + 1;
        EXPECT_TRUE(t[i]["texts"].Items().empty());
        if (titleMusic) {
            EXPECT_EQ(t[i]["music"]["path"].Str(), "music/タイトル.mp3");
            EXPECT_TRUE(t[i]["music"]["loop"].Bool());
            EXPECT_TRUE(t[i]["music"]["playing"].Bool());
        }
    }
    // Frame 5 already reports the new scene and stage, but the player is still at 0, 0 and there
    // is no caption. The start cell 0, 16, the time limit and the text are first checked in frame
    // 6.
    const Json& start = t[4];
    EXPECT_EQ(start["scene"].Int(), 2);
    EXPECT_FALSE(start["titleStarted"].Bool());
    EXPECT_EQ(start["stage"].Int(), 1);
    EXPECT_EQ(start["playerX"].Int(), 0);
    EXPECT_EQ(start["playerY"].Int(), 0);
    EXPECT_EQ(start["moveDX"].Int(), 0);
    EXPECT_EQ(start["moveDY"].Int(), 1);
    EXPECT_TRUE(start["music"].IsNull());
    EXPECT_TRUE(start["texts"].Items().empty());

    const Json& intro = t[5];
    EXPECT_EQ(intro["scene"].Int(), 2);
    EXPECT_EQ(intro["introFrames"].Int(), 1);
    EXPECT_EQ(intro["playerX"].Int(), 0);
    EXPECT_EQ(intro["playerY"].Int(), 16);
    EXPECT_EQ(intro["timeLimit"].Int(), 3600);
    ASSERT_EQ(intro["texts"].Size(), 1u);
    const Json& text = intro["texts"][0];
    EXPECT_EQ(text["x"].Int(), 100);
    EXPECT_EQ(text["y"].Int(), 100);
    ASSERT_EQ(text["rgb"].Size(), 3u);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(text["rgb"][c].Int(), 255);
    EXPECT_EQ(text["text"].Str(), "船が転覆し始めてしまった！！\n急いで甲板に上れ！！");
}

TEST_F(Replay, InactiveTimeRunsNoFrames) {
    // The game counts frames and the music is held, so time spent inactive leaves no trace.
    std::vector<Json> plain = Trace("5 keys R\n", 12);
    // Has to be read now, because the next Trace call writes over the same file.
    std::string reference = common::ReadFile(Path("trace.jsonl"));
    std::vector<Json> paused = Trace("3 inactive 5000\n5 keys R\n8 inactive 60000\n", 12);
    EXPECT_EQ(paused.size(), 12u);
    EXPECT_TRUE(common::ReadFile(Path("trace.jsonl")) == reference);

    // The simulated clock did move on: the kit stamps its log with it. Run in a folder of
    // its own so no other run's log gets in the way.
    auto endOfRunSeconds = [&](const std::string& script) {
        // Called once for each script; a folder that already exists is not an error here.
        fs::create_directories(dir_ / "alone");
        std::string input = Script("alone.txt", script);
        RunResult run = Exec({"--frames", "12", "--input", input}, Path("alone"));
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // Stays at -1 when no end line with a time stamp is found, which the check for a positive
        // time below turns into a failure.
        double seconds = -1;
        // A matching line starts with '[' and the seconds, so the number is read from the second
        // character, and atof stops at the first character that cannot belong to it. The search
        // for the text comes first in the condition, so an empty line is never indexed.
        for (const std::string& line : Lines(common::ReadFile(Path("alone/Log.txt"))))
            if (line.find("kit end") != std::string::npos && line[0] == '[')
                seconds = std::atof(line.c_str() + 1);
        return seconds;
    };
    double plainEnd = endOfRunSeconds("5 keys R\n");
    double pausedEnd = endOfRunSeconds("3 inactive 5000\n5 keys R\n8 inactive 60000\n");
    ASSERT_GT(plainEnd, 0) << "no time stamp on the log's end line";
    // The pauses add 5000 + 60000 = 65000 ms, and nothing else differs between the two runs, so
    // the end times must be 65 seconds apart.
    EXPECT_NEAR(pausedEnd - plainEnd, 65.0, 0.01);
}

TEST_F(Replay, StateLayersFollowTheStageFileRows) {
    RunResult run =
        Exec({"--frames", "6", "--input", Script("in.txt", "5 keys R\n"), "--state", "6:" + Path("s.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json state = ParseOrFail(common::ReadFile(Path("s.json")));
    EXPECT_EQ(state["frame"].Int(), 6);
    // The state has no texts member, unlike the lines of the trace.
    EXPECT_EQ(state.Find("texts"), nullptr);

    // Row y of the file is row y of the state; a missing file leaves the map all 0.
    int expected[18][18] = {};
    std::ifstream csv("data/stage1.csv", std::ios::binary);
    std::string line;
    // Short files and short rows leave the rest of the table at 0. The file is read as bytes, so a
    // CR may remain on the last cell of a row; atoi stops before it.
    for (int y = 0; y < 18 && std::getline(csv, line); ++y) {
        std::istringstream cells(line);
        std::string cell;
        for (int x = 0; x < 18 && std::getline(cells, cell, ','); ++x)
            expected[y][x] = std::atoi(cell.c_str());
    }
    ASSERT_EQ(state["mapLayer"].Size(), 18u);
    ASSERT_EQ(state["itemLayer"].Size(), 18u);
    for (int y = 0; y < 18; ++y) {
        ASSERT_EQ(state["mapLayer"][y].Size(), 18u);
        for (int x = 0; x < 18; ++x) {
            EXPECT_EQ(state["mapLayer"][y][x].Int(), expected[y][x]) << "x " << x << " y " << y;
            // The item layer is still empty on the first frame of the intro.
            EXPECT_EQ(state["itemLayer"][y][x].Int(), 0) << "x " << x << " y " << y;
        }
    }
}

// --stage N: no title; the intro of stage N from frame 2 on, its added time alone as the
// limit (stage 1 its 3600), no key, its start cell, and the caption that intro shows.
TEST_F(Replay, StageOptionStartsAtThatStagesIntro) {
    struct Case {
        int stage, timeLimit, x, y;
        const char* caption;
    };
    // Stage 5 starts at another cell than the other two, so a start position carried over from
    // stage 1 would be noticed.
    for (const Case& c : {Case{1, 3600, 0, 16, "船が転覆し始めてしまった！！\n急いで甲板に上れ！！"},
                          Case{5, 1200, 17, 1, "ステージ5"}, Case{12, 1800, 0, 16, "ステージ12"}}) {
        RunResult run =
            Exec({"--stage", std::to_string(c.stage), "--frames", "3", "--trace", Path("t.jsonl")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<std::string> lines = Lines(common::ReadFile(Path("t.jsonl")));
        ASSERT_EQ(lines.size(), 3u);
        // The second line is frame 2, the first frame on which the intro is expected.
        Json frame2 = ParseOrFail(lines[1]);
        EXPECT_EQ(frame2["scene"].Int(), 2) << c.stage;  // the intro
        EXPECT_EQ(frame2["stage"].Int(), c.stage);
        EXPECT_EQ(frame2["timeLimit"].Int(), c.timeLimit) << c.stage;
        EXPECT_EQ(frame2["totalFrames"].Int(), 0);
        EXPECT_FALSE(frame2["hasKey"].Bool());
        EXPECT_EQ(frame2["playerX"].Int(), c.x);
        EXPECT_EQ(frame2["playerY"].Int(), c.y);
        ASSERT_EQ(frame2["texts"].Size(), 1u);
        EXPECT_EQ(frame2["texts"][0]["text"].Str(), c.caption);
    }
}

// A recording that names its start stage replays from there: the same trace as --stage with the
// same keys; a --stage that disagrees with it is refused.
TEST_F(Replay, RecordingNamingAStageReplaysFromIt) {
    const std::string keys = "100 keys Left\n130 keys\n";
    RunResult run = Exec({"--stage", "5", "--frames", "200", "--input", Script("plain.txt", keys), "--trace",
                          Path("plain.jsonl")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // To the script parser all these header lines are comments; the start stage comes from "#
    // stage 5". The key lines are the same string as in the plain script, so the stage is the only
    // thing the recording adds to them.
    const std::string recording =
        "# brakmoor recording\n# version 1\n# date 2026-01-01T00:00:00Z\n# files fnv1a64:0\n# stage 5\n" +
        keys;
    run = Exec({"--frames", "200", "--input", Script("rec.txt", recording), "--trace", Path("rec.jsonl")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string plain = common::ReadFile(Path("plain.jsonl"));
    // The traces are compared as text, so a difference in any field of any of the 200 frames
    // counts.
    EXPECT_EQ(plain, common::ReadFile(Path("rec.jsonl")));
    // The left press moved the player from stage 5's start (17, 1) or turned them at a wall.
    EXPECT_NE(plain.find("\"moveDX\":-1"), std::string::npos);

    // The recording written above is used again. Its stage 5 contradicts the 4 given here, which
    // counts as a bad argument and so exits with 2.
    run = Exec({"--stage", "4", "--frames", "10", "--input", Path("rec.txt")});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("starts at stage 5"), std::string::npos) << run.err;
}

TEST_F(Replay, DrawsOfATitleFrame) {
    RunResult run = Exec({"--frames", "3", "--draws", "3:" + Path("d.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json draws = ParseOrFail(common::ReadFile(Path("d.json")));
    // A title frame is two operations, the clear and then one picture at the top left corner. If
    // the picture's file is missing the operation is still listed, with a null source.
    ASSERT_EQ(draws.Size(), 2u);
    EXPECT_EQ(draws[0]["op"].Str(), "clear");
    EXPECT_EQ(draws[1]["op"].Str(), "image");
    EXPECT_EQ(draws[1]["x"].Int(), 0);
    EXPECT_EQ(draws[1]["y"].Int(), 0);
    if (fs::exists("graphic/タイトル.bmp"))
        EXPECT_EQ(draws[1]["src"].Str(), "graphic/タイトル.bmp");
    else
        EXPECT_TRUE(draws[1]["src"].IsNull());
}

// A state file that cannot be written gives exit code 1, whereas a trace path in a missing folder
// is refused with 2 before any frame.
TEST_F(Replay, UnwritableOutputFailsTheRun) {
    RunResult run = Exec({"--frames", "2", "--state", "2:" + Path("no/such/dir/s.json")});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("--state: cannot write " + Path("no/such/dir/s.json")), std::string::npos)
        << run.err;
}

// Every output of the runner into a full disk, with nothing or one page left: exit 1, one line
// naming the file and why, and the file as it was (here an old one that stays whole).
TEST(ReplayOnAFullDisk, FailsNamingTheFileAndKeepsTheOldOne) {
    common::SmallDisk disk;
    // Without the small disk there is nothing to test, so the test is skipped and gives the
    // reason.
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    // Frame 200 is in play: its draw list and picture are many kilobytes, the trace more; the
    // state fits in a page.
    const std::string script = (disk / "in.txt").string();
    // R is held for frame 2 only, so it acts as a single press and does not stay down during play.
    common::WriteFile(script, "2 keys R\n3 keys\n");
    const struct {
        std::string option, value;  // the value's file name goes into the small disk
        bool overAPage;
    } outputs[] = {{"--trace", "trace.jsonl", true},
                   {"--draws", "200:draws.json", true},
                   {"--screenshot", "200:shot.png", true},
                   {"--state", "200:state.json", false}};
    // Takes the part after the colon. For a value without one, find gives npos, and npos + 1 wraps
    // round to 0, so "trace.jsonl" is used whole.
    auto fileOf = [&](const std::string& value) { return disk / value.substr(value.find(':') + 1); };
    auto run = [&](const std::string& option, const std::string& value) {
        // Keeps the "200:" in front, so the full path on the small disk can be put between the
        // frame number and the file name.
        const std::string frame =
            value.find(':') == std::string::npos ? "" : value.substr(0, value.find(':') + 1);
        return common::RunProgram(
            {BRAKMOOR_REPLAY, "--frames", "200", "--input", script, option, frame + fileOf(value).string()});
    };
    // A first round with room to spare shows that each command works, and that the flag about its
    // size is right. Each output is then replaced by a short old file, which the failing runs must
    // leave alone.
    for (const auto& o : outputs) {
        RunResult sized = run(o.option, o.value);
        ASSERT_EQ(sized.exitCode, 0) << o.option << ": " << sized;
        EXPECT_EQ(fs::file_size(fileOf(o.value)) > 4096u, o.overAPage) << o.option;
        common::WriteFile(fileOf(o.value), "an earlier run's output\n");
    }
    // With one page free the larger outputs run out of space part of the way through; with none
    // free even the small state file has no room.
    for (const std::uint64_t free : {std::uint64_t{4096}, std::uint64_t{0}}) {
        disk.Fill(free);
        for (const auto& o : outputs) {
            // The state fits into the one free page and would succeed, so it is tried only with
            // nothing free.
            if (free > 0 && !o.overAPage) continue;
            SCOPED_TRACE(o.option + " with " + std::to_string(free) + " bytes free");
            RunResult failed = run(o.option, o.value);
            EXPECT_EQ(failed.exitCode, 1) << failed;
            ASSERT_EQ(Lines(failed.err).size(), 1u) << failed.err;
            EXPECT_EQ(failed.err, "brakmoor-replay: " + o.option + ": cannot write " +
                                      fileOf(o.value).string() + ": No space left on device\n");
            EXPECT_EQ(common::ReadFile(fileOf(o.value)), "an earlier run's output\n");
            // The free space must be back at exactly what it was, so whatever part was written
            // before the failure has to be gone.
            EXPECT_EQ(disk.Free(), free) << "a temporary file was left";
        }
    }
}

// The usage into a device that takes nothing: exit 1, as for any output that cannot be written.
TEST(ReplayOnAFullDisk, HelpIntoDevFullFails) {
    common::Command command;
    // The word after the command string becomes $0 in the shell, so the program's path needs no
    // quoting inside the string. The shell opens the device as standard output, and exec then puts
    // the program in its own place.
    command.args = {"/bin/sh", "-c", "exec \"$0\" --help > /dev/full", BRAKMOOR_REPLAY};
    RunResult run = common::RunProgram(command);
    EXPECT_EQ(run.exitCode, 1) << run;
    EXPECT_EQ(run.err, "brakmoor-replay: cannot write the standard output: No space left on device\n");
}

}  // namespace

// Recorded runs: what the recorder writes, the runs folder it keeps, and the recordings the
// readers refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit.h"
#include "record.h"
#include "recording.h"
#include "common/run.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

RecordingHeader SomeHeader() {
    RecordingHeader h;
    h.version = "9.8.7";
    h.date = "2026-12-14T03:15:02Z";
    h.files = "fnv1a64:0123456789abcdef";
    return h;
}

std::array<bool, 256> Down(std::initializer_list<int> codes) {
    std::array<bool, 256> keys{};
    for (int c : codes) keys[c] = true;
    return keys;
}

TEST(RunRecorder, WritesTheHeaderThenEachChangeOfKeysAsTheRunnerReadsThem) {
    common::TempDir dir("recorder");
    const fs::path path = dir / "run.txt";
    RunRecorder r(path.string(), "", SomeHeader());
    r.Keys(1, Down({}).data());
    r.Keys(2, Down({KeyR}).data());
    r.Keys(3, Down({KeyR}).data());  // held: nothing new
    r.Keys(5, Down({}).data());
    r.Inactive(7, 0);  // a focus flicker still shows, as the shortest spell a script can hold
    r.Keys(7, Down({KeyUp, KeyLeft, 0x57 /* F11: no game key */}).data());
    r.Closed(9);
    // The close is on the disk before the recorder is done with the file.
    const std::string text = common::ReadFile(path);
    r.Finish();
    EXPECT_EQ(text, FormatRecordingHeader(SomeHeader()) +
                        "2 keys R\n5 keys\n7 inactive 1\n7 keys Up Left\n9 close\n");
    EXPECT_EQ(r.Path(), path.string());

    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    ScriptError error;
    ASSERT_TRUE(ParseRecording(text, &events, &header, &error)) << error.line << ": " << error.message;
    EXPECT_TRUE(header.present);
    EXPECT_EQ(header.version, "9.8.7");
    EXPECT_EQ(header.date, "2026-12-14T03:15:02Z");
    EXPECT_EQ(header.files, "fnv1a64:0123456789abcdef");
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[3].keys, (std::vector<int>{KeyUp, KeyLeft}));
    EXPECT_EQ(events[4].kind, HeadlessEvent::Close);
}

TEST(RunRecorder, PutsWholeLinesOnTheDiskWithinASecond) {
    common::TempDir dir("recorder-flush");
    const fs::path path = dir / "run.txt";
    RunRecorder r(path.string(), "", SomeHeader());
    r.Keys(1, Down({KeyR}).data());
    EXPECT_EQ(common::ReadFile(path), FormatRecordingHeader(SomeHeader()))
        << "the header goes out at once; the first line may wait its second";
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    r.Keys(2, Down({KeyR}).data());  // nothing new, but the pending line is due
    EXPECT_EQ(common::ReadFile(path), FormatRecordingHeader(SomeHeader()) + "1 keys R\n");
}

TEST(RunRecorder, AGameThatNeverSamplesLeavesNoFile) {
    common::TempDir dir("recorder-none");
    {
        RunRecorder r((dir / "run.txt").string(), (dir / "runs").string(), SomeHeader());
        r.Finish();
    }
    RunRecorder r("", (dir / "runs").string(), SomeHeader());
    r.Finish();
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(RunRecorder, AFolderThatCannotBeWrittenMeansNoRecordingAndTheGameGoesOn) {
    common::TempDir dir("recorder-unwritable");
    common::WriteFile(dir / "state", "a file where the folder should be");
    for (const auto& [path, folder] : {std::pair<std::string, std::string>{"", (dir / "state/runs").string()},
                                       {(dir / "state/run.txt").string(), ""},
                                       {"", ""}}) {
        RunRecorder r(path, folder, SomeHeader());
        r.Keys(1, Down({KeyR}).data());
        r.Keys(2, Down({}).data());
        r.Closed(3);
        r.Finish();
        EXPECT_EQ(r.Path(), "") << path << folder;
    }
}

TEST(RunsFolder, KeepsTheLatestTwentyRunsAndNothingElseIsTouched) {
    common::TempDir dir("runs");
    const fs::path runs = dir / "runs";
    std::vector<std::string> names;
    for (int day = 1; day <= 24; ++day) names.push_back(RunFileName(1'700'000'000 + day * 86'400));
    names.push_back(names.back().substr(0, 18) + "-2.txt");  // a second run in the same second
    for (const std::string& n : names) common::WriteFile(runs / n, "# brakmoor recording\n");
    common::WriteFile(runs / "notes.txt", "mine");
    common::WriteFile(runs / "2026-12-14_031502Z.txt.bak", "mine too");

    // A new run, named by now, is the newest: the five oldest go.
    RunRecorder r("", runs.string(), SomeHeader());
    r.Keys(1, Down({}).data());
    r.Finish();
    ASSERT_FALSE(r.Path().empty());
    EXPECT_EQ(fs::path(r.Path()).filename().string(), RunFileName(time(nullptr)));
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(fs::exists(runs / names[i]), i >= 6) << names[i];
    EXPECT_TRUE(fs::exists(runs / "notes.txt"));
    EXPECT_TRUE(fs::exists(runs / "2026-12-14_031502Z.txt.bak"));
    EXPECT_EQ(RunFileName(0), "1970-01-01_000000Z.txt");
}

struct Damaged {
    std::string name;
    std::string text;
    int line;
    std::string message;
};

void PrintTo(const Damaged& d, std::ostream* os) {
    *os << d.name;
}

const std::string Head =
    "# brakmoor recording\n# version 1\n# date 2026-12-14T03:15:02Z\n# files fnv1a64:00\n";

class DamagedRecording : public testing::TestWithParam<Damaged> {};

TEST_P(DamagedRecording, IsRefusedNamingItsLine) {
    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    ScriptError error;
    ASSERT_FALSE(ParseRecording(GetParam().text, &events, &header, &error));
    EXPECT_EQ(error.line, GetParam().line);
    EXPECT_NE(error.message.find(GetParam().message), std::string::npos) << error.message;
    EXPECT_TRUE(events.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedRecording,
    testing::Values(
        Damaged{"CutInsideALine", Head + "2 keys R\n30 keys Le", 6, "ends inside a line"},
        Damaged{"CutInsideTheHeader", "# brakmoor recording\n# vers", 2, "ends inside a line"},
        Damaged{"HeaderWithoutFiles", "# brakmoor recording\n# version 1\n# date x\n2 keys R\n", 1, "lacks"},
        Damaged{"HeaderValueEmpty", "# brakmoor recording\n# version \n# date x\n# files y\n", 2,
                "bad recording header"},
        Damaged{"HeaderLineTwice", Head + "# files fnv1a64:01\n", 5, "bad recording header"},
        Damaged{"StageZero", Head + "# stage 0\n", 5, "bad recording header line '# stage'"},
        Damaged{"StageThirteen", Head + "# stage 13\n", 5, "bad recording header line '# stage'"},
        Damaged{"StageNotANumber", Head + "# stage 2a\n", 5, "bad recording header line '# stage'"},
        Damaged{"StageTwice", Head + "# stage 2\n# stage 2\n", 6, "bad recording header"},
        Damaged{"UnknownKey", Head + "2 keys R\n3 keys Q\n", 6, "unknown key"},
        Damaged{"FramesBackwards", Head + "9 keys R\n3 keys\n", 6, ""},
        Damaged{"NulInsideALine", Head + std::string("2 keys R\0\n", 10), 5, ""}),
    [](const testing::TestParamInfo<Damaged>& info) { return info.param.name; });

TEST(Recording, AcceptsCrLfLineEndsAndPlainScriptsStayAsTheyWere) {
    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    ScriptError error;
    ASSERT_TRUE(ParseRecording("# brakmoor recording\r\n# version 1\r\n# date d\r\n# files f\r\n2 keys Z\r\n",
                               &events, &header, &error))
        << error.message;
    EXPECT_EQ(header.files, "f");
    ASSERT_EQ(events.size(), 1u);
    // A hand-written script has no header and may end without a line end, as before.
    ASSERT_TRUE(ParseRecording("2 keys R\n3 keys", &events, &header, &error)) << error.message;
    EXPECT_FALSE(header.present);
    EXPECT_EQ(events.size(), 2u);
}

// A run started at a stage's intro says so in one header line, read back as written; a run from
// the title has no such line.
TEST(Recording, NamesTheStageItStartedAt) {
    RecordingHeader h = SomeHeader();
    EXPECT_EQ(FormatRecordingHeader(h).find("# stage"), std::string::npos);
    for (int stage : {1, 7, 12}) {
        h.stage = stage;
        const std::string text = FormatRecordingHeader(h);
        EXPECT_NE(text.find("\n# stage " + std::to_string(stage) + "\n"), std::string::npos) << text;
        std::vector<HeadlessEvent> events;
        RecordingHeader back;
        ScriptError error;
        ASSERT_TRUE(ParseRecording(text + "2 keys Up\n", &events, &back, &error)) << error.message;
        EXPECT_EQ(back.stage, stage);
        EXPECT_EQ(events.size(), 1u);
    }
}

TEST(GameFilesDigest, ChangesWithAnyByteOrNameOfTheGameFilesOnly) {
    common::TempDir dir("digest");
    common::WriteFile(dir / "data/stage1.csv", "1,2,3\n");
    common::WriteFile(dir / "graphic/a.bmp", "BM");
    common::WriteFile(dir / "music/m/x.mp3", "ID3");
    const fs::path before = fs::current_path();
    fs::current_path(dir.Path());
    const std::string first = GameFilesDigest();
    std::vector<std::string> seen = {first};
    common::WriteFile(dir / "Log.txt", "not a game file");
    EXPECT_EQ(GameFilesDigest(), first);
    common::WriteFile(dir / "graphic/a.bmp", "BN");
    seen.push_back(GameFilesDigest());
    fs::rename(dir / "graphic/a.bmp", dir / "graphic/b.bmp");
    seen.push_back(GameFilesDigest());
    common::WriteFile(dir / "music/m/x.mp3", "ID3 ");
    seen.push_back(GameFilesDigest());
    fs::current_path(before);
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j) EXPECT_NE(seen[i], seen[j]) << i << " " << j;
    EXPECT_EQ(first.rfind("fnv1a64:", 0), 0u);
}

// Both readers refuse a damaged recording before any frame runs: one line, the file and line.
TEST(Recording, DamagedOneIsRefusedByTheRunnerAndTheWindowAlike) {
    common::TempDir dir("damaged");
    const fs::path rec = dir / "run.txt";
    common::WriteFile(rec, Head + "2 keys R\n40 ke");
    const fs::path trace = dir / "trace.jsonl";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{BRAKMOOR_REPLAY, "--input", rec.string(), "--trace", trace.string()},
          std::vector<std::string>{BRAKMOOR_GAME, "--no-record", "--play", rec.string(), "--trace",
                                   trace.string()}}) {
        common::Command c;
        c.args = args;
        c.cwd = BRAKMOOR_ROOT_DIR;
        c.env = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"XDG_STATE_HOME", (dir / "state").string()}};
        c.timeout = std::chrono::seconds(30);
        common::RunResult r = common::RunProgram(c);
        EXPECT_EQ(r.exitCode, 2) << args[0] << ": " << r;
        EXPECT_EQ(r.err.find(rec.string() + ":6: the recording ends inside a line"), r.err.find(rec.string()))
            << r.err;
        EXPECT_NE(r.err.find(rec.string() + ":6:"), std::string::npos) << r.err;
        EXPECT_EQ(common::Lines(r.err).size(), 1u) << r.err;
        EXPECT_FALSE(fs::exists(trace)) << args[0] << " ran frames";
        EXPECT_FALSE(fs::exists(dir / "state")) << args[0] << " recorded";
    }
}

// A run recorded with other game files still plays, with a warning: it may go otherwise.
TEST(Recording, FromOtherGameFilesPlaysWithAWarning) {
    common::TempDir dir("other-files");
    const fs::path rec = dir / "run.txt";
    const fs::path trace = dir / "trace.jsonl";
    common::WriteFile(rec, Head + "2 keys R\n3 keys\n20 close\n");
    common::RunResult r = common::RunProgram(
        {BRAKMOOR_REPLAY, "--input", rec.string(), "--trace", trace.string()}, BRAKMOOR_ROOT_DIR);
    EXPECT_EQ(r.exitCode, 0) << r;
    EXPECT_NE(r.err.find("warning: " + rec.string() + " was recorded with other game files"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(common::Lines(common::ReadFile(trace)).size(), 19u) << "frames 1 to 19, closed before 20";
}

}  // namespace

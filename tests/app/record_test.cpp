// Recorded runs: what the recorder writes, the runs folder it keeps, and the recordings the
// readers refuse.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kit.h"
#include "record.h"
#include "recording.h"
#include "common/run.h"
#include "common/small_disk.h"
#include "common/temp_dir.h"
#include "kit_control.h"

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

// A headless kit started in a folder of its own, for the lines its Log.txt takes.
class KitLog {
public:
    KitLog() {
        home_ = fs::current_path();
        fs::current_path(dir_.Path());
        KitReset();
        KitSelectBackend(KitBackend::Headless);
        started_ = InitKit() == 0;
    }
    ~KitLog() {
        KitReset();
        fs::current_path(home_);
    }
    bool Started() const { return started_; }
    // The log's lines that hold `text`; the kit is stopped first, so the log is whole.
    std::vector<std::string> LinesWith(const std::string& text) {
        KitReset();
        std::vector<std::string> found;
        for (const std::string& line : common::Lines(common::ReadFile(dir_ / "Log.txt")))
            if (line.find(text) != std::string::npos) found.push_back(line);
        return found;
    }

private:
    common::TempDir dir_{"kit-log"};
    fs::path home_;
    bool started_ = false;
};

// Key lines, one a frame from `from`, R held and let go in turn.
void RecordFrames(RunRecorder& r, int from, int count) {
    for (int f = from; f < from + count; ++f)
        r.Keys(f, ((f - from) % 2 == 0 ? Down({KeyR}) : Down({})).data());
}

// A disk that fills in the middle of a run: the file goes back to the whole lines it held before
// the write that failed, one line in the log says so, and what is left reads as a recording.
TEST(RunRecorderOnAFullDisk, KeepsTheWholeLinesWrittenBeforeTheDiskFilled) {
    common::SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    disk.Fill(4096);
    KitLog log;
    ASSERT_TRUE(log.Started());
    const fs::path path = disk / "run.txt";
    RunRecorder r(path.string(), "", SomeHeader());
    r.Keys(1, Down({}).data());
    RecordFrames(r, 2, 100);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    r.Keys(102, Down({}).data());  // no change, but the second is up: the hundred lines go out
    const std::string kept = common::ReadFile(path);
    ASSERT_EQ(common::Lines(kept).size(), 4u + 100u) << "the first hundred lines did not reach the disk";
    RecordFrames(r, 103, 600);  // several kilobytes: more than the page left
    r.Closed(703);
    RecordFrames(r, 704, 10);  // the game plays on
    r.Finish();

    EXPECT_EQ(common::ReadFile(path), kept) << "not cut back to the lines before the failed write";
    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    ScriptError error;
    ASSERT_TRUE(ParseRecording(kept, &events, &header, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(events.size(), 100u);
    EXPECT_EQ(events.back().frame, 101);
    const std::vector<std::string> stopped = log.LinesWith("recording stopped");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_NE(stopped[0].find("cannot write " + path.string() + ": No space left on device"),
              std::string::npos)
        << stopped[0];
    EXPECT_NE(stopped[0].find("frame 101"), std::string::npos) << stopped[0];
    EXPECT_EQ(log.LinesWith(path.string()).size(), 2u) << "the start and the stop, nothing more";
}

// A disk full before even the header fits: no file is left, in the runs folder or at --record's
// path, and the log has one line for it.
TEST(RunRecorderOnAFullDisk, LeavesNoFileWhenNotEvenTheHeaderFits) {
    common::SmallDisk disk;
    if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
    disk.Fill(0);
    for (const bool inRunsFolder : {true, false}) {
        KitLog log;
        ASSERT_TRUE(log.Started());
        const fs::path runs = disk / "runs";
        RunRecorder r(inRunsFolder ? "" : (disk / "run.txt").string(), inRunsFolder ? runs.string() : "",
                      SomeHeader());
        r.Keys(1, Down({}).data());
        RecordFrames(r, 2, 50);
        r.Closed(52);
        r.Finish();
        EXPECT_EQ(r.Path(), "");
        EXPECT_FALSE(fs::exists(disk / "run.txt"));
        EXPECT_TRUE(!fs::exists(runs) || fs::is_empty(runs)) << "a file was left in the runs folder";
        const std::vector<std::string> lines = log.LinesWith("recording");
        ASSERT_EQ(lines.size(), 1u) << (inRunsFolder ? "runs folder" : "--record");
        EXPECT_NE(lines[0].find("no recording: cannot write "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("No space left on device"), std::string::npos) << lines[0];
    }
}

// --record naming a device that takes nothing: no recording, and the device itself is never
// removed, though the game may run as root.
TEST(RunRecorder, NeverRemovesWhatIsNotARegularFile) {
    struct stat before;
    ASSERT_EQ(stat("/dev/full", &before), 0);
    {
        KitLog log;
        RunRecorder r("/dev/full", "", SomeHeader());
        r.Keys(1, Down({KeyR}).data());
        r.Finish();
        EXPECT_EQ(r.Path(), "");
        EXPECT_EQ(log.LinesWith("no recording: cannot write /dev/full").size(), 1u);
    }
    struct stat after;
    ASSERT_EQ(stat("/dev/full", &after), 0) << "/dev/full was removed";
    EXPECT_TRUE(S_ISCHR(after.st_mode));
    EXPECT_EQ(after.st_rdev, before.st_rdev);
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

// --play draws the texts in the language the recording names, unless --lang says otherwise; a
// recording without the line follows the environment as before. The game runs on SDL's dummy
// video driver until a hundred frames are traced, then is asked to close as a desktop would at
// logout.
TEST(Recording, PlayDrawsTheTextsInTheRecordingsLanguage) {
    common::TempDir dir("play-lang");
    const struct {
        const char* name;
        const char* langLine;
        std::vector<std::string> options;
        bool english;
    } cases[] = {
        {"english", "# lang en\n", {}, true},
        {"english_but_lang_ja", "# lang en\n", {"--lang", "ja"}, false},
        {"no_line", "", {}, false},
    };
    for (const auto& c : cases) {
        const fs::path rec = dir / (std::string(c.name) + ".txt");
        const fs::path trace = dir / (std::string(c.name) + ".jsonl");
        common::WriteFile(rec, Head + c.langLine + "2 keys R\n3 keys\n");
        common::Command command;
        // Closed once a hundred frames are traced, however slowly the machine runs them.
        command.args = {"/bin/sh",
                        "-c",
                        "trace=$1; shift; \"$@\" & game=$!; "
                        "until [ \"$(cat \"$trace\" 2>/dev/null | wc -l)\" -ge 100 ]; do "
                        "kill -0 $game 2>/dev/null || exit 3; sleep 0.2; done; kill -TERM $game; wait $game",
                        "sh",
                        trace.string(),
                        BRAKMOOR_GAME,
                        "--no-record",
                        "--play",
                        rec.string(),
                        "--trace",
                        trace.string()};
        command.args.insert(command.args.end(), c.options.begin(), c.options.end());
        command.cwd = BRAKMOOR_ROOT_DIR;
        command.env = {{"SDL_VIDEODRIVER", "dummy"},
                       {"SDL_AUDIODRIVER", "dummy"},
                       {"LANGUAGE", ""},
                       {"LC_ALL", "C"},
                       {"LANG", "C"},
                       {"XDG_STATE_HOME", (dir / "state").string()},
                       {"XDG_CONFIG_HOME", (dir / "config").string()},
                       {"XDG_RUNTIME_DIR", dir.Path().string()}};
        command.timeout = std::chrono::seconds(30);
        common::RunResult run = common::RunProgram(command);
        EXPECT_EQ(run.exitCode, 0) << c.name << ": " << run;
        const std::string text = common::ReadFile(trace);
        ASSERT_GE(common::Lines(text).size(), 100u) << c.name << ": the game did not run";
        EXPECT_EQ(text.find("急いで甲板に上れ") == std::string::npos, c.english) << c.name;
        EXPECT_EQ(text.find("deck") != std::string::npos, c.english) << c.name;
    }
}

}  // namespace

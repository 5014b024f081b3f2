// brakmoor-replay and the language: the environment never changes what it draws, --lang does, and
// a language it cannot draw is refused before any frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/run.h"
#include "common/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The stage-1 message is drawn from frame 3 on after R at frame 2.
constexpr const char* Frames = "8";

// Runs the replay program as a separate process and compares the trace files it leaves in dir_.
// Googletest builds a new fixture for each test, so the folder and the digest start afresh and
// file names need to differ only within one test.
class ReplayLanguage : public ::testing::Test {
protected:
    void SetUp() override { common::WriteFile(dir_ / "input.txt", "2 keys R\n3 keys\n"); }

    // The trace of the first frames, run in the repository root with these options and variables.
    std::string Trace(const std::string& name, std::vector<std::string> options,
                      std::vector<std::pair<std::string, std::string>> env = {}) {
        common::Command command;
        command.args = {
            BRAKMOOR_REPLAY,       "--frames", Frames, "--input", (dir_ / "input.txt").string(), "--trace",
            (dir_ / name).string()};
        command.args.insert(command.args.end(), options.begin(), options.end());
        command.cwd = BRAKMOOR_ROOT_DIR;
        command.env = std::move(env);
        common::RunResult run = common::RunProgram(command);
        // EXPECT, not ASSERT, because an ASSERT cannot be used in a function that returns a
        // string. The trace is therefore read even after a failed run.
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run;
        return common::ReadFile(dir_ / name);
    }

    // A recording's header, with the digest of the game files it runs on (no warning then).
    std::string Header() {
        // The probe costs a run of the program, so its answer is kept for later calls within the
        // test. When no digest is found the field stays empty and the next call probes again.
        if (digest_.empty()) {
            // The runner's warning for a header of other files names the digest of these.
            common::WriteFile(
                dir_ / "probe.txt",
                "# brakmoor recording\n# version 1\n# date 2026-12-14T03:15:02Z\n# files x\n1 close\n");
            common::RunResult run = common::RunProgram(
                {BRAKMOOR_REPLAY, "--input", (dir_ / "probe.txt").string()}, BRAKMOOR_ROOT_DIR);
            const std::string mark = "these are ";
            std::size_t at = run.err.find(mark);
            EXPECT_NE(at, std::string::npos) << run;
            // The digest lies between the mark and the next ')'. With the 10-character mark at 30
            // and the bracket at 56, substr starts at 40 and takes 56 - 30 - 10 = 16 characters.
            // Were the mark not found, npos + 10 would wrap round to 9 and cut out unrelated text.
            if (at != std::string::npos)
                digest_ = run.err.substr(at + mark.size(), run.err.find(')', at) - at - mark.size());
        }
        // These are four lines, so a line that a test appends is the file's fifth; the test of bad
        // language names counts on that number.
        return "# brakmoor recording\n# version 1\n# date 2026-12-14T03:15:02Z\n# files " + digest_ + "\n";
    }

    // Without a result to fill, the run must also print nothing to stderr. A test that expects a
    // warning passes one and checks the text itself.
    std::string TraceOf(const fs::path& rec, const std::string& name, const std::vector<std::string>& options,
                        common::RunResult* result = nullptr) {
        const fs::path trace = dir_ / (name + ".jsonl");
        std::vector<std::string> args = {BRAKMOOR_REPLAY, "--frames", Frames,        "--input",
                                         rec.string(),    "--trace",  trace.string()};
        args.insert(args.end(), options.begin(), options.end());
        common::RunResult run = common::RunProgram(args, BRAKMOOR_ROOT_DIR);
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run;
        if (result)
            *result = run;
        else
            EXPECT_EQ(run.err, "") << name;
        return common::ReadFile(trace);
    }

    common::TempDir dir_{"replay-language"};
    std::string digest_;
};

TEST_F(ReplayLanguage, EnvironmentIsIgnoredAndLangChoosesTheTexts) {
    const std::string own = Trace("own.jsonl", {});
    // Stops here if the message is missing, since traces without any text would be equal in either
    // language.
    ASSERT_NE(own.find("急いで甲板に上れ"), std::string::npos) << "no stage-1 message in the frames traced";
    // These are the variables gettext looks at, all asking for English, so a runner that listened
    // to them would no longer match.
    const std::vector<std::pair<std::string, std::string>> english = {{"LANGUAGE", "en"},
                                                                      {"LC_ALL", "en_US.UTF-8"},
                                                                      {"LC_MESSAGES", "en_US.UTF-8"},
                                                                      {"LANG", "en_US.UTF-8"}};
    EXPECT_EQ(Trace("env.jsonl", {}, english), own) << "the environment changed the runner's output";
    EXPECT_EQ(Trace("ja.jsonl", {"--lang", "ja"}, english), own);
    const std::string en = Trace("en.jsonl", {"--lang", "en"}, {{"LANG", "C"}});
    EXPECT_EQ(en.find("急いで甲板に上れ"), std::string::npos);
    EXPECT_NE(en.find("deck"), std::string::npos);
    // A regional name with an encoding has to come down to plain English, with the same trace byte
    // for byte.
    EXPECT_EQ(Trace("en_GB.jsonl", {"--lang", "en_GB.UTF-8"}), en);
}

TEST_F(ReplayLanguage, LanguageItCannotDrawIsRefusedBeforeAnyFrame) {
    // The last case repeats the option with two languages that work alone, so only the repetition
    // can be the reason for refusing.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"--lang", "fr"}, "--lang: no translation for 'fr'"},
        {{"--lang"}, "--lang: missing LANG"},
        {{"--lang", ""}, "--lang: empty language name"},
        {{"--lang", "en", "--lang", "ja"}, "--lang: given more than once"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {BRAKMOOR_REPLAY, "--trace", (dir_ / "refused.jsonl").string()};
        // Goes at the end so that the bare --lang has nothing after it to take as its value.
        args.insert(args.end(), c.args.begin(), c.args.end());
        common::RunResult run = common::RunProgram(args, BRAKMOOR_ROOT_DIR);
        EXPECT_EQ(run.exitCode, 2) << c.message << ": " << run;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // Refused before the first frame: an empty trace at most.
        std::error_code ec;
        EXPECT_EQ(std::filesystem::exists(dir_ / "refused.jsonl", ec)
                      ? common::ReadFile(dir_ / "refused.jsonl")
                      : "",
                  "")
            << c.message;
    }
}

// A recording names the language its player saw; the runner draws it unless --lang says
// otherwise. One without the line is drawn as before, in the game's own texts.
TEST_F(ReplayLanguage, RecordingIsDrawnInItsOwnLanguage) {
    const std::string own = Trace("own.jsonl", {});
    const std::string en = Trace("en.jsonl", {"--lang", "en"});
    // If both traces were equal, the cases below could not tell which language was drawn.
    ASSERT_NE(own, en);
    // The order of preference is --lang, then the recording's line, then the game's own texts. The
    // last two cases set the first two against each other, once in each direction.
    const struct {
        const char* name;
        const char* langLine;  // "" for none
        std::vector<std::string> options;
        const std::string& expected;
    } cases[] = {
        {"no_line", "", {}, own},
        {"english", "# lang en\n", {}, en},
        {"japanese", "# lang ja\n", {}, own},
        {"english_but_lang_ja", "# lang en\n", {"--lang", "ja"}, own},
        {"japanese_but_lang_en", "# lang ja\n", {"--lang", "en"}, en},
    };
    for (const auto& c : cases) {
        const fs::path rec = dir_ / (std::string(c.name) + ".txt");
        common::WriteFile(rec, Header() + c.langLine + "2 keys R\n3 keys\n");
        EXPECT_EQ(TraceOf(rec, c.name, c.options), c.expected) << c.name;
    }
}

TEST_F(ReplayLanguage, RecordingInALanguageWithoutTranslationIsDrawnInTheOwnTexts) {
    const fs::path rec = dir_ / "fr.txt";
    common::WriteFile(rec, Header() + "# lang fr\n2 keys R\n3 keys\n");
    common::RunResult run;
    // The same 'fr' that stops the runner as an option only brings a warning when a recording
    // names it.
    EXPECT_EQ(TraceOf(rec, "fr", {}, &run), Trace("own.jsonl", {}));
    EXPECT_NE(run.err.find("warning: " + rec.string() + " was played in 'fr', which has no translation here"),
              std::string::npos)
        << run.err;
}

TEST_F(ReplayLanguage, RecordingWhoseLanguageIsAPathIsRefused) {
    // Three names contain slashes, the last only begins with a digit. Such a name ends the run
    // with code 2, unlike the well-formed 'fr' above.
    for (const char* lang : {"../../etc", "/tmp/x", "en/../../x", "1en"}) {
        const fs::path rec = dir_ / "bad.txt";
        common::WriteFile(rec, Header() + "# lang " + lang + "\n2 keys R\n3 keys\n");
        common::RunResult run = common::RunProgram(
            {BRAKMOOR_REPLAY, "--frames", Frames, "--input", rec.string()}, BRAKMOOR_ROOT_DIR);
        EXPECT_EQ(run.exitCode, 2) << lang << ": " << run;
        EXPECT_NE(run.err.find(rec.string() + ":5: bad recording header line '# lang'"), std::string::npos)
            << run.err;
    }
}

}  // namespace

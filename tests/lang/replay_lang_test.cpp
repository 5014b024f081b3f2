// brakmoor-replay and the language: the environment never changes what it draws, --lang does, and
// a language it cannot draw is refused before any frame.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/run.h"
#include "common/temp_dir.h"

namespace {

// The stage-1 message is drawn from frame 3 on after R at frame 2.
constexpr const char* Frames = "8";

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
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run;
        return common::ReadFile(dir_ / name);
    }

    common::TempDir dir_{"replay-language"};
};

TEST_F(ReplayLanguage, EnvironmentIsIgnoredAndLangChoosesTheTexts) {
    const std::string own = Trace("own.jsonl", {});
    ASSERT_NE(own.find("急いで甲板に上れ"), std::string::npos) << "no stage-1 message in the frames traced";
    const std::vector<std::pair<std::string, std::string>> english = {{"LANGUAGE", "en"},
                                                                      {"LC_ALL", "en_US.UTF-8"},
                                                                      {"LC_MESSAGES", "en_US.UTF-8"},
                                                                      {"LANG", "en_US.UTF-8"}};
    EXPECT_EQ(Trace("env.jsonl", {}, english), own) << "the environment changed the runner's output";
    EXPECT_EQ(Trace("ja.jsonl", {"--lang", "ja"}, english), own);
    const std::string en = Trace("en.jsonl", {"--lang", "en"}, {{"LANG", "C"}});
    EXPECT_EQ(en.find("急いで甲板に上れ"), std::string::npos);
    EXPECT_NE(en.find("deck"), std::string::npos);
    EXPECT_EQ(Trace("en_GB.jsonl", {"--lang", "en_GB.UTF-8"}), en);
}

TEST_F(ReplayLanguage, LanguageItCannotDrawIsRefusedBeforeAnyFrame) {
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

}  // namespace

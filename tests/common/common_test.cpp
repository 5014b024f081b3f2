// The shared helpers, where a fault would let a suite pass while checking nothing: a reader that
// invents a value, a runner that mangles arguments, hangs or hides how the program ended, a
// folder that stays behind or goes when it was asked to stay.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/json.h"
#include "common/run.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;
using common::Json;
using common::JsonError;

namespace {

std::string ErrorOf(const std::function<void()>& f) {
    try {
        // When f throws nothing the caller gets the placeholder text, so its search for a name
        // fails and prints that text.
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(Json, MissingMemberOrElementThrowsNamingIt) {
    Json v = common::ParseJson(R"({"frame":3,"music":{"path":"music/a.mp3","loop":false},"texts":[]})");
    EXPECT_EQ(v["music"]["path"].Str(), "music/a.mp3");
    // The quotes are part of the search, so the message must name the member itself and not merely
    // contain the word.
    std::string error = ErrorOf([&] { v["music"]["playing"]; });
    EXPECT_NE(error.find("\"playing\""), std::string::npos) << error;
    EXPECT_THROW(v["texts"][0], JsonError);
    EXPECT_THROW(v["frame"]["x"], JsonError);  // a member of a number
    EXPECT_THROW(v[0], JsonError);             // an element of an object
    // Find answers null for an absent member where [] throws; this is the way to ask about an
    // optional one.
    EXPECT_EQ(v.Find("playerSprite"), nullptr);
    ASSERT_NE(v.Find("frame"), nullptr);
    EXPECT_EQ(v.Find("frame")->Int(), 3);
}

TEST(Json, WrongKindThrowsInsteadOfReadingAsZeroOrEmpty) {
    // The values are near misses for an int: 2.5 has a fraction, 3e10 is past INT_MAX
    // (2147483647), and "7" is text that looks like a number.
    Json v = common::ParseJson(R"({"n":null,"b":false,"half":2.5,"big":3e10,"s":"7","a":[1]})");
    EXPECT_THROW(v["n"].Int(), JsonError);
    EXPECT_THROW(v["n"].Str(), JsonError);
    EXPECT_THROW(v["n"].Items(), JsonError);
    EXPECT_THROW(v["b"].Int(), JsonError);
    EXPECT_THROW(v["s"].Int(), JsonError);
    EXPECT_THROW(v["half"].Int(), JsonError);
    EXPECT_THROW(v["big"].Int(), JsonError);
    EXPECT_THROW(v["a"].Str(), JsonError);
    EXPECT_THROW(v["half"].Bool(), JsonError);
    EXPECT_DOUBLE_EQ(v["half"].Number(), 2.5);
    EXPECT_FALSE(v["b"].Bool());
    EXPECT_TRUE(v["n"].IsNull());
}

TEST(Json, MembersKeepTheirOrder) {
    Json v = common::ParseJson(R"({"zeta":1,"alpha":2,"mid":{"y":0,"x":0}})");
    std::vector<std::string> names;
    // Neither list is in alphabetical order, so a sorted container behind Members() would fail
    // here.
    for (const auto& [name, value] : v.Members()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"zeta", "alpha", "mid"}));
    EXPECT_EQ(v["mid"].Members()[0].first, "y");
    EXPECT_EQ(v.Dump(), R"({"zeta":1,"alpha":2,"mid":{"y":0,"x":0}})");
}

TEST(Json, ReadsEscapesUnicodeAndNumbers) {
    Json v = common::ParseJson(
        "[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\", \"\\u00e9\\u8239\", \"\\ud83d\\ude00\", \"船が\", -0, 1e3, -12, "
        "0.25]");
    // The doubled backslashes belong to C++; the parser sees each JSON escape once and must yield
    // the single character.
    EXPECT_EQ(v[0].Str(), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(v[1].Str(), "\xC3\xA9\xE8\x88\xB9");
    // The pair D83D DE00 is one character, U+1F600, and must come out as four bytes rather than
    // two encoded surrogates.
    EXPECT_EQ(v[2].Str(), "\xF0\x9F\x98\x80");
    EXPECT_EQ(v[3].Str(), "船が");
    EXPECT_EQ(v[4].Int(), 0);
    EXPECT_EQ(v[5].Int(), 1000);
    EXPECT_EQ(v[6].Int(), -12);
    EXPECT_DOUBLE_EQ(v[7].Number(), 0.25);
    EXPECT_EQ(v.Size(), 8u);
}

// The writers' own tests lean on this: whatever is not strict JSON must not read.
TEST(Json, RefusesWhatIsNotStrictJson) {
    // Most entries are one slip away from valid text. The last is well formed but nests 300
    // arrays, which is past the parser's depth limit.
    const std::vector<std::string> bad = {
        "",
        "  ",
        "{",
        "[1,]",
        R"({"a":1,})",
        R"({"a":1 "b":2})",
        "{a:1}",
        "'a'",
        "01",
        "1.",
        ".5",
        "+1",
        "-",
        "1e",
        "nul",
        "True",
        "[1] x",
        "1 2",
        R"("abc)",
        "\"a\nb\"",  // raw control character
        R"("\x")",
        R"("\u12")",
        R"("\ud800")",       // lone high surrogate
        R"("\udc00")",       // lone low surrogate
        "\"\xFF\"",          // not UTF-8
        "\"\xC0\xAF\"",      // overlong
        "\"\xED\xA0\x80\"",  // encoded surrogate
        "\"\xE3\x81\"",      // cut short
        R"({"a":1,"a":2})",  // duplicate member
        std::string(300, '[') + std::string(300, ']'),
    };
    for (const std::string& text : bad) EXPECT_THROW(common::ParseJson(text), JsonError) << text;
}

// A loop over a freshly parsed document must not read freed memory.
TEST(Json, ValuesTakenFromATemporaryStayValid) {
    std::vector<std::string> ops;
    // Before C++23 a range-for does not keep the parsed document alive here, so Items() called on
    // a temporary must not hand out a reference into it.
    for (const Json& d :
         common::ParseJson(R"([{"op":"clear"},{"op":"image","src":"graphic/a.bmp"}])").Items())
        ops.push_back(d["op"].Str());
    EXPECT_EQ(ops, (std::vector<std::string>{"clear", "image"}));
    // A const reference prolongs the life of a value returned by [], but not of a document that a
    // returned reference would point into.
    const Json& music = common::ParseJson(R"({"music":{"path":"music/b.mp3"}})")["music"];
    EXPECT_EQ(music["path"].Str(), "music/b.mp3");
    std::vector<std::string> names;
    for (const auto& [name, value] : common::ParseJson(R"({"x":1,"y":2})").Members()) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y"}));
}

TEST(Json, LinesSkipBlanksAndAnErrorNamesItsLine) {
    // The blank line yields no value, so the second value is the one from the third line.
    std::vector<Json> lines = common::ParseJsonLines("{\"frame\":1}\n\n{\"frame\":2}\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1]["frame"].Int(), 2);
    // The broken object stands on the third line, and the message has to carry that number.
    std::string error = ErrorOf([] { common::ParseJsonLines("{}\n{}\n{\"a\":}\n"); });
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

TEST(RunProgram, ArgumentsArriveAsTheyAre) {
    // printf repeats its format for each argument left over, so every argument shows up in its own
    // brackets. An empty one appears as [], and one split or expanded by a shell would change the
    // brackets.
    common::RunResult r = common::RunProgram({"printf", "[%s]", "two words", "it's", "\"quoted\"", "$HOME",
                                              "*", "", "a\nb", "back\\slash", ";true"});
    ASSERT_EQ(r.exitCode, 0) << r;
    EXPECT_EQ(r.out, "[two words][it's][\"quoted\"][$HOME][*][][a\nb][back\\slash][;true]");
}

TEST(RunProgram, ExitCodeAndTheTwoStreams) {
    common::RunResult r = common::RunProgram({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_NE(r.Describe().find("exit 3"), std::string::npos) << r;

    common::Command merged;
    // The order one, two, three can be relied on when both streams share one pipe; collecting them
    // separately and joining them would lose it.
    merged.args = {"sh", "-c", "echo one; echo two >&2; echo three"};
    merged.stderrToStdout = true;
    r = common::RunProgram(merged);
    EXPECT_EQ(r.out, "one\ntwo\nthree\n");
    EXPECT_EQ(r.err, "");

    // $$ is the shell's own process id, so the signal ends the program that was started and not a
    // child of it.
    r = common::RunProgram({"sh", "-c", "kill -SEGV $$"});
    EXPECT_EQ(r.exitCode, -1);
    EXPECT_EQ(r.signal, SIGSEGV);
}

TEST(RunProgram, StandardInputIsEmpty) {
    common::Command c;
    c.args = {"cat"};
    // A cat left attached to a terminal would wait forever; the limit turns that into a failure.
    c.timeout = std::chrono::seconds(20);
    common::RunResult r = common::RunProgram(c);
    EXPECT_FALSE(r.timedOut) << "cat waited for input";
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "");
}

// More than a pipe holds on both streams at once: reading one to its end before the other would
// hang.
TEST(RunProgram, LargeOutputOnBothStreams) {
    common::Command c;
    // The last 1000 bytes reach standard output after the block on standard error, so the reader
    // must come back to the first stream: 1000000 + 1000 = 1001000 bytes.
    c.args = {"sh", "-c", "head -c 1000000 /dev/zero; head -c 700000 /dev/zero >&2; head -c 1000 /dev/zero"};
    c.timeout = std::chrono::seconds(60);
    common::RunResult r = common::RunProgram(c);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.size(), 1001000u);
    EXPECT_EQ(r.err.size(), 700000u);
}

// True once the process is gone or only waits to be reaped.
bool Ended(const std::string& pid) {
    // Polls for about two seconds (200 times 10 ms), because a killed process can take a moment to
    // disappear.
    for (int i = 0; i < 200; ++i) {
        std::string stat;
        try {
            stat = common::ReadFile("/proc/" + pid + "/stat");
        } catch (const std::runtime_error&) {
            // No stat file under /proc means that the process has been reaped.
            return true;
        }
        // The line reads like "123 (sleep) Z 1". The name in parentheses may itself hold a ')', so
        // the last one is taken, and the state letter follows one space later.
        std::size_t close = stat.rfind(')');
        if (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(RunProgram, TimeLimitKillsTheProgramAndWhatItStarted) {
    common::TempDir dir("run-timeout");
    common::Command c;
    // The background sleep leaves its id in a file and would outlast the test if only the shell
    // were killed. The second sleep keeps the shell itself busy past the limit.
    c.args = {"sh", "-c", "echo started; sleep 30 & echo $! >background.pid; sleep 30"};
    c.cwd = dir.Path();
    c.timeout = std::chrono::milliseconds(300);
    auto start = std::chrono::steady_clock::now();
    common::RunResult r = common::RunProgram(c);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_TRUE(r.timedOut);
    EXPECT_NE(r.exitCode, 0);
    // Far below the 30 seconds of the sleeps: the background one holds the output pipe open, so
    // waiting for the stream to end without killing it would take that long.
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(r.out, "started\n") << "what came before the limit is kept";
    EXPECT_NE(r.Describe().find("timed out"), std::string::npos) << r;
    std::string background = common::ReadFile(dir / "background.pid");
    // echo ended the id with a newline, which would spoil the /proc path: "4242\n" becomes "4242".
    background.erase(background.find_last_not_of("\n") + 1);
    EXPECT_TRUE(Ended(background)) << "the program's own child " << background << " still runs";
}

TEST(RunProgram, InstalledProgramsAreFoundInPathOnly) {
    EXPECT_TRUE(common::ProgramInstalled("sh"));
    EXPECT_FALSE(common::ProgramInstalled("brakmoor-no-such-program"));
    EXPECT_FALSE(common::ProgramInstalled("/bin/sh")) << "a path is not a name to look up";
    EXPECT_FALSE(common::ProgramInstalled(""));
    common::TempDir dir("path");
    common::WriteFile(dir / "readable-only", "#!/bin/sh\n");
    // Copied into a string, since the pointer from getenv may not survive the setenv below.
    const std::string saved = std::getenv("PATH");
    setenv("PATH", dir.Path().c_str(), 1);
    // The result is held until PATH is restored, so the variable is back in place before anything
    // is reported.
    const bool found = common::ProgramInstalled("readable-only");
    setenv("PATH", saved.c_str(), 1);
    EXPECT_FALSE(found) << "a file that cannot be run is no program";
}

TEST(RunProgram, EnvironmentAndFolder) {
    common::TempDir dir("run-env");
    setenv("BRAKMOOR_INHERITED", "from the test", 1);
    common::Command c;
    c.args = {"sh", "-c", "printf '%s|%s|%s|' \"$BRAKMOOR_PROBE\" \"$HOME\" \"$BRAKMOOR_INHERITED\"; pwd -P"};
    // HOME is normally inherited as well, so this shows that an entry here wins over the inherited
    // value, while BRAKMOOR_INHERITED shows that the rest still comes through.
    c.env = {{"BRAKMOOR_PROBE", "a b 'c'"}, {"HOME", "/nowhere"}};
    c.cwd = dir.Path();
    common::RunResult r = common::RunProgram(c);
    unsetenv("BRAKMOOR_INHERITED");
    ASSERT_EQ(r.exitCode, 0) << r;
    // pwd -P prints the path with links resolved, so the expected one is made canonical too; the
    // temporary folder may be reached through a link.
    EXPECT_EQ(r.out, "a b 'c'|/nowhere|from the test|" + fs::canonical(dir.Path()).string() + "\n");
}

TEST(RunProgram, ProgramThatCannotStartThrowsNamingIt) {
    std::string error = ErrorOf([] { common::RunProgram({"/no/such/brakmoor-program"}); });
    EXPECT_NE(error.find("/no/such/brakmoor-program"), std::string::npos) << error;
    // The program exists here and the folder does not, so the message must blame the folder.
    error = ErrorOf([] { common::RunProgram({"true"}, "/no/such/folder"); });
    EXPECT_NE(error.find("/no/such/folder"), std::string::npos) << error;
}

class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* keep = std::getenv("BRAKMOOR_KEEP_TEMP");
        // Copied before the variable is unset, after which the pointer may no longer be valid.
        saved_ = keep ? keep : "";
        // Kept apart from the text so that a variable set to nothing is restored as such and not
        // left unset.
        hadKeep_ = keep != nullptr;
        unsetenv("BRAKMOOR_KEEP_TEMP");
    }
    void TearDown() override {
        // With no earlier value there is nothing to put back: SetUp cleared the variable, and the
        // test that sets it clears it again.
        if (hadKeep_) setenv("BRAKMOOR_KEEP_TEMP", saved_.c_str(), 1);
    }
    std::string saved_;
    bool hadKeep_ = false;
};

TEST_F(TempDirTest, RemovedWithEverythingInsideEvenReadOnlyFolders) {
    fs::path kept;
    {
        // Two folders with one name exist at the same time, so the name alone cannot decide the
        // path.
        common::TempDir a("Suite/Case.Name"), b("Suite/Case.Name");
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_EQ(a.Path().parent_path(), fs::temp_directory_path());
        // The slash becomes an underscore, because it would otherwise start a subfolder; the dot
        // stays. Searching backwards from position 0 tests for a prefix.
        EXPECT_EQ(a.Path().filename().string().rfind("brakmoor-Suite_Case.Name-", 0), 0u) << a.Path();
        common::WriteFile(a / "deep/er/file.txt", "x");
        fs::create_directories(a / "locked/inner");
        common::WriteFile(a / "locked/inner/f", "y");
        // Without write permission on the folder an ordinary user cannot delete its entries, so
        // the cleanup has to restore it first.
        fs::permissions(a / "locked", fs::perms::owner_read | fs::perms::owner_exec);
        kept = a.Path();
        EXPECT_EQ(common::ReadFile(a / "deep/er/file.txt"), "x");
    }
    EXPECT_FALSE(fs::exists(kept));
}

TEST_F(TempDirTest, KeptAndNamedWhenAsked) {
    setenv("BRAKMOOR_KEEP_TEMP", "1", 1);
    fs::path kept;
    // Capturing starts before the folder exists and ends after the inner scope, because the path
    // is announced no later than the destructor.
    testing::internal::CaptureStderr();
    {
        common::TempDir dir("kept");
        common::WriteFile(dir / "f", "z");
        kept = dir.Path();
    }
    std::string said = testing::internal::GetCapturedStderr();
    unsetenv("BRAKMOOR_KEEP_TEMP");
    EXPECT_TRUE(fs::exists(kept / "f"));
    EXPECT_NE(said.find(kept.string()), std::string::npos) << said;
    // A kept folder is the caller's to delete, so the test clears up after itself.
    fs::remove_all(kept);
}

TEST(Files, ReadingWhatIsNotThereThrows) {
    common::TempDir dir("files");
    EXPECT_THROW(common::ReadFile(dir / "missing"), std::runtime_error);
    // On POSIX systems a folder can often be opened for reading and fails at the first read, so a
    // check of the open alone could return empty text.
    EXPECT_THROW(common::ReadFile(dir.Path()), std::runtime_error);
    common::WriteFile(dir / "plain", "x");
    // "plain" is a file, so no folder of that name can be made to hold the new one.
    EXPECT_THROW(common::WriteFile(dir / "plain" / "file", "x"), std::runtime_error);
}

}  // namespace

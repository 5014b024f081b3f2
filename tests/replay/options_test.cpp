/*
 * Checks how ParseReplayOptions turns an argument list into ReplayOptions, or refuses it with a
 * message. The first two tests look at the defaults and at a full set of options; the last runs a
 * table of bad argument lists. On success the parsed fields are compared, and on failure the
 * returned false and the error text are.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"

namespace {

TEST(ReplayOptions, DefaultsWithNoArguments) {
    ReplayOptions o;
    std::string error;
    ASSERT_TRUE(ParseReplayOptions({}, &o, &error)) << error;
    EXPECT_EQ(o.frames, 36000);
    EXPECT_TRUE(o.input.empty());
    EXPECT_TRUE(o.trace.empty());
    EXPECT_TRUE(o.states.empty() && o.draws.empty() && o.screenshots.empty());
    EXPECT_FALSE(o.help);
}

// Puts --state before --frames, and the stored order must be the order given: frame 10 comes
// before frame 3. Two screenshots of the same frame are both kept.
TEST(ReplayOptions, TakesEveryOptionAndRepeats) {
    ReplayOptions o;
    std::string error;
    ASSERT_TRUE(ParseReplayOptions({"--state", "10:s10.json", "--frames", "10", "--input", "in.txt",
                                    "--trace", "t.jsonl", "--state", "3:dir:x.json", "--draws", "1:d.json",
                                    "--screenshot", "2:a.png", "--screenshot", "2:b.png", "--stage", "12"},
                                   &o, &error))
        << error;
    EXPECT_EQ(o.frames, 10);
    EXPECT_EQ(o.input, "in.txt");
    EXPECT_EQ(o.trace, "t.jsonl");
    ASSERT_EQ(o.states.size(), 2u);
    EXPECT_EQ(o.states[0].frame, 10);  // the last frame of the run is allowed
    EXPECT_EQ(o.states[0].path, "s10.json");
    EXPECT_EQ(o.states[1].frame, 3);
    EXPECT_EQ(o.states[1].path, "dir:x.json");  // only the first colon separates
    ASSERT_EQ(o.draws.size(), 1u);
    EXPECT_EQ(o.draws[0].frame, 1);
    ASSERT_EQ(o.screenshots.size(), 2u);
    EXPECT_EQ(o.screenshots[1].path, "b.png");
    EXPECT_EQ(o.stage, 12);

    // Reuses o, which was filled by the parse above, so only the result and help are checked here.
    ASSERT_TRUE(ParseReplayOptions({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
}

// One row of the table: arguments that must be refused and the text to look for in the error.
struct BadArgs {
    std::vector<std::string> args;
    std::string message;  // a part the message must contain, naming the option
};

TEST(ReplayOptions, RejectsBadArgumentsNamingTheOption) {
    // Some rows sit right at a limit. 2147483648 is one more than a 32-bit int holds, and the
    // twenty-digit number doesn't fit in 64 bits either. Frame 36001 is one past the default of
    // 36000, so the range check applies without --frames too. The row with --draws before --frames
    // shows that the check uses the final frame count, whatever the argument order.
    const std::vector<BadArgs> cases = {
        {{"--frames"}, "--frames: missing N"},
        {{"--frames", "0"}, "--frames: expected a frame number"},
        {{"--frames", "-1"}, "--frames: expected"},
        {{"--frames", "ten"}, "--frames: expected"},
        {{"--frames", "5x"}, "--frames: expected"},
        {{"--frames", ""}, "--frames: expected"},
        {{"--frames", "2147483648"}, "--frames: expected"},
        {{"--frames", "99999999999999999999"}, "--frames: expected"},
        {{"--frames", "5", "--frames", "6"}, "--frames: given more than once"},
        {{"--input"}, "--input: missing FILE"},
        {{"--input", ""}, "--input: empty file name"},
        {{"--input", "a", "--input", "b"}, "--input: given more than once"},
        {{"--trace"}, "--trace: missing FILE"},
        {{"--trace", "a", "--trace", "a"}, "--trace: given more than once"},
        {{"--state"}, "--state: missing N:FILE"},
        {{"--state", "s.json"}, "--state: expected N:FILE"},
        {{"--state", "0:s.json"}, "--state: expected a frame number"},
        {{"--state", "3:"}, "--state: empty file name"},
        {{"--draws", ":d.json"}, "--draws: expected a frame number"},
        {{"--draws", "-2:d.json"}, "--draws: expected a frame number"},
        {{"--screenshot", "x:y.png"}, "--screenshot: expected a frame number"},
        {{"--frames", "10", "--state", "11:s.json"}, "--state 11:s.json: frame 11 is after"},
        {{"--draws", "11:d.json", "--frames", "10"}, "--draws 11:d.json: frame 11 is after"},
        {{"--screenshot", "36001:a.png"}, "--screenshot 36001:a.png: frame 36001 is after"},
        {{"--stage"}, "--stage: missing N"},
        {{"--stage", "0"}, "--stage: expected a stage from 1 to 12"},
        {{"--stage", "13"}, "--stage: expected a stage from 1 to 12"},
        {{"--stage", "x"}, "--stage: expected a stage"},
        {{"--stage", "2", "--stage", "3"}, "--stage: given more than once"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--frames=10"}, "unknown option '--frames=10'"},
        {{"-h"}, "unknown option '-h'"},
        {{"script.txt"}, "unexpected argument 'script.txt'"},
    };
    for (const BadArgs& c : cases) {
        std::string joined;
        // Joined only to show in the failure output which row went wrong.
        for (const std::string& a : c.args) joined += a + " ";
        // New for each row, so a "given more than once" error can come only from repeats within
        // that row.
        ReplayOptions o;
        std::string error;
        EXPECT_FALSE(ParseReplayOptions(c.args, &o, &error)) << joined;
        // A substring match, so the rest of the wording may change without breaking the row.
        EXPECT_NE(error.find(c.message), std::string::npos) << joined << "\n  got: " << error;
        // The message must stay on one line and bring no newline of its own.
        EXPECT_EQ(error.find('\n'), std::string::npos) << joined;
    }
}

}  // namespace

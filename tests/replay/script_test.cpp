/*
 * Checks how ParseInputScript handles the keys, inactive and close commands. A script goes in, and
 * out comes either a list of events or an error with a line number and a message. Small builder
 * functions make the expected events, and both lists are turned into text so that they can be
 * compared and printed. Two tables fix the result for chosen good and bad scripts; a further test
 * looks at how long words are cut in messages. The last one feeds in random mixtures and checks
 * only rules that must hold whether the script is accepted or not.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "script.h"

namespace {

// Key codes written out, so a wrong name-to-code mapping cannot hide behind the constants.
constexpr int R = 0x13, Z = 0x2C, Up = 0xC8, Down = 0xD0, Left = 0xCB, Right = 0xCD, Esc = 0x01;

// The list is the complete set of keys held from this frame on, not a change to it, so an empty
// list means that all are released.
HeadlessEvent Keys(int frame, std::vector<int> keys) {
    HeadlessEvent e;
    e.kind = HeadlessEvent::Keys;
    e.frame = frame;
    e.keys = std::move(keys);
    return e;
}
// The milliseconds are the length of the pause that comes with this frame; the key list stays
// empty.
HeadlessEvent Inactive(int frame, int ms) {
    HeadlessEvent e;
    e.kind = HeadlessEvent::Inactive;
    e.frame = frame;
    e.ms = ms;
    return e;
}
HeadlessEvent Close(int frame) {
    HeadlessEvent e;
    e.kind = HeadlessEvent::Close;
    e.frame = frame;
    return e;
}

// Key codes appear in decimal and in stored order, so the order of the keys matters: Up and Left
// at frame 5 read "5 keys 200 203; ". Whatever is neither keys nor inactive is written as close,
// so this suits only scripts with these three commands.
std::string Describe(const std::vector<HeadlessEvent>& events) {
    std::string out;
    for (const HeadlessEvent& e : events) {
        out += std::to_string(e.frame);
        if (e.kind == HeadlessEvent::Keys) {
            out += " keys";
            for (int k : e.keys) out += " " + std::to_string(k);
        } else if (e.kind == HeadlessEvent::Inactive) {
            out += " inactive " + std::to_string(e.ms);
        } else {
            out += " close";
        }
        out += "; ";
    }
    return out;
}

// The name is used only to tell the cases apart when one fails; the events must match in number,
// order and values.
struct GoodScript {
    const char* name;
    std::string text;
    std::vector<HeadlessEvent> events;
};

TEST(InputScript, AcceptsWellFormedScripts) {
    // Two lines may share a frame, as frames need only not decrease. A key named twice is stored
    // once. 2147483647 is the largest int and must still pass. The byte order mark is a literal of
    // its own because a hex escape takes in all hex digits that follow, so the "2" of the script
    // would become part of it.
    const std::vector<GoodScript> cases = {
        {"empty", "", {}},
        {"comments and blanks only", "# a replay\n\n   \n\t\n# end", {}},
        {"every key name",
         "1 keys R Z Up Down Left Right Escape\n",
         {Keys(1, {R, Z, Up, Down, Left, Right, Esc})}},
        {"release all on the same frame", "5 keys Up Left\n5 keys\n", {Keys(5, {Up, Left}), Keys(5, {})}},
        {"CR LF line ends", "3 inactive 2000\r\n7 close\r\n", {Inactive(3, 2000), Close(7)}},
        {"tabs, runs of blanks, trailing comment", "\t 10\t keys  Z   # hold Z\n", {Keys(10, {Z})}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "2 keys Escape Down Right",
         {Keys(2, {Esc, Down, Right})}},
        {"a key named twice", "4 keys R R", {Keys(4, {R})}},
        {"no final newline", "9 close", {Close(9)}},
        {"largest numbers", "2147483647 inactive 2147483647\n", {Inactive(2147483647, 2147483647)}},
        {"mixed, non-decreasing",
         "1 keys R\n1 keys\n2 inactive 1\n2 keys Right\n40 close\n",
         {Keys(1, {R}), Keys(1, {}), Inactive(2, 1), Keys(2, {Right}), Close(40)}},
    };
    for (const GoodScript& c : cases) {
        std::vector<HeadlessEvent> events;
        ScriptError error;
        ASSERT_TRUE(ParseInputScript(c.text, &events, &error))
            << c.name << ": line " << error.line << ": " << error.message;
        EXPECT_EQ(Describe(events), Describe(c.events)) << c.name;
    }
}

// Lines are counted from 1, with blank and comment lines included.
struct BadScript {
    std::string text;
    int line;
    std::string message;  // a part the message must contain
};

TEST(InputScript, RejectsBadLinesWithLineAndReason) {
    // 2147483648 is one past the largest int, and the 23-digit number is far beyond it; both must
    // be refused rather than wrap round. A '#' inside a word does not start a comment, so "R#x" is
    // one unknown key, while "5   # just a comment" has no command left.
    const std::vector<BadScript> cases = {
        {"keys R", 1, "expected a frame number, found 'keys'"},
        {"0 keys R", 1, "must be 1 to 2147483647, found '0'"},
        {"-4 keys R", 1, "must be 1 to 2147483647, found '-4'"},
        {"+4 keys R", 1, "expected a frame number, found '+4'"},
        {"5x close", 1, "expected a frame number, found '5x'"},
        {"2147483648 close", 1, "must be 1 to 2147483647, found '2147483648'"},
        {"99999999999999999999999 close", 1, "must be 1 to 2147483647"},
        {"5", 1, "missing command"},
        {"5   # just a comment", 1, "missing command"},
        {"5 press R", 1, "unknown command 'press'"},
        {"5 Keys R", 1, "unknown command 'Keys'"},
        {"5 keys Q", 1, "unknown key 'Q'"},
        {"5 keys r", 1, "unknown key 'r'"},
        {"5 keys Up,Down", 1, "unknown key 'Up,Down'"},
        {"1 keys R#x", 1, "unknown key 'R#x'"},
        {"5 inactive", 1, "missing milliseconds"},
        {"5 inactive 0", 1, "must be 1 to 2147483647, found '0'"},
        {"5 inactive -10", 1, "must be 1 to 2147483647, found '-10'"},
        {"5 inactive 10ms", 1, "expected inactive milliseconds, found '10ms'"},
        {"5 inactive 3000000000", 1, "must be 1 to 2147483647"},
        {"5 inactive 10 20", 1, "unexpected '20'"},
        {"5 close now", 1, "unexpected 'now' after close"},
        {"# ok\n\n5 keys R\n3 keys\n", 4, "frame 3 comes after frame 5"},
        {"1 keys R\r\n\r\n2 bogus\r\n", 3, "unknown command 'bogus'"},
        // Only one CR belongs to the line end; a stray one is junk, shown masked.
        {"1 keys R\r\r\n", 1, "unknown key 'R?'"},
        {"1 close\n2 keys\n3 keys Up\x01\n", 3, "unknown key 'Up?'"},
    };
    for (const BadScript& c : cases) {
        // Starts with one event that no script here contains, so the last check notices both a
        // list that was cleared and one that was added to.
        std::vector<HeadlessEvent> events = {Close(99)};
        ScriptError error;
        EXPECT_FALSE(ParseInputScript(c.text, &events, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << "\n  got: " << error.message;
        // The message must stay on one line, because the runner prints it as a single line after
        // the file name and line number.
        EXPECT_EQ(error.message.find_first_of("\r\n"), std::string::npos) << c.text;
        EXPECT_EQ(Describe(events), Describe({Close(99)})) << "events touched on error";
    }
}

TEST(InputScript, LongJunkIsCutInTheMessage) {
    // A word of 500 characters must not be copied whole: the message with all its wording stays
    // under 200 bytes.
    std::string junk(500, 'x');
    std::vector<HeadlessEvent> events;
    ScriptError error;
    ASSERT_FALSE(ParseInputScript("1 keys " + junk, &events, &error));
    EXPECT_LT(error.message.size(), 200u);
    // A cut must not leave half of a UTF-8 character behind.
    std::string wide;
    // Each character takes three bytes, so the word is 90 bytes long and a cut at a fixed byte
    // count could fall inside a character.
    for (int i = 0; i < 30; ++i) wide += "\xE3\x81\x82";  // あ
    ASSERT_FALSE(ParseInputScript("1 keys " + wide, &events, &error));
    std::size_t open = error.message.find('\'');
    std::size_t dots = error.message.find("...'");
    ASSERT_NE(dots, std::string::npos) << error.message;
    // Counts the bytes between the opening quote and the dots. With the quote at 12 and the dots
    // at 43 that is 30 bytes, or ten whole characters; a remainder would mean that one was split.
    EXPECT_EQ((dots - open - 1) % 3, 0u) << error.message;
}

// Scripts glued from good and bad pieces: whatever the parser says must hold together.
TEST(InputScript, MixedScriptsKeepTheirPromises) {
    // The mixture holds numbers on both sides of the limits, a lone CR, a byte order mark that can
    // land anywhere, and the first two bytes of a three-byte character. The NUL is built by count
    // because a plain "\0" literal would give an empty string.
    const std::vector<std::string> pieces = {"1",
                                             "7",
                                             "0",
                                             "-3",
                                             "2147483647",
                                             "2147483648",
                                             "keys",
                                             "inactive",
                                             "close",
                                             "R",
                                             "Z",
                                             "Up",
                                             "Escape",
                                             "q",
                                             "500",
                                             "#",
                                             "# note",
                                             " ",
                                             "\t",
                                             "\n",
                                             "\r\n",
                                             "\r",
                                             "\xEF\xBB\xBF",
                                             "\xE3\x81",
                                             std::string(1, '\0')};
    const std::vector<int> validKeys = {R, Z, Up, Down, Left, Right, Esc};
    // The seed is fixed, so a failure comes back on the next run. Another standard library may
    // still draw other counts, as the distribution's method is not laid down.
    std::mt19937 random(20261213);
    int accepted = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        int count = std::uniform_int_distribution<int>(0, 24)(random);
        for (int i = 0; i < count; ++i) {
            text += pieces[random() % pieces.size()];
            // About half of the pieces get a blank after them, so words are sometimes separate and
            // sometimes run together, as in "1keys".
            if (random() % 2) text += ' ';
        }
        // One more than the number of newlines is the highest line an error may name. A lone CR
        // does not end a line and is not counted.
        int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        std::vector<HeadlessEvent> events;
        ScriptError error;
        if (!ParseInputScript(text, &events, &error)) {
            EXPECT_GE(error.line, 1);
            EXPECT_LE(error.line, lines);
            EXPECT_FALSE(error.message.empty());
            // The length 3 is given so that the NUL is part of the set; without it the string
            // would end at the NUL and only CR and LF would be looked for.
            EXPECT_EQ(error.message.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
            continue;
        }
        ++accepted;
        // Starting at 1 makes the first comparison also check that no frame is below 1; after that
        // each frame must be at least the one before it.
        int last = 1;
        for (const HeadlessEvent& e : events) {
            EXPECT_GE(e.frame, last);
            last = e.frame;
            if (e.kind == HeadlessEvent::Inactive) {
                EXPECT_GE(e.ms, 1);
            }
            for (int k : e.keys) EXPECT_NE(std::find(validKeys.begin(), validKeys.end(), k), validKeys.end());
        }
    }
    EXPECT_GT(accepted, 100);  // the mix must reach the success path too
}

}  // namespace

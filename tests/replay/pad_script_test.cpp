// The input script's pad and stick commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script.h"

namespace {

// Button bits are written out as numbers, so a wrong name-to-bit mapping cannot hide behind the
// constants.
constexpr unsigned DpadRightBit = 128;  // the last of A B Back Start DpadUp DpadDown DpadLeft DpadRight

// Writes each event as its frame, its kind and its values, ended by "; ", so a whole list compares
// as one string and a mismatch can be read at once. A stick event gives X before Y, and a keys
// event gives just the number of keys held.
std::string Describe(const std::vector<HeadlessEvent>& events) {
    std::string out;
    for (const HeadlessEvent& e : events) {
        out += std::to_string(e.frame);
        if (e.kind == HeadlessEvent::Pad)
            out += " pad " + std::to_string(e.buttons);
        else if (e.kind == HeadlessEvent::Stick)
            out += " stick " + std::to_string(e.stickX) + " " + std::to_string(e.stickY);
        else if (e.kind == HeadlessEvent::Keys)
            out += " keys " + std::to_string(e.keys.size());
        else
            out += " other";
        out += "; ";
    }
    return out;
}

// The masks are sums of distinct bits: all eight names give 1+2+4+8+16+32+64+128 = 255. A name
// given twice must count once, so "DpadLeft DpadLeft" is 64 and not 128, and "pad" with no names
// releases everything as 0.
TEST(PadScript, AcceptsPadAndStickCommands) {
    const struct {
        const char* name;
        std::string text;
        std::string events;
    } cases[] = {
        {"every button name", "3 pad A B Start Back DpadUp DpadDown DpadLeft DpadRight\n", "3 pad 255; "},
        {"one button each",
         "1 pad A\n1 pad B\n1 pad Back\n1 pad Start\n2 pad DpadUp\n2 pad DpadDown\n2 pad DpadLeft\n2 pad "
         "DpadRight",
         "1 pad 1; 1 pad 2; 1 pad 4; 1 pad 8; 2 pad 16; 2 pad 32; 2 pad 64; 2 pad 128; "},
        {"release all, a button named twice, a comment", "4 pad DpadLeft DpadLeft # hold\n9 pad\n",
         "4 pad 64; 9 pad 0; "},
        {"stick at its ends and centred", "5 stick -32768 32767\r\n6 stick 32767 -32768\n7 stick 0 0",
         "5 stick -32768 32767; 6 stick 32767 -32768; 7 stick 0 0; "},
        {"zero written oddly is still zero", "2 stick -0 00\n", "2 stick 0 0; "},
        {"mixed with keys, in frame order", "1 keys R\n1 pad A\n2 stick 100 -100\n2 keys\n",
         "1 keys 1; 1 pad 1; 2 stick 100 -100; 2 keys 0; "},
    };
    for (const auto& c : cases) {
        std::vector<HeadlessEvent> events;
        ScriptError error;
        // Fatal on purpose: after a rejected text there are no events worth comparing, so the test
        // ends here with the parser's own line and reason.
        ASSERT_TRUE(ParseInputScript(c.text, &events, &error))
            << c.name << ": line " << error.line << ": " << error.message;
        EXPECT_EQ(Describe(events), c.events) << c.name;
    }
    // Starts at 0, so the 128 checked below can come only from the lookup. "Right" is a name for
    // the keys command and must not be taken as a pad button.
    unsigned bit = 0;
    EXPECT_TRUE(ScriptPadButton("DpadRight", &bit));
    EXPECT_EQ(bit, DpadRightBit);
    EXPECT_FALSE(ScriptPadButton("Right", &bit));
}

TEST(PadScript, RejectsBadButtonsAndAxesWithLineAndReason) {
    const struct {
        std::string text;
        int line;
        std::string message;  // a part the message must contain
    } cases[] = {
        {"1 pad a", 1, "unknown pad button 'a' (buttons are A, B, Start, Back, DpadUp"},
        {"1 pad X", 1, "unknown pad button 'X'"},
        {"1 pad dpadup", 1, "unknown pad button 'dpadup'"},
        {"1 pad Up", 1, "unknown pad button 'Up'"},
        {"1 pad A,B", 1, "unknown pad button 'A,B'"},
        {"1 Pad A", 1, "unknown command 'Pad' (commands are keys, pad, stick, inactive and close)"},
        {"1 keys R\n2 stick", 2, "stick: missing X and Y"},
        {"# centre\n3 stick 0", 2, "stick: missing Y"},
        {"1 stick 32768 0", 1, "stick X must be -32768 to 32767, found '32768'"},
        {"1 stick 0 -32769", 1, "stick Y must be -32768 to 32767, found '-32769'"},
        {"1 stick 99999999999 0", 1, "stick X must be -32768 to 32767"},
        {"1 stick +5 0", 1, "stick X must be -32768 to 32767, found '+5'"},
        {"1 stick 0.5 0", 1, "found '0.5'"},
        {"1 stick - 0", 1, "found '-'"},
        {"1 stick 0 0x10", 1, "stick Y must be -32768 to 32767, found '0x10'"},
        {"1 stick 0 0 0", 1, "unexpected '0' after stick X and Y"},
        {"5 pad A\n4 pad", 2, "frame 4 comes after frame 5"},
    };
    for (const auto& c : cases) {
        std::vector<HeadlessEvent> events;
        ScriptError error;
        EXPECT_FALSE(ParseInputScript(c.text, &events, &error)) << c.text;
        EXPECT_EQ(error.line, c.line) << c.text;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.text << "\n  got: " << error.message;
        // In "5 pad A\n4 pad" the first line is good, yet its event must not reach the caller once
        // the second line fails.
        EXPECT_TRUE(events.empty()) << c.text;
    }
}

}  // namespace

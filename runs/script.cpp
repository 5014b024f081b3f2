/*
 * Turns script text into headless events, one for each line that holds a command. ParseInputScript
 * cuts off a line, Words splits it, and ParseLine checks the frame number and the command and
 * fills an event, looking up key and button names in two tables. Only the last frame number passes
 * from one command to the next, to keep the frames in order. The first bad line stops the parse,
 * and its number and message go to the caller. The words are views into the caller's text, which
 * must outlive them.
 */
#include "script.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "kit.h"

namespace {

struct KeyName {
    // Must come from a string literal: ScriptKeyName hands out data() as a C string and so needs
    // the zero after the name.
    std::string_view name;
    int code;
};
// Names are matched exactly, case included. A key added here must also go into the list in
// ParseLine's "unknown key" message.
constexpr KeyName kKeyNames[] = {
    {"R", KeyR},       {"Z", KeyZ},         {"Up", KeyUp},         {"Down", KeyDown},
    {"Left", KeyLeft}, {"Right", KeyRight}, {"Escape", KeyEscape},
};

struct PadButtonName {
    std::string_view name;
    unsigned bit;
};
constexpr PadButtonName kPadButtonNames[] = {
    {"A", KitPadA},
    {"B", KitPadB},
    {"Start", KitPadStart},
    {"Back", KitPadBack},
    {"DpadUp", KitPadDpadUp},
    {"DpadDown", KitPadDpadDown},
    {"DpadLeft", KitPadDpadLeft},
    {"DpadRight", KitPadDpadRight},
};

// A carriage return is not a blank. ParseInputScript removes the one at the line's end; elsewhere
// it becomes part of a word.
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Splits a line into words; a word starting with '#' begins a comment.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsBlank(line[i])) ++i;
        // Looked at only where a word starts: "5 keys R # jump" gives "5", "keys" and "R", while
        // "R#jump" stays one word and is later refused as a key.
        if (i == line.size() || line[i] == '#') break;
        std::size_t start = i;
        while (i < line.size() && !IsBlank(line[i])) ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A word as it may appear in a one-line message: control bytes masked, long words cut.
std::string Shown(std::string_view word) {
    constexpr std::size_t kMax = 40;
    bool cut = word.size() > kMax;
    if (cut) {
        // The cut is made only in words longer than 40 bytes, so word[40] exists. The loop steps
        // back while the first byte to be dropped continues a character: with a three-byte
        // character at bytes 39 to 41, n goes from 40 to 39 and the whole character is left out.
        std::size_t n = kMax;
        // Do not split a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(word[n]) & 0xC0) == 0x80) --n;
        word = word.substr(0, n);
    }
    std::string out = "'";
    for (char c : word) {
        unsigned char u = static_cast<unsigned char>(c);
        out += (u < 0x20 || u == 0x7F) ? '?' : c;
    }
    out += cut ? "...'" : "'";
    return out;
}

// Negative is kept apart from NotANumber so that "-5" is answered with the allowed range, and
// "abc" with what was expected instead.
enum class Number { Ok, NotANumber, Negative, OutOfRange };

// Plain decimal digits only: no sign, no spaces, no suffix.
Number ParseNumber(std::string_view word, int min, int* value) {
    // The minus sign is taken off only to tell the two refusals apart: "-5" is Negative, while "-"
    // and "-x" are NotANumber. `value` is set only for Ok.
    std::string_view digits = word;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Number::NotANumber;
    if (negative) return Number::Negative;
    std::int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        // Tested after each digit, so v is at most INT_MAX before the next step and cannot
        // overflow 64 bits, however long the word. "2147483648" is refused at its tenth digit.
        if (v > INT_MAX) return Number::OutOfRange;
    }
    if (v < min) return Number::OutOfRange;
    *value = static_cast<int>(v);
    return Number::Ok;
}

// A stick axis: an optional '-' and decimal digits, -32768 to 32767.
bool ParseAxis(std::string_view word, int* value) {
    std::string_view digits = word;
    bool negative = !digits.empty() && digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    // Six digits reach 999999 at most, which an int holds, so the sum below needs no overflow
    // check. Longer words are refused even when zeros lead them, such as "0000005".
    if (digits.empty() || digits.size() > 6 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    int v = 0;
    for (char c : digits) v = v * 10 + (c - '0');
    if (negative) v = -v;
    // Checked after the sign is applied, because the range is lopsided: "-32768" passes and
    // "32768" does not.
    if (v < -32768 || v > 32767) return false;
    *value = v;
    return true;
}

std::string RangeText(int min) {
    return std::to_string(min) + " to " + std::to_string(INT_MAX);
}

// Returns true when there is an error, the reverse of the parsers here, so callers return false on
// true. `what` opens the range message: "a frame number must be 1 to 2147483647, found '0'".
bool NumberError(Number result, std::string_view what, std::string_view word, int min, std::string* message) {
    switch (result) {
    case Number::Ok:
        return false;
    case Number::NotANumber:
        *message = "expected " + std::string(what) + ", found " + Shown(word);
        break;
    case Number::Negative:
    case Number::OutOfRange:
        *message = std::string(what) + " must be " + RangeText(min) + ", found " + Shown(word);
        break;
    }
    return true;
}

// Parses one command line; false with `message` set if it is bad.
bool ParseLine(const std::vector<std::string_view>& words, int lastFrame, HeadlessEvent* event,
               std::string* message) {
    int frame = 0;
    // words[0] exists because ParseInputScript skips lines without words.
    if (NumberError(ParseNumber(words[0], 1, &frame), "a frame number", words[0], 1, message)) return false;
    // Equal frames are allowed, so one frame can take several commands, such as "7 inactive 1"
    // followed by "7 keys Up Left".
    if (frame < lastFrame) {
        *message = "frame " + std::to_string(frame) + " comes after frame " + std::to_string(lastFrame) +
                   "; frame numbers must not decrease";
        return false;
    }
    event->frame = frame;
    if (words.size() < 2) {
        *message = "missing command after the frame number (keys, pad, stick, inactive or close)";
        return false;
    }
    std::string_view command = words[1];
    if (command == "keys") {
        event->kind = HeadlessEvent::Keys;
        // With no names after "keys" the loop does not run and the line is still valid: "5 keys"
        // is how a recording says that no game key is down any more.
        for (std::size_t i = 2; i < words.size(); ++i) {
            int code = 0;
            if (!ScriptKeyCode(words[i], &code)) {
                *message =
                    "unknown key " + Shown(words[i]) + " (keys are R, Z, Up, Down, Left, Right and Escape)";
                return false;
            }
            // A key named twice is kept once, at its first place; the others stay in the order
            // written.
            if (std::find(event->keys.begin(), event->keys.end(), code) == event->keys.end())
                event->keys.push_back(code);
        }
        return true;
    }
    if (command == "pad") {
        event->kind = HeadlessEvent::Pad;
        for (std::size_t i = 2; i < words.size(); ++i) {
            unsigned bit = 0;
            if (!ScriptPadButton(words[i], &bit)) {
                *message = "unknown pad button " + Shown(words[i]) +
                           " (buttons are A, B, Start, Back, DpadUp, DpadDown, DpadLeft and DpadRight)";
                return false;
            }
            // Bits are joined with or, so naming a button twice changes nothing.
            event->buttons |= bit;
        }
        return true;
    }
    if (command == "stick") {
        event->kind = HeadlessEvent::Stick;
        // The words are frame, command, X and Y, so fewer than four means that an axis is missing
        // and a fifth is one too many.
        if (words.size() < 4) {
            *message = std::string("stick: missing ") + (words.size() < 3 ? "X and Y" : "Y");
            return false;
        }
        int* axes[] = {&event->stickX, &event->stickY};
        for (int i = 0; i < 2; ++i) {
            if (!ParseAxis(words[2 + i], axes[i])) {
                *message = std::string("stick ") + (i == 0 ? "X" : "Y") + " must be -32768 to 32767, found " +
                           Shown(words[2 + i]);
                return false;
            }
        }
        if (words.size() > 4) {
            *message = "unexpected " + Shown(words[4]) + " after stick X and Y";
            return false;
        }
        return true;
    }
    if (command == "inactive") {
        event->kind = HeadlessEvent::Inactive;
        if (words.size() < 3) {
            *message = "inactive: missing milliseconds";
            return false;
        }
        // The least spell is 1 millisecond; "inactive 0" gets the range message.
        if (NumberError(ParseNumber(words[2], 1, &event->ms), "inactive milliseconds", words[2], 1, message))
            return false;
        if (words.size() > 3) {
            *message = "unexpected " + Shown(words[3]) + " after inactive milliseconds";
            return false;
        }
        return true;
    }
    if (command == "close") {
        event->kind = HeadlessEvent::Close;
        if (words.size() > 2) {
            *message = "unexpected " + Shown(words[2]) + " after close";
            return false;
        }
        return true;
    }
    *message = "unknown command " + Shown(command) + " (commands are keys, pad, stick, inactive and close)";
    return false;
}

}  // namespace

bool ScriptKeyCode(std::string_view name, int* code) {
    for (const KeyName& key : kKeyNames) {
        if (key.name == name) {
            *code = key.code;
            return true;
        }
    }
    return false;
}

// Gives back the table's own text, which lives as long as the program; the caller must not free
// it.
const char* ScriptKeyName(int code) {
    for (const KeyName& key : kKeyNames) {
        if (key.code == code) return key.name.data();
    }
    return nullptr;
}

bool ScriptPadButton(std::string_view name, unsigned* bit) {
    for (const PadButtonName& button : kPadButtonNames) {
        if (button.name == name) {
            *bit = button.bit;
            return true;
        }
    }
    return false;
}

bool ParseInputScript(std::string_view text, std::vector<HeadlessEvent>* events, ScriptError* error) {
    constexpr std::string_view kBom = "\xEF\xBB\xBF";
    // Some editors put a byte order mark at the start of a file. Left in place, it would become
    // part of the first word and spoil its frame number or its '#'.
    if (text.substr(0, kBom.size()) == kBom) text.remove_prefix(kBom.size());

    std::vector<HeadlessEvent> parsed;
    // Frames count from 1, so the first command may name any valid frame.
    int lastFrame = 1;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // `line` stays valid, since only the view moves on and not the characters. A last line
        // without a newline uses up the rest, and a newline at the very end does not start another
        // line.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::vector<std::string_view> words = Words(line);
        // Blank and comment lines give no event, but they have been counted already, so errors
        // name the line an editor shows.
        if (words.empty()) continue;
        HeadlessEvent event;
        std::string message;
        // Events gather in `parsed` and reach the caller only after the loop; a failure here drops
        // them together with the half-filled event.
        if (!ParseLine(words, lastFrame, &event, &message)) {
            error->line = lineNumber;
            error->message = std::move(message);
            return false;
        }
        lastFrame = event.frame;
        parsed.push_back(std::move(event));
    }
    *events = std::move(parsed);
    return true;
}

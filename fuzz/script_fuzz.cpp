// The replay runner's input script parser on any text. Beyond not crashing, what it accepts
// must be events the headless kit can take, and what it refuses must come with a one-line
// message naming a line of the text.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kit.h"
#include "script.h"

namespace {

// A broken expectation ends in abort(), which libFuzzer reports as a crash, keeping the input; the
// printed text tells one cause from another.
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "script_fuzz: %s\n", what);
        std::abort();
    }
}

bool KnownKey(int code) {
    static const int Keys[] = {KeyR, KeyZ, KeyUp, KeyDown, KeyLeft, KeyRight, KeyEscape};
    return std::find(std::begin(Keys), std::end(Keys), code) != std::end(Keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<HeadlessEvent> events;
    ScriptError error;
    if (ParseInputScript(text, &events, &error)) {
        // Starting from 1 rejects an event at frame 0 or below. Several events may share a frame:
        // 3, 3, 5 passes, while 5, 3 aborts.
        int last = 1;
        for (const HeadlessEvent& e : events) {
            Check(e.frame >= last, "frame numbers decrease");
            last = e.frame;
            if (e.kind == HeadlessEvent::Keys) {
                Check(std::all_of(e.keys.begin(), e.keys.end(), KnownKey), "an unknown key code");
                // Sorting puts equal codes side by side, which adjacent_find needs; it works on a
                // copy because the event is const.
                std::vector<int> sorted = e.keys;
                std::sort(sorted.begin(), sorted.end());
                Check(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(), "a key listed twice");
            } else if (e.kind == HeadlessEvent::Inactive) {
                Check(e.ms >= 1, "an inactive spell of no time");
            } else if (e.kind == HeadlessEvent::Pad) {
                // When KitPadDpadRight is a single bit, twice its value less one is a mask of that
                // bit and those below it, as 8 would give 15.
                Check(e.buttons <= KitPadDpadRight * 2 - 1, "an unknown pad button");
            } else if (e.kind == HeadlessEvent::Stick) {
                Check(e.stickX >= -32768 && e.stickX <= 32767 && e.stickY >= -32768 && e.stickY <= 32767,
                      "a stick axis out of range");
            }
        }
        // Each event comes from a line of its own.
        Check(events.size() <= static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1,
              "more events than lines");
    } else {
        Check(events.empty(), "a refused script left events behind");
        long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
        Check(error.line >= 1 && error.line <= lines, "the error names no line of the script");
        Check(!error.message.empty(), "an empty error message");
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from turning negative where char is
        // signed and being taken for control characters.
        Check(std::none_of(error.message.begin(), error.message.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
              "a control character in the error message");
        Check(error.message.size() <= 400, "an error message too long for one line");
    }
    return 0;
}

// The recording reader on any bytes: a recording it accepts ends at the end of a line with a
// whole header; one it refuses is named by a line of the text and a one-line reason.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "recording.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "recording_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    ScriptError error;
    if (ParseRecording(text, &events, &header, &error)) {
        if (header.present) {
            Check(text.back() == '\n', "a recording that ends inside a line was accepted");
            Check(!header.version.empty() && !header.date.empty() && !header.files.empty(),
                  "a header lacks a field");
            // What the game writes for this header reads back the same.
            std::vector<HeadlessEvent> again;
            RecordingHeader reread;
            Check(ParseRecording(FormatRecordingHeader(header), &again, &reread, &error),
                  "a header does not reread");
            Check(reread.version == header.version && reread.date == header.date &&
                      reread.files == header.files,
                  "a header rereads otherwise");
        }
        int last = 1;
        for (const HeadlessEvent& e : events) {
            Check(e.frame >= last, "frame numbers decrease");
            last = e.frame;
        }
    } else {
        const long lines = std::count(text.begin(), text.end(), '\n') + 1;
        Check(error.line >= 1 && error.line <= lines, "the error names no line of the text");
        Check(!error.message.empty() && error.message.find('\n') == std::string::npos,
              "not a one-line reason");
        Check(events.empty(), "events were given for a refused text");
    }
    return 0;
}

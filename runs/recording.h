// Recorded runs: the input script the game writes as it is played, behind a header of comment
// lines that say which game and which files it was played with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script.h"

// The first line of every recording; a script without it is a plain hand-written script.
constexpr std::string_view RecordingMagic = "# brakmoor recording";

struct RecordingHeader {
    bool present = false;  // the text is a recording (it starts with RecordingMagic)
    std::string version;   // the game's version that wrote it
    std::string date;      // when the run started, UTC, ISO 8601
    std::string files;     // GameFilesDigest() of the files it was played with
    std::string lang;      // the language its texts were drawn in ("en", "ja"); "" when not said
    // The stage whose intro the run started at (--stage); 0: the title, and no header line.
    int stage = 0;
};

// Whether `name` can be a language of a "# lang" line: letters first, then letters, digits and
// "_.@-" ("en", "en_GB.UTF-8"), never a path.
bool IsLanguageName(std::string_view name);

// The header's lines, each ending in a newline.
std::string FormatRecordingHeader(const RecordingHeader& header);

// Parses a recording or a plain script. A recording must end at the end of a line: the game
// only ever writes whole lines, so one that ends inside a line was cut or damaged since, and is
// refused like any other damaged file. Its header lines must be well formed too.
bool ParseRecording(std::string_view text, std::vector<HeadlessEvent>* events, RecordingHeader* header,
                    ScriptError* error);

// A whole script or recording file; false with the system's reason when it cannot be read.
bool ReadScriptFile(const std::string& path, std::string* text, std::string* reason);

// "" when the recording in `path` was played with the files whose digest is `digest` (or is a
// plain script); otherwise the warning that the run may go otherwise.
std::string OtherFilesWarning(const std::string& path, const RecordingHeader& header,
                              const std::string& digest);

// A digest of every file under data/, graphic/ and music/ in the working folder (names, sizes and
// contents, in name order): equal digests mean the run meets the same stages, pictures and music.
std::string GameFilesDigest();

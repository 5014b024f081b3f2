/*
 * Writes and reads the header of a recorded run, and computes the digest that ties a run to its
 * game files. ParseRecording first settles whether the text is a recording, then checks and
 * collects its header lines, and last hands the whole text to ParseInputScript, for which those
 * lines are mere comments. GameFilesDigest hashes the files in a fixed order, and
 * OtherFilesWarning compares its text with the one kept in a header. ParseRecording sets its
 * results only when everything has passed, so a refused text leaves the caller's events and header
 * as they were.
 */
#include "recording.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "kit_system.h"

namespace {

// The game's stage count; the run formats are read without the game.
constexpr int LastStage = 12;

// FNV-1a, 64 bits: enough to tell one set of game files from another; no secret is at stake.
struct Fnv64 {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    void Add(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            // The xor comes before the multiplication: that order is what makes this FNV-1a and
            // not FNV-1. The product wraps modulo 2^64, as unsigned arithmetic does.
            h ^= p[i];
            h *= 0x100000001b3ULL;
        }
    }
    // Ends the text with a zero byte, so that where it stops counts too: "ab" then "c" hashes
    // other bytes than "a" then "bc".
    void Add(std::string_view s) {
        Add(s.data(), s.size());
        Add("\0", 1);
    }
};

std::string Hex(std::uint64_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out(16, '0');
    // Fills from the last digit backwards and keeps the leading zeros, so the result has 16 digits
    // whatever the value: 0x1f gives "000000000000001f".
    for (int i = 15; i >= 0; --i, v >>= 4) out[i] = digits[v & 15];
    return out;
}

// Visible ASCII only, with no spaces, and not empty. A header value is all that follows the name's
// space, so "# date a b" fails here on its second space.
bool Printable(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x21 && static_cast<unsigned char>(c) < 0x7f;
    });
}

}  // namespace

bool IsLanguageName(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    return !name.empty() && name.size() <= 64 && letter(name.front()) &&
           std::all_of(name.begin(), name.end(), [&](char c) {
               // strchr also finds the terminating zero of its string, so without the test for 0 a
               // NUL byte would pass as an allowed sign.
               return letter(c) || (c >= '0' && c <= '9') || (c != 0 && std::strchr("_.@-", c) != nullptr);
           });
}

std::string FormatRecordingHeader(const RecordingHeader& header) {
    std::string out(RecordingMagic);
    out += "\n# version " + header.version + "\n# date " + header.date + "\n# files " + header.files + "\n";
    if (header.stage > 0) out += "# stage " + std::to_string(header.stage) + "\n";
    if (!header.lang.empty()) out += "# lang " + header.lang + "\n";
    return out;
}

bool ParseRecording(std::string_view text, std::vector<HeadlessEvent>* events, RecordingHeader* header,
                    ScriptError* error) {
    RecordingHeader parsed;
    const std::string_view magicLine = RecordingMagic;
    // The first line must be the magic and nothing more: "# brakmoor recordings" opens a plain
    // script. A line end of either kind may follow, or the end of the text.
    parsed.present =
        text.substr(0, magicLine.size()) == magicLine &&
        (text.size() == magicLine.size() || text[magicLine.size()] == '\n' || text[magicLine.size()] == '\r');
    if (parsed.present) {
        int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
        if (text.back() != '\n') {
            *error = {lines + 1,
                      "the recording ends inside a line: it was cut or changed after it was written"};
            return false;
        }
        // The header: the comment lines that follow the first, "# name value" each.
        std::size_t at = text.find('\n') + 1;
        // The header stops at the first line that does not start with '#', a blank one included. A
        // "# stage" line further down is a plain comment.
        for (int line = 2; at < text.size() && text[at] == '#'; ++line) {
            std::size_t end = text.find('\n', at);
            std::string_view body = text.substr(at + 1, end - at - 1);
            if (!body.empty() && body.back() == '\r') body.remove_suffix(1);
            at = end + 1;
            if (body.empty() || body.front() != ' ') continue;  // a plain comment
            body.remove_prefix(1);
            std::size_t space = body.find(' ');
            std::string_view name = body.substr(0, space);
            if (name == "stage") {
                const std::string_view value = space == std::string_view::npos ? "" : body.substr(space + 1);
                const bool number =
                    value.size() >= 1 && value.size() <= 2 &&
                    std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
                // At most two digits get here, so stoi can neither throw nor overflow. Anything
                // else becomes 0, which the range check below refuses; "07" is read as 7.
                const int stage = number ? std::stoi(std::string(value)) : 0;
                if (parsed.stage != 0 || stage < 1 || stage > LastStage) {
                    *error = {line, "bad recording header line '# stage': a stage from 1 to 12, once"};
                    return false;
                }
                parsed.stage = stage;
                continue;
            }
            std::string* field = name == "version" ? &parsed.version
                                 : name == "date"  ? &parsed.date
                                 : name == "files" ? &parsed.files
                                 : name == "lang"  ? &parsed.lang
                                                   : nullptr;
            // An unknown name is skipped as a comment, so other "# name value" lines do no harm.
            if (!field) continue;
            std::string_view value = space == std::string_view::npos ? "" : body.substr(space + 1);
            // An accepted value is never empty, so a field that already holds text means that its
            // line came twice.
            if (!Printable(value) || !field->empty() || (field == &parsed.lang && !IsLanguageName(value))) {
                *error = {line, "bad recording header line '# " + std::string(name) + "'"};
                return false;
            }
            *field = value;
        }
        if (parsed.version.empty() || parsed.date.empty() || parsed.files.empty()) {
            *error = {1, "the recording's header lacks its version, date or files line"};
            return false;
        }
    }
    // The script parser gets the text with its header still on, so the line numbers in its errors
    // are those of the file.
    if (!ParseInputScript(text, events, error)) return false;
    *header = parsed;
    return true;
}

bool ReadScriptFile(const std::string& path, std::string* text, std::string* reason) {
    std::FILE* file = KitOpenFile(path, "rb");
    if (!file) {
        *reason = std::strerror(errno);
        return false;
    }
    char buffer[65536];
    // The bytes are appended: what `text` held before stays in front, and after a failed read it
    // keeps the part that arrived.
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
    bool ok = !std::ferror(file);
    // Taken before fclose, which may change errno.
    if (!ok) *reason = std::strerror(errno);
    std::fclose(file);
    return ok;
}

std::string OtherFilesWarning(const std::string& path, const RecordingHeader& header,
                              const std::string& digest) {
    if (!header.present || header.files == digest) return "";
    return "warning: " + path + " was recorded with other game files (" + header.files + ", these are " +
           digest + "): the run may go otherwise";
}

std::string GameFilesDigest() {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* folder : {"data", "graphic", "music"}) {
        // A folder that is missing sets the error code, which ends its loop at once: it adds
        // nothing, and the next folder starts with a fresh code.
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec)) files.push_back(it->path());
        }
    }
    // Directory iteration has no fixed order; without the sort, equal files could give different
    // digests.
    std::sort(files.begin(), files.end());
    Fnv64 digest;
    std::vector<char> buffer(1 << 16);
    for (const fs::path& path : files) {
        digest.Add(KitPathText(path));
        std::ifstream in(path, std::ios::binary);
        std::uint64_t size = 0;
        while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            // The last read usually comes up short and fails the stream, but gcount still tells
            // how many bytes it brought, so the tail is hashed before the loop ends.
            std::size_t n = static_cast<std::size_t>(in.gcount());
            digest.Add(buffer.data(), n);
            size += n;
        }
        // The byte count closes each file, so the digest also depends on how the bytes are shared
        // out among files.
        digest.Add(&size, sizeof size);
    }
    return "fnv1a64:" + Hex(digest.h);
}

// Layer files: their raw bytes against the format, and what the game's own reader stores.
#include <climits>
#include <cstdio>
#include <string_view>

#include "checker.h"
#include "kit_system.h"

// Judges a layer file twice, by parsing its raw bytes strictly against the format and by letting
// the game's own reader load it, then reports where the two disagree. InspectLayer drives both
// halves: ReadFileBytes fetches the bytes, ParseLine turns each of the first 18 lines into the
// values it intends, and ReadWithGameReader shows what really lands on the board. Findings are
// gathered as text in the report's problems, while its cells hold what the reader stored, not what
// the lines say. OpenRegularFile returns null for anything but a regular file; whoever gets a
// handle from it must close it.
std::FILE* OpenRegularFile(const std::string& path) {
    // Folders and pipes are no stage files: reading them would fail oddly or hang.
    if (!KitFileFactsOf(path).regular) return nullptr;
    return KitOpenFile(path, "rb");
}

namespace {

constexpr int RowValues = BoardCells;
// The reader's line read takes 9 bytes: the CR LF and at most 7 characters before it.
constexpr std::size_t RestLimit = 7;
// Nothing a stage needs comes near this; a bigger file is not inspected byte by byte.
constexpr std::size_t InspectLimit = 64u << 20;
// Enough to show what is wrong without flooding the report on a garbled file.
constexpr int ListedLines = 10;
constexpr int ListedCells = 6;

// False means only that the file could not be opened, and then tooLarge is left untouched. A file
// cut at the limit still returns true, so the caller has to look at tooLarge as well.
bool ReadFileBytes(const std::string& path, std::string* bytes, bool* tooLarge) {
    std::FILE* f = OpenRegularFile(path);
    if (!f) {
        return false;
    }
    *tooLarge = false;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // The chunk that would cross the limit is dropped whole, so bytes never grows past
        // InspectLimit. A file of exactly 64 MiB, 1024 full chunks, still passes; one byte more
        // sets the flag.
        if (bytes->size() + n > InspectLimit) {
            *tooLarge = true;
            break;
        }
        bytes->append(chunk, n);
    }
    std::fclose(f);
    return true;
}

// Quotes a piece of a file for a message. The cut at 12 counts input bytes before escaping, so the
// result can be longer than 12 characters; a tab or a byte outside printable ASCII comes out as an
// escape and cannot garble the report.
std::string Show(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 12)) {
        // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and
        // print as more than two hex digits.
        unsigned char u = static_cast<unsigned char>(c);
        if (u == '\t') {
            out += "\\t";
        } else if (u == '\r') {
            out += "\\r";
        } else if (u < 0x20 || u >= 0x7f) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            out += hex;
        } else {
            out += c;
        }
    }
    if (text.size() > 12) {
        out += "...";
    }
    return "\"" + out + "\"";
}

// Values are complete only when trouble is empty. A count of 18 is not enough, since the last
// comma may be missing or the rest too long.
struct LineParse {
    int count = 0;  // values read in the format
    int values[RowValues] = {};
    std::string trouble;  // empty when the line follows the format
};

// A line without its line end: 18 times optional spaces, optional "-", digits, comma;
// then at most 7 further characters.
LineParse ParseLine(std::string_view s) {
    // Parsing stops at the first trouble, so a line yields at most one message from here.
    LineParse out;
    std::size_t p = 0;
    for (int k = 0; k < RowValues; ++k) {
        while (p < s.size() && s[p] == ' ') {
            ++p;
        }
        // q runs ahead while p stays on the value's first character, so a message can quote the
        // value from its start, sign included.
        std::size_t q = p;
        if (q < s.size() && s[q] == '-') {
            ++q;
        }
        std::size_t digits = q;
        long long value = 0;
        while (q < s.size() && s[q] >= '0' && s[q] <= '9') {
            // Once value reaches 2^40 further digits are consumed but not added, so a digit run of
            // whatever length cannot overflow. Such a value is far outside int already and is
            // clamped below: 99999999999999999999 becomes INT_MAX.
            if (value < 1LL << 40) {
                value = value * 10 + (s[q] - '0');
            }
            ++q;
        }
        if (q == digits) {
            // Nothing left means the line ran out: "1,2," fails at k = 2 and has only 2 values. A
            // lone "-" is not the end of the line and is reported as not a number.
            if (p >= s.size()) {
                out.trouble = "has only " + std::to_string(k) + " values, not 18";
            } else {
                out.trouble = "value " + std::to_string(k + 1) + " is not a number: " + Show(s.substr(p));
            }
            return out;
        }
        if (s[p] == '-') {
            value = -value;
        }
        out.values[k] = value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
        out.count = k + 1;
        p = q;
        // The line ended right after a number. For "1,2" this happens at k = 1, so k + 1 = 2
        // values are reported.
        if (p >= s.size()) {
            out.trouble = k == RowValues - 1 ? "has no comma after its eighteenth value"
                                             : "has only " + std::to_string(k + 1) + " values, not 18";
            return out;
        }
        // Spaces are allowed before a value but not after it, so "3 ," is trouble here.
        if (s[p] != ',') {
            out.trouble = "value " + std::to_string(k + 1) + " is followed by " + Show(s.substr(p, 1)) +
                          " instead of a comma";
            return out;
        }
        ++p;
    }
    std::size_t rest = s.size() - p;
    if (rest > RestLimit) {
        out.trouble = "carries " + std::to_string(rest) + " characters after the eighteenth comma (" +
                      Show(s.substr(p)) + "); at most 7 fit before the line end";
    }
    return out;
}

// Expects ascending rows without repeats and joins neighbours into ranges: 2, 3, 4, 7 becomes
// "2-4, 7".
std::string RowList(const std::vector<int>& rows) {
    std::string out;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1) {
            ++j;
        }
        if (!out.empty()) {
            out += ", ";
        }
        out += std::to_string(rows[i]);
        if (j > i) {
            out += "-" + std::to_string(rows[j]);
        }
        i = j + 1;
    }
    return out;
}

// The whole array is filled first, so a cell the reader skips keeps the filling. Cells are indexed
// [x][y], column first.
void ReadWithGameReader(const std::string& path, int fill, int layer[LayerSize][LayerSize]) {
    for (int x = 0; x < LayerSize; ++x) {
        for (int y = 0; y < LayerSize; ++y) {
            layer[x][y] = fill;
        }
    }
    int handle = FileRead_open(path.c_str());
    ReadLayer(handle, layer);
    FileRead_closeFile(handle);
}

}  // namespace

bool KnownTerrain(int code) {
    return code >= 0 && code <= 7;
}

bool KnownItem(int code) {
    return code >= ItemNone && code <= ItemDoor;
}

// Only an unopenable file ends the inspection early. Other trouble is collected, so one report can
// name format, reader and code problems together.
LayerReport InspectLayer(const std::string& path, LayerKind kind) {
    LayerReport report;
    report.path = path;
    report.kind = kind;

    std::string bytes;
    bool tooLarge = false;
    if (!ReadFileBytes(path, &bytes, &tooLarge)) {
        report.problems.push_back("the file is missing or cannot be read");
        return report;
    }
    report.found = true;
    if (tooLarge) {
        report.problems.push_back("the file is larger than 64 MiB; only its start was inspected");
    }

    // The first 18 lines against the format.
    std::vector<std::string> lineProblems;
    // Indexed by row first, then x, the other way round from report.cells. A row takes part in the
    // later comparison only if its intended flag is set.
    bool intended[RowValues] = {};
    int intendedRow[RowValues][RowValues] = {};
    std::size_t start = 0;
    int lines = 0;
    // Lines after the eighteenth are not looked at. The test on start keeps a final line end from
    // counting as one more, empty line.
    while (lines < RowValues && start < bytes.size()) {
        std::size_t nl = bytes.find('\n', start);
        bool terminated = nl != std::string::npos;
        std::size_t end = terminated ? nl : bytes.size();
        std::string_view line(bytes.data() + start, end - start);
        std::string where = "line " + std::to_string(lines + 1) + " (row y=" + std::to_string(lines) + ") ";
        if (!terminated) {
            lineProblems.push_back(where + "has no line end");
        } else if (line.empty() || line.back() != '\r') {
            lineProblems.push_back(where + "ends with LF only, not CR LF");
        } else {
            // The CR must go before parsing, or it would count among the 7 characters allowed
            // after the last comma.
            line.remove_suffix(1);
        }
        LineParse parsed = ParseLine(line);
        // A line whose values are right is compared with what the reader stores, whatever its line end.
        if (!parsed.trouble.empty()) {
            lineProblems.push_back(where + parsed.trouble);
        } else {
            intended[lines] = true;
            for (int x = 0; x < RowValues; ++x) {
                intendedRow[lines][x] = parsed.values[x];
            }
        }
        ++lines;
        start = terminated ? nl + 1 : bytes.size();
    }
    if (lines < RowValues) {
        report.problems.push_back("the file has only " + std::to_string(lines) + " lines, not 18");
    }
    for (std::size_t i = 0; i < lineProblems.size(); ++i) {
        // A line can add two problems, one for its end and one for its content, so up to 36 can
        // gather. Of 14, ten are listed and the last entry says 4 more.
        if (static_cast<int>(i) == ListedLines) {
            report.problems.push_back("... and " + std::to_string(lineProblems.size() - i) +
                                      " more line problems");
            break;
        }
        report.problems.push_back(lineProblems[i]);
    }

    // What the game's reader stores: two reads over different fillings show the cells it leaves alone.
    static int first[LayerSize][LayerSize], second[LayerSize][LayerSize];
    // A stored cell gets the same value in both reads, while an untouched one keeps two different
    // fillings. The arrays are static and refilled on each call, so nothing carries over, but two
    // calls must not run at once.
    ReadWithGameReader(path, INT_MIN + 7, first);
    ReadWithGameReader(path, INT_MAX - 7, second);
    int unfilled = 0;
    for (int y = 0; y < BoardCells; ++y) {
        for (int x = 0; x < BoardCells; ++x) {
            if (first[x][y] == second[x][y]) {
                report.cells[x][y] = first[x][y];
            } else {
                // This 0 cannot be told from a 0 the file holds, which is why the checks below
                // compare first and second again.
                report.cells[x][y] = 0;
                ++unfilled;
            }
        }
    }
    if (unfilled > 0) {
        report.problems.push_back("the game's reader fills no value into " + std::to_string(unfilled) +
                                  " cells; they keep what the board held before (checked here as 0)");
    }

    // Rows the file writes correctly but the reader stores differently: an earlier line pushed them.
    std::vector<int> shifted;
    for (int y = 0; y < BoardCells; ++y) {
        if (!intended[y]) {
            continue;
        }
        for (int x = 0; x < BoardCells; ++x) {
            // A cell left unfilled in a well-formed row counts as shifted too. The break adds each
            // row once and in ascending order, as RowList needs.
            if (first[x][y] != second[x][y] || report.cells[x][y] != intendedRow[y][x]) {
                shifted.push_back(y);
                break;
            }
        }
    }
    if (!shifted.empty()) {
        report.problems.push_back("rows y=" + RowList(shifted) +
                                  " end up shifted: the game reads other values there than the lines hold");
    }

    std::vector<std::string> unknown;
    int unknownCount = 0;
    for (int y = 0; y < BoardCells; ++y) {
        for (int x = 0; x < BoardCells; ++x) {
            if (first[x][y] != second[x][y]) {
                continue;
            }
            int code = report.cells[x][y];
            if (kind == LayerKind::Map ? KnownTerrain(code) : KnownItem(code)) {
                continue;
            }
            // Counts past the limit without listing: with 9 unknown codes, six are named and "and
            // 3 more" follows.
            if (++unknownCount <= ListedCells) {
                unknown.push_back(std::to_string(code) + " at (" + std::to_string(x) + ", " +
                                  std::to_string(y) + ")");
            }
        }
    }
    if (unknownCount > 0) {
        std::string list;
        for (const std::string& u : unknown) {
            list += (list.empty() ? "" : ", ") + u;
        }
        if (unknownCount > ListedCells) {
            list += " and " + std::to_string(unknownCount - ListedCells) + " more";
        }
        report.problems.push_back(std::string(kind == LayerKind::Map
                                                  ? "terrain codes no table knows (walls to the "
                                                    "game): "
                                                  : "item codes no table knows (inert in the "
                                                    "game): ") +
                                  list);
    }
    return report;
}

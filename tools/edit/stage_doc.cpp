// Opening, editing and saving one stage's files.
#include "stage_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "checker.h"
#include "kit_system.h"

namespace {

// Loads a stage's layers into a document, applies brush edits with whole-board undo history, and
// writes the layers back as comma-separated text. OpenStage fills the working board and its saved
// twin alike, so a fresh document compares as unchanged. Edits pass through Apply, which decides
// whether a cell really changed; Paint and PaintInStroke then record the board from before the
// change. BeginStroke has to precede a drag's first PaintInStroke, since it supplies that earlier
// board. SaveStage and WriteStageFiles share WriteLayers and differ in whether files that already
// match are skipped.
std::string Join(const std::string& dir, const std::string& name) {
    return dir.empty() || dir == "." ? name : dir + "/" + name;
}

bool ReadBytes(const std::string& path, std::string* bytes);

// The first line where the file's bytes and the plain form part, from 1.
int FirstOtherLine(const std::string& bytes, const std::string& plain) {
    // Counts the line feeds in the matching prefix: for "1,\r\n2," against "1,\r\n3," four bytes
    // match, one of them a line feed, so the result is 2. If one text is a prefix of the other,
    // the result is the line where the shorter one ends.
    int line = 1;
    for (std::size_t i = 0; i < bytes.size() && i < plain.size() && bytes[i] == plain[i]; ++i) {
        line += plain[i] == '\n' ? 1 : 0;
    }
    return line;
}

// The layer's cells as the game reads them, and the notice its file calls for.
void OpenLayer(const std::string& dir, const std::string& name, LayerKind kind, bool missingIsEmpty,
               int cells[BoardCells][BoardCells], std::vector<std::string>* notices) {
    const LayerReport report = InspectLayer(Join(dir, name), kind);
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) cells[x][y] = report.cells[x][y];
    }
    if (!report.found) {
        notices->push_back(name + " is missing: " + (missingIsEmpty ? "no items" : "an empty board") +
                           " until it is saved.");
        return;
    }
    std::string bytes;
    const std::string plain = PlainLayerText(cells);
    if (!report.problems.empty()) {
        // The checker's first finding names the line and what is wrong with it.
        notices->push_back(name + ": " + report.problems.front() +
                           ". Shown as the game reads it; saving writes it plainly.");
    } else if (ReadBytes(Join(dir, name), &bytes) && bytes != plain) {
        // Read alike by the game, but not in the plain form: a short remainder, spaces.
        notices->push_back(
            name + ": line " + std::to_string(FirstOtherLine(bytes, plain)) +
            " is not in the plain form (18 values, each with its comma, CR LF); saving writes it plainly.");
    }
}

// Appends without clearing, so callers pass an empty string. On a read error the result is false,
// though some bytes may already have been added; an empty file gives true.
bool ReadBytes(const std::string& path, std::string* bytes) {
    std::FILE* f = OpenRegularFile(path);
    if (!f) return false;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->append(chunk, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// Through a temporary file beside it (KitReplaceFile), so that the file is at every moment either
// the old one or the new one whole, with the usual permissions for files anyone who plays reads.
bool ReplaceFile(const std::string& path, const std::string& text, std::string* error) {
    if (KitReplaceFile(path, text)) return true;
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
}

// Writes the map before the script and stops at the first failure, so a new map can already be on
// disk when the script fails.
bool WriteLayers(const Board& board, int stage, const std::string& dir, bool onlyChanged,
                 std::string* error) {
    const std::string data = Join(dir, "data");
    struct stat st;
    // mkdir makes one level only, so dir itself has to exist beforehand.
    if (stat(data.c_str(), &st) != 0 && mkdir(data.c_str(), 0755) != 0) {
        *error = "cannot make " + data + ": " + std::strerror(errno);
        return false;
    }
    const std::pair<std::string, const int(*)[BoardCells]> layers[] = {{MapFileName(stage), board.map},
                                                                       {ScriptFileName(stage), board.items}};
    for (const auto& [name, cells] : layers) {
        if (name.empty()) continue;
        const std::string path = Join(dir, name), text = PlainLayerText(cells);
        std::string old;
        // Skips only a file that was read whole and matches; a missing or unreadable one goes on
        // to be written.
        if (onlyChanged && ReadBytes(path, &old) && old == text) continue;
        if (!ReplaceFile(path, text, error)) return false;
    }
    return true;
}

}  // namespace

std::string MapFileName(int stage) {
    // The table's name can be null, which std::string must not be built from; callers test for the
    // empty string instead.
    const char* name = StageTableRow(stage).mapFile;
    return name ? name : "";
}

std::string ScriptFileName(int stage) {
    const char* name = StageTableRow(stage).scriptFile;
    return name ? name : "";
}

void StartOf(int stage, int* x, int* y, int* dx, int* dy) {
    const StageInfo& row = StageTableRow(stage);
    *x = row.startX;
    *y = row.startY;
    *dx = row.setStart ? row.startDX : 0;
    *dy = row.setStart ? row.startDY : 1;
}

StageDoc OpenStage(const std::string& dir, int stage) {
    StageDoc doc;
    doc.dir = dir;
    doc.stage = stage;
    doc.hasScript = !ScriptFileName(stage).empty();
    OpenLayer(dir, MapFileName(stage), LayerKind::Map, false, doc.board.map, &doc.notices);
    if (doc.hasScript)
        OpenLayer(dir, ScriptFileName(stage), LayerKind::Items, true, doc.board.items, &doc.notices);
    // Copies the cells, not the file's text: a file that merely isn't in the plain form leaves
    // Unsaved false, yet SaveStage still rewrites it.
    doc.saved = doc.board;
    return doc;
}

std::string PlainLayerText(const int layer[BoardCells][BoardCells]) {
    std::string text;
    // The array is indexed [x][y] but each text line is one y, so y has to be the outer loop;
    // swapping the loops would transpose the board. A line of zeros is 18 * 2 + 2 = 38 bytes.
    for (int y = 0; y < BoardCells; ++y) {
        for (int x = 0; x < BoardCells; ++x) text += std::to_string(layer[x][y]) + ",";
        text += "\r\n";
    }
    return text;
}

namespace {

bool Apply(StageDoc* doc, int x, int y, const Brush& brush) {
    if (x < 0 || y < 0 || x >= BoardCells || y >= BoardCells) return false;
    // WriteLayers writes no item file for such a stage, so an item placed here would be lost on
    // saving.
    if (brush.item && !doc->hasScript) return false;
    int& cell = brush.item ? doc->board.items[x][y] : doc->board.map[x][y];
    if (cell == brush.code) return false;
    cell = brush.code;
    return true;
}

}  // namespace

bool Paint(StageDoc* doc, int x, int y, const Brush& brush) {
    // Apply edits in place, so the copy has to be taken first; it is dropped if nothing changes.
    const Board before = doc->board;
    if (!Apply(doc, x, y, brush)) return false;
    doc->undo.push_back(before);
    doc->redo.clear();
    return true;
}

void BeginStroke(StageDoc* doc) {
    doc->strokeStart = doc->board;
    doc->strokeRecorded = false;
}

bool PaintInStroke(StageDoc* doc, int x, int y, const Brush& brush) {
    if (!Apply(doc, x, y, brush)) return false;
    // The step is kept once the stroke changes something: a click on a cell that already holds
    // the brush leaves nothing to undo.
    if (!doc->strokeRecorded) {
        // Pushes the board from BeginStroke, because Apply has already altered the current one. A
        // drag that changes five cells thus adds one undo step.
        doc->undo.push_back(doc->strokeStart);
        doc->redo.clear();
        doc->strokeRecorded = true;
    }
    return true;
}

bool Undo(StageDoc* doc) {
    if (doc->undo.empty()) return false;
    // With undo {A, B} and board C, this leaves undo {A}, board B and redo {C}.
    doc->redo.push_back(doc->board);
    doc->board = doc->undo.back();
    doc->undo.pop_back();
    doc->strokeRecorded = false;
    return true;
}

bool Redo(StageDoc* doc) {
    if (doc->redo.empty()) return false;
    // Pushes directly and keeps the rest of redo, unlike a new edit, so several steps can be
    // redone in a row.
    doc->undo.push_back(doc->board);
    doc->board = doc->redo.back();
    doc->redo.pop_back();
    doc->strokeRecorded = false;
    return true;
}

bool Unsaved(const StageDoc& doc) {
    return !(doc.board == doc.saved);
}

Brush Pick(const StageDoc& doc, int x, int y) {
    if (x < 0 || y < 0 || x >= BoardCells || y >= BoardCells) return {};
    // Items take precedence over terrain; off the board the result is the default brush, terrain
    // floor.
    if (doc.hasScript && doc.board.items[x][y] != ItemNone) return {true, doc.board.items[x][y]};
    return {false, doc.board.map[x][y]};
}

bool SaveStage(StageDoc* doc, std::string* error) {
    // On failure saved and the notices stay as they were. After success the undo history is kept,
    // so undoing past a save makes Unsaved true again.
    if (!WriteLayers(doc->board, doc->stage, doc->dir, true, error)) return false;
    doc->saved = doc->board;
    doc->notices.clear();
    return true;
}

bool WriteStageFiles(const Board& board, int stage, const std::string& dir, std::string* error) {
    return WriteLayers(board, stage, dir, false, error);
}

// One stage as the editor holds it: its two layers as the game reads them, the edits made since
// the file was opened (for undo and redo), and saving in the plain form the game's files use.
#pragma once

#include <string>
#include <vector>

#include "game.h"

struct Board {
    int map[BoardCells][BoardCells] = {};    // terrain codes, [x][y]
    int items[BoardCells][BoardCells] = {};  // item codes, [x][y]
    bool operator==(const Board&) const = default;
};

// What a click paints: a terrain code, or an item code (0 clears the cell's item).
struct Brush {
    bool item = false;
    int code = TerrainFloor;
    bool operator==(const Brush&) const = default;
};

struct StageDoc {
    std::string dir;  // the game folder that holds data/
    int stage = 1;
    bool hasScript = false;  // the game reads items for this stage
    Board board;
    Board saved;  // what the files hold as the game reads them (after a save: what was written)
    std::vector<Board> undo, redo;
    // What the editor must tell about the files as they were opened (quirks, missing files).
    std::vector<std::string> notices;
    // The drag in progress: the board before it, and whether it has changed anything yet.
    Board strokeStart;
    bool strokeRecorded = false;
};

// "data/stage3.csv", "data/script11.csv" ("" for a stage without a script).
std::string MapFileName(int stage);
std::string ScriptFileName(int stage);

// Reads the stage as the game would; never fails: a missing or damaged file gives what the
// game's reader makes of it, with a notice naming the first line at fault.
StageDoc OpenStage(const std::string& dir, int stage);

// The plain form of a layer: 18 lines of 18 values each followed by a comma, CR LF ends.
std::string PlainLayerText(const int layer[BoardCells][BoardCells]);

// One edit, undoable as one step; false (and nothing recorded) when it changes nothing or the
// stage has no items to hold it.
bool Paint(StageDoc* doc, int x, int y, const Brush& brush);
// A drag paints many cells as one step: Begin before the first cell, then Paint in the stroke.
void BeginStroke(StageDoc* doc);
bool PaintInStroke(StageDoc* doc, int x, int y, const Brush& brush);
bool Undo(StageDoc* doc);
bool Redo(StageDoc* doc);
bool Unsaved(const StageDoc& doc);

// What a cell holds, as the brush that would paint it: its item when it has one, else its terrain.
Brush Pick(const StageDoc& doc, int x, int y);

// Writes each of the stage's files whose bytes differ from the plain form, each through a
// temporary file in data/ renamed over the old one; makes data/ if there is none. False with
// the reason when a file cannot be written (the old one then stays as it was).
bool SaveStage(StageDoc* doc, std::string* error);
// The same files, plainly, into another game folder (a test play's copy, the checker's).
bool WriteStageFiles(const Board& board, int stage, const std::string& dir, std::string* error);

// The stage table's start cell and the facing it gives ((0, 1) on stage 1: the title's).
void StartOf(int stage, int* x, int* y, int* dx, int* dy);

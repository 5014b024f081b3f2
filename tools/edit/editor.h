// The editor's state and what keys and the mouse do to it, apart from the window, so that its
// tests can type and click without one.
#pragma once

#include <string>

#include "kit_control.h"
#include "stage_doc.h"

// Keys the editor answers (DirectInput codes).
constexpr int KeyEnter = 0x1C, KeyPadEnter = 0x9C, KeyBackspace = 0x0E, KeyDelete = 0xD3;
constexpr int KeyPageUp = 0xC9, KeyPageDown = 0xD1, KeyF5 = 0x3F;
constexpr int KeyLeftBracket = 0x1A, KeyRightBracket = 0x1B;
constexpr int KeyD = 0x20, KeyK = 0x25, KeyN = 0x31, KeyS = 0x1F, KeyW = 0x11, KeyY = 0x15;
// 0 to 9 on the main row ('1' is 0x02 ... '9' 0x0A, '0' 0x0B); -1 for any other key.
int DigitOf(int code);

enum class Pending { None, Close, PreviousStage, NextStage };

struct Editor {
    StageDoc doc;
    int cursorX = 0, cursorY = 0;
    Brush brush;
    int warpCode = ItemWarpFirst;  // the warp the palette offers
    int flood = 0;                 // the flood level the board is drawn at (0 to 4)
    bool typingWarp = false;
    std::string warpDigits;
    Pending asking = Pending::None;  // a question about unsaved changes is open
    std::string message;             // shown in the panel until the next one
    int said = 0;                    // messages given so far
    bool quit = false;
    bool playRequested = false;  // F5: the window starts the game on this stage
    bool stroking = false;       // the left button paints since it went down on the board
    int lastX = -1, lastY = -1;  // the cell the stroke painted last
};

void OpenInEditor(Editor* e, const std::string& dir, int stage);
// Shows a message in the panel (and counts it, so that the same words twice are told twice).
void Say(Editor* e, const std::string& message);
void HandleKey(Editor* e, const KitKeyPress& key);
void HandlePointer(Editor* e, const KitPointer& pointer);
// The window's close box: at once when everything is saved, else after asking.
void RequestClose(Editor* e);

// The board cell under a frame point, at the place the game draws the board.
bool CellAt(int fx, int fy, int* x, int* y);
constexpr int BoardLeft = 12, CellSize = 32;

// The palette beside the board: codes 0 to 7, then key, door, warp and the item eraser.
constexpr int PaletteSlots = 12;
constexpr int PaletteLeft = 604, PaletteTop = 36, PaletteStep = 44;
void PaletteSlot(int i, int* x, int* y);
Brush PaletteBrush(const Editor& e, int i);
// The file name and a mark while changes are unsaved.
std::string Caption(const Editor& e);

// Keys and clicks turned into edits, moves of the cursor, and the questions about unsaved work.
#include "editor.h"

#include <cstdlib>

int DigitOf(int code) {
    if (code >= 0x02 && code <= 0x0A) return code - 0x01;
    return code == 0x0B ? 0 : -1;
}

// The left and top edges are tested before dividing because integer division rounds toward zero: a
// point at 11 would give (11 - 12) / 32 = 0 and pass for the first cell. Points 12 to 43 give cell
// 0, 44 gives cell 1. Past the right or bottom edge *x and *y are still written, so use them only
// when the result is true.
bool CellAt(int fx, int fy, int* x, int* y) {
    if (fx < BoardLeft || fy < BoardLeft) return false;
    *x = (fx - BoardLeft) / CellSize;
    *y = (fy - BoardLeft) / CellSize;
    return *x < BoardCells && *y < BoardCells;
}

// Slots run four to a row: slot 5 is column 1 of row 1, at 604 + 44 = 648 and 36 + 44 = 80.
// Drawing and clicking both ask here, which keeps each picture and its click area together.
void PaletteSlot(int i, int* x, int* y) {
    *x = PaletteLeft + (i % 4) * PaletteStep;
    *y = PaletteTop + (i / 4) * PaletteStep;
}

// The warp slot offers whichever warp was selected last, which Select keeps in warpCode. i must
// stay below PaletteSlots, as the table holds just the four item entries.
Brush PaletteBrush(const Editor& e, int i) {
    if (i < 8) return {false, i};
    const int items[4] = {ItemKey, ItemDoor, e.warpCode, ItemNone};
    return {true, items[i - 8]};
}

std::string Caption(const Editor& e) {
    std::string name = MapFileName(e.doc.stage);
    const std::size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    return (Unsaved(e.doc) ? "*" : "") + name + " - stage " + std::to_string(e.doc.stage) +
           " - brakmoor-edit";
}

void Say(Editor* e, const std::string& message) {
    e->message = message;
    ++e->said;
}

// Replaces the whole document, so unsaved edits have to be settled first, as AskOrProceed does.
// Cursor, brush and flood level carry over to the new stage; an open question, a half-typed warp
// and a running stroke do not.
void OpenInEditor(Editor* e, const std::string& dir, int stage) {
    e->doc = OpenStage(dir, stage);
    if (e->doc.notices.empty())
        e->message.clear();
    else
        Say(e, e->doc.notices.front());
    e->typingWarp = false;
    e->stroking = false;
    e->asking = Pending::None;
}

namespace {

void Select(Editor* e, const Brush& brush) {
    e->brush = brush;
    if (brush.item && brush.code >= ItemWarpFirst && brush.code <= ItemWarpLast) e->warpCode = brush.code;
}

// Places what a key names at the cursor and selects it in the palette.
void PlaceAtCursor(Editor* e, const Brush& brush) {
    // Selecting comes before the item-file check, so the brush changes even on a stage where the
    // item cannot be placed.
    Select(e, brush);
    if (brush.item && !e->doc.hasScript) {
        Say(e, "Stage " + std::to_string(e->doc.stage) +
                   " has no item file: the game reads items only on stages 11 and 12.");
        return;
    }
    Paint(&e->doc, e->cursorX, e->cursorY, brush);
}

void Save(Editor* e) {
    std::string error;
    Say(e, SaveStage(&e->doc, &error) ? "Saved." : error);
}

// What the open question was about, once it is answered with save or discard.
void Proceed(Editor* e, Pending what) {
    if (what == Pending::Close) {
        e->quit = true;
        return;
    }
    // No range check is made here: HandleKey asks for the previous stage only above stage 1 and
    // for the next only below StageCount.
    const int stage = e->doc.stage + (what == Pending::NextStage ? 1 : -1);
    OpenInEditor(e, e->doc.dir, stage);
}

void AskOrProceed(Editor* e, Pending what) {
    if (Unsaved(e->doc)) {
        e->asking = what;
        return;
    }
    Proceed(e, what);
}

void Answer(Editor* e, const KitKeyPress& key) {
    const Pending what = e->asking;
    if (key.code == KeyEscape) {
        e->asking = Pending::None;
    } else if (key.code == KeyS || key.code == KeyY) {
        e->asking = Pending::None;
        Save(e);
        // A failed save leaves the document unsaved; the close or stage change is then dropped and
        // the error stays in the panel.
        if (!Unsaved(e->doc)) Proceed(e, what);
    } else if (key.code == KeyN) {
        e->asking = Pending::None;
        Proceed(e, what);
    }
}

// Takes at most two digits, so the number is never above 99. 3, 0, Enter places warp 30; 3, 1,
// Enter is refused and leaves the digits standing for Backspace to correct.
void TypeWarp(Editor* e, const KitKeyPress& key) {
    const int digit = DigitOf(key.code);
    if (key.code == KeyEscape) {
        e->typingWarp = false;
    } else if (key.code == KeyBackspace && !e->warpDigits.empty()) {
        e->warpDigits.pop_back();
    } else if (digit >= 0 && e->warpDigits.size() < 2) {
        e->warpDigits += static_cast<char>('0' + digit);
    } else if (key.code == KeyEnter || key.code == KeyPadEnter) {
        const int code = e->warpDigits.empty() ? 0 : std::atoi(e->warpDigits.c_str());
        if (code >= ItemWarpFirst && code <= ItemWarpLast) {
            e->typingWarp = false;
            PlaceAtCursor(e, {true, code});
        } else {
            Say(e, "A warp is numbered 1 to 30.");
        }
    }
}

}  // namespace

void RequestClose(Editor* e) {
    AskOrProceed(e, Pending::Close);
}

// An open question gets the key first, then a warp number being typed, then the ordinary commands.
// Without that order a 3 meant for a warp number would paint terrain.
void HandleKey(Editor* e, const KitKeyPress& key) {
    if (e->asking != Pending::None) {
        Answer(e, key);
        return;
    }
    if (e->typingWarp) {
        TypeWarp(e, key);
        return;
    }
    if (key.ctrl) {
        if (key.code == KeyZ && !key.shift) {
            Undo(&e->doc);
        } else if (key.code == KeyY || (key.code == KeyZ && key.shift)) {
            Redo(&e->doc);
        } else if (key.code == KeyS) {
            Save(e);
        }
        // Returns for every Ctrl combination, known or not; otherwise Ctrl+D would fall through
        // and place a door.
        return;
    }
    const int digit = DigitOf(key.code);
    switch (key.code) {
    case KeyUp:
        e->cursorY = e->cursorY > 0 ? e->cursorY - 1 : 0;
        return;
    case KeyDown:
        e->cursorY = e->cursorY < BoardCells - 1 ? e->cursorY + 1 : BoardCells - 1;
        return;
    case KeyLeft:
        e->cursorX = e->cursorX > 0 ? e->cursorX - 1 : 0;
        return;
    case KeyRight:
        e->cursorX = e->cursorX < BoardCells - 1 ? e->cursorX + 1 : BoardCells - 1;
        return;
    case KeyK:
        PlaceAtCursor(e, {true, ItemKey});
        return;
    case KeyD:
        PlaceAtCursor(e, {true, ItemDoor});
        return;
    case KeyDelete:
        PlaceAtCursor(e, {true, ItemNone});
        return;
    case KeyW:
        e->typingWarp = true;
        e->warpDigits.clear();
        return;
    case KeyLeftBracket:
        e->flood = e->flood > 0 ? e->flood - 1 : 0;
        return;
    case KeyRightBracket:
        e->flood = e->flood < 4 ? e->flood + 1 : 4;
        return;
    case KeyPageUp:
        if (e->doc.stage > 1) AskOrProceed(e, Pending::PreviousStage);
        return;
    case KeyPageDown:
        if (e->doc.stage < StageCount) AskOrProceed(e, Pending::NextStage);
        return;
    case KeyF5:
        e->playRequested = true;
        return;
    default:
        break;
    }
    if (digit >= 0 && digit <= 7) PlaceAtCursor(e, {false, digit});
}

void HandlePointer(Editor* e, const KitPointer& p) {
    if (e->asking != Pending::None || e->typingWarp) return;
    int x = 0, y = 0;
    if (p.pressed & 2u) {
        if (CellAt(p.pressX, p.pressY, &x, &y)) {
            Select(e, Pick(e->doc, x, y));
            e->cursorX = x;
            e->cursorY = y;
        }
    }
    if (p.pressed & 1u) {
        e->stroking = false;
        for (int i = 0; i < PaletteSlots; ++i) {
            int sx = 0, sy = 0;
            PaletteSlot(i, &sx, &sy);
            if (p.pressX >= sx && p.pressX < sx + CellSize && p.pressY >= sy && p.pressY < sy + CellSize) {
                Select(e, PaletteBrush(*e, i));
            }
        }
        // Painting starts where the button went down, not where the pointer is now, since it may
        // have moved on within the frame.
        if (CellAt(p.pressX, p.pressY, &x, &y)) {
            if (e->brush.item && !e->doc.hasScript) {
                PlaceAtCursor(e, e->brush);  // says why nothing is painted
                return;
            }
            BeginStroke(&e->doc);
            e->stroking = true;
            e->lastX = x;
            e->lastY = y;
            e->cursorX = x;
            e->cursorY = y;
            PaintInStroke(&e->doc, x, y, e->brush);
        }
    }
    if (!(p.held & 1u)) {
        // Released: a click shorter than a frame has painted its cell above already.
        e->stroking = false;
        return;
    }
    // Off the board the stroke pauses rather than ends: lastX and lastY stay, and on return the
    // loop below joins that cell to the new one.
    if (!e->stroking || !p.inside || !CellAt(p.x, p.y, &x, &y)) return;
    // Every cell on the way from the last one, so that a quick drag leaves no gaps.
    while (e->lastX != x || e->lastY != y) {
        // Each step goes one cell along the longer remaining axis. From (2, 2) to (5, 3) it paints
        // (3, 2), (4, 2), (5, 2) and (5, 3).
        const int dx = x - e->lastX, dy = y - e->lastY;
        if (std::abs(dx) >= std::abs(dy))
            e->lastX += dx > 0 ? 1 : -1;
        else
            e->lastY += dy > 0 ? 1 : -1;
        PaintInStroke(&e->doc, e->lastX, e->lastY, e->brush);
    }
    e->cursorX = x;
    e->cursorY = y;
}

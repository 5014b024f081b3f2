// The window's mouse, typed keys and close requests, for tools that work in a window (the stage
// editor). The game reads none of it: it sees only the sampled keys of kit_keys.cpp.
#include "kit_internal.h"

namespace kit {

namespace {

struct ToolInput {
    std::vector<KitKeyPress> presses, pending;
    KitPointer pointer;
    unsigned pressedSince = 0;
    int pressX = 0, pressY = 0;
    bool holdClose = false, closeAsked = false;
    bool lockSkipped = false;
};

ToolInput tool;

}  // namespace

void NoteKeyPress(int code, bool ctrl, bool shift) {
    if (code > 0) tool.pending.push_back({code, ctrl, shift});
}

void NotePointerPress(int x, int y, unsigned button) {
    tool.pressedSince |= button;
    tool.pressX = x;
    tool.pressY = y;
}

void NotePointer(bool inside, int x, int y, unsigned held) {
    tool.pointer.inside = inside;
    tool.pointer.x = x;
    tool.pointer.y = y;
    tool.pointer.held = held;
}

void ToolInputSample() {
    tool.presses.swap(tool.pending);
    tool.pending.clear();
    tool.pointer.pressed = tool.pressedSince;
    // A click shorter than a frame still lands where it was made.
    if (tool.pressedSince) {
        tool.pointer.pressX = tool.pressX;
        tool.pointer.pressY = tool.pressY;
    }
    tool.pressedSince = 0;
}

bool CloseHeld() {
    return tool.holdClose;
}

void NoteCloseRequest() {
    tool.closeAsked = true;
}

bool InstanceLockSkipped() {
    return tool.lockSkipped;
}

void ResetToolInput() {
    tool = ToolInput{};
}

}  // namespace kit

const std::vector<KitKeyPress>& KitKeyPresses() {
    return kit::tool.presses;
}

KitPointer KitPointerState() {
    return kit::tool.pointer;
}

void KitHoldCloseRequests(bool on) {
    kit::tool.holdClose = on;
}

bool KitTakeCloseRequest() {
    const bool asked = kit::tool.closeAsked;
    kit::tool.closeAsked = false;
    return asked;
}

void KitSkipInstanceLock() {
    kit::tool.lockSkipped = true;
}

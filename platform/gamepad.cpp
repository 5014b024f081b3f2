// Pads as the keyboard. The game asks only for R (start, on the title), Z (back to the title, on
// the game-over and last ending pictures) and the arrows, and the kit cannot see which screen is
// up. So a confirm button gives both: Z for as long as it is held, and R only in the first sample
// of each press. Whichever screen is up in that frame acts on it (the title takes R and ignores Z,
// the other two take Z and ignore R, nothing else reads either), and from the next frame on the
// press is a plain Z, which the title ignores: a press that returned to the title never also
// starts a game, the button must be released and pressed again.
#include "gamepad.h"

#include <cstdlib>
#include <map>
#include <string>

namespace kit {

namespace {

constexpr unsigned ConfirmButtons = KitPadA | KitPadStart;
constexpr unsigned BackButtons = KitPadB | KitPadBack;

struct Pad {
    std::string name;
    unsigned held = 0;
    unsigned pressed = 0;
    unsigned ignored = 0;  // went down while they did not count; no longer held
    int stickX = 0, stickY = 0;
    StickDir stick = StickDir::None;
};

// Ordered by id, so that the log and a run's keys never depend on hashing.
std::map<int, Pad> pads;

// How far (x, y) reaches towards `dir`; negative when away from it.
int Along(StickDir dir, int x, int y) {
    switch (dir) {
    case StickDir::Up:
        return -y;
    case StickDir::Down:
        return y;
    case StickDir::Left:
        return -x;
    case StickDir::Right:
        return x;
    case StickDir::None:
        break;
    }
    return 0;
}

}  // namespace

StickDir NextStickDir(StickDir current, int x, int y) {
    int ax = std::abs(x), ay = std::abs(y);  // both fit: axes are 16-bit
    if (current != StickDir::None) {
        bool horizontal = current == StickDir::Left || current == StickDir::Right;
        int keep = Along(current, x, y);
        int across = horizontal ? ay : ax;
        if (keep >= KitStickOff && !(across >= KitStickOn && across > keep + StickLead)) return current;
    }
    // A fresh choice: the dominant axis, the horizontal one on an exact diagonal.
    bool horizontal = ax >= ay;
    if ((horizontal ? ax : ay) < KitStickOn) return StickDir::None;
    if (horizontal) return x > 0 ? StickDir::Right : StickDir::Left;
    return y > 0 ? StickDir::Down : StickDir::Up;
}

void AddPadKeys(const PadInput& pad, StickDir* stick, KeySet* down) {
    // A tap shorter than a frame still counts once, as a key's does.
    unsigned seen = pad.held | pad.pressed;
    KeySet& keys = *down;
    if (pad.pressed & ConfirmButtons) keys[KeyR] = true;
    if (seen & (ConfirmButtons | BackButtons)) keys[KeyZ] = true;
    *stick = NextStickDir(*stick, pad.stickX, pad.stickY);
    if ((seen & KitPadDpadUp) || *stick == StickDir::Up) keys[KeyUp] = true;
    if ((seen & KitPadDpadDown) || *stick == StickDir::Down) keys[KeyDown] = true;
    if ((seen & KitPadDpadLeft) || *stick == StickDir::Left) keys[KeyLeft] = true;
    if ((seen & KitPadDpadRight) || *stick == StickDir::Right) keys[KeyRight] = true;
}

void PadAttach(int id, const char* name) {
    if (pads.count(id)) return;
    pads[id].name = name && *name ? name : "unnamed pad";
    Log("pad connected: %s", pads[id].name.c_str());
}

void PadDetach(int id) {
    auto it = pads.find(id);
    if (it == pads.end()) return;
    Log("pad removed: %s", it->second.name.c_str());
    pads.erase(it);
}

bool PadAttached(int id) {
    return pads.count(id) != 0;
}

int PadCount() {
    return static_cast<int>(pads.size());
}

void PadButton(int id, unsigned button, bool down, bool counts) {
    auto it = pads.find(id);
    if (it == pads.end()) return;
    Pad& pad = it->second;
    if (!down) {
        pad.held &= ~button;
        pad.ignored &= ~button;
    } else if (!counts) {
        pad.ignored |= button;
    } else if (!(pad.held & button) && !(pad.ignored & button)) {
        pad.held |= button;
        pad.pressed |= button;
    }
}

void PadSetButtons(int id, unsigned held) {
    for (unsigned bit = 1; bit <= KitPadDpadRight; bit <<= 1) PadButton(id, bit, (held & bit) != 0);
}

void PadStick(int id, int x, int y) {
    auto it = pads.find(id);
    if (it == pads.end()) return;
    it->second.stickX = x;
    it->second.stickY = y;
}

void SamplePads(KeySet* down) {
    for (auto& [id, pad] : pads) {
        AddPadKeys(PadInput{pad.held, pad.pressed, pad.stickX, pad.stickY}, &pad.stick, down);
        pad.pressed = 0;
    }
}

void ResetPads() {
    pads.clear();
}

}  // namespace kit

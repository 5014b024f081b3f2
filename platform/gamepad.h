// Pads played as the keyboard: each pad's buttons and left stick become the game's keys. Both
// backends feed their pads' state in here and SampleKeys adds what they hold to the keyboard's,
// so a window and a headless run map a pad the same way.
#pragma once

#include "kit_internal.h"
#include "kit_pad.h"

namespace kit {

// --- The mapping, with no state of its own ---

enum class StickDir { None, Up, Down, Left, Right };

// Past the on threshold an axis must also lead the other by this much to take over from it,
// so a stick held on the diagonal keeps the arrow it had.
constexpr int StickLead = 4096;

// The arrow a left stick at (x, y) gives (y grows downwards, as SDL reports it), given the one
// it gave at the last sample. Only the dominant axis counts.
StickDir NextStickDir(StickDir current, int x, int y);

struct PadInput {
    unsigned held = 0;     // KitPadButton bits down at the sample
    unsigned pressed = 0;  // bits that went down since the last sample, released again or not
    int stickX = 0, stickY = 0;
};

// Adds the keys one pad gives for a frame to `down`. `stick` is the pad's stick arrow, carried
// from sample to sample.
void AddPadKeys(const PadInput& pad, StickDir* stick, KeySet* down);

// --- The pads plugged in, fed by the backends; ids are the backend's own ---

void PadAttach(int id, const char* name);
void PadDetach(int id);  // its buttons and stick count no more
bool PadAttached(int id);
int PadCount();
// A button went down or up. A press that does not count (the window inactive) is ignored until
// that button is released.
void PadButton(int id, unsigned button, bool down, bool counts = true);
// Exactly these buttons are down from now on.
void PadSetButtons(int id, unsigned held);
void PadStick(int id, int x, int y);

// What every pad holds, added to the keyboard's keys; called by SampleKeys. Starts the next
// sample's presses afresh.
void SamplePads(KeySet* down);
void ResetPads();

}  // namespace kit

// --- The SDL backend's side (gamepad_sdl.cpp) ---

union SDL_Event;

namespace kit {

// Starts SDL's game-controller layer with the mappings of SDL's database, SDL_GAMECONTROLLERCONFIG
// and the settings folder's gamecontrollerdb.txt, and takes in the pads already plugged in.
void PadsSdlOpen();
// True if the event was a pad's. `active`: whether the window is; presses made while it is not
// are ignored until released.
bool PadsSdlEvent(const SDL_Event& e, bool active);
void PadsSdlClose();

}  // namespace kit

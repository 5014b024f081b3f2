// Host-side control of the kit, for program entries, tools and tests (never for game/):
// choosing a backend, scripting the headless one, and observing what was drawn.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit_pad.h"

// Web: the page in a browser, only in the page's build.
enum class KitBackend { Sdl, Headless, Web };

// Chosen once, before InitKit. Default: Sdl.
void KitSelectBackend(KitBackend backend);

// Back to the state of a fresh process (all pictures, files, music, keys, clock, script).
// For tests that run the game more than once in one process.
void KitReset();

// --- Observing drawing (either backend) ---

struct KitDrawOp {
    enum Kind { Clear, Image, Box, Line, Text } kind;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // Image/Text: (x1, y1) only; corners as passed
    std::uint8_t r = 0, g = 0, b = 0;    // Box, Line, Text
    bool hasSrc = false;                 // Image: false when the handle names nothing
    std::string src;                     // Image: path as the game named it, "#i" for tile i
    std::string text;                    // Text: the formatted UTF-8 text
};

// While on, every drawing call of a frame is recorded; the list holds the calls of the
// frame in progress and is emptied when the frame hook (below) has returned.
void KitRecordDraws(bool on);
const std::vector<KitDrawOp>& KitFrameDraws();

// Path the handle was loaded from ("#i" added for tile i of a sheet); false if it names nothing.
bool KitImageSource(int handle, std::string* src);

// The screen with everything drawn so far, 0x00RRGGBB, row by row. The pointer holds until the
// screen's size changes, but draws made after the call reach it only through another call.
void KitScreen(int* width, int* height, const std::uint32_t** pixels);
// Writes that picture as an RGB PNG, whole or not at all (kit_system.h); false on failure, with
// the reason when `reason` is given.
bool KitSaveScreenshot(const char* path, std::string* reason = nullptr);

struct KitMusicInfo {
    bool current = false;  // a piece was started and not stopped or failed
    std::string path;
    bool loop = false;
    int playing = 0;  // what IsMusicPlaying would answer now
};
KitMusicInfo KitMusicState();

// --- Headless backend ---

struct HeadlessEvent {
    enum Kind { Keys, Inactive, Close, Pad, Stick } kind = Keys;
    int frame = 1;          // takes effect in the message handling before this frame
    std::vector<int> keys;  // Keys: exactly these key codes are down from then on
    int ms = 0;             // Inactive: how long, in simulated milliseconds
    // One pad, plugged in from the first frame when the script has either of these.
    unsigned buttons = 0;        // Pad: exactly these KitPadButton bits are down from then on
    int stickX = 0, stickY = 0;  // Stick: the left stick's position, -32768 to 32767, y down
};

// Frame numbers never decrease along the list.
void HeadlessSetScript(std::vector<HeadlessEvent> events);
// The window is closed after frame n (ProcessFrameMessages before frame n+1 returns -1).
void HeadlessSetFrameLimit(int n);
// Called after every PresentBackBuffer with the number of the frame just presented (from 1).
void HeadlessSetFrameHook(std::function<void(int frame)> hook);
// Sets the sampled state of one key at once, for tools that drive game rules directly.
void HeadlessSetKeyDown(int code, bool down);
// Simulated time since InitKit, in milliseconds.
double HeadlessClockMs();

// --- Mouse, typed keys and closing, for tools in a window (the headless run has none) ---

// A key pressed (or repeated by the keyboard) with the modifiers held then.
struct KitKeyPress {
    int code = 0;  // DirectInput key code
    bool ctrl = false, shift = false;
};
// The presses handled by the latest ProcessFrameMessages, in order.
const std::vector<KitKeyPress>& KitKeyPresses();

// The mouse in frame coordinates (the window's scaling undone). Buttons: bit 0 left, bit 1 right.
struct KitPointer {
    bool inside = false;  // over the frame
    int x = 0, y = 0;
    unsigned held = 0;           // down at the latest ProcessFrameMessages
    unsigned pressed = 0;        // went down since the one before, however briefly
    int pressX = 0, pressY = 0;  // where the latest of those presses was made
};
KitPointer KitPointerState();

// While on, closing the window (close box, Alt+F4) does not end the loop: KitTakeCloseRequest
// reports it, once, and the program decides.
void KitHoldCloseRequests(bool on);
bool KitTakeCloseRequest();

// Before InitKit, for a program that is not the game: it takes no part in the one-instance
// lock, so the game can start beside it.
void KitSkipInstanceLock();

// --- The keys the game sees, watched and fed (either backend) ---

// Told of what a run's input script holds, as it happens: a recorder writes exactly what the
// game saw. Frames are those the events take effect before, as in HeadlessEvent.
struct KitInputObserver {
    // Every sample, with the keys down (DirectInput codes) for the coming frame.
    std::function<void(int frame, const bool* keys)> keys;
    // The window was inactive for ms milliseconds before the frame.
    std::function<void(int frame, int ms)> inactive;
    // The window was closed before the frame.
    std::function<void(int frame)> closed;
};
void KitObserveInput(KitInputObserver observer);

// The game sees these events' keys in place of the keyboard's and the pads' until the run they
// describe is over: at its close, or after its last event without one. Then the player takes
// over. Inactive spells are not played again (the game stands still in them anyway); pad and
// stick commands are not played.
void KitPlayInput(std::vector<HeadlessEvent> events);

// The game's state folder: $XDG_STATE_HOME/brakmoor, or ~/.local/state/brakmoor when that is
// unset (recorded runs, and the log when the game's own folder cannot be written); "" when
// neither variable gives an absolute path.
std::string KitStateFolder();
// The game's configuration folder: $XDG_CONFIG_HOME/brakmoor when that is an absolute path,
// otherwise ~/.config/brakmoor; "" when there is no home either (pad mappings, window settings).
std::string KitConfigFolder();
// Makes a folder and its parents; true if it is there afterwards.
bool KitMakeFolders(const std::string& path);

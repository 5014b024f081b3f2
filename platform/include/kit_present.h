// The player's choices for the SDL window: how it presents the game's frame (the frame itself is
// the same picture at any size; only the window around it, its scaling and fullscreen are the
// player's to choose), which keys play, and how loud the music is.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class KitScaling {
    Integer,  // whole multiples, black borders: every game pixel an exact square
    Fit,      // as large as fits, nearest neighbour
    Smooth,   // as large as fits, bilinear
};

// "integer", "fit", "smooth": the one spelling of the options, the settings file and the log.
const char* KitScalingName(KitScaling scaling);
// False for any other name.
bool KitParseScaling(std::string_view name, KitScaling* scaling);

// The largest window size at start the player may ask for, in multiples of the frame.
constexpr int KitMaxScale = 16;

// --- The player's keys ---

// What a key may do: the game's own six keys first, then the window's.
enum class KitAction { Up, Down, Left, Right, Start, Back, Pause, Mute, VolumeDown, VolumeUp };
constexpr int KitActionCount = 10;
constexpr int KitGameActions = 6;  // Up to Back: the keys the game reads (arrows, R, Z)
// "up", "down", "left", "right", "start", "back", "pause", "mute", "volume_down", "volume_up".
const char* KitActionName(KitAction action);
// Keys are SDL scancodes: physical positions, named as on a US keyboard. Per action, its keys.
using KitKeyMap = std::array<std::vector<int>, KitActionCount>;
// Up W, Down S, Left A, Right D, R, Z, P Pause, M, - and =.
KitKeyMap KitDefaultKeys();
// The scancode SDL names so (any case), or -1.
int KitKeyFromName(std::string_view name);
// SDL's name for a scancode ("" for none).
std::string KitKeyName(int key);
// False for a key the window keeps for itself (F11, fullscreen).
bool KitKeyFree(int key);

// The player's keys for the game's, and the window's own keys (pause, mute, volume): on for the
// game's program; off (the default) for tools in a window, which take every key as typed.
void KitUsePlayerKeys(bool on);

constexpr int KitMaxVolume = 100;

struct KitPresentation {
    bool fullscreen = false;
    // The window's size at start, as a multiple of the frame (1 to KitMaxScale); 0: the largest
    // that fits within 90 % of the desktop. Reported back: the largest whole multiple the window
    // now holds.
    int scale = 0;
    KitScaling scaling = KitScaling::Integer;
    // The window's size in window mode (while fullscreen, the size it goes back to); 0 x 0: from
    // scale. A size that does not fit the desktop is not used.
    int windowWidth = 0, windowHeight = 0;
    // The music's volume, 0 to KitMaxVolume, and the mute on top of it; the player's keys change
    // both, and the change is told as any other.
    int music = KitMaxVolume;
    bool muted = false;
    // Each action's keys, none of them in two places, at least one for each of the game's six.
    KitKeyMap keys = KitDefaultKeys();
    bool operator==(const KitPresentation&) const = default;
};

// Before InitKit. The headless backend ignores all of this but the music's volume.
void KitSetPresentation(const KitPresentation& presentation);
// The choices as they are now: what the window opened with, after the player's changes.
KitPresentation KitCurrentPresentation();
// Called between frames once the player has changed the mode or the window's size and then let
// it be for half a second, and at EndKit for a change not yet told.
void KitOnPresentationChange(std::function<void(const KitPresentation&)> observer);
// A line for the kit's log; lines given before InitKit are written once the log is open.
void KitLogLine(const char* line);

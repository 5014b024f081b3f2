// How the SDL window presents the game's frame: the frame itself is the same picture at any
// size; only the window around it, its scaling and fullscreen are the player's to choose.
#pragma once

#include <functional>
#include <string_view>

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
    bool operator==(const KitPresentation&) const = default;
};

// Before InitKit. The headless backend ignores all of this.
void KitSetPresentation(const KitPresentation& presentation);
// The choices as they are now: what the window opened with, after the player's changes.
KitPresentation KitCurrentPresentation();
// Called between frames once the player has changed the mode or the window's size and then let
// it be for half a second, and at EndKit for a change not yet told.
void KitOnPresentationChange(std::function<void(const KitPresentation&)> observer);
// A line for the kit's log; lines given before InitKit are written once the log is open.
void KitLogLine(const char* line);

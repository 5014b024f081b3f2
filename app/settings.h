// The window's presentation and the music's volume as the player last left them, and the
// player's keys, remembered between runs in $XDG_CONFIG_HOME/brakmoor/settings.ini (~/.config
// when XDG_CONFIG_HOME is unset):
//
//   mode = window           window | fullscreen
//   scale = auto            auto | 1 to 16: the window's size at start, in multiples of the frame
//   scaling = integer       integer | fit | smooth
//   window = 1600x1200      the size the player last gave the window (absent: from scale)
//   music = 100             0 to 100
//   muted = no              yes | no
//   [keys]
//   up = Up W               SDL's key names, several to a line (up, down, left, right, start,
//                           back, pause, mute, volume_down, volume_up)
#pragma once

#include <string>
#include <vector>

#include "kit_present.h"

// The file's path; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsPath();

// Reads the file into *settings; returns lines for the log, none when all is well. A missing
// file gives the defaults. A file that cannot be read gives the defaults and one line naming the
// file; a line of the window's part that does not parse, that part's defaults and one line
// naming the file and the line. A [keys] line at fault (an unknown key, a key named twice) costs
// only its own entry, which keeps its defaults, with one such line each.
std::vector<std::string> LoadSettings(const std::string& path, KitPresentation* settings);

// The file's text for these settings.
std::string FormatSettings(const KitPresentation& settings);

// Replaces the file atomically: a temporary file in the same folder, flushed to the disk, then
// renamed over the old one, so that a crash leaves the old file or the new one, never half of
// one. Makes the folder if need be. False with a line for the log in *error.
bool SaveSettings(const std::string& path, const KitPresentation& settings, std::string* error);

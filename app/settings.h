// The window's presentation as the player last left it, remembered between runs in
// $XDG_CONFIG_HOME/brakmoor/settings.ini (~/.config when XDG_CONFIG_HOME is unset):
//
//   mode = window           window | fullscreen
//   scale = auto            auto | 1 to 16: the window's size at start, in multiples of the frame
//   scaling = integer       integer | fit | smooth
//   window = 1600x1200      the size the player last gave the window (absent: from scale)
#pragma once

#include <string>

#include "kit_present.h"

// The file's path; "" when neither XDG_CONFIG_HOME nor HOME is set.
std::string SettingsPath();

// Reads the file into *settings. A missing file gives the defaults and "". A file that cannot
// be read or does not parse gives the defaults too, and one line for the log that names the
// file (and the line at fault).
std::string LoadSettings(const std::string& path, KitPresentation* settings);

// The file's text for these settings.
std::string FormatSettings(const KitPresentation& settings);

// Replaces the file atomically: a temporary file in the same folder, flushed to the disk, then
// renamed over the old one, so that a crash leaves the old file or the new one, never half of
// one. Makes the folder if need be. False with a line for the log in *error.
bool SaveSettings(const std::string& path, const KitPresentation& settings, std::string* error);

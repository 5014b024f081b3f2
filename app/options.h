// The game program's command line. The game itself takes no settings; every option here
// belongs to the program around it: language, presentation, and recording runs.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit_present.h"

struct AppOptions {
    bool help = false;
    bool version = false;
    std::string lang;  // "", "ja" or "en"; empty: from the environment
    // Presentation; unset ones come from the settings file, then the defaults.
    std::optional<bool> fullscreen;
    std::optional<int> scale;
    std::optional<KitScaling> scaling;
    // The music; over the settings file's, like the presentation.
    std::optional<int> volume;  // --volume N, 0 to 100
    bool mute = false;          // --mute
    // Recording: on by default to the runs folder; --record FILE picks the file.
    bool noRecord = false;
    std::string recordPath;
    std::string playPath;   // --play FILE: watch a recorded run, then take over
    std::string tracePath;  // --trace FILE: per-frame trace, as the replay runner writes it
    int stage = 0;          // --stage N: a designer's start at stage N's intro; 0: the title
};

const char* AppUsage();

// False with a one-line message in *error when the arguments are not understood.
bool ParseAppOptions(const std::vector<std::string>& args, AppOptions* options, std::string* error);

// A whole number in [low, high] written in at most maxDigits digits and nothing else; the
// settings file reads its numbers with it too.
bool ParseWholeNumber(const std::string& text, int low, int high, std::size_t maxDigits, int* value);

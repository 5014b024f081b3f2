// Command line of brakmoor-replay.
#pragma once

#include <string>
#include <vector>

struct FrameFile {
    int frame = 0;
    std::string path;
};

struct ReplayOptions {
    int frames = 36000;  // the run stops after this frame
    std::string input;   // input script; empty: no input at all
    std::string trace;   // empty: no trace
    std::vector<FrameFile> states, draws, screenshots;
    // --lang: empty draws the game's own texts, whatever the environment says.
    std::string language;
    int stage = 0;  // --stage N: start at stage N's intro (a recording may name it too); 0: the title
    bool help = false;
};

// Parses the arguments after the program name. False with a one-line `error` (naming the
// option at fault) for anything it does not accept.
bool ParseReplayOptions(const std::vector<std::string>& args, ReplayOptions* options, std::string* error);

const char* ReplayUsage();

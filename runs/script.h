// The replay runner's input script: one command a line, turned into headless kit events.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit_control.h"

struct ScriptError {
    int line = 0;  // 1-based line of the offending command
    std::string message;
};

// Parses a whole script. On success fills `events` (in file order) and returns true; on the
// first bad line returns false with `error` set and `events` left untouched.
bool ParseInputScript(std::string_view text, std::vector<HeadlessEvent>* events, ScriptError* error);

// The key code for a script key name ("R", "Up", ...); false for any other name.
bool ScriptKeyCode(std::string_view name, int* code);
// The script's name for a key code ("R", "Up", ...), or nullptr for a key scripts cannot name.
const char* ScriptKeyName(int code);

// The KitPadButton bit for a script pad button name ("A", "DpadUp", ...); false for any other.
bool ScriptPadButton(std::string_view name, unsigned* bit);

// Lets an installed game find its files.
#pragma once

// The game opens data/, graphic/ and music/ by paths relative to the working directory.
// When the working directory holds no data/ folder, this moves to the installed copy beside
// the program, <folder of the executable>/../share/brakmoor, if that one holds data/.
// A working directory that holds data/ always wins, so a checkout or a level designer's
// folder is never overridden. Returns true when the working directory now holds data/.
bool EnterGameFolder();

// Lets the game find its files wherever it is started.
#pragma once

#include <string>

// The game opens data/, graphic/ and music/ by paths relative to the working directory. A
// working directory that holds any of them always wins, so a checkout or a level designer's
// folder is never overridden. Otherwise this moves to the installed copy,
// <folder of the executable>/../share/brakmoor, when that folder exists; failing that, a program
// run from the build tree it was built in moves to the checkout it was built from (named in
// brakmoor-checkout.txt beside it, which only a build tree has). Returns
// false, with the folders it looked in (comma-separated) in *lookedIn, when none of these holds
// the files.
bool EnterGameFolder(std::string* lookedIn);

// Compiled by the test build.game_includes_kit_internal with the game's include folders: it must fail,
// because a game file has no way to the kit's internals.
#include "kit_internal.h"

// The control for build.game_includes_kit_internal: with the game's include folders, kit.h is found.
#include "kit.h"

int GameProbe() {
    return IsKeyDown(KeyR);
}

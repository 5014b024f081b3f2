// The game in a real window.
#include "game.h"
#include "kit_host.h"

int main() {
    KitSelectBackend(KitBackend::Sdl);
    return GameMain();
}

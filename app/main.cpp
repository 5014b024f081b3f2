// The game in a real window.
#include <cstdio>
#include <cstring>

#include "game.h"
#include "game_folder.h"
#include "kit_control.h"
#include "kit_lang.h"

int main(int argc, char** argv) {
    // The game takes no settings; these two only answer and leave.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::puts("brakmoor " BRAKMOOR_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts(
            "Usage: brakmoor [--help | --version]\n"
            "Climb a capsizing ship to its deck before the flood takes it.\n"
            "Keys: R starts a game, the arrow keys move, Z returns to the title; close the window to quit.\n"
            "Files: data/, graphic/ and music/ in the working directory or, when it has no data/,\n"
            "in share/brakmoor beside the program's bin/ folder. Log.txt is written where the game runs.");
        return 0;
    }
    EnterGameFolder();
    // The desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), from the catalogues beside the program.
    KitChooseLanguage(nullptr, KitLocaleFolder());
    KitSelectBackend(KitBackend::Sdl);
    return GameMain();
}

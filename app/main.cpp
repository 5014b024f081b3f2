// The game in a real window.
#include <cstdio>
#include <string>
#include <vector>

#include "game.h"
#include "game_folder.h"
#include "kit_control.h"
#include "kit_lang.h"
#include "kit_present.h"
#include "options.h"
#include "settings.h"

namespace {

// The window as the player last left it, with the command line's choices over it; written back
// whenever the player changes it. The file cannot stop the game: a broken one gives the defaults,
// one that cannot be written is not written.
void SetUpPresentation(const AppOptions& options) {
    static const std::string path = SettingsPath();
    static KitPresentation onDisk;
    const std::string note = LoadSettings(path, &onDisk);
    if (!note.empty())
        KitLogLine(note.c_str());
    else if (!path.empty())
        KitLogLine(("settings file " + path).c_str());
    KitPresentation chosen = onDisk;
    if (options.fullscreen) chosen.fullscreen = *options.fullscreen;
    if (options.scale) {
        chosen.scale = *options.scale;
        chosen.windowWidth = chosen.windowHeight = 0;  // a scale asked for beats the size last left
    }
    if (options.scaling) chosen.scaling = *options.scaling;
    KitSetPresentation(chosen);
    KitOnPresentationChange([](const KitPresentation& now) {
        static bool told = false;
        if (now == onDisk) return;
        std::string error;
        if (SaveSettings(path, now, &error)) {
            onDisk = now;
        } else if (!told) {
            KitLogLine(error.c_str());
            told = true;
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    AppOptions options;
    std::string error;
    if (!ParseAppOptions(std::vector<std::string>(argv + 1, argv + argc), &options, &error)) {
        std::fprintf(stderr, "brakmoor: %s\n", error.c_str());
        return 2;
    }
    if (options.version) {
        std::puts("brakmoor " BRAKMOOR_VERSION);
        return 0;
    }
    if (options.help) {
        std::fputs(AppUsage(), stdout);
        std::puts(
            "\n"
            "Keys: R starts a game, the arrow keys move, Z returns to the title; close the window to quit.\n"
            "F11 or Alt+Enter: fullscreen on and off.\n"
            "Gamepad: D-pad or left stick moves, A or Start starts a game or returns to the\n"
            "title, B or Back returns to the title.\n"
            "Files: data/, graphic/ and music/ in the working directory or, when it has none of them,\n"
            "in ../share/brakmoor from the program's own folder: /usr/share/brakmoor for the\n"
            "installed /usr/games/brakmoor (a build run from its build tree uses its checkout's).\n"
            "Log.txt is written where the game runs. The window's mode, size and scaling are\n"
            "remembered in $XDG_CONFIG_HOME/brakmoor/settings.ini (~/.config/brakmoor/ when unset).");
        return 0;
    }
    std::string lookedIn;
    if (!EnterGameFolder(&lookedIn)) {
        std::fprintf(stderr, "Brakmoor: no game files (data/, graphic/, music/) in %s.\n", lookedIn.c_str());
        return -1;
    }
    // --lang names one; otherwise the desktop's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), from the
    // catalogues beside the program.
    KitChooseLanguage(options.lang.empty() ? nullptr : options.lang.c_str(), KitLocaleFolder());
    KitSelectBackend(KitBackend::Sdl);
    SetUpPresentation(options);
    return GameMain();
}

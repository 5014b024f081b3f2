// The backend table: what differs between a real window, the page in a browser and the headless
// run. The kit's start, stop and frame calls (kit_dispatch.cpp) call through the selected table;
// everything else in the kit (framebuffer, pictures, text, files, log) is shared and never asks
// which one runs.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _Mix_Music Mix_Music;

namespace kit {

struct Backend {
    // For the log: "SDL", "headless", "web".
    const char* name;

    // --- Start and stop ---

    // First step of InitKit, before the log is (re)created: false refuses the start (another
    // instance runs) and must leave nothing behind. Starts the backend's own clock.
    bool (*claim)();
    // Where the log goes when the game's own folder cannot be written: the state folder for a
    // player's window, nowhere else for a headless run.
    bool logToStateFolder;
    // Opens the window (if any); the framebuffer already has the screen's starting size. False
    // ends InitKit with -1.
    bool (*open)(bool windowed);
    // Last step of InitKit, once fonts and sound are up too.
    void (*started)();
    // EndKit's part: the window, the subsystems the backend started, the instance lock.
    void (*close)();
    // Back to a fresh process's state (KitReset).
    void (*reset)();

    // --- The frame loop ---

    // Handles pending messages (window events, script events) and ends by handing the keys down
    // for the coming frame to SampleKeys. 0 to go on, -1 once the window is closed.
    int (*processMessages)();
    // Shows the framebuffer (the frame just drawn) and paces the loop. The frame counter and the
    // frame hook are the dispatch's, after this returns.
    void (*present)();
    // Blocks for ms milliseconds (ms > 0), kit started or not.
    void (*wait)(int ms);
    // Milliseconds since InitKit on the backend's clock, for the log's time stamps.
    double (*elapsedMs)();

    // --- The window ---

    void (*setTitle)(const char* title);  // at most 255 bytes
    // The screen became width x height (after InitKit); false if it cannot be shown.
    bool (*resize)(int width, int height);

    // --- Music ---

    // SDL audio driver to use instead of the system's, or nullptr.
    const char* audioDriver;
    // Starts a decoded piece (read from `path`, whose whole file is `bytes`), once or looping;
    // true once it plays. The kit keeps the piece and its bytes, and frees them after stopMusic.
    bool (*startMusic)(Mix_Music* music, const char* path, const std::vector<std::uint8_t>& bytes, bool loop);
    void (*stopMusic)();
    // Whether the piece started last still plays (a looping piece always does).
    bool (*musicPlaying)(bool loop);

    // --- Files ---

    // Waits until a file still on its way has arrived (or failed to); nullptr where every file
    // is at hand from the start.
    void (*awaitFile)(const char* path) = nullptr;
};

// Every entry filled: each backend checks its table with a static_assert.
constexpr bool Complete(const Backend& b) {
    return b.name && b.claim && b.open && b.started && b.close && b.reset && b.processMessages && b.present &&
           b.wait && b.elapsedMs && b.setTitle && b.resize && b.startMusic && b.stopMusic && b.musicPlaying;
}

extern const Backend SdlBackend;       // backend_sdl.cpp
extern const Backend HeadlessBackend;  // backend_headless.cpp
#ifdef __EMSCRIPTEN__
extern const Backend WebBackend;  // backend_web.cpp
#endif

// The table chosen with KitSelectBackend (kit_dispatch.cpp).
const Backend& Current();

}  // namespace kit

// Start, stop and the frame loop's calls: the shared steps here, the rest through the selected
// backend's table.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <functional>

#include "kit_backend.h"
#include "kit_internal.h"
#include "kit_lang.h"

namespace kit {

namespace {

// Keeps one Run record and surrounds the selected backend's table with the steps common to every
// backend. InitKit claims the instance, opens the log, sizes the framebuffer and only then opens
// the backend. From there the game alternates ProcessFrameMessages and PresentBackBuffer until the
// former returns -1, and EndKit takes everything down.
constexpr int MaxScreenSide = 8192;

struct Run {
    const Backend* backend = &SdlBackend;
    bool initialized = false;
    bool closed = false;  // the backend said so; it is not asked again
    bool windowed = true;
    int startWidth = 640, startHeight = 480;
    // Runs on across EndKit and a new InitKit; KitReset puts it back to 0.
    long long presented = 0;
    std::function<void(int)> frameHook;
};

Run run;

}  // namespace

const Backend& Current() {
    return *run.backend;
}

double ElapsedMs() {
    return run.backend->elapsedMs();
}

long long FramesPresented() {
    return run.presented;
}

}  // namespace kit

using kit::run;

void KitSelectBackend(KitBackend backend) {
    // No switch while running: EndKit has to close through the same table that opened.
    if (run.initialized) return;
    run.backend = backend == KitBackend::Headless ? &kit::HeadlessBackend : &kit::SdlBackend;
#ifdef __EMSCRIPTEN__
    if (backend == KitBackend::Web) run.backend = &kit::WebBackend;
#endif
}

// Only stored here; InitKit reads it, so a change while running waits for the next start.
int ChangeWindowMode(bool windowed) {
    run.windowed = windowed;
    return 0;
}

int InitKit() {
    if (run.initialized) return 0;
    if (!run.backend->claim()) {
        std::fprintf(stderr, "Brakmoor is already running.\n");
        return -1;
    }
    // Set before open, because EndKit returns at once without it and a failed open would leave the
    // log and the claim behind.
    run.initialized = true;
    run.closed = false;
    kit::LogOpen(run.backend->logToStateFolder);
    kit::Log("kit start, %s backend", run.backend->name);
    kit::ResizeScreen(run.startWidth, run.startHeight);
    if (!run.backend->open(run.windowed)) {
        EndKit();
        return -1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    kit::TextOpen();
    kit::MusicOpen();
    run.backend->started();
    return 0;
}

int EndKit() {
    if (!run.initialized) return 0;
    double seconds = kit::ElapsedMs() / 1000.0;
    // 600 frames in 10 s log as 60.00; a clock still at 0 gives 0.00 instead of a division by
    // zero.
    kit::Log("kit end: %lld frames presented, %.2f frames per second", run.presented,
             seconds > 0 ? static_cast<double>(run.presented) / seconds : 0.0);
    kit::MusicClose();
    kit::TextClose();
    kit::ResetPictures();
    kit::CloseAllFiles();
    run.backend->close();
    IMG_Quit();
    SDL_Quit();
    kit::LogClose();
    run.initialized = false;
    run.closed = true;
    return 0;
}

int SetWindowTitle(const char* text) {
    if (!text) return -1;
    char title[256];
    std::snprintf(title, sizeof title, "%s", text);
    run.backend->setTitle(title);
    return 0;
}

int SetScreenMode(int width, int height, int /*bits*/, int /*refresh*/) {
    if (width < 1 || height < 1 || width > kit::MaxScreenSide || height > kit::MaxScreenSide) return -1;
    kit::DiscardPictures();
    kit::ResetTransparentColor();
    // Before the start the size is just remembered, and InitKit applies it.
    if (!run.initialized) {
        run.startWidth = width;
        run.startHeight = height;
        return 0;
    }
    kit::ResizeScreen(width, height);
    if (!run.backend->resize(width, height)) return -1;
    kit::Log("screen mode %d x %d", width, height);
    return 0;
}

int ProcessFrameMessages() {
    if (!run.initialized || run.closed) return -1;
    if (run.backend->processMessages() != 0) {
        // Latched, so the next call returns -1 at the top without reaching the backend.
        run.closed = true;
        kit::NoteClosed();
    }
    kit::ToolInputSample();
    return run.closed ? -1 : 0;
}

int PresentBackBuffer() {
    if (!run.initialized) return -1;
    // Drawn here in both backends alike, so a headless run does the window's work.
    kit::FlushDraws();
    run.backend->present();
    ++run.presented;
    // Runs after the count goes up, so the first frame is reported as 1.
    if (run.frameHook) run.frameHook(static_cast<int>(run.presented));
    kit::EndFrameDraws();
    return 0;
}

int WaitMilliseconds(int ms) {
    if (ms <= 0) return 0;
    run.backend->wait(ms);
    return 0;
}

void KitReset() {
    EndKit();
    // Repeated because EndKit does nothing when the kit was never started.
    kit::CloseAllFiles();
    kit::ResetPictures();
    kit::ResetRaster();
    kit::ResetKeys();
    kit::ResetToolInput();
    KitUseOwnTexts();
    kit::SdlBackend.reset();
    kit::HeadlessBackend.reset();
    // Saved across the assignment, since a fresh Run would select SdlBackend again.
    const kit::Backend* backend = run.backend;
    run = kit::Run{};
    run.backend = backend;
}

void HeadlessSetFrameHook(std::function<void(int frame)> hook) {
    run.frameHook = std::move(hook);
}

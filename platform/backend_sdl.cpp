// The SDL backend: a real window that shows the framebuffer, paced at 60 frames a second by
// vsync where it truly holds 60 Hz and by a sleep-based timer otherwise; one instance at a time;
// everything stands still while the window is inactive.
#include <SDL.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gamepad.h"
#include "kit_backend.h"
#include "kit_internal.h"
#include "music_length.h"

namespace kit {

namespace {

// --- The window and its renderer ---
struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;  // the framebuffer's copy on the renderer's side
    bool windowed = true;
    bool running = false;      // between InitKit and EndKit
    std::int64_t startNs = 0;  // real clock at InitKit
    bool closed = false;
    bool focused = true;
    bool minimized = false;
    // Keys pressed since the last sample: a tap shorter than a frame still counts once.
    bool pressedSinceSample[SDL_NUM_SCANCODES] = {};
};

// --- Pacing: vsync while it is trusted, else deadlines anchor + n / 60 s ---
struct Pacing {
    bool vsync = false;
    bool probing = false;
    int probeGood = 0, probeBad = 0, probeSlow = 0;
    int fastStreak = 0;
    std::int64_t lastPresentNs = 0;
    std::int64_t anchorNs = 0;
    std::int64_t paceFrame = 0;
};

// Paced by the timer, a frame that shows nothing new is not put on the window again: the
// title, for one, is the same picture for as long as it stands. `pixels` is the last picture
// put there; `mustShow` asks for the next frame whatever it holds (new texture, exposed).
struct Shown {
    PixelVector pixels;
    bool mustShow = true;
};

Window win;
Pacing pace;
Shown shown;
int lockFd = -1;

// --- One instance at a time ---

void ReleaseLock() {
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
}

// One instance at a time: an flock that the system drops when the process ends, however it ends.
// Returns false only when another process holds the lock.
bool TakeLock() {
    char path[512];
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        std::snprintf(path, sizeof path, "%s/brakmoor.lock", runtime);
    else
        std::snprintf(path, sizeof path, "/tmp/brakmoor-%u.lock", static_cast<unsigned>(getuid()));
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // nowhere to lock: better to run than to refuse
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        close(fd);
        return !held;
    }
    lockFd = fd;
    return true;
}

// --- Window, renderer and events ---

void Reanchor() {
    pace.anchorNs = MonotonicNs();
    pace.paceFrame = 0;
}

bool MakeTexture(int width, int height) {
    if (win.texture) SDL_DestroyTexture(win.texture);
    win.texture =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!win.texture) return false;
    SDL_SetTextureBlendMode(win.texture, SDL_BLENDMODE_NONE);
    SDL_RenderSetLogicalSize(win.renderer, width, height);
    shown.mustShow = true;
    return true;
}

// An OpenGL renderer whose driver draws on the CPU (Mesa's llvmpipe in a VM or a virtual
// display) costs far more than the software renderer for the same picture.
bool RasterisedOnCpu(const SDL_RendererInfo& info) {
    if (!info.name || std::strncmp(info.name, "opengl", 6) != 0 || !SDL_GL_GetCurrentContext()) return false;
    using GetString = const unsigned char* (*)(unsigned);
    auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* renderer = glGetString ? glGetString(0x1F01 /* GL_RENDERER */) : nullptr;
    if (!renderer) return false;
    const char* r = reinterpret_cast<const char*>(renderer);
    Log("OpenGL renderer: %s", r);
    return std::strstr(r, "llvmpipe") || std::strstr(r, "softpipe") ||
           std::strstr(r, "Software Rasterizer") || std::strstr(r, "swrast");
}

// An accelerated renderer is worth having only for vsync. Without it, the software renderer
// puts the framebuffer on the window through the system's shared memory: the cheapest way
// there, where a GPU-less OpenGL would burn a core rasterising one textured square.
bool CreateRenderer(bool accelerated) {
    if (win.texture) SDL_DestroyTexture(win.texture);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    win.texture = nullptr;
    win.renderer = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (accelerated)
        win.renderer =
            SDL_CreateRenderer(win.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!win.renderer) win.renderer = SDL_CreateRenderer(win.window, -1, SDL_RENDERER_SOFTWARE);
    if (!win.renderer) {
        Log("renderer could not be created: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(win.renderer, &info);
    if (accelerated && RasterisedOnCpu(info)) {
        Log("OpenGL is rasterised on the CPU here");
        return CreateRenderer(false);
    }
    const char* name = info.name ? info.name : "?";
    pace.vsync =
        accelerated && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && std::strcmp(name, "software") != 0;
    pace.probing = pace.vsync;
    pace.probeGood = pace.probeBad = pace.probeSlow = pace.fastStreak = 0;
    pace.lastPresentNs = 0;
    Reanchor();
    Framebuffer& s = Screen();
    if (!MakeTexture(s.width, s.height)) {
        Log("screen texture could not be created: %s", SDL_GetError());
        return false;
    }
    Log("renderer %s, %s", name, pace.vsync ? "vsync on trial" : "paced by timer");
    return true;
}

void CloseWindow() {
    if (win.texture) SDL_DestroyTexture(win.texture);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    if (win.window) SDL_DestroyWindow(win.window);
    win.texture = nullptr;
    win.renderer = nullptr;
    win.window = nullptr;
}

bool OpenWindow(int width, int height) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log("video could not start: %s", SDL_GetError());
        return false;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | (win.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    win.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!win.window) {
        Log("window could not be created: %s", SDL_GetError());
        return false;
    }
    // Trust vsync only on a 60 Hz display, and only once presents are seen to wait for it.
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(win.window);
    bool sixty = SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate == 60;
    Log("window %d x %d, %s, video driver %s, display %d Hz", width, height,
        win.windowed ? "windowed" : "full screen", SDL_GetCurrentVideoDriver(), mode.refresh_rate);
    if (!CreateRenderer(sixty)) return false;
    SDL_ShowWindow(win.window);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StopTextInput();
    SDL_DisableScreenSaver();
    return true;
}

void HandleEvent(const SDL_Event& e) {
    if (PadsSdlEvent(e, win.focused && !win.minimized)) return;
    if (e.type == SDL_QUIT) {
        win.closed = true;
    } else if (e.type == SDL_KEYDOWN) {
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
            win.pressedSinceSample[e.key.keysym.scancode] = true;
    } else if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            win.closed = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            win.focused = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            win.focused = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            win.minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            win.minimized = false;
            break;
        default:
            break;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            shown.mustShow = true;
            break;
        default:
            break;
        }
    }
}

// --- The keys of the coming frame ---

// Keys held now, plus keys pressed and released since the last sample.
void SampleKeyboard() {
    const Uint8* now = SDL_GetKeyboardState(nullptr);
    KeySet down{};
    for (int code = 0; code < 256; ++code) {
        int sc = ScancodeFor(code);
        down[code] = sc != SDL_SCANCODE_UNKNOWN && (now[sc] || win.pressedSinceSample[sc]);
    }
    SampleKeys(down);
    std::fill(std::begin(win.pressedSinceSample), std::end(win.pressedSinceSample), false);
}

// --- Pacing and showing a frame ---

void Pace() {
    std::int64_t now = MonotonicNs();
    std::int64_t interval = pace.lastPresentNs ? now - pace.lastPresentNs : -1;
    pace.lastPresentNs = now;
    if (pace.probing && interval >= 0) {
        // Presents about one 60 Hz period apart mean vsync really paces us; quick ones prove it
        // does not. Slow ones (loading, a busy machine) tell little unless they keep coming.
        if (interval < 14'000'000)
            ++pace.probeBad;
        else if (interval <= 19'500'000)
            ++pace.probeGood;
        else
            ++pace.probeSlow;
        if (pace.probeBad >= 5 || pace.probeSlow >= 30) {
            Log("vsync does not hold 60 Hz");
            if (!CreateRenderer(false)) win.closed = true;
        } else if (pace.probeGood >= 20) {
            pace.probing = false;
            Log("vsync holds 60 Hz: pacing by vsync");
        }
        return;
    }
    if (pace.vsync) {
        // Some systems stop waiting for vsync later (a hidden or occluded window): then the
        // timer takes over rather than letting the game race.
        pace.fastStreak = interval >= 0 && interval < 12'000'000 ? pace.fastStreak + 1 : 0;
        if (pace.fastStreak >= 10) {
            Log("vsync stopped pacing the frames");
            if (!CreateRenderer(false)) win.closed = true;
        }
        return;
    }
    std::int64_t deadline = pace.anchorNs + FrameOffsetNs(++pace.paceFrame);
    if (now > deadline + 4 * FramePeriodNs) {
        // After a hitch, start counting again rather than racing to catch up.
        Reanchor();
        return;
    }
    // Sleep to the deadline itself rather than spin: a spin would cost a core's share on every
    // frame.
    if (deadline > now) SleepUntilNs(deadline);
}

// Whether the screen differs from what the window shows; if so, `shown` takes the new rows
// and [*top, *bottom) is the band of rows that changed.
bool ScreenChanged(const Framebuffer& s, int* top, int* bottom) {
    std::size_t rowBytes = static_cast<std::size_t>(s.width) * sizeof(std::uint32_t);
    if (shown.mustShow || shown.pixels.size() != s.pixels.size()) {
        shown.pixels.assign(s.pixels.begin(), s.pixels.end());
        shown.mustShow = false;
        *top = 0;
        *bottom = s.height;
        return true;
    }
    *top = s.height;
    *bottom = 0;
    for (int y = 0; y < s.height; ++y) {
        std::size_t at = static_cast<std::size_t>(y) * s.width;
        if (std::memcmp(shown.pixels.data() + at, s.pixels.data() + at, rowBytes) == 0) continue;
        std::memcpy(shown.pixels.data() + at, s.pixels.data() + at, rowBytes);
        *top = std::min(*top, y);
        *bottom = y + 1;
    }
    return *top < *bottom;
}

// --- The table's entries ---

bool Claim() {
    if (!TakeLock()) return false;
    win.startNs = MonotonicNs();
    win.running = true;
    return true;
}

bool Open(int width, int height, bool windowed) {
    win.windowed = windowed;
    win.closed = false;
    win.focused = true;
    win.minimized = false;
    if (!OpenWindow(width, height)) return false;
    PadsSdlOpen();
    return true;
}

void Started() {
    Reanchor();
}

void Close() {
    PadsSdlClose();
    CloseWindow();
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    ReleaseLock();
    win.running = false;
}

void Reset() {
    win = Window{};
    pace = Pacing{};
    shown = Shown{};
}

int ProcessMessages() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (!win.closed && (!win.focused || win.minimized)) {
        // Everything stands still until the window is back: no frame, no music, no CPU.
        Log("window inactive: game paused");
        MusicPause(true);
        while (!win.closed && (!win.focused || win.minimized))
            if (SDL_WaitEventTimeout(&e, 250)) HandleEvent(e);
        MusicPause(false);
        Reanchor();
        pace.lastPresentNs = 0;
        shown.mustShow = true;
        Log("window active again");
    }
    SampleKeyboard();
    return win.closed ? -1 : 0;
}

void Present() {
    Framebuffer& s = Screen();
    if (win.texture && !win.minimized) {
        // Under vsync every frame is presented: the present is what paces the loop.
        int top = 0, bottom = s.height;
        if (pace.vsync || ScreenChanged(s, &top, &bottom)) {
            SDL_Rect band{0, top, s.width, bottom - top};
            SDL_UpdateTexture(win.texture, &band, s.pixels.data() + static_cast<std::size_t>(top) * s.width,
                              s.width * 4);
            SDL_RenderClear(win.renderer);
            SDL_RenderCopy(win.renderer, win.texture, nullptr, nullptr);
            SDL_RenderPresent(win.renderer);
        }
    }
    Pace();
}

void Wait(int ms) {
    std::int64_t end = MonotonicNs() + std::int64_t{ms} * 1'000'000;
    for (std::int64_t now = MonotonicNs(); now < end; now = MonotonicNs()) {
        SDL_Event e;
        int left = static_cast<int>((end - now + 999'999) / 1'000'000);
        if (win.running && SDL_WaitEventTimeout(&e, left))
            HandleEvent(e);
        else if (!win.running)
            SDL_Delay(static_cast<Uint32>(left));
    }
    // The wait was part of this frame: pace the next one from here.
    Reanchor();
}

double Elapsed() {
    if (!win.running) return 0;
    return static_cast<double>(MonotonicNs() - win.startNs) / 1e6;
}

void SetTitle(const char* title) {
    if (win.window) SDL_SetWindowTitle(win.window, title);
}

bool Resize(int width, int height) {
    if (!win.window) return true;
    if (win.windowed) {
        SDL_SetWindowSize(win.window, width, height);
        SDL_SetWindowPosition(win.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
    if (!MakeTexture(width, height)) {
        Log("screen texture could not be created: %s", SDL_GetError());
        return false;
    }
    return true;
}

// An MP3 at another rate than the mixer's plays from a copy converted whole (music_length.h).
Mix_Music* converted = nullptr;
std::vector<std::uint8_t> convertedBytes;

void StopMusic() {
    Mix_HaltMusic();
    if (converted) Mix_FreeMusic(converted);
    converted = nullptr;
    convertedBytes = {};
}

bool StartMusic(Mix_Music* music, const char*, const std::vector<std::uint8_t>& bytes, bool loop) {
    StopMusic();
    if (Mix_GetMusicType(music) == MUS_MP3) converted = Mp3AtMixerRate(bytes, &convertedBytes);
    if (Mix_PlayMusic(converted ? converted : music, loop ? -1 : 1) == 0) return true;
    StopMusic();
    return false;
}

bool MusicPlaying(bool) {
    return Mix_PlayingMusic() != 0;
}

}  // namespace

constexpr Backend SdlBackend{
    .name = "SDL",
    .claim = Claim,
    .open = Open,
    .started = Started,
    .close = Close,
    .reset = Reset,
    .processMessages = ProcessMessages,
    .present = Present,
    .wait = Wait,
    .elapsedMs = Elapsed,
    .setTitle = SetTitle,
    .resize = Resize,
    .audioDriver = nullptr,
    .startMusic = StartMusic,
    .stopMusic = StopMusic,
    .musicPlaying = MusicPlaying,
};
static_assert(Complete(SdlBackend));

}  // namespace kit

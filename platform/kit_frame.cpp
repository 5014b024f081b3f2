// The window, the frame loop's calls and the keyboard, for both backends: SDL (a real
// window that shows the framebuffer) and headless (no window, a simulated clock, a script).
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit_internal.h"

namespace kit {

namespace {

constexpr std::int64_t FramePeriodNs = 1'000'000'000 / 60;  // rounding only; deadlines use n * 1e9 / 60
constexpr int MaxScreenSide = 8192;

std::int64_t MonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// n-th frame boundary after an anchor, exact in integer nanoseconds so nothing drifts.
std::int64_t FrameOffsetNs(std::int64_t n) {
    return n * 1'000'000'000 / 60;
}

// DirectInput key codes to SDL scancodes: the same physical keys.
SDL_Scancode ScancodeFor(int dik) {
    static const std::array<SDL_Scancode, 256> table = [] {
        std::array<SDL_Scancode, 256> t{};
        auto set = [&t](int code, SDL_Scancode sc) { t[code] = sc; };
        set(0x01, SDL_SCANCODE_ESCAPE);
        const SDL_Scancode digits[10] = {SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3, SDL_SCANCODE_4,
                                         SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7, SDL_SCANCODE_8,
                                         SDL_SCANCODE_9, SDL_SCANCODE_0};
        for (int i = 0; i < 10; ++i) set(0x02 + i, digits[i]);
        set(0x0C, SDL_SCANCODE_MINUS);
        set(0x0D, SDL_SCANCODE_EQUALS);
        set(0x0E, SDL_SCANCODE_BACKSPACE);
        set(0x0F, SDL_SCANCODE_TAB);
        const char* row1 = "QWERTYUIOP";
        for (int i = 0; i < 10; ++i)
            set(0x10 + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (row1[i] - 'A')));
        set(0x1A, SDL_SCANCODE_LEFTBRACKET);
        set(0x1B, SDL_SCANCODE_RIGHTBRACKET);
        set(0x1C, SDL_SCANCODE_RETURN);
        set(0x1D, SDL_SCANCODE_LCTRL);
        const char* row2 = "ASDFGHJKL";
        for (int i = 0; i < 9; ++i)
            set(0x1E + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (row2[i] - 'A')));
        set(0x27, SDL_SCANCODE_SEMICOLON);
        set(0x28, SDL_SCANCODE_APOSTROPHE);
        set(0x29, SDL_SCANCODE_GRAVE);
        set(0x2A, SDL_SCANCODE_LSHIFT);
        set(0x2B, SDL_SCANCODE_BACKSLASH);
        const char* row3 = "ZXCVBNM";
        for (int i = 0; i < 7; ++i)
            set(0x2C + i, static_cast<SDL_Scancode>(SDL_SCANCODE_A + (row3[i] - 'A')));
        set(0x33, SDL_SCANCODE_COMMA);
        set(0x34, SDL_SCANCODE_PERIOD);
        set(0x35, SDL_SCANCODE_SLASH);
        set(0x36, SDL_SCANCODE_RSHIFT);
        set(0x37, SDL_SCANCODE_KP_MULTIPLY);
        set(0x38, SDL_SCANCODE_LALT);
        set(0x39, SDL_SCANCODE_SPACE);
        set(0x3A, SDL_SCANCODE_CAPSLOCK);
        for (int i = 0; i < 10; ++i) set(0x3B + i, static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i));
        set(0x57, SDL_SCANCODE_F11);
        set(0x58, SDL_SCANCODE_F12);
        set(0x47, SDL_SCANCODE_KP_7);
        set(0x48, SDL_SCANCODE_KP_8);
        set(0x49, SDL_SCANCODE_KP_9);
        set(0x4A, SDL_SCANCODE_KP_MINUS);
        set(0x4B, SDL_SCANCODE_KP_4);
        set(0x4C, SDL_SCANCODE_KP_5);
        set(0x4D, SDL_SCANCODE_KP_6);
        set(0x4E, SDL_SCANCODE_KP_PLUS);
        set(0x4F, SDL_SCANCODE_KP_1);
        set(0x50, SDL_SCANCODE_KP_2);
        set(0x51, SDL_SCANCODE_KP_3);
        set(0x52, SDL_SCANCODE_KP_0);
        set(0x53, SDL_SCANCODE_KP_PERIOD);
        set(0x9C, SDL_SCANCODE_KP_ENTER);
        set(0x9D, SDL_SCANCODE_RCTRL);
        set(0xB5, SDL_SCANCODE_KP_DIVIDE);
        set(0xB8, SDL_SCANCODE_RALT);
        set(0xC7, SDL_SCANCODE_HOME);
        set(0xC8, SDL_SCANCODE_UP);
        set(0xC9, SDL_SCANCODE_PAGEUP);
        set(0xCB, SDL_SCANCODE_LEFT);
        set(0xCD, SDL_SCANCODE_RIGHT);
        set(0xCF, SDL_SCANCODE_END);
        set(0xD0, SDL_SCANCODE_DOWN);
        set(0xD1, SDL_SCANCODE_PAGEDOWN);
        set(0xD2, SDL_SCANCODE_INSERT);
        set(0xD3, SDL_SCANCODE_DELETE);
        return t;
    }();
    return dik >= 0 && dik < 256 ? table[dik] : SDL_SCANCODE_UNKNOWN;
}

struct State {
    KitBackend backend = KitBackend::Sdl;
    bool windowed = true;
    bool initialized = false;
    bool closed = false;
    int startWidth = 640, startHeight = 480;
    std::int64_t startNs = 0;  // real clock at InitKit
    long long presented = 0;
    std::uint8_t keys[256] = {};
    // Keys pressed since the last sample: a tap shorter than a frame still counts once.
    bool pressedSinceSample[SDL_NUM_SCANCODES] = {};

    // SDL
    int lockFd = -1;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    bool focused = true;
    bool minimized = false;
    // Pacing: vsync while it is trusted, else deadlines anchor + n / 60 s.
    bool vsync = false;
    bool probing = false;
    int probeGood = 0, probeBad = 0, probeSlow = 0;
    int fastStreak = 0;
    std::int64_t lastPresentNs = 0;
    std::int64_t anchorNs = 0;
    std::int64_t paceFrame = 0;
    // Paced by the timer, a frame that shows nothing new is not put on the window again: the
    // title, for one, is the same picture for as long as it stands. `shown` is the last picture
    // put there; `mustShow` asks for the next frame whatever it holds (new texture, exposed).
    PixelVector shown;
    bool mustShow = true;

    // Headless
    std::vector<HeadlessEvent> script;
    std::size_t scriptPos = 0;
    long long frameLimit = -1;
    std::function<void(int)> frameHook;
    std::int64_t extraNs = 0;  // waits and inactive spells, beyond the frames themselves
};

State state;

void ReleaseLock() {
    if (state.lockFd >= 0) close(state.lockFd);
    state.lockFd = -1;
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
    state.lockFd = fd;
    return true;
}

void Reanchor() {
    state.anchorNs = MonotonicNs();
    state.paceFrame = 0;
}

bool MakeTexture(int width, int height) {
    if (state.texture) SDL_DestroyTexture(state.texture);
    state.texture =
        SDL_CreateTexture(state.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!state.texture) return false;
    SDL_SetTextureBlendMode(state.texture, SDL_BLENDMODE_NONE);
    SDL_RenderSetLogicalSize(state.renderer, width, height);
    state.mustShow = true;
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
    if (state.texture) SDL_DestroyTexture(state.texture);
    if (state.renderer) SDL_DestroyRenderer(state.renderer);
    state.texture = nullptr;
    state.renderer = nullptr;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (accelerated)
        state.renderer =
            SDL_CreateRenderer(state.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!state.renderer) state.renderer = SDL_CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE);
    if (!state.renderer) {
        Log("renderer could not be created: %s", SDL_GetError());
        return false;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(state.renderer, &info);
    if (accelerated && RasterisedOnCpu(info)) {
        Log("OpenGL is rasterised on the CPU here");
        return CreateRenderer(false);
    }
    const char* name = info.name ? info.name : "?";
    state.vsync =
        accelerated && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 && std::strcmp(name, "software") != 0;
    state.probing = state.vsync;
    state.probeGood = state.probeBad = state.probeSlow = state.fastStreak = 0;
    state.lastPresentNs = 0;
    Reanchor();
    Framebuffer& s = Screen();
    if (!MakeTexture(s.width, s.height)) {
        Log("screen texture could not be created: %s", SDL_GetError());
        return false;
    }
    Log("renderer %s, %s", name, state.vsync ? "vsync on trial" : "paced by timer");
    return true;
}

void CloseWindow() {
    if (state.texture) SDL_DestroyTexture(state.texture);
    if (state.renderer) SDL_DestroyRenderer(state.renderer);
    if (state.window) SDL_DestroyWindow(state.window);
    state.texture = nullptr;
    state.renderer = nullptr;
    state.window = nullptr;
}

bool OpenWindow() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        Log("video could not start: %s", SDL_GetError());
        return false;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN | (state.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    state.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, state.startWidth,
                                    state.startHeight, flags);
    if (!state.window) {
        Log("window could not be created: %s", SDL_GetError());
        return false;
    }
    // Trust vsync only on a 60 Hz display, and only once presents are seen to wait for it.
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(state.window);
    bool sixty = SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate == 60;
    Log("window %d x %d, %s, video driver %s, display %d Hz", state.startWidth, state.startHeight,
        state.windowed ? "windowed" : "full screen", SDL_GetCurrentVideoDriver(), mode.refresh_rate);
    if (!CreateRenderer(sixty)) return false;
    SDL_ShowWindow(state.window);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StopTextInput();
    SDL_DisableScreenSaver();
    return true;
}

void HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        state.closed = true;
    } else if (e.type == SDL_KEYDOWN) {
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
            state.pressedSinceSample[e.key.keysym.scancode] = true;
    } else if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            state.closed = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            state.focused = false;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            state.focused = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            state.minimized = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            state.minimized = false;
            break;
        default:
            break;
        }
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
            state.mustShow = true;
            break;
        default:
            break;
        }
    }
}

int SdlProcessFrameMessages() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (!state.closed && (!state.focused || state.minimized)) {
        // Everything stands still until the window is back: no frame, no music, no CPU.
        Log("window inactive: game paused");
        MusicPause(true);
        while (!state.closed && (!state.focused || state.minimized))
            if (SDL_WaitEventTimeout(&e, 250)) HandleEvent(e);
        MusicPause(false);
        Reanchor();
        state.lastPresentNs = 0;
        state.mustShow = true;
        Log("window active again");
    }
    const Uint8* now = SDL_GetKeyboardState(nullptr);
    for (int code = 0; code < 256; ++code) {
        SDL_Scancode sc = ScancodeFor(code);
        state.keys[code] = sc != SDL_SCANCODE_UNKNOWN && (now[sc] || state.pressedSinceSample[sc]) ? 1 : 0;
    }
    std::fill(std::begin(state.pressedSinceSample), std::end(state.pressedSinceSample), false);
    return state.closed ? -1 : 0;
}

int HeadlessProcessFrameMessages() {
    long long next = state.presented + 1;
    while (state.scriptPos < state.script.size() && state.script[state.scriptPos].frame <= next) {
        const HeadlessEvent& ev = state.script[state.scriptPos++];
        switch (ev.kind) {
        case HeadlessEvent::Keys:
            std::fill(std::begin(state.keys), std::end(state.keys), 0);
            for (int code : ev.keys)
                if (code >= 0 && code < 256) state.keys[code] = 1;
            break;
        case HeadlessEvent::Inactive:
            // The clock runs on; the music, like the game, stands still.
            if (ev.ms > 0) state.extraNs += std::int64_t{ev.ms} * 1'000'000;
            break;
        case HeadlessEvent::Close:
            state.closed = true;
            break;
        }
    }
    if (state.frameLimit >= 0 && state.presented >= state.frameLimit) state.closed = true;
    return state.closed ? -1 : 0;
}

void Pace() {
    std::int64_t now = MonotonicNs();
    std::int64_t interval = state.lastPresentNs ? now - state.lastPresentNs : -1;
    state.lastPresentNs = now;
    if (state.probing && interval >= 0) {
        // Presents about one 60 Hz period apart mean vsync really paces us; quick ones prove it
        // does not. Slow ones (loading, a busy machine) tell little unless they keep coming.
        if (interval < 14'000'000)
            ++state.probeBad;
        else if (interval <= 19'500'000)
            ++state.probeGood;
        else
            ++state.probeSlow;
        if (state.probeBad >= 5 || state.probeSlow >= 30) {
            Log("vsync does not hold 60 Hz");
            if (!CreateRenderer(false)) state.closed = true;
        } else if (state.probeGood >= 20) {
            state.probing = false;
            Log("vsync holds 60 Hz: pacing by vsync");
        }
        return;
    }
    if (state.vsync) {
        // Some systems stop waiting for vsync later (a hidden or occluded window): then the
        // timer takes over rather than letting the game race.
        state.fastStreak = interval >= 0 && interval < 12'000'000 ? state.fastStreak + 1 : 0;
        if (state.fastStreak >= 10) {
            Log("vsync stopped pacing the frames");
            if (!CreateRenderer(false)) state.closed = true;
        }
        return;
    }
    std::int64_t deadline = state.anchorNs + FrameOffsetNs(++state.paceFrame);
    if (now > deadline + 4 * FramePeriodNs) {
        // After a hitch, start counting again rather than racing to catch up.
        Reanchor();
        return;
    }
    // Sleep to the deadline itself: deadlines are absolute, so a late wake-up shifts one frame
    // and is not carried into the next, and a spin would cost a core's share on every frame.
    if (deadline > now) {
        timespec ts{static_cast<time_t>(deadline / 1'000'000'000),
                    static_cast<long>(deadline % 1'000'000'000)};
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
    }
}

// Whether the screen differs from what the window shows; if so, `shown` takes the new rows
// and [*top, *bottom) is the band of rows that changed.
bool ScreenChanged(const Framebuffer& s, int* top, int* bottom) {
    std::size_t rowBytes = static_cast<std::size_t>(s.width) * sizeof(std::uint32_t);
    if (state.mustShow || state.shown.size() != s.pixels.size()) {
        state.shown.assign(s.pixels.begin(), s.pixels.end());
        state.mustShow = false;
        *top = 0;
        *bottom = s.height;
        return true;
    }
    *top = s.height;
    *bottom = 0;
    for (int y = 0; y < s.height; ++y) {
        std::size_t at = static_cast<std::size_t>(y) * s.width;
        if (std::memcmp(state.shown.data() + at, s.pixels.data() + at, rowBytes) == 0) continue;
        std::memcpy(state.shown.data() + at, s.pixels.data() + at, rowBytes);
        *top = std::min(*top, y);
        *bottom = y + 1;
    }
    return *top < *bottom;
}

void AfterPresent() {
    ++state.presented;
    if (state.frameHook) state.frameHook(static_cast<int>(state.presented));
    EndFrameDraws();
}

}  // namespace

KitBackend Backend() {
    return state.backend;
}
bool Headless() {
    return state.backend == KitBackend::Headless;
}

double ElapsedMs() {
    if (Headless()) return static_cast<double>(FrameOffsetNs(state.presented) + state.extraNs) / 1e6;
    if (!state.initialized) return 0;
    return static_cast<double>(MonotonicNs() - state.startNs) / 1e6;
}

}  // namespace kit

using kit::state;

void KitSelectBackend(KitBackend backend) {
    if (!state.initialized) state.backend = backend;
}

int ChangeWindowMode(bool windowed) {
    state.windowed = windowed;
    return 0;
}

int InitKit() {
    if (state.initialized) return 0;
    bool headless = kit::Headless();
    if (!headless && !kit::TakeLock()) {
        std::fprintf(stderr, "Brakmoor is already running.\n");
        return -1;
    }
    state.startNs = kit::MonotonicNs();
    state.closed = false;
    state.focused = true;
    state.minimized = false;
    state.initialized = true;
    kit::LogOpen();
    kit::Log("kit start, %s backend", headless ? "headless" : "SDL");
    kit::ResizeScreen(state.startWidth, state.startHeight);
    if (!headless && !kit::OpenWindow()) {
        EndKit();
        return -1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    kit::TextOpen();
    kit::MusicOpen();
    kit::Reanchor();
    return 0;
}

int EndKit() {
    if (!state.initialized) return 0;
    double seconds = kit::ElapsedMs() / 1000.0;
    kit::Log("kit end: %lld frames presented, %.2f frames per second", state.presented,
             seconds > 0 ? static_cast<double>(state.presented) / seconds : 0.0);
    kit::MusicClose();
    kit::TextClose();
    kit::ResetPictures();
    kit::CloseAllFiles();
    if (!kit::Headless()) {
        kit::CloseWindow();
        SDL_EnableScreenSaver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
    IMG_Quit();
    SDL_Quit();
    kit::ReleaseLock();
    kit::LogClose();
    state.initialized = false;
    state.closed = true;
    return 0;
}

int SetWindowTitle(const char* text) {
    if (!text) return -1;
    char title[256];
    std::snprintf(title, sizeof title, "%s", text);
    if (state.window) SDL_SetWindowTitle(state.window, title);
    return 0;
}

int SetScreenMode(int width, int height, int /*bits*/, int /*refresh*/) {
    if (width < 1 || height < 1 || width > kit::MaxScreenSide || height > kit::MaxScreenSide) return -1;
    kit::DiscardPictures();
    kit::ResetTransparentColor();
    if (!state.initialized) {
        state.startWidth = width;
        state.startHeight = height;
        return 0;
    }
    kit::ResizeScreen(width, height);
    if (state.window) {
        if (state.windowed) {
            SDL_SetWindowSize(state.window, width, height);
            SDL_SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
        }
        if (!kit::MakeTexture(width, height)) {
            kit::Log("screen texture could not be created: %s", SDL_GetError());
            return -1;
        }
    }
    kit::Log("screen mode %d x %d", width, height);
    return 0;
}

int ProcessFrameMessages() {
    if (!state.initialized || state.closed) return -1;
    return kit::Headless() ? kit::HeadlessProcessFrameMessages() : kit::SdlProcessFrameMessages();
}

int IsKeyDown(int code) {
    return code >= 0 && code < 256 && state.keys[code] ? 1 : 0;
}

int PresentBackBuffer() {
    if (!state.initialized) return -1;
    if (kit::Headless()) {
        kit::MusicAdvanceNs(kit::FrameOffsetNs(state.presented + 1) - kit::FrameOffsetNs(state.presented));
        kit::AfterPresent();
        return 0;
    }
    kit::Framebuffer& s = kit::Screen();
    if (state.texture && !state.minimized) {
        // Under vsync every frame is presented: the present is what paces the loop.
        int top = 0, bottom = s.height;
        if (state.vsync || kit::ScreenChanged(s, &top, &bottom)) {
            SDL_Rect band{0, top, s.width, bottom - top};
            SDL_UpdateTexture(state.texture, &band, s.pixels.data() + static_cast<std::size_t>(top) * s.width,
                              s.width * 4);
            SDL_RenderClear(state.renderer);
            SDL_RenderCopy(state.renderer, state.texture, nullptr, nullptr);
            SDL_RenderPresent(state.renderer);
        }
    }
    kit::Pace();
    kit::AfterPresent();
    return 0;
}

int WaitMilliseconds(int ms) {
    if (ms <= 0) return 0;
    if (kit::Headless()) {
        std::int64_t ns = std::int64_t{ms} * 1'000'000;
        state.extraNs += ns;
        kit::MusicAdvanceNs(ns);
        return 0;
    }
    std::int64_t end = kit::MonotonicNs() + std::int64_t{ms} * 1'000'000;
    for (std::int64_t now = kit::MonotonicNs(); now < end; now = kit::MonotonicNs()) {
        SDL_Event e;
        int left = static_cast<int>((end - now + 999'999) / 1'000'000);
        if (state.initialized && SDL_WaitEventTimeout(&e, left))
            kit::HandleEvent(e);
        else if (!state.initialized)
            SDL_Delay(static_cast<Uint32>(left));
    }
    // The wait was part of this frame: pace the next one from here.
    kit::Reanchor();
    return 0;
}

void KitReset() {
    EndKit();
    kit::CloseAllFiles();
    kit::ResetPictures();
    kit::ResetRaster();
    KitBackend backend = state.backend;
    state = kit::State{};
    state.backend = backend;
}

void HeadlessSetScript(std::vector<HeadlessEvent> events) {
    state.script = std::move(events);
    state.scriptPos = 0;
}

void HeadlessSetFrameLimit(int n) {
    state.frameLimit = n;
}

void HeadlessSetFrameHook(std::function<void(int frame)> hook) {
    state.frameHook = std::move(hook);
}

void HeadlessSetKeyDown(int code, bool down) {
    if (code >= 0 && code < 256) state.keys[code] = down ? 1 : 0;
}

double HeadlessClockMs() {
    return static_cast<double>(kit::FrameOffsetNs(state.presented) + state.extraNs) / 1e6;
}

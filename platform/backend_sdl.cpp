// The SDL backend: a real window that shows the framebuffer, paced at 60 frames a second by
// vsync where it truly holds 60 Hz and by a sleep-based timer otherwise; one instance at a time;
// everything stands still while the window is inactive or the player pauses. The window opens
// scaled to the desktop, may be resized and made fullscreen; the frame inside is scaled to fit
// (present.cpp). The player's keys stand for the game's, and pause, mute and set the volume.
#include <SDL.h>

#include <SDL_mixer.h>

#include <algorithm>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <string>

#include "gamepad.h"
#include "kit_backend.h"
#include "kit_internal.h"
#include "present.h"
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
    bool paused = false;             // by the player: stands as an inactive window does, whatever the focus
    std::uint64_t noticesShown = 0;  // the notices' version the renderer last drew
    // Keys pressed since the last sample: a tap shorter than a frame still counts once.
    bool pressedSinceSample[SDL_NUM_SCANCODES] = {};
    // Keys that toggled fullscreen: never the game's, until released.
    bool toggleKey[SDL_NUM_SCANCODES] = {};
    // Without an accelerated renderer the frame goes straight onto the window's own surface.
    SurfacePresenter surface;
    bool fullscreen = false;
    int scale = 1;                  // the window's multiple of the screen while the player leaves it be
    int givenW = 0, givenH = 0;     // the window size we asked for last
    bool playerSized = false;       // the player resized or maximised the window
    SDL_Rect restore{};             // the window's place and size to come back to from fullscreen
    bool decorationsKnown = false;  // the window manager's frame has been seen
    std::int64_t openedNs = 0;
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

Window win;
Pacing pace;
// Through the renderer and paced by the timer, a frame that shows nothing new is not put on the
// window again: the title, for one, is the same picture for as long as it stands.
ShownFrame shown;

// --- Window, renderer and events ---

void Reanchor() {
    pace.anchorNs = MonotonicNs();
    pace.paceFrame = 0;
}

// The screen the game sets on its first frame: the window is sized for it from the start, so
// that it does not jump a frame later.
constexpr int GameWidth = 800, GameHeight = 600;

// Only drivers that show a window: the one the player names in SDL_VIDEODRIVER, or X11 or
// Wayland where their display variable is set. Left to itself, SDL falls back to its offscreen
// driver, and a game nobody can see runs until it is killed.
bool StartVideo() {
#ifdef _WIN32
    // The window's pixels are the display's own, so that whole multiples stay crisp on a scaled
    // desktop instead of being stretched by the system.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
    const char* named = std::getenv("SDL_VIDEODRIVER");
    if (named && *named) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
        std::fprintf(stderr, "Brakmoor: video driver %s could not start: %s\n", named, SDL_GetError());
        Log("video driver %s could not start: %s", named, SDL_GetError());
        return false;
    }
#ifdef _WIN32
    // Windows always has its desktop.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    std::fprintf(stderr, "Brakmoor: the window could not be opened: %s\n", SDL_GetError());
    Log("video could not start: %s", SDL_GetError());
    return false;
#else
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool hasX11 = x11 && *x11, hasWayland = wayland && *wayland;
    if (!hasX11 && !hasWayland) {
        std::fprintf(stderr,
                     "Brakmoor: no display found: neither DISPLAY nor WAYLAND_DISPLAY is set "
                     "(SDL_VIDEODRIVER may name a video driver).\n");
        Log("no display found: neither DISPLAY nor WAYLAND_DISPLAY is set");
        return false;
    }
    std::string tried;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (!((hasX11 && std::strcmp(driver, "x11") == 0) ||
              (hasWayland && std::strcmp(driver, "wayland") == 0)))
            continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (started) return true;
        tried += std::string(tried.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
    }
    if (tried.empty()) tried = "this SDL has neither an X11 nor a Wayland driver";
    std::fprintf(stderr, "Brakmoor: no display found (%s).\n", tried.c_str());
    Log("no display found (%s)", tried.c_str());
    return false;
#endif
}

SDL_Rect UsableArea(int display) {
    SDL_Rect r{0, 0, GameWidth, GameHeight};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0) SDL_GetDisplayBounds(display, &r);
    return r;
}

// Drawable pixels per window unit: above 1 where the desktop has a content scale.
double PixelRatio() {
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(win.window, &w, &h);
    SDL_GetWindowSizeInPixels(win.window, &pw, &ph);
    return w > 0 && pw > 0 ? static_cast<double>(pw) / w : 1.0;
}

// The window's size in window mode, in window units: the size the player last gave it, where it
// still fits; else the scale asked for, or the largest that fits within 90 % of the desktop.
// Sizes count in drawable pixels so that whole multiples stay whole on a scaled desktop.
void ChooseWindowSize(const SDL_Rect& usable, int decoW, int decoH, double ratio, int* w, int* h) {
    const KitPresentation& p = Presentation();
    const int fitW = usable.w - decoW, fitH = usable.h - decoH;
    win.playerSized =
        p.windowWidth > 0 && p.windowHeight > 0 && p.windowWidth <= fitW && p.windowHeight <= fitH;
    if (win.playerSized) {
        *w = p.windowWidth;
        *h = p.windowHeight;
        return;
    }
    const int pixelsW = static_cast<int>(usable.w * ratio), pixelsH = static_cast<int>(usable.h * ratio);
    const int most = std::max(
        1, std::min(static_cast<int>(fitW * ratio) / GameWidth, static_cast<int>(fitH * ratio) / GameHeight));
    win.scale = p.scale > 0 ? std::min(p.scale, most)
                            : StartScale(GameWidth, GameHeight, pixelsW, pixelsH,
                                         static_cast<int>(decoW * ratio), static_cast<int>(decoH * ratio));
    *w = static_cast<int>(std::lround(win.scale * GameWidth / ratio));
    *h = static_cast<int>(std::lround(win.scale * GameHeight / ratio));
}

void GiveSize(int w, int h) {
    win.givenW = w;
    win.givenH = h;
    SDL_SetWindowSize(win.window, w, h);
}

// Centres the window, decorations included, on the usable area of its display.
void CentreWindow(int w, int h) {
    const SDL_Rect usable = UsableArea(std::max(0, SDL_GetWindowDisplayIndex(win.window)));
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(win.window, &top, &left, &bottom, &right) != 0)
        top = left = bottom = right = 0;
    const int x = usable.x + std::max(0, (usable.w - w - left - right) / 2) + left;
    const int y = usable.y + std::max(0, (usable.h - h - top - bottom) / 2) + top;
    SDL_SetWindowPosition(win.window, x, y);
    win.restore = {x, y, w, h};
}

// Once the window manager has framed the window, its decorations count: size and place again,
// unless the player has taken the window over meanwhile.
void SettleDecorations() {
    if (win.decorationsKnown || !win.window) return;
    if (win.fullscreen || win.playerSized || MonotonicNs() - win.openedNs > 3'000'000'000) {
        win.decorationsKnown = true;
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(win.window, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right == 0)
        return;
    win.decorationsKnown = true;
    int w, h;
    ChooseWindowSize(UsableArea(std::max(0, SDL_GetWindowDisplayIndex(win.window))), left + right,
                     top + bottom, PixelRatio(), &w, &h);
    if (w != win.givenW || h != win.givenH) {
        GiveSize(w, h);
        Log("window %d x %d within the decorations (scale %d)", w, h, win.scale);
    }
    CentreWindow(w, h);
}

// While paused, inactive or minimized, the game stands still.
bool Standing() {
    return !win.focused || win.minimized || win.paused;
}

void Redraw() {
    shown.Invalidate();
    win.surface.Invalidate();
}

// Borderless fullscreen on the window's display, and back to the window's earlier size and
// place.
void SetFullscreen(bool on) {
    if (on == win.fullscreen || !win.window) return;
    if (on) {
        SDL_GetWindowPosition(win.window, &win.restore.x, &win.restore.y);
        SDL_GetWindowSize(win.window, &win.restore.w, &win.restore.h);
    }
    if (SDL_SetWindowFullscreen(win.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log("fullscreen could not be %s: %s", on ? "entered" : "left", SDL_GetError());
        return;
    }
    win.fullscreen = on;
    if (!on) {
        GiveSize(win.restore.w, win.restore.h);
        SDL_SetWindowPosition(win.window, win.restore.x, win.restore.y);
    }
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    Presentation().fullscreen = on;
    PresentationChanged();
    Redraw();
    if (on)
        Log("fullscreen");
    else
        Log("windowed, %d x %d at %d, %d", win.restore.w, win.restore.h, win.restore.x, win.restore.y);
}

// A new size from the window manager. One that is not the size we gave is the player's own
// (dragged, maximised), to be remembered; sizes of fullscreen, and stale ones queued before a
// later change, are not.
void WindowSized(int w, int h) {
    Redraw();
    if (win.fullscreen || (SDL_GetWindowFlags(win.window) & SDL_WINDOW_FULLSCREEN)) return;
    int nowW = 0, nowH = 0;
    SDL_GetWindowSize(win.window, &nowW, &nowH);
    if (w != nowW || h != nowH || (w == win.givenW && h == win.givenH)) return;
    win.playerSized = true;
    win.givenW = w;
    win.givenH = h;
    Presentation().windowWidth = w;
    Presentation().windowHeight = h;
    PresentationChanged();
    Log("window resized to %d x %d", w, h);
}

// The action the player gave a key to, or -1 (always for a tool's window).
int ActionOf(int scancode) {
    if (!PlayerKeysOn()) return -1;
    const KitKeyMap& keys = Presentation().keys;
    for (int a = 0; a < KitActionCount; ++a)
        if (std::find(keys[a].begin(), keys[a].end(), scancode) != keys[a].end()) return a;
    return -1;
}

void TogglePause() {
    win.paused = !win.paused;
    SetPauseNotice(win.paused);
    Log(win.paused ? "paused by the player" : "pause ended by the player");
}

void MusicNotice() {
    const KitPresentation& p = Presentation();
    ShowNotice(p.muted ? std::string("MUSIC MUTED") : "MUSIC " + std::to_string(p.music));
}

// The window's own keys: pause, mute, volume. False for any other key.
bool WindowCommand(int scancode) {
    KitPresentation& p = Presentation();
    switch (static_cast<KitAction>(ActionOf(scancode))) {
    case KitAction::Pause:
        TogglePause();
        return true;
    case KitAction::Mute:
        p.muted = !p.muted;
        break;
    case KitAction::VolumeDown:
    case KitAction::VolumeUp: {
        const bool up = static_cast<KitAction>(ActionOf(scancode)) == KitAction::VolumeUp;
        p.music = std::clamp(p.music + (up ? 10 : -10), 0, KitMaxVolume);
        p.muted = false;
        break;
    }
    default:
        return false;
    }
    ApplyMusicVolume();
    PresentationChanged();
    MusicNotice();
    Log("music %s, volume %d", p.muted ? "muted" : "on", p.music);
    return true;
}

bool TogglesFullscreen(const SDL_Keysym& key) {
    if (key.scancode == SDL_SCANCODE_F11) return true;
    return (key.scancode == SDL_SCANCODE_RETURN || key.scancode == SDL_SCANCODE_KP_ENTER) &&
           (key.mod & KMOD_ALT) && !(key.mod & (KMOD_CTRL | KMOD_GUI | KMOD_SHIFT));
}

bool MakeTexture(int width, int height) {
    if (win.texture) SDL_DestroyTexture(win.texture);
    win.texture =
        SDL_CreateTexture(win.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
    if (!win.texture) return false;
    SDL_SetTextureBlendMode(win.texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(win.texture, Presentation().scaling == KitScaling::Smooth ? SDL_ScaleModeLinear
                                                                                      : SDL_ScaleModeNearest);
    shown.Invalidate();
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

void DropRenderer() {
    if (win.texture) SDL_DestroyTexture(win.texture);
    if (win.renderer) SDL_DestroyRenderer(win.renderer);
    win.texture = nullptr;
    win.renderer = nullptr;
}

// With a GPU, an accelerated renderer scales for free, with vsync where the display runs at
// 60 Hz. Without one, the frame goes onto the window's own surface (the X server's shared
// memory), scaled on the CPU and sent only where it changed: a GPU-less OpenGL would burn a
// core rasterising one textured square, and SDL's software renderer sends the whole window on
// every present.
bool CreateRenderer(bool accelerated, bool vsync) {
    DropRenderer();
    win.surface.Reset();
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    pace.vsync = false;
    const char* name = "window surface";
    if (accelerated) {
        win.renderer = SDL_CreateRenderer(win.window, -1,
                                          SDL_RENDERER_ACCELERATED | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0));
        SDL_RendererInfo info{};
        if (win.renderer) SDL_GetRendererInfo(win.renderer, &info);
        if (win.renderer && RasterisedOnCpu(info)) {
            Log("OpenGL is rasterised on the CPU here");
            DropRenderer();
        }
        if (win.renderer) {
            name = info.name ? info.name : "?";
            pace.vsync = vsync && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        }
    }
    pace.probing = pace.vsync;
    pace.probeGood = pace.probeBad = pace.probeSlow = pace.fastStreak = 0;
    pace.lastPresentNs = 0;
    Reanchor();
    if (!win.renderer && !SDL_GetWindowSurface(win.window)) {
        // Some drivers (Wayland) offer no surface of their own: any renderer at all beats none.
        Log("the window has no surface to draw on (%s): any renderer then", SDL_GetError());
        win.renderer = SDL_CreateRenderer(win.window, -1, 0);
        SDL_RendererInfo info{};
        if (win.renderer && SDL_GetRendererInfo(win.renderer, &info) == 0 && info.name) name = info.name;
    }
    if (win.renderer) {
        Framebuffer& s = Screen();
        if (!MakeTexture(s.width, s.height)) {
            Log("screen texture could not be created: %s", SDL_GetError());
            return false;
        }
    } else if (!SDL_GetWindowSurface(win.window)) {
        Log("no renderer could be created: %s", SDL_GetError());
        return false;
    }
    Log("renderer %s, %s scaling, %s", name, KitScalingName(Presentation().scaling),
        pace.vsync ? "vsync on trial" : "paced by timer");
    return true;
}

// Vsync let us down: the timer paces from now on, on the same renderer where it can.
bool DropVsync() {
    if (win.renderer && SDL_RenderSetVSync(win.renderer, 0) == 0) {
        pace.vsync = pace.probing = false;
        shown.Invalidate();  // under vsync nothing kept track of what the texture holds
        Reanchor();
        Log("paced by timer");
        return true;
    }
    return CreateRenderer(win.renderer != nullptr, false);
}

void CloseWindow() {
    DropRenderer();
    if (win.window) SDL_DestroyWindow(win.window);
    win.window = nullptr;
    win.surface.Reset();
}

bool OpenWindow() {
    if (!StartVideo()) return false;
    win.fullscreen = !win.windowed || Presentation().fullscreen;
    const SDL_Rect usable = UsableArea(0);
    int w, h;
    ChooseWindowSize(usable, 0, 0, 1.0, &w, &h);
    const Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (win.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    win.window = SDL_CreateWindow("", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!win.window) {
        Log("window could not be created: %s", SDL_GetError());
        return false;
    }
    const double ratio = PixelRatio();
    if (ratio != 1.0) ChooseWindowSize(usable, 0, 0, ratio, &w, &h);
    GiveSize(w, h);
    CentreWindow(w, h);
    // Trust vsync only on a 60 Hz display, and only once presents are seen to wait for it.
    SDL_DisplayMode mode{};
    int display = SDL_GetWindowDisplayIndex(win.window);
    bool sixty = SDL_GetDesktopDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate == 60;
    if (win.playerSized)
        Log("window %d x %d as last left", w, h);
    else
        Log("window %d x %d (scale %d on a usable %d x %d)", w, h, win.scale, usable.w, usable.h);
    Log("%s, %s scaling, %.2f pixels per unit, video driver %s, display %d Hz",
        win.fullscreen ? "fullscreen" : "windowed", KitScalingName(Presentation().scaling), ratio,
        SDL_GetCurrentVideoDriver(), mode.refresh_rate);
    // A display that reports no refresh rate is a virtual one (Xvfb, a VNC server): no GPU there,
    // and loading a CPU-rasterised OpenGL only to drop it costs most of a second at start.
    if (!CreateRenderer(mode.refresh_rate > 0, sixty)) return false;
    SDL_ShowWindow(win.window);
    SDL_ShowCursor(win.fullscreen ? SDL_DISABLE : SDL_ENABLE);
    win.openedNs = MonotonicNs();
    // Choices given on the command line are remembered like the player's own.
    PresentationChanged();
    SDL_StopTextInput();
    SDL_DisableScreenSaver();
    return true;
}

// A point of the window (in window units) in the frame's coordinates; false outside the frame.
bool FramePoint(int wx, int wy, int* fx, int* fy) {
    const Framebuffer& s = Screen();
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(win.window, &pw, &ph);
    const FrameRect to = FitFrame(s.width, s.height, pw, ph, Presentation().scaling == KitScaling::Integer);
    if (to.w <= 0 || to.h <= 0) return false;
    const double ratio = PixelRatio();
    *fx = static_cast<int>(std::floor((wx * ratio - to.x) * s.width / to.w));
    *fy = static_cast<int>(std::floor((wy * ratio - to.y) * s.height / to.h));
    return *fx >= 0 && *fy >= 0 && *fx < s.width && *fy < s.height;
}

unsigned ButtonBit(Uint8 button) {
    return button == SDL_BUTTON_LEFT ? 1u : button == SDL_BUTTON_RIGHT ? 2u : 0u;
}

// Closing ends the loop, unless a tool answers close requests itself.
void CloseAsked() {
    if (CloseHeld())
        NoteCloseRequest();
    else
        win.closed = true;
}

void HandleEvent(const SDL_Event& e) {
    // A pad's Guide button pauses as the pause key does; presses of the others made meanwhile do
    // not count, as while the window is inactive.
    if (e.type == SDL_CONTROLLERBUTTONDOWN && e.cbutton.button == SDL_CONTROLLER_BUTTON_GUIDE &&
        PlayerKeysOn()) {
        if (win.focused && !win.minimized) TogglePause();
        return;
    }
    if (PadsSdlEvent(e, !Standing())) return;
    if (e.type == SDL_QUIT) {
        CloseAsked();
    } else if (e.type == SDL_MOUSEBUTTONDOWN && ButtonBit(e.button.button)) {
        int x = 0, y = 0;
        if (FramePoint(e.button.x, e.button.y, &x, &y)) NotePointerPress(x, y, ButtonBit(e.button.button));
    } else if (e.type == SDL_KEYDOWN) {
        const bool known = e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES;
        if (TogglesFullscreen(e.key.keysym)) {
            if (known) win.toggleKey[e.key.keysym.scancode] = true;
            if (!e.key.repeat) SetFullscreen(!win.fullscreen);
        } else if (known && ActionOf(e.key.keysym.scancode) >= KitGameActions) {
            if (!e.key.repeat) WindowCommand(e.key.keysym.scancode);
        } else if (known) {
            win.pressedSinceSample[e.key.keysym.scancode] = true;
            NoteKeyPress(DikFor(e.key.keysym.scancode), (e.key.keysym.mod & KMOD_CTRL) != 0,
                         (e.key.keysym.mod & KMOD_SHIFT) != 0);
        }
    } else if (e.type == SDL_KEYUP) {
        if (e.key.keysym.scancode >= 0 && e.key.keysym.scancode < SDL_NUM_SCANCODES)
            win.toggleKey[e.key.keysym.scancode] = false;
    } else if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            CloseAsked();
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            WindowSized(e.window.data1, e.window.data2);
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            Redraw();
            break;
        default:
            break;
        }
    }
}

// --- The keys of the coming frame ---

// Keys held now, plus keys pressed and released since the last sample. The game's six keys are
// the player's keys for them; any other key the player gave no use counts as itself (a recording
// keeps Escape, say).
void SampleKeyboard() {
    const Uint8* now = SDL_GetKeyboardState(nullptr);
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
        if (win.toggleKey[sc] && !now[sc]) win.toggleKey[sc] = false;  // up unseen
    auto held = [&](int sc) {
        return sc > SDL_SCANCODE_UNKNOWN && sc < SDL_NUM_SCANCODES && !win.toggleKey[sc] &&
               (now[sc] || win.pressedSinceSample[sc]);
    };
    KeySet down{};
    for (int code = 0; code < 256; ++code) {
        const int sc = ScancodeFor(code);
        if (sc != SDL_SCANCODE_UNKNOWN && ActionOf(sc) < 0) down[code] = held(sc);
    }
    const KitKeyMap& keys = Presentation().keys;
    for (int a = 0; a < KitGameActions && PlayerKeysOn(); ++a) {
        const int code = GameKeyCode(static_cast<KitAction>(a));
        down[code] = std::any_of(keys[a].begin(), keys[a].end(), held);
    }
    SampleKeys(down);
    std::fill(std::begin(win.pressedSinceSample), std::end(win.pressedSinceSample), false);
}

// The mouse for tools: where it is over the frame and which buttons are down.
void SamplePointer() {
    int wx = 0, wy = 0, x = 0, y = 0;
    const Uint32 buttons = SDL_GetMouseState(&wx, &wy);
    const bool over = win.window && SDL_GetMouseFocus() == win.window && FramePoint(wx, wy, &x, &y);
    NotePointer(over, x, y,
                (buttons & SDL_BUTTON(SDL_BUTTON_LEFT) ? 1u : 0u) |
                    (buttons & SDL_BUTTON(SDL_BUTTON_RIGHT) ? 2u : 0u));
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
            if (!DropVsync()) win.closed = true;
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
            if (!DropVsync()) win.closed = true;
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

void ShowStill();

// --- The table's entries ---

bool Claim() {
    if (!InstanceLockSkipped() && !TakeInstanceLock()) return false;
    win.startNs = MonotonicNs();
    win.running = true;
    return true;
}

bool Open(bool windowed) {
    win.windowed = windowed;
    win.closed = false;
    win.focused = true;
    win.minimized = false;
    win.paused = false;
    SetPauseNotice(false);
    // The window is sized for the game's own screen (GameWidth x GameHeight), set on its first
    // frame, not for the kit's default that the framebuffer has now.
    if (!OpenWindow()) return false;
    PadsSdlOpen();
    return true;
}

void Started() {
    Reanchor();
}

void Close() {
    NotifyPresentation(true);
    PadsSdlClose();
    CloseWindow();
    SDL_EnableScreenSaver();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    ReleaseInstanceLock();
    win.running = false;
}

void Reset() {
    ResetNotices();
    KitUsePlayerKeys(false);
    win = Window{};
    pace = Pacing{};
    shown = ShownFrame{};
}

int ProcessMessages() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (!win.closed && Standing()) {
        // Everything stands still until the window is back and the pause over: no frame, no
        // music, no CPU. Either is recorded as an inactive spell: the game saw nothing else.
        Log(win.paused ? "game paused" : "window inactive: game paused");
        MusicPause(true);
        const std::int64_t pausedAt = MonotonicNs();
        while (!win.closed && Standing()) {
            ShowStill();
            if (SDL_WaitEventTimeout(&e, 250)) HandleEvent(e);
        }
        MusicPause(false);
        NoteInactive(
            static_cast<int>(std::min<std::int64_t>((MonotonicNs() - pausedAt) / 1'000'000, INT_MAX)));
        Reanchor();
        pace.lastPresentNs = 0;
        Redraw();
        // Keys tapped while the game stood still are not the game's.
        std::fill(std::begin(win.pressedSinceSample), std::end(win.pressedSinceSample), false);
        Log("game on again");
    }
    SettleDecorations();
    NotifyPresentation(false);
    SampleKeyboard();
    SamplePointer();
    return win.closed ? -1 : 0;
}

// Through the renderer: the changed band into the texture, the texture scaled onto the window's
// drawable pixels, centred on black, the notices over it. `still`: the last frame again while
// the game stands, shown only when something in the window changed.
void PresentRendered(const Framebuffer& s, bool still = false) {
    const std::uint64_t notices = NoticesVersion(MonotonicNs());
    // Under vsync every frame is presented: the present is what paces the loop.
    int top = 0, bottom = s.height;
    if (!pace.vsync || still) {
        bool whole = false;
        if (!shown.Take(s, ScreenVersion(), &whole, ScreenChangesSince)) {
            if (notices == win.noticesShown) return;
            top = bottom = 0;  // the texture holds the frame already
        } else if (!whole) {
            top = shown.Bands().front().top;
            bottom = shown.Bands().back().bottom;
        }
    }
    win.noticesShown = notices;
    SDL_Rect band{0, top, s.width, bottom - top};
    if (bottom > top)
        SDL_UpdateTexture(win.texture, &band, s.pixels.data() + static_cast<std::size_t>(top) * s.width,
                          s.width * 4);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(win.renderer, &outW, &outH);
    const FrameRect to =
        FitFrame(s.width, s.height, outW, outH, Presentation().scaling == KitScaling::Integer);
    const SDL_Rect where{to.x, to.y, to.w, to.h};
    SDL_SetRenderDrawColor(win.renderer, 0, 0, 0, 255);
    SDL_RenderClear(win.renderer);
    SDL_RenderCopy(win.renderer, win.texture, nullptr, &where);
    for (const NoticeFill& f : LayoutNotices(to)) {
        SDL_SetRenderDrawColor(win.renderer, (f.colour >> 16) & 0xFF, (f.colour >> 8) & 0xFF, f.colour & 0xFF,
                               255);
        const SDL_Rect r{f.rect.x, f.rect.y, f.rect.w, f.rect.h};
        SDL_RenderFillRect(win.renderer, &r);
    }
    SDL_RenderPresent(win.renderer);
}

// The last frame and the notices while the game stands still, when they changed or the window
// was exposed; nothing at all while minimized.
void ShowStill() {
    if (!win.window || win.minimized) return;
    if (win.renderer && win.texture)
        PresentRendered(Screen(), true);
    else if (!win.renderer)
        win.surface.Present(win.window, Screen(), ScreenVersion(), Presentation().scaling, ScreenChangesSince,
                            NoticesVersion(MonotonicNs()));
}

void Present() {
    Framebuffer& s = Screen();
    if (win.window && !win.minimized) {
        if (win.renderer && win.texture)
            PresentRendered(s);
        else if (!win.renderer)
            win.surface.Present(win.window, s, ScreenVersion(), Presentation().scaling, ScreenChangesSince,
                                NoticesVersion(MonotonicNs()));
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
    if (!win.fullscreen && !win.playerSized) {
        // The window keeps its multiple of the screen; a size the player chose stays.
        const double ratio = PixelRatio();
        const int w = static_cast<int>(std::lround(width * win.scale / ratio));
        const int h = static_cast<int>(std::lround(height * win.scale / ratio));
        if (w != win.givenW || h != win.givenH) {
            GiveSize(w, h);
            CentreWindow(w, h);
        }
    }
    Redraw();
    if (win.renderer && !MakeTexture(width, height)) {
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
    .logToStateFolder = true,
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

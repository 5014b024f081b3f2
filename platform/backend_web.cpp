// The browser backend: the framebuffer goes onto the page's canvas, frames are paced by the
// browser's animation frames at 60 a second, keys, pads and the touch buttons come from the
// page (web/page.js), and the game stands still while the tab is hidden or unfocused. The page
// itself is single-threaded: every wait hands control back to the browser through ASYNCIFY.
#include <SDL_mixer.h>
#include <emscripten.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include "gamepad.h"
#include "kit_backend.h"
#include "kit_internal.h"
#include "music_length.h"
#include "present.h"

// --- The page's side (web/page.js keeps its state in Module.page) ---

// Waits for the next animation frame that is due at 60 a second (or for the page to go
// inactive, so the frame loop can stand still in processMessages).
EM_JS(void, WebNextFrame, (),
      { return Asyncify.handleSleep(function(wakeUp) { Module.page.nextFrame(wakeUp); }); });
EM_JS(void, WebSleep, (int ms),
      { return Asyncify.handleSleep(function(wakeUp) { setTimeout(wakeUp, ms); }); });
EM_JS(int, WebActive, (), { return Module.page.active() ? 1 : 0; });
EM_JS(void, WebShow, (const std::uint32_t* pixels, int width, int height),
      { Module.page.show(pixels, width, height); });
EM_JS(void, WebSampleKeys, (std::uint8_t * down), { Module.page.sampleKeys(down); });
// Pad slot i (0-3 the browser's gamepads, 4 the touch buttons): -1 when absent, else the
// KitPadButton bits held, with the left stick in *x, *y.
EM_JS(int, WebPad, (int i, int* x, int* y), { return Module.page.pad(i, x, y); });
EM_JS(void, WebSetTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, WebScreenSize, (int width, int height), { Module.page.screenSize(width, height); });
EM_JS(int, WebFilePending, (const char* path),
      { return Module.page.filePending(UTF8ToString(path)) ? 1 : 0; });
EM_JS(int, WebTakeScaling, (), { return Module.page.takeScaling(); });
EM_JS(void, WebScaling, (int scaling), { Module.page.scaling(scaling); });

namespace kit {

namespace {

constexpr int PadSlots = 5;

struct Page {
    bool running = false;
    double startMs = 0;
    std::uint64_t shownVersion = 0;
    bool padThere[PadSlots] = {};
    // When a piece ends is decided on the frames, as in the replay runner: the page's trace is
    // the runner's at every frame, whatever the sound device's own timing.
    FrameMusicClock music;
};

Page page;

void ShowScaling() {
    WebScaling(static_cast<int>(Presentation().scaling));
}

// A scaling chosen in the page since the last frame becomes the player's choice, remembered as
// the window's is.
void TakeScaling() {
    const int chosen = WebTakeScaling();
    if (chosen < 0 || chosen > static_cast<int>(KitScaling::Smooth)) return;
    const KitScaling scaling = static_cast<KitScaling>(chosen);
    if (scaling == Presentation().scaling) return;
    Presentation().scaling = scaling;
    PresentationChanged();
    Log("%s scaling", KitScalingName(scaling));
}

void SamplePagePads() {
    for (int i = 0; i < PadSlots; ++i) {
        int x = 0, y = 0;
        const int held = WebPad(i, &x, &y);
        if (held < 0) {
            if (page.padThere[i]) PadDetach(i);
            page.padThere[i] = false;
            continue;
        }
        if (!page.padThere[i]) PadAttach(i, i == PadSlots - 1 ? "touch buttons" : "browser gamepad");
        page.padThere[i] = true;
        PadSetButtons(i, static_cast<unsigned>(held));
        PadStick(i, x, y);
    }
}

bool Claim() {
    // No lock: every tab is a game of its own, and its storage is the browser's.
    page.running = true;
    page.startMs = emscripten_get_now();
    return true;
}

bool Open(bool) {
    page.shownVersion = 0;
    page.music.Reset();
    ShowScaling();
    return true;
}

void Started() {}

void Close() {
    NotifyPresentation(true);
    page.running = false;
    page.music.Reset();
}

void Reset() {
    page = Page{};
}

int ProcessMessages() {
    if (!WebActive()) {
        // Everything stands still until the page is back: no frame, no music.
        Log("page inactive: game paused");
        MusicPause(true);
        const double pausedAt = emscripten_get_now();
        while (!WebActive()) WebSleep(100);
        MusicPause(false);
        NoteInactive(static_cast<int>(std::min<double>(emscripten_get_now() - pausedAt, INT_MAX)));
        page.shownVersion = 0;
        Log("page active again");
    }
    TakeScaling();
    NotifyPresentation(false);
    SamplePagePads();
    KeySet down{};
    WebSampleKeys(reinterpret_cast<std::uint8_t*>(down.data()));
    SampleKeys(down);
    return 0;
}

void Present() {
    Framebuffer& s = Screen();
    if (ScreenVersion() != page.shownVersion) {
        WebShow(s.pixels.data(), s.width, s.height);
        page.shownVersion = ScreenVersion();
    }
    WebNextFrame();
    const long long n = FramesPresented();
    page.music.Advance(FrameOffsetNs(n + 1) - FrameOffsetNs(n));
}

void Wait(int ms) {
    WebSleep(ms);
    page.music.Advance(std::int64_t{ms} * 1'000'000);
}

double Elapsed() {
    return page.running ? emscripten_get_now() - page.startMs : 0;
}

void SetTitle(const char* title) {
    WebSetTitle(title);
}

bool Resize(int width, int height) {
    WebScreenSize(width, height);
    page.shownVersion = 0;
    return true;
}

// Music arrives after the game has started, the pieces a stage needs first: one asked for
// before it is here is waited for, so that the game goes on exactly as with every file at hand.
void AwaitFile(const char* path) {
    while (WebFilePending(path)) WebSleep(20);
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

bool StartMusic(Mix_Music* music, const char* path, const std::vector<std::uint8_t>& bytes, bool loop) {
    StopMusic();
    if (Mix_GetMusicType(music) == MUS_MP3) converted = Mp3AtMixerRate(bytes, &convertedBytes);
    if (Mix_PlayMusic(converted ? converted : music, loop ? -1 : 1) != 0) {
        StopMusic();
        return false;
    }
    page.music.Start(music, path, bytes, loop);
    return true;
}

bool MusicPlaying(bool loop) {
    return page.music.Playing(loop);
}

}  // namespace

constexpr Backend WebBackend{
    .name = "web",
    .claim = Claim,
    .logToStateFolder = false,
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
    .awaitFile = AwaitFile,
};
static_assert(Complete(WebBackend));

}  // namespace kit

// The headless backend: no window and no sound heard. Time is simulated (each frame exactly
// 1/60 s, waits and inactive spells added), the keyboard and the window's fate come from a
// script, and music is followed on the simulated clock from the piece's decoded length.
#include <SDL_mixer.h>

#include <algorithm>
#include <functional>

#include "gamepad.h"
#include "kit_backend.h"
#include "kit_internal.h"
#include "music_length.h"

namespace kit {

namespace {

struct Headless {
    std::vector<HeadlessEvent> script;
    std::size_t scriptPos = 0;
    long long frameLimit = -1;
    bool closed = false;
    KeySet held{};             // as the script left them
    std::int64_t extraNs = 0;  // waits and inactive spells, beyond the frames themselves
    // The clock the music hears: frames and waits, not inactive spells.
    FrameMusicClock music;
};

Headless state;

// The script's one pad, plugged in from the first frame when the script uses it.
constexpr int ScriptPad = 0;

void PlugScriptPad() {
    for (const HeadlessEvent& ev : state.script) {
        if (ev.kind == HeadlessEvent::Pad || ev.kind == HeadlessEvent::Stick) {
            PadAttach(ScriptPad, "script pad");
            return;
        }
    }
}

double ClockMs() {
    return static_cast<double>(FrameOffsetNs(FramesPresented()) + state.extraNs) / 1e6;
}

// One script event, in the message handling before its frame. New kinds of event go here.
void Apply(const HeadlessEvent& ev) {
    switch (ev.kind) {
    case HeadlessEvent::Keys:
        state.held = KeysHeld(ev);
        break;
    case HeadlessEvent::Inactive:
        // The clock runs on; the music, like the game, stands still.
        if (ev.ms > 0) state.extraNs += std::int64_t{ev.ms} * 1'000'000;
        break;
    case HeadlessEvent::Close:
        state.closed = true;
        break;
    case HeadlessEvent::Pad:
        PadSetButtons(ScriptPad, ev.buttons);
        break;
    case HeadlessEvent::Stick:
        PadStick(ScriptPad, ev.stickX, ev.stickY);
        break;
    }
}

bool Claim() {
    return true;
}

bool Open(bool) {
    state.closed = false;
    state.music.Reset();
    return true;
}

void Started() {}

void Close() {
    state.music.Reset();
    ResetPads();
}

void Reset() {
    state = Headless{};
}

int ProcessMessages() {
    long long next = FramesPresented() + 1;
    if (next == 1 && state.scriptPos == 0) PlugScriptPad();
    while (state.scriptPos < state.script.size() && state.script[state.scriptPos].frame <= next)
        Apply(state.script[state.scriptPos++]);
    if (state.frameLimit >= 0 && FramesPresented() >= state.frameLimit) state.closed = true;
    SampleKeys(state.held);
    return state.closed ? -1 : 0;
}

void Present() {
    long long n = FramesPresented();
    state.music.Advance(FrameOffsetNs(n + 1) - FrameOffsetNs(n));
}

void Wait(int ms) {
    std::int64_t ns = std::int64_t{ms} * 1'000'000;
    state.extraNs += ns;
    state.music.Advance(ns);
}

void SetTitle(const char*) {}

bool Resize(int, int) {
    return true;
}

bool StartMusic(Mix_Music* music, const char* path, const std::vector<std::uint8_t>& bytes, bool loop) {
    state.music.Start(music, path, bytes, loop);
    return true;
}

void StopMusic() {}

bool MusicPlaying(bool loop) {
    return state.music.Playing(loop);
}

}  // namespace

constexpr Backend HeadlessBackend{
    .name = "headless",
    .claim = Claim,
    .logToStateFolder = false,
    .open = Open,
    .started = Started,
    .close = Close,
    .reset = Reset,
    .processMessages = ProcessMessages,
    .present = Present,
    .wait = Wait,
    .elapsedMs = ClockMs,
    .setTitle = SetTitle,
    .resize = Resize,
    // No sound is heard; the dummy driver still lets SDL_mixer decode.
    .audioDriver = "dummy",
    .startMusic = StartMusic,
    .stopMusic = StopMusic,
    .musicPlaying = MusicPlaying,
};
static_assert(Complete(HeadlessBackend));

}  // namespace kit

void HeadlessSetScript(std::vector<HeadlessEvent> events) {
    kit::state.script = std::move(events);
    kit::state.scriptPos = 0;
}

void HeadlessSetFrameLimit(int n) {
    kit::state.frameLimit = n;
}

void HeadlessSetKeyDown(int code, bool down) {
    if (code < 0 || code >= 256) return;
    kit::state.held[code] = down;
    kit::SetSampledKey(code, down);
}

double HeadlessClockMs() {
    return kit::ClockMs();
}

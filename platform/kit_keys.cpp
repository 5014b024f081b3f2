// The keys the game sees: one sample per frame, whichever backend took it. Anything that must
// see exactly what the game saw (a recorder, say) hooks in at SampleKeys. Also the player's own
// keys by name: which physical keys stand for the game's six and for the window's own.
#include <SDL.h>

#include <string>

#include "gamepad.h"
#include "kit_internal.h"
#include "kit_present.h"

namespace kit {

namespace {
KeySet sampled{};
}

void SampleKeys(const KeySet& down) {
    sampled = down;
    SamplePads(&sampled);  // keyboard and pads together: a key held on either counts
    FeedAndObserve(&sampled);
}

void SetSampledKey(int code, bool down) {
    if (code >= 0 && code < 256) sampled[code] = down;
}

KeySet KeysHeld(const HeadlessEvent& keys) {
    KeySet held{};
    for (int code : keys.keys)
        if (code >= 0 && code < 256) held[code] = true;
    return held;
}

int GameKeyCode(KitAction action) {
    switch (action) {
    case KitAction::Up:
        return KeyUp;
    case KitAction::Down:
        return KeyDown;
    case KitAction::Left:
        return KeyLeft;
    case KitAction::Right:
        return KeyRight;
    case KitAction::Start:
        return KeyR;
    case KitAction::Back:
        return KeyZ;
    default:
        return -1;
    }
}

void ResetKeys() {
    sampled.fill(false);
    ResetPads();
    ResetInput();
}

}  // namespace kit

int IsKeyDown(int code) {
    return code >= 0 && code < 256 && kit::sampled[code] ? 1 : 0;
}

const char* KitActionName(KitAction action) {
    static constexpr const char* Names[KitActionCount] = {
        "up", "down", "left", "right", "start", "back", "pause", "mute", "volume_down", "volume_up",
    };
    const int i = static_cast<int>(action);
    return i >= 0 && i < KitActionCount ? Names[i] : "";
}

KitKeyMap KitDefaultKeys() {
    return {{
        {SDL_SCANCODE_UP, SDL_SCANCODE_W},
        {SDL_SCANCODE_DOWN, SDL_SCANCODE_S},
        {SDL_SCANCODE_LEFT, SDL_SCANCODE_A},
        {SDL_SCANCODE_RIGHT, SDL_SCANCODE_D},
        {SDL_SCANCODE_R},
        {SDL_SCANCODE_Z},
        {SDL_SCANCODE_P, SDL_SCANCODE_PAUSE},
        {SDL_SCANCODE_M},
        {SDL_SCANCODE_MINUS},
        {SDL_SCANCODE_EQUALS},
    }};
}

int KitKeyFromName(std::string_view name) {
    if (name.empty()) return -1;
    const SDL_Scancode key = SDL_GetScancodeFromName(std::string(name).c_str());
    return key == SDL_SCANCODE_UNKNOWN ? -1 : static_cast<int>(key);
}

std::string KitKeyName(int key) {
    if (key <= SDL_SCANCODE_UNKNOWN || key >= SDL_NUM_SCANCODES) return "";
    return SDL_GetScancodeName(static_cast<SDL_Scancode>(key));
}

bool KitKeyFree(int key) {
    return key != SDL_SCANCODE_F11;
}

// The keys the game sees: one sample per frame, whichever backend took it. Anything that must
// see exactly what the game saw (a recorder, say) hooks in at SampleKeys.
#include "gamepad.h"
#include "kit_internal.h"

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

void ResetKeys() {
    sampled.fill(false);
    ResetPads();
    ResetInput();
}

}  // namespace kit

int IsKeyDown(int code) {
    return code >= 0 && code < 256 && kit::sampled[code] ? 1 : 0;
}

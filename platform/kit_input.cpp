// The keys the game saw, told to an observer (the recorder), and a recorded run played in place
// of the keyboard and pads.
#include <algorithm>

#include "kit_internal.h"

namespace kit {

namespace {

struct Playback {
    std::vector<HeadlessEvent> events;
    std::size_t next = 0;
    int endFrame = 0;  // the first frame the player has again
    bool active = false;
    KeySet held{};
};

KitInputObserver observer;
Playback playback;

int ComingFrame() {
    return static_cast<int>(FramesPresented() + 1);
}

}  // namespace

void NoteInactive(int ms) {
    if (observer.inactive) observer.inactive(ComingFrame(), ms);
}

void NoteClosed() {
    if (observer.closed) observer.closed(ComingFrame());
}

void FeedAndObserve(KeySet* sampled) {
    if (playback.active) {
        const int frame = ComingFrame();
        while (playback.next < playback.events.size() && playback.events[playback.next].frame <= frame) {
            const HeadlessEvent& e = playback.events[playback.next++];
            if (e.kind == HeadlessEvent::Keys) playback.held = KeysHeld(e);
        }
        if (frame >= playback.endFrame) {
            playback.active = false;
            Log("recorded run over at frame %d: the player takes over", frame);
        } else {
            *sampled = playback.held;
        }
    }
    if (observer.keys) observer.keys(ComingFrame(), sampled->data());
}

void ResetInput() {
    observer = KitInputObserver{};
    playback = Playback{};
}

}  // namespace kit

void KitObserveInput(KitInputObserver observer) {
    kit::observer = std::move(observer);
}

void KitPlayInput(std::vector<HeadlessEvent> events) {
    kit::Playback p;
    // A close ends the run; without one it ends after its last event, whose keys still count
    // for that frame.
    auto close = std::find_if(events.begin(), events.end(),
                              [](const HeadlessEvent& e) { return e.kind == HeadlessEvent::Close; });
    p.endFrame = close != events.end() ? close->frame : events.empty() ? 1 : events.back().frame + 1;
    if (close != events.end()) events.erase(close, events.end());
    p.events = std::move(events);
    p.active = p.endFrame > 1;
    kit::playback = std::move(p);
}

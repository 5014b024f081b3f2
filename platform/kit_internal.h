// Shared between the kit's own source files; nothing outside platform/ includes this.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#include "kit.h"
#include "kit_control.h"
#include "kit_present.h"

namespace kit {

// --- Start, stop and the frame loop (kit_dispatch.cpp) ---
// Milliseconds since InitKit: simulated in the headless backend, real otherwise.
double ElapsedMs();
// Frames presented since the start (or the last KitReset).
long long FramesPresented();

// --- The system (system_posix.cpp, system_windows.cpp) ---
// The clock never goes back.
std::int64_t MonotonicNs();
// The n-th frame boundary after an anchor, exact in integer nanoseconds so nothing drifts.
constexpr std::int64_t FrameOffsetNs(std::int64_t n) {
    return n * 1'000'000'000 / 60;
}
constexpr std::int64_t FramePeriodNs = 1'000'000'000 / 60;  // rounded; deadlines use FrameOffsetNs
// Sleeps until the monotonic clock reads ns (at once if it has passed).
void SleepUntilNs(std::int64_t ns);
// A descriptor for reading the bytes of a regular file as they are, or -1: a folder or a pipe
// would read as garbage or hang.
int OpenRegularFile(const char* path);
// One instance at a time: false only when another process holds the lock. The system frees it
// when the process ends, however it ends.
bool TakeInstanceLock();
void ReleaseInstanceLock();
// Whole huge pages, aligned to one, zero-filled and already backed; nullptr when refused.
constexpr std::size_t HugePage = 2u << 20;
void* AllocatePages(std::size_t bytes);
void FreePages(void* p, std::size_t bytes) noexcept;
// A picture file mapped read-only and populated at once: the decoder reads the page cache in
// place, with no copy and no fresh buffer to fault in page by page (costly in a start-up that
// loads seven full-screen pictures).
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    // False with *why set when the path names no regular file of 1 to maxBytes bytes.
    bool Open(const char* path, std::int64_t maxBytes, const char** why);
    const std::uint8_t* Bytes() const { return static_cast<const std::uint8_t*>(data_); }
    std::size_t Size() const { return size_; }

private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};
// The font the game's texts are drawn with: a fixed-pitch Japanese gothic face. False when there
// is none.
struct FontChoice {
    std::string file;  // UTF-8
    int index = 0;
    std::string family;
};
bool FindTextFont(FontChoice* choice);
// The languages the desktop asks for, most wanted first, as gettext would try them.
std::vector<std::string> DesktopLanguages();

// --- The keys the game sees (kit_keys.cpp) ---
// One sample per frame, taken at the end of each backend's message handling; IsKeyDown answers
// from it until the next one. Indexed by DirectInput key code.
using KeySet = std::array<bool, 256>;
void SampleKeys(const KeySet& down);
void SetSampledKey(int code, bool down);
// The keys a script's Keys event holds down, and no others.
KeySet KeysHeld(const HeadlessEvent& keys);  // tools that drive the rules without a frame loop
void ResetKeys();
// The DirectInput code the game reads for one of its six actions (-1 for the window's own).
int GameKeyCode(KitAction action);
// DirectInput key code to the SDL scancode of the same physical key (kit_keycodes.cpp).
int ScancodeFor(int code);
// And back: 0 for a key the DirectInput codes do not name.
int DikFor(int scancode);

// --- Tools' mouse, typed keys and close requests (kit_tool_input.cpp), fed by the backend ---
void NoteKeyPress(int code, bool ctrl, bool shift);
void NotePointerPress(int x, int y, unsigned button);
void NotePointer(bool inside, int x, int y, unsigned held);
void ToolInputSample();  // at the end of each message handling
bool CloseHeld();
void NoteCloseRequest();
bool InstanceLockSkipped();
void ResetToolInput();
// What the input observer and a played run must hear of besides the samples (kit_input.cpp).
void NoteInactive(int ms);
void NoteClosed();
// Replaces the sample with a played run's keys while it lasts, then tells the observer.
void FeedAndObserve(KeySet* sampled);
void ResetInput();

// --- Log (kit_log.cpp) ---
// Log.txt where the game runs; with stateFallback, in the state folder when that cannot be
// written (an installed game run by a user).
void LogOpen(bool stateFallback = false);
void LogClose();
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- Pixel memory (kit_raster.cpp) ---
// Large pixel buffers (the screen, full-screen pictures) come straight from the system in
// 2 MB-aligned blocks marked for huge pages and filled in at once: touching a fresh buffer
// page by page costs a fault every 4 KB, which dominates start-up on a virtual machine.
// Small buffers come from the heap as usual.
void* AllocatePixels(std::size_t bytes);
void FreePixels(void* p, std::size_t bytes) noexcept;

template <class T>
struct PixelAllocator {
    using value_type = T;
    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(AllocatePixels(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { FreePixels(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PixelAllocator<U>&) const noexcept {
        return true;
    }
};
using PixelVector = std::vector<std::uint32_t, PixelAllocator<std::uint32_t>>;

// --- Framebuffer and drawing (kit_raster.cpp) ---
// The one picture both backends draw into, 0x00RRGGBB row by row. Screen and back buffer
// share it: the game clears and redraws every frame, so nothing tells them apart.
struct Framebuffer {
    int width = 0;
    int height = 0;
    PixelVector pixels;
};
// The screen with every queued draw in it. Only the kit's own drawing may write its pixels.
Framebuffer& Screen();
void ResizeScreen(int width, int height);

// Draw calls are queued and put into the screen when its pixels are wanted (the present, a
// screenshot, a tool). A frame that repeats the last drawn one call for call from its clear on
// (the title, a still picture) is then not drawn at all: the screen already shows it, and the
// unchanged version tells the present there is nothing to compare or send.
struct QueuedDraw {
    enum Kind : std::uint8_t { Clear, Box, Line, Image, Text };
    Kind kind = Clear;
    bool transparent = false;  // Image
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::uint32_t value = 0;   // the colour, or an Image's handle
    std::uint32_t textAt = 0;  // where a Text's characters start in the frame's text store
    bool operator==(const QueuedDraw&) const = default;
};
void QueueDraw(const QueuedDraw& draw, const char* text = nullptr);
// Puts the queued draws into the screen; called before anything reads it or changes what a
// queued draw would show (pictures discarded, the font closed). A frame drawn over the last one
// from the same clear is drawn only where its calls differ from the last frame's.
void FlushDraws();
// Flushes, and forgets the last drawn frame: the same calls may draw otherwise from now on
// (handles reused, another font).
void DrawSourcesChanging();
// Changes whenever the screen's pixels may have.
std::uint64_t ScreenVersion();
// Screen pixels [left, right) x [top, bottom).
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return left >= right || top >= bottom; }
    bool operator==(const PixelRect&) const = default;
};
// Rectangles outside which no pixel has changed since the screen had the given version; null
// when that is no longer known (too long ago, or a new screen since).
const std::vector<PixelRect>* ScreenChangesSince(std::uint64_t version);
// The drawing itself, in the files that own pictures and glyphs: only the pixels inside `clip`
// (within the screen) are written, exactly those a draw without it would write there.
void DrawImageNow(Framebuffer& s, const QueuedDraw& draw, const PixelRect& clip);
void DrawTextNow(Framebuffer& s, const QueuedDraw& draw, const char* text, const PixelRect& clip);
// The screen pixels a draw may write (empty when none).
PixelRect ImageArea(const Framebuffer& s, const QueuedDraw& draw);
PixelRect TextArea(const Framebuffer& s, const QueuedDraw& draw, const char* text);
bool RecordingDraws();
void RecordDraw(KitDrawOp&& op);
void EndFrameDraws();  // after the frame hook: the frame's list starts over
void ResetRaster();
void SetRgb(KitDrawOp& op, KitColor color);
KitDrawOp MakeOp(KitDrawOp::Kind kind, int x1 = 0, int y1 = 0, int x2 = 0, int y2 = 0);

// --- Pictures (kit_images.cpp) ---
void DiscardPictures();  // handles made so far name nothing from now on
void ResetPictures();
void ResetTransparentColor();

// --- Text (kit_text.cpp) ---
void TextOpen();
void TextClose();

// --- Music (kit_music.cpp) ---
void MusicOpen();
void MusicClose();
void MusicPause(bool paused);  // while the window is inactive
// The player's volume and mute (KitPresentation) on the music; the piece plays on at any
// volume, silent or not, so that it ends when it would have.
void ApplyMusicVolume();

// --- Files (kit_files.cpp) ---
void CloseAllFiles();

}  // namespace kit

// Showing the game's fixed-size frame in a window of any size: where the frame goes, how large the
// window starts, and, where no GPU helps, scaling on the CPU only what changed since the last frame.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kit_present.h"
#include "kit_internal.h"

namespace kit {

struct FrameRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const FrameRect&) const = default;
};

// Where a frameW x frameH frame goes in an areaW x areaH area, centred, its aspect kept. With
// `whole`, the largest whole multiple that fits, so every game pixel is an exact square; an area
// smaller than the frame itself shrinks it as `whole` off would.
FrameRect FitFrame(int frameW, int frameH, int areaW, int areaH, bool whole);

// The largest whole multiple of the frame whose window, decorations (decoW, decoH) included,
// fits within 90 % of the usable area; 1 when not even that does.
int StartScale(int frameW, int frameH, int usableW, int usableH, int decoW, int decoH);

// Scales a 0x00RRGGBB frame into a region of a 0x00RRGGBB picture: nearest neighbour (exact
// pixel replication at whole multiples) or bilinear. Any band of source pixels can be scaled on
// its own, with the very result a full scale would give there.
class SoftScaler {
public:
    void Configure(int srcW, int srcH, FrameRect to, bool smooth);
    const FrameRect& Target() const { return to_; }
    // Writes every destination pixel that depends on source columns [left, right) of rows
    // [top, bottom); returns the destination rectangle written (empty when nothing depends).
    FrameRect Scale(const std::uint32_t* src, int srcPitch, int left, int top, int right, int bottom,
                    std::uint32_t* dst, int dstPitch) const;

private:
    struct Axis {
        std::vector<int> base;            // source index per destination index
        std::vector<std::uint16_t> frac;  // smooth: weight of base + 1, 0 to 256
        // Destination indices [first, last) that depend on source indices [from, to).
        void Span(int from, int to, bool smooth, int* first, int* last) const;
    };
    static void Build(Axis& a, int src, int dst, bool smooth);
    int srcW_ = 0, srcH_ = 0;
    bool smooth_ = false;
    FrameRect to_;
    Axis cols_, rows_;
};

// The frame as a window last showed it, to tell what changed since: the rows that differ, in
// bands with the columns that differ in them (nearby rows merge, since every rectangle sent has a
// cost of its own). A frame of the version shown last is not compared at all.
class ShownFrame {
public:
    struct Band {
        int top, bottom, left, right;
    };
    // The next frame is shown whole, whatever it holds (new size, exposed, a new texture).
    void Invalidate() { whole_ = true; }
    // Where a frame may differ from its earlier version (null: anywhere); ScreenChangesSince.
    using ChangesSince = const std::vector<PixelRect>* (*)(std::uint64_t version);
    // Takes the frame in: false when nothing changed; true with *whole when all of it is to be
    // shown anew, otherwise with the Bands() that changed. With `changesSince`, only where it
    // says is compared.
    bool Take(const Framebuffer& frame, std::uint64_t version, bool* whole,
              ChangesSince changesSince = nullptr);
    const std::vector<Band>& Bands() const { return bands_; }
    const std::uint32_t* Pixels() const { return pixels_.data(); }

private:
    PixelVector pixels_;
    std::vector<Band> bands_;
    std::vector<std::pair<int, int>> spans_;  // per row, the columns to compare
    std::uint64_t version_ = 0;
    bool whole_ = true;
};

// --- Notices: a few words for the player over the picture ---
// The pause and the music's volume are told over the scaled picture, in the window's own pixels:
// never in the game's frame, which the replay runner and the trace see unchanged.

// "PAUSED" for as long as the pause lasts.
void SetPauseNotice(bool on);
// A line shown for a second (a new one replaces it).
void ShowNotice(std::string text);
// Changes whenever what is to be shown does, a line's second running out by `nowNs` included.
std::uint64_t NoticesVersion(std::int64_t nowNs);
void ResetNotices();

// One filled rectangle of a notice, in window pixels.
struct NoticeFill {
    FrameRect rect;
    std::uint32_t colour;  // 0x00RRGGBB
};
// The rectangles that draw the notices, in order, over a picture shown at `picture`: lettering
// of the pictures' own font at a whole multiple that grows with the picture, on a framed dark
// box centred on it. Empty when there is nothing to show. The first one covers all the others.
std::vector<NoticeFill> LayoutNotices(const FrameRect& picture);
// Fills them into 0x00RRGGBB pixels of a w x h area, clipped to it.
void FillNotices(const std::vector<NoticeFill>& fills, std::uint32_t* pixels, int pitch, int w, int h);

// Puts frames on an SDL window's own surface (the X server's shared memory on X11), scaled by
// SoftScaler and sent in the small rectangles that changed: the cheap way without a GPU.
class SurfacePresenter {
public:
    // The next frame is drawn and sent whole (new size, exposed, back from a pause).
    void Invalidate() { shown_.Invalidate(); }
    void Reset();
    // False when the window has no usable surface.
    // `version` is the frame's ScreenVersion: the same one as last time shows nothing new.
    // `notices` (LayoutNotices over the picture) are drawn over it; `noticesVersion` tells when
    // they change.
    bool Present(SDL_Window* window, const Framebuffer& frame, std::uint64_t version, KitScaling scaling,
                 ShownFrame::ChangesSince changesSince = nullptr, std::uint64_t noticesVersion = 0);

private:
    ShownFrame shown_;
    std::vector<std::uint32_t> staging_;  // for a surface of another pixel format
    std::vector<SDL_Rect> rects_;
    SoftScaler scaler_;
    int surfaceW_ = 0, surfaceH_ = 0;
    KitScaling scaling_ = KitScaling::Integer;
    std::uint64_t noticesVersion_ = 0;
};

// The player's presentation choices for this run and what became of them (present.cpp).
KitPresentation& Presentation();
// Tells the observer, if any, once the choices have changed and then held still for a moment
// (a window dragged to a new size changes it many times); `now` forces it out.
void PresentationChanged();
void NotifyPresentation(bool now);
// KitUsePlayerKeys: whether the player's keys and the window's own keys count.
bool PlayerKeysOn();

}  // namespace kit

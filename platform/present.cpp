// Showing the game's frame in the window: where it goes, scaling it on the CPU, the notices over
// it, and the player's choices for the window.
#include "present.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>

namespace kit {

// Gives the largest centred rectangle of the frame's shape. With `whole` it takes a whole
// multiple, but an area smaller than the frame (k = 0) falls through to the fractional fit and
// shrinks it. A 640 x 480 frame in 1000 x 700 gives 640 x 480 at (180, 110) with `whole`, and 933
// x 700 at (33, 0) without.
FrameRect FitFrame(int frameW, int frameH, int areaW, int areaH, bool whole) {
    if (frameW <= 0 || frameH <= 0 || areaW <= 0 || areaH <= 0) return {};
    int k = std::min(areaW / frameW, areaH / frameH);
    int w, h;
    if (whole && k >= 1) {
        w = frameW * k;
        h = frameH * k;
    } else if (static_cast<long long>(areaW) * frameH <= static_cast<long long>(areaH) * frameW) {
        w = areaW;
        // The floor of one keeps an extremely narrow area from rounding the other side down to
        // nothing.
        h = std::max(1, static_cast<int>(static_cast<long long>(areaW) * frameH / frameW));
    } else {
        h = areaH;
        w = std::max(1, static_cast<int>(static_cast<long long>(areaH) * frameW / frameH));
    }
    return {(areaW - w) / 2, (areaH - h) / 2, w, h};
}

// Tries the next multiple until one side no longer fits, and returns 1 even when the frame itself
// is too big. For 640 x 480 without decorations, 1920 x 1080 gives 2 (9600 <= 9720 in height),
// while 1920 x 1040 gives 1 (9600 > 9360).
int StartScale(int frameW, int frameH, int usableW, int usableH, int decoW, int decoH) {
    int k = 1;
    // 10 * size <= 9 * usable: within 90 %, in whole numbers.
    while (10LL * ((k + 1) * frameW + decoW) <= 9LL * usableW &&
           10LL * ((k + 1) * frameH + decoH) <= 9LL * usableH)
        ++k;
    return k;
}

// --- SoftScaler ---

void SoftScaler::Build(Axis& a, int src, int dst, bool smooth) {
    a.base.assign(static_cast<std::size_t>(std::max(dst, 0)), 0);
    a.frac.assign(a.base.size(), 0);
    for (int d = 0; d < dst; ++d) {
        // Three source pixels over four destination pixels give bases 0, 1, 1, 2.
        if (!smooth) {
            // The source pixel under the destination pixel's centre: at a whole multiple, each
            // source pixel exactly k times.
            a.base[d] = static_cast<int>((2LL * d + 1) * src / (2LL * dst));
            continue;
        }
        // Pixel centres line up: s = (d + 0.5) * src / dst - 0.5, in 1/256 steps.
        long long s256 = ((2LL * d + 1) * src * 256) / (2LL * dst) - 128;
        // Centres at the edges fall outside the source, so they are held to its first and last
        // pixel. Two pixels over four give -64, 64, 192 and 320, clamped to 0, 64, 192 and 256:
        // bases 0, 0, 0, 1 with fractions 0, 64, 192, 0.
        s256 = std::clamp<long long>(s256, 0, (src - 1) * 256LL);
        a.base[d] = static_cast<int>(s256 >> 8);
        // A zero fraction on the last source pixel tells Scale not to read the neighbour after it,
        // which does not exist.
        a.frac[d] = a.base[d] + 1 < src ? static_cast<std::uint16_t>(s256 & 255) : 0;
    }
}

// Finds the destination pixels [first, last) that depend on source pixels [from, to). The binary
// search works because `base` never decreases. For two pixels over four without smoothing, the
// bases are 0, 0, 1, 1, so source pixel 1 gives 2 to 4.
void SoftScaler::Axis::Span(int from, int to, bool smooth, int* first, int* last) const {
    // A smooth destination pixel also reads base + 1.
    int lo = smooth ? from - 1 : from;
    *first = static_cast<int>(std::lower_bound(base.begin(), base.end(), lo) - base.begin());
    *last = static_cast<int>(std::lower_bound(base.begin(), base.end(), to) - base.begin());
}

// Must run before Scale and again whenever the source size, target or smoothing changes, as Scale
// relies on both axis tables. The tables count from the target's own corner; its offset is added
// only when drawing.
void SoftScaler::Configure(int srcW, int srcH, FrameRect to, bool smooth) {
    srcW_ = srcW;
    srcH_ = srcH;
    to_ = to;
    smooth_ = smooth;
    Build(cols_, srcW, to.w, smooth);
    Build(rows_, srcH, to.h, smooth);
}

namespace {

// Blends with weight f of 256 for b, f being 0 to 255. Blue times 256 still fits in 16 bits, so it
// cannot spill into red; the masks then drop the fractions and the top byte. Channels 0 and 255 at
// f = 128 give 127.
inline std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    // Red and blue together, then green: two multiplies for three channels.
    std::uint32_t rb = ((a & 0xFF00FF) * (256 - f) + (b & 0xFF00FF) * f) >> 8;
    std::uint32_t g = ((a & 0x00FF00) * (256 - f) + (b & 0x00FF00) * f) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

// Redraws only what the given source rectangle affects and returns the area written, in `dst`
// coordinates, so the caller can pass on just that. Both pitches count pixels, not bytes. The
// source rectangle is clipped here, but the target is not, so `dst` must hold all of it.
FrameRect SoftScaler::Scale(const std::uint32_t* src, int srcPitch, int left, int top, int right, int bottom,
                            std::uint32_t* dst, int dstPitch) const {
    int x0, x1, y0, y1;
    cols_.Span(std::max(left, 0), std::min(right, srcW_), smooth_, &x0, &x1);
    rows_.Span(std::max(top, 0), std::min(bottom, srcH_), smooth_, &y0, &y1);
    if (x0 >= x1 || y0 >= y1) return {};
    const int* cb = cols_.base.data();
    const std::uint16_t* cf = cols_.frac.data();
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* out = dst + static_cast<std::ptrdiff_t>(to_.y + y) * dstPitch + to_.x;
        const int sy = rows_.base[y];
        // Starting after y0 keeps the index valid and ensures that the line copied was written by
        // this call. At three times the size, one line in three is scaled and two are copied.
        if (!smooth_ && y > y0 && rows_.base[y - 1] == sy) {
            // Same source row as the line above: copy it.
            std::memcpy(out + x0, out - dstPitch + x0, static_cast<std::size_t>(x1 - x0) * 4);
            continue;
        }
        const std::uint32_t* row = src + static_cast<std::ptrdiff_t>(sy) * srcPitch;
        if (!smooth_) {
            for (int x = x0; x < x1; ++x) out[x] = row[cb[x]];
            continue;
        }
        const std::uint32_t fy = rows_.frac[y];
        // With no vertical fraction the same row serves twice, so the last source row never leads
        // to a read past the picture.
        const std::uint32_t* below = fy ? row + srcPitch : row;
        for (int x = x0; x < x1; ++x) {
            const int sx = cb[x];
            const int sx1 = cf[x] ? sx + 1 : sx;
            // Blends along the two source rows first, then between the results.
            std::uint32_t top = Mix(row[sx], row[sx1], cf[x]);
            std::uint32_t low = Mix(below[sx], below[sx1], cf[x]);
            out[x] = Mix(top, low, fy);
        }
    }
    return {to_.x + x0, to_.y + y0, x1 - x0, y1 - y0};
}

// --- ShownFrame ---

bool ShownFrame::Take(const Framebuffer& frame, std::uint64_t version, bool* whole,
                      ChangesSince changesSince) {
    // Bands describe a partial change only. When `*whole` is set they stay empty and the caller
    // must redraw everything.
    bands_.clear();
    *whole = whole_ || pixels_.size() != frame.pixels.size();
    // An invalidated copy is taken again even if the version is the same.
    if (!*whole && version == version_) return false;
    // Asked before `version_` is overwritten, since the list must cover everything since the copy
    // held here. A null list means that every row is compared in full.
    const std::vector<PixelRect>* changed = !*whole && changesSince ? changesSince(version_) : nullptr;
    version_ = version;
    if (*whole) {
        pixels_.assign(frame.pixels.begin(), frame.pixels.end());
        whole_ = false;
        return true;
    }
    const int w = frame.width, h = frame.height;
    // {w, 0} is an empty span that the min and max below can widen; {0, w} is a full row.
    spans_.assign(static_cast<std::size_t>(h), changed ? std::pair{w, 0} : std::pair{0, w});
    if (changed) {
        // Rectangles sharing a row merge into one span. The gap between them is compared too,
        // which costs time but misses nothing.
        for (const PixelRect& r : *changed) {
            const int l = std::max(r.left, 0), rt = std::min(r.right, w);
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, h) && l < rt; ++y) {
                spans_[y].first = std::min(spans_[y].first, l);
                spans_[y].second = std::max(spans_[y].second, rt);
            }
        }
    }
    for (int y = 0; y < h; ++y) {
        int l = spans_[y].first, r = spans_[y].second;
        if (l >= r) continue;
        const std::uint32_t* a = frame.pixels.data() + static_cast<std::size_t>(y) * w;
        std::uint32_t* b = pixels_.data() + static_cast<std::size_t>(y) * w;
        // Past this test at least one pixel differs, which is what stops the two trimming loops
        // below without a bounds check.
        if (std::memcmp(a + l, b + l, static_cast<std::size_t>(r - l) * 4) == 0) continue;
        while (a[l] == b[l]) ++l;
        while (a[r - 1] == b[r - 1]) --r;
        std::memcpy(b + l, a + l, static_cast<std::size_t>(r - l) * 4);
        // Nearby changed rows share a band, including the unchanged rows between them. With a band
        // ending at bottom 10, row 17 joins it (gap 7) and row 18 opens a new one (gap 8).
        if (!bands_.empty() && y - bands_.back().bottom < 8) {
            Band& last = bands_.back();
            last.bottom = y + 1;
            last.left = std::min(last.left, l);
            last.right = std::max(last.right, r);
        } else {
            bands_.push_back({y, y + 1, l, r});
        }
    }
    // A new version with identical pixels gives false, so nothing is drawn for it.
    return !bands_.empty();
}

// --- Notices ---

namespace {

// The pictures' own lettering (tools/pictures/art/font.txt): '= c' opens a glyph of nine rows of
// five, '#' is ink.
constexpr std::string_view LetteringText =
#include "lettering.inc"
    ;
// The advance leaves one blank column between letters, and the line height two blank rows.
constexpr int GlyphW = 5, GlyphH = 9, GlyphAdvance = 6, GlyphLine = 11;

// Parsed once, on first use. Each glyph becomes one string of up to 45 characters, row after row,
// so pixel (gx, gy) is at gy * 5 + gx.
const std::map<char, std::string>& Lettering() {
    static const std::map<char, std::string> glyphs = [] {
        std::map<char, std::string> g;
        char current = 0;
        std::size_t at = 0;
        while (at < LetteringText.size()) {
            std::size_t end = LetteringText.find('\n', at);
            if (end == std::string_view::npos) end = LetteringText.size();
            std::string_view line = LetteringText.substr(at, end - at);
            at = end + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.size() == 3 && line[0] == '=' && line[1] == ' ') {
                current = line[2];
                // A glyph listed twice keeps its later drawing instead of joining both.
                g[current].clear();
            } else if (current && line.size() == GlyphW && g[current].size() < GlyphW * GlyphH &&
                       line.find_first_not_of(".#") == std::string_view::npos) {
                g[current] += line;
            }
        }
        return g;
    }();
    return glyphs;
}

// `version` rises whenever the visible notices change; the presenter compares it with the one it
// last drew.
struct Notices {
    bool paused = false;
    std::string text;
    std::int64_t untilNs = 0;
    std::uint64_t version = 1;
};

Notices notices;

}  // namespace

// Repeating the current state must not raise the version, as that would redraw the whole window.
void SetPauseNotice(bool on) {
    if (notices.paused == on) return;
    notices.paused = on;
    ++notices.version;
}

// Replaces a text still showing and gives the new one a full second.
void ShowNotice(std::string text) {
    notices.text = std::move(text);
    notices.untilNs = MonotonicNs() + 1'000'000'000;
    ++notices.version;
}

// A text expires only when this is called, so it has to be polled even while the frame stands
// still. `nowNs` must come from the same clock as MonotonicNs. The pause notice has no time limit.
std::uint64_t NoticesVersion(std::int64_t nowNs) {
    if (!notices.text.empty() && nowNs >= notices.untilNs) {
        notices.text.clear();
        ++notices.version;
    }
    return notices.version;
}

void ResetNotices() {
    notices = Notices{};
}

// The fills are in painting order: the border's full box, its dark inside, then one square per
// inked letter pixel. Present relies on the first one covering the whole box.
std::vector<NoticeFill> LayoutNotices(const FrameRect& picture) {
    std::vector<std::string> lines;
    if (notices.paused) lines.push_back("PAUSED");
    if (!notices.text.empty()) lines.push_back(notices.text);
    std::vector<NoticeFill> fills;
    if (lines.empty() || picture.w <= 0 || picture.h <= 0) return fills;
    // Three window pixels to a letter's pixel on an 800 x 600 picture, more as it grows, never
    // under two: readable at any size the window takes.
    const int k = std::max(2, (3 * std::min(picture.h, picture.w * 3 / 4) + 300) / 600);
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    const int pad = 4 * k, border = k;
    // The last advance's blank column is left off: "PAUSED" at k = 3 is (6 * 6 - 1) * 3 = 105
    // wide.
    const int textW = (static_cast<int>(longest) * GlyphAdvance - 1) * k;
    // The last line counts seven of its nine rows; the lowest two may reach into the padding,
    // which is four letter pixels deep.
    const int textH = (static_cast<int>(lines.size()) * GlyphLine - (GlyphLine - 7)) * k;
    const int boxW = textW + 2 * (pad + border), boxH = textH + 2 * (pad + border);
    const FrameRect box{picture.x + (picture.w - boxW) / 2, picture.y + (picture.h - boxH) / 2, boxW, boxH};
    fills.push_back({box, 0xE0E0E0});
    fills.push_back({{box.x + border, box.y + border, box.w - 2 * border, box.h - 2 * border}, 0x101820});
    const std::map<char, std::string>& glyphs = Lettering();
    for (std::size_t l = 0; l < lines.size(); ++l) {
        const std::string& line = lines[l];
        const int lineW = (static_cast<int>(line.size()) * GlyphAdvance - 1) * k;
        const int x0 = box.x + (box.w - lineW) / 2;
        const int y0 = box.y + border + pad + static_cast<int>(l) * GlyphLine * k;
        for (std::size_t c = 0; c < line.size(); ++c) {
            auto glyph = glyphs.find(line[c]);
            // An unknown character still takes up its advance, because positions come from the
            // index.
            if (glyph == glyphs.end()) continue;
            for (int gy = 0; gy < GlyphH; ++gy) {
                for (int gx = 0; gx < GlyphW; ++gx) {
                    const std::size_t i = static_cast<std::size_t>(gy * GlyphW + gx);
                    if (i >= glyph->second.size() || glyph->second[i] != '#') continue;
                    fills.push_back(
                        {{x0 + (static_cast<int>(c) * GlyphAdvance + gx) * k, y0 + gy * k, k, k}, 0xFFFFFF});
                }
            }
        }
    }
    return fills;
}

// Clips each fill to the w x h area, so a box wider than the window is cut off, not written
// outside it. `pitch` counts pixels.
void FillNotices(const std::vector<NoticeFill>& fills, std::uint32_t* pixels, int pitch, int w, int h) {
    for (const NoticeFill& f : fills) {
        const int x0 = std::max(f.rect.x, 0), x1 = std::min(f.rect.x + f.rect.w, w);
        for (int y = std::max(f.rect.y, 0); y < std::min(f.rect.y + f.rect.h, h) && x0 < x1; ++y)
            std::fill(pixels + static_cast<std::ptrdiff_t>(y) * pitch + x0,
                      pixels + static_cast<std::ptrdiff_t>(y) * pitch + x1, f.colour);
    }
}

// --- SurfacePresenter ---

void SurfacePresenter::Reset() {
    *this = SurfacePresenter{};
}

namespace {

// True when the surface stores pixels just as the frame does, so scaling can write straight into
// it; otherwise the picture goes through `staging_` and is converted.
bool SameLayout(const SDL_PixelFormat* f) {
    return f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
}

}  // namespace

// Takes in the changes, scales them, lays the notices on top and sends only the rectangles
// touched. True also means that there was nothing to show; false means that the surface could not
// be had, locked or updated, or the frame is empty.
bool SurfacePresenter::Present(SDL_Window* window, const Framebuffer& frame, std::uint64_t version,
                               KitScaling scaling, ShownFrame::ChangesSince changesSince,
                               std::uint64_t noticesVersion) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || frame.width <= 0 || frame.height <= 0) return false;
    const bool direct = SameLayout(surface->format);
    // A notice that comes or goes redraws the whole window: it happens about once a second.
    if (surface->w != surfaceW_ || surface->h != surfaceH_ || scaling != scaling_ ||
        scaler_.Target().w == 0 || noticesVersion != noticesVersion_)
        shown_.Invalidate();
    noticesVersion_ = noticesVersion;
    bool whole = false;
    if (!shown_.Take(frame, version, &whole, changesSince)) return true;
    // A changed size or scaling has invalidated the copy above, so setting up the scaler here is
    // enough: partial updates reuse the same layout.
    if (whole) {
        surfaceW_ = surface->w;
        surfaceH_ = surface->h;
        scaling_ = scaling;
        FrameRect to =
            FitFrame(frame.width, frame.height, surfaceW_, surfaceH_, scaling == KitScaling::Integer);
        scaler_.Configure(frame.width, frame.height, to, scaling == KitScaling::Smooth);
        if (!direct) staging_.assign(static_cast<std::size_t>(surfaceW_) * surfaceH_, 0);
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) {
        shown_.Invalidate();  // what was taken in never reached the window
        return false;
    }
    // Laid out after Configure, because the notices are centred on the scaler's current target.
    const std::vector<NoticeFill> fills = LayoutNotices(scaler_.Target());
    std::uint32_t* dst = direct ? static_cast<std::uint32_t*>(surface->pixels) : staging_.data();
    const int pitch = direct ? surface->pitch / 4 : surfaceW_;
    rects_.clear();
    // Notes a finished rectangle for the window update and, when staging is in use, converts just
    // that part into the surface.
    auto send = [&](const FrameRect& r) {
        if (r.w <= 0 || r.h <= 0) return;
        rects_.push_back({r.x, r.y, r.w, r.h});
        if (!direct) {
            const std::uint32_t* from = staging_.data() + static_cast<std::size_t>(r.y) * surfaceW_ + r.x;
            auto* to = static_cast<std::uint8_t*>(surface->pixels) +
                       static_cast<std::ptrdiff_t>(r.y) * surface->pitch +
                       r.x * surface->format->BytesPerPixel;
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, from, surfaceW_ * 4, surface->format->format,
                              to, surface->pitch);
        }
    };
    if (whole) {
        // Black borders around the frame, then the whole frame.
        if (direct) {
            for (int y = 0; y < surfaceH_; ++y)
                std::fill_n(dst + static_cast<std::ptrdiff_t>(y) * pitch, surfaceW_, 0u);
        } else {
            std::fill(staging_.begin(), staging_.end(), 0u);
        }
        scaler_.Scale(shown_.Pixels(), frame.width, 0, 0, frame.width, frame.height, dst, pitch);
        FillNotices(fills, dst, pitch, surfaceW_, surfaceH_);
        send({0, 0, surfaceW_, surfaceH_});
    } else {
        // When the frame is shown smaller than its size, a band may touch no window pixel at all;
        // its empty result is then ignored by `send`.
        for (const ShownFrame::Band& b : shown_.Bands())
            send(scaler_.Scale(shown_.Pixels(), frame.width, b.left, b.top, b.right, b.bottom, dst, pitch));
        // The notices again wherever the picture under them was redrawn.
        if (!fills.empty()) {
            const FrameRect& f = fills.front().rect;
            const int x0 = std::max(f.x, 0), y0 = std::max(f.y, 0);
            // Cut to the window as FillNotices cuts it, so that `send` stays within the staging
            // picture.
            const FrameRect box{x0, y0, std::min(f.x + f.w, surfaceW_) - x0,
                                std::min(f.y + f.h, surfaceH_) - y0};
            const bool covered = std::any_of(rects_.begin(), rects_.end(), [&](const SDL_Rect& r) {
                return r.x < box.x + box.w && box.x < r.x + r.w && r.y < box.y + box.h && box.y < r.y + r.h;
            });
            // The fills are repainted as a whole, so the whole box is sent and not just the
            // overlap.
            if (covered) {
                FillNotices(fills, dst, pitch, surfaceW_, surfaceH_);
                send(box);
            }
        }
    }
    // The surface has to be unlocked before SDL copies it to the window.
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (rects_.empty()) return true;
    return SDL_UpdateWindowSurfaceRects(window, rects_.data(), static_cast<int>(rects_.size())) == 0;
}

// --- The player's choices ---

namespace {

// `untold` marks a change the observer has not heard of, and `changedNs` is when the latest one
// was made.
struct Choices {
    KitPresentation current;
    bool playerKeys = false;
    std::function<void(const KitPresentation&)> observer;
    bool untold = false;
    std::int64_t changedNs = 0;
};

Choices& TheChoices() {
    static Choices c;
    return c;
}

}  // namespace

// Writing through this reference does not mark a change; PresentationChanged must follow for the
// observer to hear of it.
KitPresentation& Presentation() {
    return TheChoices().current;
}

// Each call restarts the half-second wait, so a quick run of changes reaches the observer once,
// with the final state.
void PresentationChanged() {
    TheChoices().untold = true;
    TheChoices().changedNs = MonotonicNs();
}

bool PlayerKeysOn() {
    return TheChoices().playerKeys;
}

// Has to be called regularly for the delayed report to go out. `now` skips the wait but still
// reports nothing if nothing changed.
void NotifyPresentation(bool now) {
    Choices& c = TheChoices();
    if (!c.untold || (!now && MonotonicNs() - c.changedNs < 500'000'000)) return;
    // Cleared before the call, so a change made inside the observer is marked afresh and not lost.
    // Without an observer the change counts as told.
    c.untold = false;
    if (c.observer) c.observer(c.current);
}

}  // namespace kit

// Choices set by the program are not reported back, and a player's change still waiting to be
// reported is dropped.
void KitSetPresentation(const KitPresentation& presentation) {
    kit::TheChoices().current = presentation;
    kit::TheChoices().untold = false;
}

void KitUsePlayerKeys(bool on) {
    kit::TheChoices().playerKeys = on;
}

KitPresentation KitCurrentPresentation() {
    return kit::TheChoices().current;
}

// Replaces the previous observer; an empty function turns reports off.
void KitOnPresentationChange(std::function<void(const KitPresentation&)> observer) {
    kit::TheChoices().observer = std::move(observer);
}

const char* KitScalingName(KitScaling scaling) {
    switch (scaling) {
    case KitScaling::Fit:
        return "fit";
    case KitScaling::Smooth:
        return "smooth";
    // Leaves the switch so that a value outside the enumeration also gets a name.
    case KitScaling::Integer:
        break;
    }
    return "integer";
}

// Compares with KitScalingName's own words, so the two always agree. The match is exact: "fit" is
// accepted, "Fit" is not, and on failure `*scaling` keeps its value.
bool KitParseScaling(std::string_view name, KitScaling* scaling) {
    for (KitScaling s : {KitScaling::Integer, KitScaling::Fit, KitScaling::Smooth}) {
        if (name == KitScalingName(s)) {
            *scaling = s;
            return true;
        }
    }
    return false;
}

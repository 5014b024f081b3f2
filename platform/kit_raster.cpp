// The framebuffer and the plain drawing calls: clear, boxes, lines, colours; the draw
// recording and the screenshot that tools read from it.
#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kit_internal.h"
#include "kit_system.h"

namespace kit {

namespace {
Framebuffer screen;
KitColor clearColor = 0;
bool recording = false;
std::vector<KitDrawOp> frameDraws;

// A frame's draw calls and the characters of its texts, each text followed by a NUL.
struct DrawList {
    std::vector<QueuedDraw> draws;
    std::string text;
    const char* TextOf(const QueuedDraw& d) const { return text.c_str() + d.textAt; }
    void clear() {
        draws.clear();
        text.clear();
    }
};
DrawList queued;
// The calls last put into the screen; `drawnWhole` when they began with a clear, so that the
// screen holds what they draw and nothing else.
DrawList drawn;
bool drawnWhole = false;
std::uint64_t version = 0;

// What each of the last few versions changed, so that a window compares only there. Versions
// after `historyFloor` are known (the last ChangeHistory of them).
constexpr std::size_t MaxChangeRects = 16;
constexpr std::uint64_t ChangeHistory = 8;
struct Changes {
    std::size_t count = 0;
    std::array<PixelRect, MaxChangeRects> rects;
};
std::array<Changes, ChangeHistory> history;
std::uint64_t historyFloor = 0;
std::vector<PixelRect> changes;     // this flush's
std::vector<PixelRect> changesOut;  // ScreenChangesSince's answer
std::vector<PixelRect> areas;       // what each queued call may write
// A tool that draws without ever presenting must not queue without end.
constexpr std::size_t QueueLimit = 1u << 16;
constexpr std::size_t QueueReserve = 2048;

std::uint32_t Channel(int v) {
    return static_cast<std::uint32_t>(std::clamp(v, 0, 255));
}

// Fills a rectangle of the screen: one row by hand, the rest copied from it, since the
// C library's copy is far faster than a pixel loop.
void FillRect(int left, int top, int right, int bottom, std::uint32_t color) {
    std::uint32_t* first = screen.pixels.data() + static_cast<std::size_t>(top) * screen.width + left;
    std::size_t count = static_cast<std::size_t>(right - left);
    std::fill(first, first + count, color);
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(first + static_cast<std::size_t>(y - top) * screen.width, first,
                    count * sizeof(std::uint32_t));
}
}  // namespace

namespace {
// Under AddressSanitizer every buffer comes from the allocator it watches, so overruns are caught.
// A page has no huge pages, and its mmap cannot trim a mapping: the heap serves it all.
#if defined(__SANITIZE_ADDRESS__) || defined(__EMSCRIPTEN__)
constexpr std::size_t LargeBuffer = SIZE_MAX;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t LargeBuffer = SIZE_MAX;
#else
constexpr std::size_t LargeBuffer = 1u << 20;
#endif
#else
constexpr std::size_t LargeBuffer = 1u << 20;
#endif

std::size_t MappedSize(std::size_t bytes) {
    return (bytes + HugePage - 1) / HugePage * HugePage;
}
}  // namespace

void* AllocatePixels(std::size_t bytes) {
    if (bytes < LargeBuffer) {
        if (void* p = std::malloc(bytes ? bytes : 1)) return p;
        throw std::bad_alloc();
    }
    void* p = AllocatePages(MappedSize(bytes));
    if (!p) throw std::bad_alloc();
    return p;
}

void FreePixels(void* p, std::size_t bytes) noexcept {
    if (!p) return;
    if (bytes < LargeBuffer)
        std::free(p);
    else
        FreePages(p, MappedSize(bytes));
}

namespace {
// The line itself (Bresenham from the first visible step).
void DrawLineNow(int x1, int y1, int x2, int y2, std::uint32_t color, const PixelRect& clip) {
    Framebuffer& s = screen;
    using i64 = long long;
    i64 dx = i64{x2} - x1, dy = i64{y2} - y1;
    i64 adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    if (adx == 0 && ady == 0) return;
    // Step along the major axis; pixel i sits at the minor offset round(i * minor / major),
    // computed directly so a line reaching far off the clip costs only its visible part.
    bool xMajor = adx >= ady;
    i64 steps = xMajor ? adx : ady;
    i64 minorLen = xMajor ? ady : adx;
    i64 major0 = xMajor ? x1 : y1, minor0 = xMajor ? y1 : x1;
    int majorDir = (xMajor ? dx : dy) < 0 ? -1 : 1;
    int minorDir = (xMajor ? dy : dx) < 0 ? -1 : 1;
    i64 majorLo = xMajor ? clip.left : clip.top, majorHi = xMajor ? clip.right : clip.bottom;
    i64 minorLo = xMajor ? clip.top : clip.left, minorHi = xMajor ? clip.bottom : clip.right;
    i64 lo, hi;
    if (majorDir > 0) {
        lo = std::max<i64>(0, majorLo - major0);
        hi = std::min<i64>(steps - 1, majorHi - 1 - major0);
    } else {
        lo = std::max<i64>(0, major0 - (majorHi - 1));
        hi = std::min<i64>(steps - 1, major0 - majorLo);
    }
    if (lo > hi) return;
    // Offset and remainder at the first visible step, then Bresenham's increments from there.
    const i64 denom = 2 * steps, rise = 2 * minorLen;
    __int128 num = static_cast<__int128>(rise) * lo + steps;
    i64 offset = static_cast<i64>(num / denom);
    i64 rem = static_cast<i64>(num % denom);
    for (i64 i = lo; i <= hi; ++i, rem += rise) {
        if (rem >= denom) {
            rem -= denom;
            ++offset;
        }
        i64 major = major0 + majorDir * i;
        i64 minor = minor0 + minorDir * offset;
        if (minor < minorLo || minor >= minorHi) continue;
        i64 x = xMajor ? major : minor, y = xMajor ? minor : major;
        s.pixels[static_cast<std::size_t>(y) * s.width + x] = color;
    }
}

PixelRect Whole() {
    return {0, 0, screen.width, screen.height};
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

PixelRect Hull(const PixelRect& a, const PixelRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

long long Size(const PixelRect& r) {
    return r.Empty() ? 0 : 1LL * (r.right - r.left) * (r.bottom - r.top);
}

// Corners in any order; the pixels between them, within the screen.
PixelRect Spanned(long long x1, long long y1, long long x2, long long y2) {
    auto x = [](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, screen.width)); };
    auto y = [](long long v) { return static_cast<int>(std::clamp<long long>(v, 0, screen.height)); };
    return {x(std::min(x1, x2)), y(std::min(y1, y2)), x(std::max(x1, x2)), y(std::max(y1, y2))};
}

// The pixels a call may write.
PixelRect Area(const QueuedDraw& d, const DrawList& list) {
    switch (d.kind) {
    case QueuedDraw::Clear:
        return Whole();
    case QueuedDraw::Box:
        return Spanned(d.x1, d.y1, d.x2, d.y2);
    case QueuedDraw::Line:
        return Spanned(std::min(d.x1, d.x2), std::min(d.y1, d.y2), std::max(d.x1, d.x2) + 1LL,
                       std::max(d.y1, d.y2) + 1LL);
    case QueuedDraw::Image:
        return ImageArea(screen, d);
    case QueuedDraw::Text:
        return TextArea(screen, d, list.TextOf(d));
    }
    return {};
}

void DrawNow(const QueuedDraw& d, const char* text, const PixelRect& clip) {
    switch (d.kind) {
    case QueuedDraw::Clear:
        if (!clip.Empty()) FillRect(clip.left, clip.top, clip.right, clip.bottom, d.value);
        break;
    case QueuedDraw::Box: {
        PixelRect r = Intersection(Spanned(d.x1, d.y1, d.x2, d.y2), clip);
        if (!r.Empty()) FillRect(r.left, r.top, r.right, r.bottom, d.value);
        break;
    }
    case QueuedDraw::Line:
        DrawLineNow(d.x1, d.y1, d.x2, d.y2, d.value, clip);
        break;
    case QueuedDraw::Image:
        DrawImageNow(screen, d, clip);
        break;
    case QueuedDraw::Text:
        DrawTextNow(screen, d, text, clip);
        break;
    }
}

bool SameCall(const QueuedDraw& a, const DrawList& inA, const QueuedDraw& b, const DrawList& inB) {
    if (a.kind != b.kind || a.transparent != b.transparent || a.x1 != b.x1 || a.y1 != b.y1 || a.x2 != b.x2 ||
        a.y2 != b.y2 || a.value != b.value)
        return false;
    return a.kind != QueuedDraw::Text || std::strcmp(inA.TextOf(a), inB.TextOf(b)) == 0;
}

// Adds to this flush's changes, merged into one it (nearly) overlaps, since every rectangle
// costs a pass over the frame's calls; past the limit they all become one.
void AddChange(const PixelRect& r) {
    constexpr long long Slack = 2048;
    if (r.Empty()) return;
    for (PixelRect& c : changes) {
        PixelRect h = Hull(c, r);
        if (Size(h) <= Size(c) + Size(r) + Slack) {
            c = h;
            return;
        }
    }
    if (changes.size() < MaxChangeRects) {
        changes.push_back(r);
        return;
    }
    PixelRect all = r;
    for (const PixelRect& c : changes) all = Hull(all, c);
    changes.assign(1, all);
}

// The part of a outside b, in up to four pieces.
void AddOutside(const PixelRect& a, const PixelRect& b) {
    PixelRect in = Intersection(a, b);
    if (in.Empty()) {
        AddChange(a);
        return;
    }
    AddChange({a.left, a.top, a.right, in.top});
    AddChange({a.left, in.bottom, a.right, a.bottom});
    AddChange({a.left, in.top, in.left, in.bottom});
    AddChange({in.right, in.top, a.right, in.bottom});
}

void AddChangedCall(const QueuedDraw& was, const QueuedDraw& now) {
    if (SameCall(was, drawn, now, queued)) return;
    const PixelRect a = Area(was, drawn), b = Area(now, queued);
    if (was.kind == QueuedDraw::Box && now.kind == QueuedDraw::Box && was.value == now.value) {
        // Both paint their common part the same opaque colour: only the rest changes (the
        // darkness around the player moves by strips).
        AddOutside(a, b);
        AddOutside(b, a);
        return;
    }
    AddChange(a);
    AddChange(b);
}

// Where the queued frame, drawn over the last one from the same clear, would differ from it.
// A pixel that no differing call may write goes through the same calls in both, so it stays.
// Lists of one length differ call by call; otherwise whatever lies between their common
// beginning and end differs.
void FindChanges() {
    changes.clear();
    const std::vector<QueuedDraw>& was = drawn.draws;
    const std::vector<QueuedDraw>& now = queued.draws;
    if (was.size() == now.size()) {
        for (std::size_t i = 0; i < now.size(); ++i) AddChangedCall(was[i], now[i]);
        return;
    }
    const std::size_t shorter = std::min(was.size(), now.size());
    std::size_t head = 0, tail = 0;
    while (head < shorter && SameCall(was[head], drawn, now[head], queued)) ++head;
    while (tail < shorter - head &&
           SameCall(was[was.size() - 1 - tail], drawn, now[now.size() - 1 - tail], queued))
        ++tail;
    for (std::size_t i = head; i < was.size() - tail; ++i) AddChange(Area(was[i], drawn));
    for (std::size_t i = head; i < now.size() - tail; ++i) AddChange(Area(now[i], queued));
}

void RememberChanges(const std::vector<PixelRect>& rects) {
    Changes& c = history[version % ChangeHistory];
    c.count = std::min(rects.size(), MaxChangeRects);
    std::copy_n(rects.begin(), c.count, c.rects.begin());
    if (rects.size() > MaxChangeRects) c.rects[0] = Whole();
}

// A new picture under the version: nothing earlier says what changed.
void ForgetChanges() {
    historyFloor = version;
}
}  // namespace

void QueueDraw(const QueuedDraw& draw, const char* text) {
    // A clear covers the whole screen: nothing queued before it can show.
    if (draw.kind == QueuedDraw::Clear) queued.clear();
    if (queued.draws.size() >= QueueLimit) FlushDraws();
    QueuedDraw d = draw;
    if (d.kind == QueuedDraw::Text) {
        d.textAt = static_cast<std::uint32_t>(queued.text.size());
        queued.text.append(text ? text : "");
        queued.text.push_back('\0');
    }
    queued.draws.push_back(d);
}

void FlushDraws() {
    if (queued.draws.empty()) return;
    if (drawnWhole && queued.draws.front().kind == QueuedDraw::Clear) {
        FindChanges();
        if (!changes.empty()) {
            // Each rectangle drawn from the clear on, one after the other: drawing where two
            // overlap is then drawing it afresh, right even for blended pictures.
            areas.clear();
            for (const QueuedDraw& d : queued.draws) areas.push_back(Area(d, queued));
            for (const PixelRect& r : changes)
                for (std::size_t i = 0; i < queued.draws.size(); ++i)
                    if (PixelRect clip = Intersection(areas[i], r); !clip.Empty())
                        DrawNow(queued.draws[i], queued.TextOf(queued.draws[i]), clip);
            ++version;
            RememberChanges(changes);
        }
    } else {
        for (const QueuedDraw& d : queued.draws) DrawNow(d, queued.TextOf(d), Whole());
        ++version;
        changes.assign(1, Whole());
        RememberChanges(changes);
    }
    std::swap(queued, drawn);
    drawnWhole = drawn.draws.front().kind == QueuedDraw::Clear;
    queued.clear();
}

void DrawSourcesChanging() {
    FlushDraws();
    drawnWhole = false;
}

std::uint64_t ScreenVersion() {
    FlushDraws();
    return version;
}

const std::vector<PixelRect>* ScreenChangesSince(std::uint64_t since) {
    FlushDraws();
    if (since < historyFloor || since > version || version - since > ChangeHistory) return nullptr;
    changesOut.clear();
    for (std::uint64_t v = since + 1; v <= version; ++v) {
        const Changes& c = history[v % ChangeHistory];
        changesOut.insert(changesOut.end(), c.rects.begin(), c.rects.begin() + c.count);
    }
    return &changesOut;
}

Framebuffer& Screen() {
    FlushDraws();
    return screen;
}

void ResizeScreen(int width, int height) {
    // Whatever was queued would have gone into the old picture, which is gone.
    queued.clear();
    drawn.clear();
    drawnWhole = false;
    ++version;
    ForgetChanges();
    screen.width = width;
    screen.height = height;
    screen.pixels.assign(static_cast<std::size_t>(width) * height, 0);
    // Room for a busy frame from the start, so that drawing allocates nothing.
    for (DrawList* list : {&queued, &drawn}) {
        list->draws.reserve(QueueReserve);
        list->text.reserve(QueueReserve * 4);
    }
    areas.reserve(QueueReserve);
    changes.reserve(MaxChangeRects + 1);
    changesOut.reserve(MaxChangeRects * ChangeHistory);
}

bool RecordingDraws() {
    return recording;
}

void RecordDraw(KitDrawOp&& op) {
    frameDraws.push_back(std::move(op));
}

void EndFrameDraws() {
    frameDraws.clear();
}

void SetRgb(KitDrawOp& op, KitColor color) {
    op.r = static_cast<std::uint8_t>(color >> 16);
    op.g = static_cast<std::uint8_t>(color >> 8);
    op.b = static_cast<std::uint8_t>(color);
}

KitDrawOp MakeOp(KitDrawOp::Kind kind, int x1, int y1, int x2, int y2) {
    KitDrawOp op;
    op.kind = kind;
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
    return op;
}

void ResetRaster() {
    screen = Framebuffer{};
    clearColor = 0;
    recording = false;
    frameDraws.clear();
    frameDraws.shrink_to_fit();
    queued = DrawList{};
    drawn = DrawList{};
    drawnWhole = false;
    ++version;
    ForgetChanges();
}

}  // namespace kit

using kit::Framebuffer;

KitColor MakeColor(int r, int g, int b) {
    return kit::Channel(r) << 16 | kit::Channel(g) << 8 | kit::Channel(b);
}

int SetClearColor(int r, int g, int b) {
    kit::clearColor = MakeColor(r, g, b);
    return 0;
}

int SelectBackBuffer() {
    return 0;
}

int ClearDrawTarget() {
    if (kit::recording) kit::RecordDraw(kit::MakeOp(KitDrawOp::Clear));
    kit::QueueDraw({.kind = kit::QueuedDraw::Clear, .value = kit::clearColor});
    return 0;
}

int DrawFilledBox(int x1, int y1, int x2, int y2, KitColor color) {
    color &= 0xFFFFFF;
    if (kit::recording) {
        KitDrawOp op = kit::MakeOp(KitDrawOp::Box, x1, y1, x2, y2);
        kit::SetRgb(op, color);
        kit::RecordDraw(std::move(op));
    }
    kit::QueueDraw({.kind = kit::QueuedDraw::Box, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .value = color});
    return 0;
}

int DrawLineSegment(int x1, int y1, int x2, int y2, KitColor color) {
    color &= 0xFFFFFF;
    if (kit::recording) {
        KitDrawOp op = kit::MakeOp(KitDrawOp::Line, x1, y1, x2, y2);
        kit::SetRgb(op, color);
        kit::RecordDraw(std::move(op));
    }
    kit::QueueDraw({.kind = kit::QueuedDraw::Line, .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2, .value = color});
    return 0;
}

void KitRecordDraws(bool on) {
    kit::recording = on;
    if (!on) kit::frameDraws.clear();
}

const std::vector<KitDrawOp>& KitFrameDraws() {
    return kit::frameDraws;
}

void KitScreen(int* width, int* height, const std::uint32_t** pixels) {
    kit::FlushDraws();
    if (width) *width = kit::screen.width;
    if (height) *height = kit::screen.height;
    if (pixels) *pixels = kit::screen.pixels.data();
}

namespace {

// libpng's writing, out of the frame that calls setjmp: its errors jump back over it. The PNG is
// made in memory so that it reaches the disk whole or not at all.
void WriteRgbPng(png_structp png, png_infop info, std::string* bytes, int width, int height,
                 png_bytep* rows) {
    png_set_write_fn(
        png, bytes,
        [](png_structp p, png_bytep data, png_size_t size) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), size);
        },
        [](png_structp) {});
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
}

bool SaveRgbPng(std::string* bytes, int width, int height, png_bytep* rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    WriteRgbPng(png, info, bytes, width, height, rows);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

// Written with libpng as SDL_image writes with it: the same library and settings give the same
// bytes on every system, which SDL_image does not where it is built without libpng.
bool KitSaveScreenshot(const char* path, std::string* reason) {
    Framebuffer& s = kit::Screen();
    if (!path || s.width <= 0 || s.height <= 0) {
        if (reason) *reason = "no screen";
        return false;
    }
    const std::size_t pitch = static_cast<std::size_t>(s.width) * 3;
    std::vector<std::uint8_t> rgb(pitch * s.height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(s.height));
    for (int y = 0; y < s.height; ++y) {
        std::uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * pitch;
        rows[y] = out;
        const std::uint32_t* in = s.pixels.data() + static_cast<std::size_t>(y) * s.width;
        for (int x = 0; x < s.width; ++x) {
            out[3 * x] = static_cast<std::uint8_t>(in[x] >> 16);
            out[3 * x + 1] = static_cast<std::uint8_t>(in[x] >> 8);
            out[3 * x + 2] = static_cast<std::uint8_t>(in[x]);
        }
    }
    std::string png;
    if (!SaveRgbPng(&png, s.width, s.height, rows.data())) {
        if (reason) *reason = "the picture could not be encoded";
        return false;
    }
    std::string why;
    if (KitWriteWholeFile(path, png, &why)) return true;
    if (reason) *reason = why;
    return false;
}

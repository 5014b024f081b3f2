/*
 * Draws shapes into an in-memory grid of RGB pixels, reads the shared palette and letter-drawn
 * pixel maps from text files, and saves canvases as BMP or PNG. Shapes and blits plot through
 * Canvas::set, which drops pixels outside the canvas, so they may hang over its edges. The key
 * colour stands for an empty pixel: a canvas starts filled with it unless told otherwise, and
 * blits skip it. LoadPalette fills the one palette that Pal() hands out, so it has to run before
 * LoadPixelMap or a colour lookup. Saving goes from canvas to SDL surface, to encoded bytes in
 * memory, to disk.
 */
#include "canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "kit_system.h"

void Canvas::rect(int x, int y, int rw, int rh, Rgb c) {
    for (int j = y; j < y + rh; ++j)
        for (int i = x; i < x + rw; ++i) set(i, j, c);
}

void Canvas::frame(int x, int y, int rw, int rh, Rgb c) {
    rect(x, y, rw, 1, c);
    rect(x, y + rh - 1, rw, 1, c);
    rect(x, y, 1, rh, c);
    rect(x + rw - 1, y, 1, rh, c);
}

// Bresenham's algorithm for every direction: dx is kept positive and dy negative, so one error
// term decides both steps. Both end pixels are drawn. From (0, 0) to (3, 1), err starts at 2 and
// the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
void Canvas::line(int x1, int y1, int x2, int y2, Rgb c) {
    int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        set(x1, y1, c);
        if (x1 == x2 && y1 == y2) break;
        // Taken once, before either step changes err: both tests must see the same value, and both
        // may pass, which gives a diagonal step.
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x1 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y1 += sy;
        }
    }
}

// r * r + r is (r + 0.5) squared less a quarter, which makes no difference to whole numbers, so
// the edge lies half a pixel beyond r. Radius 0 gives one pixel, radius 1 a full 3x3 block.
void Canvas::disc(int cx, int cy, int r, Rgb c) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x)
            if (x * x + y * y <= r * r + r) set(cx + x, cy + y, c);
}

// For r of 1 or more these are exactly the pixels of disc(r) that disc(r - 1) leaves out, so the
// two fit together without gap or overlap.
void Canvas::ring(int cx, int cy, int r, Rgb c) {
    for (int y = -r; y <= r; ++y)
        for (int x = -r; x <= r; ++x) {
            int d = x * x + y * y;
            if (d <= r * r + r && d > (r - 1) * (r - 1) + (r - 1)) set(cx + x, cy + y, c);
        }
}

// Even-odd scanline fill: each pixel row collects the points where edges cross its centre line,
// sorts them and fills between them in pairs.
void Canvas::polygon(const std::vector<std::pair<int, int>>& pts, Rgb c) {
    if (pts.size() < 3) return;
    int ymin = pts[0].second, ymax = ymin;
    for (auto& p : pts) ymin = std::min(ymin, p.second), ymax = std::max(ymax, p.second);
    for (int y = std::max(0, ymin / 16 - 1); y <= std::min(h - 1, ymax / 16 + 1); ++y) {
        int sy = y * 16 + 8;
        std::vector<int> xs;
        for (size_t i = 0; i < pts.size(); ++i) {
            auto a = pts[i], b = pts[(i + 1) % pts.size()];
            // Only one end of an edge counts, so an outline passing through a vertex on the centre
            // line is not counted twice there and the crossings stay paired. A level edge fails
            // both tests, which keeps the division below from dividing by zero.
            if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy)) {
                long num = static_cast<long>(sy - a.second) * (b.first - a.first);
                xs.push_back(a.first + static_cast<int>(num / (b.second - a.second)));
            }
        }
        std::sort(xs.begin(), xs.end());
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            for (int x = 0; x < w; ++x) {
                // A span from 16 to 48 fills pixels 1 and 2, whose centres are at 24 and 40. The
                // right end is excluded, so spans that meet do not share a pixel.
                int sx = x * 16 + 8;
                if (sx >= xs[i] && sx < xs[i + 1]) set(x, y, c);
            }
    }
}

void Canvas::blit(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i)
            if (!(src.at(i, j) == kKey)) set(x + i, y + j, src.at(i, j));
}

void Canvas::blitMirrored(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.h; ++j)
        for (int i = 0; i < src.w; ++i)
            if (!(src.at(i, j) == kKey)) set(x + src.w - 1 - i, y + j, src.at(i, j));
}

Canvas Canvas::scaled(int f) const {
    Canvas out(w * f, h * f);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) out.px[y * out.w + x] = at(x / f, y / f);
    return out;
}

// Where the window reaches outside this canvas the result keeps its key colour, so a later blit
// leaves those pixels out.
Canvas Canvas::crop(int x, int y, int cw, int ch) const {
    Canvas out(cw, ch);
    for (int j = 0; j < ch; ++j)
        for (int i = 0; i < cw; ++i)
            if (inside(x + i, y + j)) out.px[j * cw + i] = at(x + i, y + j);
    return out;
}

int Bayer(int x, int y) {
    // Each of 0 to 15 occurs once, so Dither sets exactly density pixels in every 4x4 cell. The
    // mask with 3 also wraps negative coordinates, which the porthole passes in.
    static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return m[y & 3][x & 3];
}

Rgb Mix(Rgb a, Rgb b, int t) {
    // Adding 128 rounds to the nearest value. Weight 0 returns a and 256 returns b unchanged;
    // halfway from 0 to 255 gives 32768 / 256 = 128.
    auto m = [t](int p, int q) { return static_cast<std::uint8_t>((p * (256 - t) + q * t + 128) / 256); };
    return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

Rgb Darker(Rgb a, int t) {
    return Mix(a, Rgb{0, 0, 0}, t);
}

namespace {
struct SinTable {
    int v[360];
    SinTable() {
        // Quarter wave from a fixed polynomial, so no library rounding can differ between machines.
        for (int d = 0; d <= 90; ++d) {
            // Bhaskara I's approximation, then rounded: good to about 0.2 %.
            long x = d;
            // At 30 degrees this is 18432000 / 36000 = 512, and at 90 it is exactly 1024. The
            // largest product is about 33 million, so a 32-bit long is enough.
            long s = 4 * x * (180 - x) * 1024 / (40500 - x * (180 - x));
            v[d] = static_cast<int>(s);
        }
        // The second quarter mirrors the first and the lower half negates the upper, so these
        // loops must run in this order.
        for (int d = 91; d < 180; ++d) v[d] = v[180 - d];
        for (int d = 180; d < 360; ++d) v[d] = -v[d - 180];
    }
};
const SinTable& Table() {
    static SinTable t;
    return t;
}
}  // namespace

int Sin1024(int d) {
    // The remainder of a negative angle is negative, hence the second wrap: -30 becomes 330, which
    // holds -512.
    return Table().v[((d % 360) + 360) % 360];
}
int Cos1024(int d) {
    return Sin1024(d + 90);
}

namespace {
Palette g_palette;
}

Rgb Palette::operator[](const std::string& name) const {
    auto it = byName.find(name);
    // A misspelt name stops the run instead of quietly adding a black entry, as the map's own
    // operator[] would.
    if (it == byName.end()) throw std::runtime_error("no palette colour named " + name);
    return it->second;
}

const Palette& Pal() {
    return g_palette;
}

void LoadPalette(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream ls(line);
        char ch;
        std::string name;
        int r, g, b;
        if (!(ls >> ch >> name >> r >> g >> b)) throw std::runtime_error("bad palette line: " + line);
        Rgb c{static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
        g_palette.byName[name] = c;
        g_palette.byChar[ch] = c;
        g_palette.transparent[ch] = (c == kKey);
    }
}

Canvas LoadPixelMap(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Dropped before the width is measured, so files with Windows line ends give the same map.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        rows.push_back(line);
    }
    if (rows.empty()) throw std::runtime_error("empty pixel map " + path);
    Canvas c(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int y = 0; y < c.h; ++y) {
        if (static_cast<int>(rows[y].size()) != c.w) throw std::runtime_error("ragged pixel map " + path);
        for (int x = 0; x < c.w; ++x) {
            char ch = rows[y][x];
            // The canvas already holds the key colour here.
            if (ch == '.') continue;
            auto it = Pal().byChar.find(ch);
            if (it == Pal().byChar.end())
                throw std::runtime_error(std::string("unknown letter '") + ch + "' in " + path);
            c.set(x, y, it->second);
        }
    }
    return c;
}

namespace {

// The canvas as an RGB surface, for SDL's and SDL_image's writers.
SDL_Surface* ToSurface(const Canvas& c) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, c.w, c.h, 24, SDL_PIXELFORMAT_RGB24);
    if (!s) return nullptr;
    for (int y = 0; y < c.h; ++y) {
        // SDL may pad the rows, so each one starts at a multiple of pitch, not of w * 3.
        auto* row = static_cast<std::uint8_t*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < c.w; ++x) {
            Rgb p = c.at(x, y);
            row[x * 3] = p.r;
            row[x * 3 + 1] = p.g;
            row[x * 3 + 2] = p.b;
        }
    }
    return s;
}

// SDL's writers into a string, so that a picture reaches the disk whole or not at all. The BMP
// writer seeks back to fill in its header, so the stream keeps a position.
SDL_RWops* StringWriter(std::string* bytes) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = bytes;
    // The position is a number stored in the pointer field and is never dereferenced; null means
    // 0.
    rw->hidden.unknown.data2 = nullptr;  // the position
    rw->size = [](SDL_RWops* rw) -> Sint64 {
        return static_cast<std::string*>(rw->hidden.unknown.data1)->size();
    };
    rw->seek = [](SDL_RWops* rw, Sint64 offset, int whence) -> Sint64 {
        auto* s = static_cast<std::string*>(rw->hidden.unknown.data1);
        Sint64 at = reinterpret_cast<std::intptr_t>(rw->hidden.unknown.data2);
        at = (whence == RW_SEEK_SET   ? 0
              : whence == RW_SEEK_CUR ? at
                                      : static_cast<Sint64>(s->size())) +
             offset;
        if (at < 0) return SDL_SetError("seek before the start");
        rw->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(at));
        return at;
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* rw, const void* data, size_t size, size_t count) -> size_t {
        auto* s = static_cast<std::string*>(rw->hidden.unknown.data1);
        std::size_t at = static_cast<std::size_t>(reinterpret_cast<std::intptr_t>(rw->hidden.unknown.data2));
        const std::size_t n = size * count;
        // Grows the string only when the write passes its end, so going back to fill in a header
        // overwrites bytes in place. After a seek beyond the end, the gap is filled with zeros.
        if (s->size() < at + n) s->resize(at + n);
        std::memcpy(s->data() + at, data, n);
        rw->hidden.unknown.data2 = reinterpret_cast<void*>(static_cast<std::intptr_t>(at + n));
        return count;
    };
    // Frees only the stream; the string belongs to the caller and must outlive it.
    rw->close = [](SDL_RWops* rw) -> int {
        SDL_FreeRW(rw);
        return 0;
    };
    return rw;
}

bool WriteSurface(const Canvas& c, const std::string& path, bool png) {
    SDL_Surface* s = ToSurface(c);
    if (!s) return false;
    std::string bytes;
    SDL_RWops* rw = StringWriter(&bytes);
    // The last argument makes the writer close the stream, so rw must not be used or freed after
    // this.
    bool ok = rw && (png ? IMG_SavePNG_RW(s, rw, 1) : SDL_SaveBMP_RW(s, rw, 1)) == 0;
    SDL_FreeSurface(s);
    std::string reason;
    if (ok && !KitWriteWholeFile(path, bytes, &reason)) {
        // Passed on as SDL's error, so callers find the reason for either kind of failure in
        // SDL_GetError().
        SDL_SetError("%s", reason.c_str());
        ok = false;
    }
    return ok;
}

}  // namespace

// A 24-bit BMP. SDL leaves the resolution fields at 0 where the pictures in graphic/ were first
// written with 72 dpi; nothing reads them, and the pixels are the same.
bool WriteBmp(const Canvas& c, const std::string& path) {
    return WriteSurface(c, path, false);
}

bool WritePng(const Canvas& c, const std::string& path) {
    return WriteSurface(c, path, true);
}

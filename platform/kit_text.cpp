// Text: a fixed-pitch Japanese gothic face (FindTextFont), rasterised without antialiasing one
// glyph at a time into cached masks; strings are composed from the masks, so a steady frame
// renders and allocates nothing.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <unordered_map>

#include "kit_internal.h"

namespace kit {

namespace {

// Turns formatted strings into queued draws and later paints them from cached one-byte-per-pixel
// masks. DrawFormattedText only formats and queues. TextArea then gives the rectangle a string
// covers and DrawTextNow writes its pixels, both walking the UTF-8 bytes through NextCodepoint and
// GlyphFor. They share one font and one glyph cache, which TextOpen prepares and TextClose
// empties; with no font open, both return without touching a glyph.
constexpr int FontPoints = 16;  // at 72 dpi: 16 pixels

struct Glyph {
    int advance = 0;
    int originX = 0;  // pen position inside the mask
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> mask;
};

TTF_Font* font = nullptr;
bool ttfStarted = false;
std::unordered_map<std::uint32_t, Glyph> glyphs;

// Consumes one UTF-8 sequence and moves p past it; the caller checks first that *p is not the
// terminator. E3 81 82 gives 3, then 0xC1, then 0x3042. A stray or unusable lead byte yields
// 0xFFFD.
std::uint32_t NextCodepoint(const unsigned char*& p) {
    std::uint32_t c = *p++;
    int extra = c >= 0xF0 && c < 0xF8 ? 3 : c >= 0xE0 ? 2 : c >= 0xC2 ? 1 : 0;
    if (c >= 0x80 && extra == 0) return 0xFFFD;
    if (c >= 0xF8) return 0xFFFD;
    if (extra > 0) c &= 0x3F >> extra;
    for (int i = 0; i < extra; ++i) {
        // The offending byte is left unread, so it starts the next character. The terminator fails
        // this test too, which keeps a cut-off sequence from running past the end of the string.
        if ((*p & 0xC0) != 0x80) return 0xFFFD;
        c = c << 6 | (*p++ & 0x3F);
    }
    return c;
}

// Needs an open font. The returned reference survives later insertions, since unordered_map never
// moves its elements, but not TextClose. A glyph that fails to render is cached with an empty
// mask, so it is not tried again.
const Glyph& GlyphFor(std::uint32_t c) {
    auto it = glyphs.find(c);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    bool metrics = TTF_GlyphMetrics32(font, c, &minx, &maxx, &miny, &maxy, &advance) == 0;
    SDL_Surface* s = TTF_RenderGlyph32_Solid(font, c, SDL_Color{255, 255, 255, 255});
    if (s) {
        g.width = s->w;
        g.height = s->h;
        g.mask.resize(static_cast<std::size_t>(s->w) * s->h);
        for (int y = 0; y < s->h; ++y) {
            // Surface rows may be padded to pitch, while the mask is packed to exactly the width.
            const auto* row =
                static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::size_t>(y) * s->pitch;
            for (int x = 0; x < s->w; ++x) g.mask[static_cast<std::size_t>(y) * s->w + x] = row[x] != 0;
        }
        SDL_FreeSurface(s);
    }
    g.advance = metrics ? advance : g.width;
    // With minx at -2 the mask starts two pixels left of the pen.
    g.originX = metrics && minx < 0 ? -minx : 0;
    return glyphs.emplace(c, std::move(g)).first->second;
}

}  // namespace

void TextOpen() {
    TextClose();
    DrawSourcesChanging();
    FontChoice choice;
    if (!FindTextFont(&choice)) {
        Log("no Japanese fixed-pitch font found; text will not be drawn");
        return;
    }
    if (TTF_Init() != 0) {
        Log("font engine failed: %s; text will not be drawn", TTF_GetError());
        return;
    }
    // Set before the font is opened, so that TextClose still calls TTF_Quit if opening fails.
    ttfStarted = true;
    font = TTF_OpenFontIndexDPI(choice.file.c_str(), FontPoints, choice.index, 72, 72);
    if (!font) {
        Log("font \"%s\" could not be opened: %s; text will not be drawn", choice.file.c_str(),
            TTF_GetError());
        return;
    }
    // Regular weight: synthetic bold widens every cell by a pixel and clogs "m" and "W".
    Log("font: %s (%s), %d pixels, no antialiasing", choice.family.c_str(), choice.file.c_str(), FontPoints);
}

void TextClose() {
    DrawSourcesChanging();
    glyphs.clear();
    // The font has to be closed while the library is still running, hence before TTF_Quit.
    if (font) TTF_CloseFont(font);
    font = nullptr;
    if (ttfStarted) TTF_Quit();
    ttfStarted = false;
}

}  // namespace kit

int DrawFormattedText(int x, int y, KitColor color, const char* format, ...) {
    static char text[1024];
    if (!format) return -1;
    va_list args;
    va_start(args, format);
    // Output beyond 1023 bytes is cut. If that splits a character, the decoder turns the remnant
    // into 0xFFFD.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    color &= 0xFFFFFF;
    if (kit::RecordingDraws()) {
        KitDrawOp op = kit::MakeOp(KitDrawOp::Text, x, y);
        kit::SetRgb(op, color);
        op.text = text;
        kit::RecordDraw(std::move(op));
    }
    kit::QueueDraw({.kind = kit::QueuedDraw::Text, .x1 = x, .y1 = y, .value = color}, text);
    return 0;
}

kit::PixelRect kit::TextArea(const Framebuffer& s, const QueuedDraw& draw, const char* text) {
    if (!kit::font) return {};
    long long left = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    long long pen = draw.x1;
    // The same walk as the drawing's, so the glyphs and where it stops are the same.
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p && pen < s.width;) {
        const kit::Glyph& g = kit::GlyphFor(kit::NextCodepoint(p));
        if (g.width > 0 && g.height > 0) {
            left = std::min(left, pen - g.originX);
            right = std::max(right, pen - g.originX + g.width);
            bottom = std::max(bottom, 0LL + draw.y1 + g.height);
        }
        pen += g.advance;
    }
    // True when no glyph had any mask, as the starting extremes are then untouched.
    if (left >= right) return {};
    return {static_cast<int>(std::clamp<long long>(left, 0, s.width)),
            static_cast<int>(std::clamp<long long>(draw.y1, 0, s.height)),
            static_cast<int>(std::clamp<long long>(right, 0, s.width)),
            static_cast<int>(std::clamp<long long>(bottom, 0, s.height))};
}

// Writes are bounded by clip alone, so clip must lie within the framebuffer. Unset mask pixels
// leave the background as it was.
void kit::DrawTextNow(Framebuffer& s, const QueuedDraw& draw, const char* text, const PixelRect& clip) {
    if (!kit::font) return;
    const int x = draw.x1, y = draw.y1;
    const KitColor color = draw.value;
    long long pen = x;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p && pen < s.width;) {
        const kit::Glyph& g = kit::GlyphFor(kit::NextCodepoint(p));
        long long left = pen - g.originX;
        // Mask columns that fall inside the clip: with left 10, width 8 and a clip from 12 to 15,
        // columns 2 to 4 are drawn. A glyph wholly outside gets from >= to and only advances the
        // pen.
        long long from = std::max<long long>(clip.left - left, 0),
                  to = std::min<long long>(clip.right - left, g.width);
        for (int gy = 0; gy < g.height && from < to; ++gy) {
            long long sy = 0LL + y + gy;
            if (sy < clip.top || sy >= clip.bottom) continue;
            const std::uint8_t* m = g.mask.data() + static_cast<std::size_t>(gy) * g.width;
            std::uint32_t* row = s.pixels.data() + static_cast<std::size_t>(sy) * s.width;
            for (long long gx = from; gx < to; ++gx)
                if (m[gx]) row[left + gx] = color;
        }
        pen += g.advance;
    }
}

// Pixel canvas and the few drawing primitives the pictures are built from.
// Everything is integer arithmetic so the output is the same on every machine.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The game's colour key: pixels of exactly this colour are not drawn.
constexpr Rgb kKey{40, 190, 40};

struct Canvas {
    int w = 0, h = 0;
    std::vector<Rgb> px;

    Canvas() = default;
    Canvas(int width, int height, Rgb fill = kKey) : w(width), h(height), px(width * height, fill) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
    Rgb at(int x, int y) const { return px[y * w + x]; }
    void set(int x, int y, Rgb c) {
        if (inside(x, y)) px[y * w + x] = c;
    }
    void rect(int x, int y, int rw, int rh, Rgb c);
    void frame(int x, int y, int rw, int rh, Rgb c);
    void line(int x1, int y1, int x2, int y2, Rgb c);
    void disc(int cx, int cy, int r, Rgb c);
    void ring(int cx, int cy, int r, Rgb c);
    // Filled polygon, vertices in 1/16 pixel units; a pixel is filled when its centre is inside.
    void polygon(const std::vector<std::pair<int, int>>& pts16, Rgb c);
    // Copies src with its key pixels left out.
    void blit(const Canvas& src, int x, int y);
    void blitMirrored(const Canvas& src, int x, int y);
    Canvas scaled(int factor) const;
    Canvas crop(int x, int y, int cw, int ch) const;
};

// Ordered 4x4 threshold, 0..15.
int Bayer(int x, int y);
// True where a pattern of the given density (0..16 of 16) puts a pixel.
inline bool Dither(int x, int y, int density) {
    return Bayer(x, y) < density;
}

// Colour mixing by integer weight t of 256.
Rgb Mix(Rgb a, Rgb b, int t);
Rgb Darker(Rgb a, int t);

// sin and cos of a whole degree, times 1024, from a fixed table.
int Sin1024(int degrees);
int Cos1024(int degrees);

// The one palette all pictures share, read from art/palette.txt: one letter and one name per colour.
struct Palette {
    std::map<std::string, Rgb> byName;
    std::map<char, Rgb> byChar;
    std::map<char, bool> transparent;
    Rgb operator[](const std::string& name) const;
};
const Palette& Pal();
void LoadPalette(const std::string& path);

// A pixel map: lines of palette letters, '.' for transparent.
Canvas LoadPixelMap(const std::string& path);

// Pixel font of the pictures' own lettering (art/font.txt).
void LoadFont(const std::string& path);
int TextWidth(const std::string& text, int scale);
void DrawText(Canvas& c, int x, int y, const std::string& text, int scale, Rgb colour);
// Text with a one-pixel (times scale) outline all round and a drop shadow.
void DrawTitleText(Canvas& c, int x, int y, const std::string& text, int scale, Rgb top, Rgb bottom,
                   Rgb outline, Rgb shadow);

bool WriteBmp(const Canvas& c, const std::string& path);
bool WritePng(const Canvas& c, const std::string& path);

// The pictures' own lettering, read from art/font.txt and drawn at any whole scale.
#include <fstream>
#include <map>
#include <stdexcept>

#include "canvas.h"

namespace {

// The advance leaves one empty column between letters.
constexpr int kGlyphW = 5, kGlyphH = 9, kAdvance = 6;
std::map<char, std::string> g_glyphs;  // kGlyphH rows of kGlyphW, row after row

}  // namespace

void LoadFont(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::string line;
    char current = 0;
    bool open = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Exactly "= X" opens the glyph for X. This is tested before blank lines and comments are
        // skipped, and clearing the entry lets a later glyph replace an earlier one.
        if (line.size() == 3 && line[0] == '=' && line[1] == ' ') {
            current = line[2];
            open = true;
            g_glyphs[current].clear();
            continue;
        }
        // '#' starts a comment but is also a set pixel, so the length decides: a line of exactly
        // five characters is taken as a row. Anything before the first glyph is ignored.
        if (!open || line.empty() || (line[0] == '#' && line.size() != kGlyphW)) continue;
        if (static_cast<int>(line.size()) != kGlyphW)
            throw std::runtime_error(std::string("bad row in glyph ") + current);
        g_glyphs[current] += line;
    }
    for (auto& [ch, rows] : g_glyphs)
        if (static_cast<int>(rows.size()) != kGlyphW * kGlyphH)
            throw std::runtime_error(std::string("glyph ") + ch + " is not nine rows");
}

int TextWidth(const std::string& text, int scale) {
    if (text.empty()) return 0;
    // The last letter has no gap after it: three letters at scale 2 are (3 * 6 - 1) * 2 = 34 wide.
    return (static_cast<int>(text.size()) * kAdvance - 1) * scale;
}

void DrawText(Canvas& c, int x, int y, const std::string& text, int scale, Rgb colour) {
    for (size_t n = 0; n < text.size(); ++n) {
        auto it = g_glyphs.find(text[n]);
        if (it == g_glyphs.end()) throw std::runtime_error(std::string("no glyph for ") + text[n]);
        for (int gy = 0; gy < kGlyphH; ++gy)
            for (int gx = 0; gx < kGlyphW; ++gx)
                if (it->second[gy * kGlyphW + gx] == '#')
                    c.rect(x + (static_cast<int>(n) * kAdvance + gx) * scale, y + gy * scale, scale, scale,
                           colour);
    }
}

void DrawTitleText(Canvas& c, int x, int y, const std::string& text, int scale, Rgb top, Rgb bottom,
                   Rgb outline, Rgb shadow) {
    // Shadow and outline first, then the face, lit above its middle and shaded below.
    DrawText(c, x + scale, y + scale + 1, text, scale, shadow);
    // Eight copies, each shifted by one canvas pixel, leave a rim once the face covers the middle.
    for (int oy = -1; oy <= 1; ++oy)
        for (int ox = -1; ox <= 1; ++ox)
            if (ox || oy) DrawText(c, x + ox, y + oy, text, scale, outline);
    // The face goes to an empty canvas first, so every pixel that is not the key colour belongs to
    // a letter. A top colour equal to the key would therefore leave no face at all.
    Canvas face(c.w, c.h);
    DrawText(face, x, y, text, scale, top);
    for (int j = 0; j < c.h; ++j)
        for (int i = 0; i < c.w; ++i)
            if (!(face.at(i, j) == kKey)) c.set(i, j, j >= y + scale * 4 ? bottom : top);
}

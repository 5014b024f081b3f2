// The committed pictures: that the generator still makes exactly them, that they have the sizes
// and colour key the game relies on, and that what they show can be read on screen.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/run.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
const Rgb kKey{40, 190, 40};

struct Picture {
    int w = 0, h = 0;
    std::vector<Rgb> px;
    Rgb at(int x, int y) const { return px[y * w + x]; }
    bool key(int x, int y) const { return at(x, y) == kKey; }
};

// Decoded the way the kit decodes: through SDL_image, by content.
Picture Load(const fs::path& path) {
    Picture p;
    SDL_Surface* raw = IMG_Load(path.string().c_str());
    if (!raw) return p;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(raw);
    if (!s) return p;
    p.w = s->w;
    p.h = s->h;
    for (int y = 0; y < s->h; ++y) {
        auto* row = static_cast<const Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < s->w; ++x) p.px.push_back({row[3 * x], row[3 * x + 1], row[3 * x + 2]});
    }
    SDL_FreeSurface(s);
    return p;
}

fs::path Committed(const std::string& name) {
    return fs::path(BRAKMOOR_ROOT) / "graphic" / name;
}

struct Expected {
    const char* name;
    int w, h;
    bool keyed;  // drawn over other pictures: its background is the colour key
};

const Expected kPictures[] = {
    {"マップ.bmp", 320, 128, false},    {"鍵.bmp", 32, 32, true},
    {"扉.bmp", 32, 32, true},           {"タイトル.bmp", 800, 600, false},
    {"背景(仮）.png", 800, 600, false}, {"操作キャラ後.bmp", 32, 32, true},
    {"操作キャラ右.bmp", 32, 32, true}, {"操作キャラ前.bmp", 32, 32, true},
    {"操作キャラ左.bmp", 32, 32, true}, {"GAME OVER画面.bmp", 800, 600, false},
    {"ED1.bmp", 800, 600, false},       {"ED2.bmp", 800, 600, false},
    {"ED3.bmp", 800, 600, false},       {"ED4.bmp", 800, 600, false},
    {"穴抜き.bmp", 128, 128, true},
};

// WCAG relative luminance and contrast ratio.
double Luminance(Rgb c) {
    auto lin = [](int v) {
        double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}
double Contrast(Rgb a, Rgb b) {
    double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Number of 4-connected regions of key pixels that do not touch the picture's edge.
int EnclosedKeyRegions(const Picture& p) {
    std::vector<int> seen(p.px.size(), 0);
    int enclosed = 0;
    for (int start = 0; start < p.w * p.h; ++start) {
        if (seen[start] || !(p.px[start] == kKey)) continue;
        bool edge = false;
        std::vector<int> stack{start};
        seen[start] = 1;
        while (!stack.empty()) {
            int i = stack.back();
            stack.pop_back();
            int x = i % p.w, y = i / p.w;
            if (x == 0 || y == 0 || x == p.w - 1 || y == p.h - 1) edge = true;
            const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int k = 0; k < 4; ++k) {
                if (nx[k] < 0 || ny[k] < 0 || nx[k] >= p.w || ny[k] >= p.h) continue;
                int j = ny[k] * p.w + nx[k];
                if (!seen[j] && p.px[j] == kKey) seen[j] = 1, stack.push_back(j);
            }
        }
        if (!edge) ++enclosed;
    }
    return enclosed;
}

Picture Tile(const Picture& sheet, int i) {
    Picture t;
    t.w = t.h = 32;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) t.px.push_back(sheet.at((i % 10) * 32 + x, (i / 10) * 32 + y));
    return t;
}

// The tile the game draws for a terrain code at a flood level.
int TileFor(int code, int level) {
    if (code == 0) return 0;
    if (level < 4) return code + 7 * level;
    return code == 1 ? 29 : code == 6 ? 31 : code == 7 ? 32 : 30;
}

// How far a tile has gone to water: the mean share of blue in its pixels, leaving out the warm
// light of the way up, which is meant to shine through.
double Wetness(const Picture& t) {
    double sum = 0;
    int n = 0;
    for (auto& c : t.px) {
        if (c.r > 150 && c.g > 120) continue;
        sum += static_cast<double>(c.b) / std::max(1, c.r + c.g + c.b);
        ++n;
    }
    return n ? sum / n : 0;
}

// Lamp-gold pixels: the ladder and light of the way up.
int GoldPixels(const Picture& t) {
    int n = 0;
    for (auto& c : t.px) n += c.r > 200 && c.g > 160 && c.b < 150;
    return n;
}

}  // namespace

TEST(Pictures, GeneratorRemakesTheCommittedFilesExactly) {
    common::TempDir temp("pictures");
    fs::path out = temp.Path();
    common::RunResult run = common::RunProgram({BRAKMOOR_PICTURES_EXE, out.string()});
    ASSERT_EQ(run.exitCode, 0) << run;
    for (const auto& e : kPictures) {
        SCOPED_TRACE(e.name);
        Picture made = Load(out / "graphic" / e.name), kept = Load(Committed(e.name));
        ASSERT_GT(made.w, 0) << "generator did not write it";
        ASSERT_GT(kept.w, 0) << "not committed or not decodable";
        ASSERT_EQ(made.w, kept.w);
        ASSERT_EQ(made.h, kept.h);
        int differing = 0, first = -1;
        for (size_t i = 0; i < made.px.size(); ++i)
            if (!(made.px[i] == kept.px[i])) {
                if (first < 0) first = static_cast<int>(i);
                ++differing;
            }
        EXPECT_EQ(differing, 0) << "first at (" << first % made.w << ", " << first / made.w
                                << "); regenerate with brakmoor-pictures and commit";
    }
    // Nothing else is written: the game's folder holds exactly these pictures.
    int files = 0;
    for (auto& entry : fs::directory_iterator(out / "graphic")) files += entry.is_regular_file();
    EXPECT_EQ(files, static_cast<int>(std::size(kPictures)));
}

TEST(Pictures, SizesAndFormatsAreTheOnesTheGameLoads) {
    for (const auto& e : kPictures) {
        SCOPED_TRACE(e.name);
        Picture p = Load(Committed(e.name));
        EXPECT_EQ(p.w, e.w);
        EXPECT_EQ(p.h, e.h);
        std::ifstream in(Committed(e.name), std::ios::binary);
        char magic[2] = {};
        in.read(magic, 2);
        bool png = std::string(e.name).ends_with(".png");
        EXPECT_EQ(std::string(magic, 2), png ? "\x89P" : "BM");
    }
}

TEST(Pictures, ColourKeyOnlyWhereTransparent) {
    for (const auto& e : kPictures) {
        SCOPED_TRACE(e.name);
        Picture p = Load(Committed(e.name));
        ASSERT_GT(p.w, 0);
        int keyed = static_cast<int>(std::count(p.px.begin(), p.px.end(), kKey));
        if (!e.keyed)
            EXPECT_EQ(keyed, 0);
        else
            EXPECT_GT(keyed, 0);
    }
    // A sprite's figure has no key-coloured pixels inside it; only the key's bow is open.
    const std::pair<const char*, int> holes[] = {
        {"操作キャラ後.bmp", 0}, {"操作キャラ右.bmp", 0}, {"操作キャラ前.bmp", 0},
        {"操作キャラ左.bmp", 0}, {"扉.bmp", 0},           {"鍵.bmp", 1},
    };
    for (auto& [name, expected] : holes) {
        SCOPED_TRACE(name);
        EXPECT_EQ(EnclosedKeyRegions(Load(Committed(name))), expected);
    }
}

TEST(Pictures, SpotlightShowsThePlayersCellAndFadesToBlack) {
    Picture s = Load(Committed("穴抜き.bmp"));
    ASSERT_EQ(s.w, 128);
    ASSERT_EQ(s.h, 128);
    for (auto& c : s.px) ASSERT_TRUE((c == kKey || c == Rgb{0, 0, 0})) << c.r << "," << c.g << "," << c.b;
    for (int y = 32; y < 64; ++y)
        for (int x = 32; x < 64; ++x)
            ASSERT_TRUE(s.key(x, y)) << "player's cell covered at " << x << "," << y;
    for (int i = 0; i < 128; ++i) {
        EXPECT_FALSE(s.key(i, 0) || s.key(i, 127) || s.key(0, i) || s.key(127, i)) << "edge open at " << i;
    }
    // Share of open pixels per cell of the 4 x 4 window: falls off from the player's cell.
    auto open = [&](int cx, int cy) {
        int n = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) n += s.key(cx * 32 + x, cy * 32 + y);
        return n / 1024.0;
    };
    EXPECT_GT(open(2, 1), 0.8);  // the next cell to the right
    EXPECT_GT(open(1, 2), 0.8);
    EXPECT_GT(open(0, 1), 0.3);
    EXPECT_LT(open(0, 1), open(2, 1));
    EXPECT_LT(open(3, 1), open(2, 1));
    EXPECT_LT(open(0, 0), open(0, 1));  // the diagonal neighbour
    EXPECT_LT(open(3, 3), 0.1);
}

// The game draws the background at (0, 0) and again at (589, 0), so the panel texts from x = 590
// stand on the picture's columns 1 to 200; drawn once they would stand on columns 590 to 789.
// Both must carry them.
TEST(Pictures, PanelTextsAreReadableOnTheBackground) {
    Picture bg = Load(Committed("背景(仮）.png"));
    ASSERT_EQ(bg.w, 800);
    auto mean = [&](int x0, int y0) {
        double r = 0, g = 0, b = 0;
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 200; ++x) r += bg.at(x, y).r, g += bg.at(x, y).g, b += bg.at(x, y).b;
        const double n = 200 * 16;
        return Rgb{static_cast<int>(std::lround(r / n)), static_cast<int>(std::lround(g / n)),
                   static_cast<int>(std::lround(b / n))};
    };
    struct Line {
        int y;
        Rgb colour;
    };
    const Line lines[] = {
        {280, {160, 240, 250}}, {302, {0, 0, 0}},       {324, {10, 10, 10}},    {346, {150, 50, 50}},
        {346, {100, 20, 20}},   {368, {255, 255, 255}}, {368, {200, 190, 190}}, {368, {190, 150, 150}},
        {368, {180, 100, 100}}, {368, {170, 40, 40}},
    };
    for (int x0 : {590, 590 - 589}) {
        for (auto& l : lines) {
            Rgb under = mean(x0, l.y);
            double ratio = Contrast(l.colour, under);
            std::printf("x %d.. y %d: text (%d,%d,%d) on (%d,%d,%d), contrast %.2f\n", x0, l.y, l.colour.r,
                        l.colour.g, l.colour.b, under.r, under.g, under.b, ratio);
            EXPECT_GE(ratio, 3.0) << "line at y " << l.y << " over columns from " << x0;
        }
    }
}

TEST(Pictures, WaterRisesLevelByLevelAndTheWayUpStandsOut) {
    Picture sheet = Load(Committed("マップ.bmp"));
    ASSERT_EQ(sheet.w, 320);
    for (int code = 1; code <= 7; ++code) {
        SCOPED_TRACE("code " + std::to_string(code));
        double before = -1e9;
        for (int level = 0; level <= 4; ++level) {
            double wet = Wetness(Tile(sheet, TileFor(code, level)));
            EXPECT_GT(wet, before + 0.004) << "level " << level;
            before = wet;
        }
    }
    for (int level = 0; level <= 4; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_GE(GoldPixels(Tile(sheet, TileFor(6, level))), 60);
        for (int code : {0, 1, 2, 3, 4, 5, 7})
            EXPECT_LT(GoldPixels(Tile(sheet, TileFor(code, level))), 20) << code;
        // Floors are not walls: the tiles differ clearly, pixel by pixel.
        for (int floor : {1, 7})
            for (int wall = 2; wall <= 5; ++wall) {
                Picture f = Tile(sheet, TileFor(floor, level)), w = Tile(sheet, TileFor(wall, level));
                double diff = 0;
                for (size_t i = 0; i < f.px.size(); ++i)
                    diff += std::abs(f.px[i].r - w.px[i].r) + std::abs(f.px[i].g - w.px[i].g) +
                            std::abs(f.px[i].b - w.px[i].b);
                EXPECT_GT(diff / f.px.size(), 40) << "floor " << floor << " wall " << wall;
            }
    }
}

// The deckhand, the key and the door are drawn over floors of every level: most of each figure
// must differ clearly from the floor it covers.
TEST(Pictures, FiguresStandOutOnEveryFloorAtEveryLevel) {
    Picture sheet = Load(Committed("マップ.bmp"));
    const char* figures[] = {"操作キャラ後.bmp", "操作キャラ右.bmp", "操作キャラ前.bmp",
                             "操作キャラ左.bmp", "鍵.bmp",           "扉.bmp"};
    double worst = 1;
    for (const char* name : figures) {
        Picture fig = Load(Committed(name));
        ASSERT_EQ(fig.w, 32);
        for (int level = 0; level <= 4; ++level)
            for (int code : {1, 6, 7}) {
                Picture floor = Tile(sheet, TileFor(code, level));
                int figure = 0, clear = 0;
                for (int i = 0; i < 32 * 32; ++i) {
                    if (fig.px[i] == kKey) continue;
                    ++figure;
                    Rgb a = fig.px[i], b = floor.px[i];
                    clear += std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 90;
                }
                double share = static_cast<double>(clear) / figure;
                worst = std::min(worst, share);
                EXPECT_GT(share, 0.55) << name << " on code " << code << " level " << level;
            }
    }
    std::printf("least share of a figure standing out from its floor: %.2f\n", worst);
}

// The full-screen pictures: title, game over and the four steps of the ending.
// Drawn at 400 x 300 logical pixels and shown in blocks of two.
#include <algorithm>
#include <vector>

#include "pictures.h"

namespace {

// Paints the title, the game over picture and the four ending scenes in code; only the figures
// come from pixel maps. The helpers draw onto the Canvas they are given and later paint covers
// earlier, so the order of calls is the depth order: in the title sky, moon, clouds, far sea,
// ship, near sea, spray, rain, then text. The Make functions work in logical pixels and scale
// once, on return. Scattered details come from Hash with fixed seeds, so a picture comes out the
// same on each run.
constexpr int W = 400, H = 300;
using Pts = std::vector<std::pair<int, int>>;

// Vertical run through the stops, dithered between neighbours.
void Gradient(Canvas& c, int x0, int y0, int x1, int y1, const std::vector<Rgb>& stops) {
    // The place between stops is counted in sixteenths: i is the upper stop, frac the dither
    // density of the next. Five stops over 176 rows give 50 * 4 * 16 / 176 = 18 at row 50, so stop
    // 1 with 2 sixteenths of stop 2. At least one stop is needed; an empty range runs no rows and
    // so never divides by zero.
    int n = static_cast<int>(stops.size());
    for (int y = y0; y < y1; ++y) {
        int pos = (y - y0) * (n - 1) * 16 / (y1 - y0);
        int i = pos / 16, frac = pos % 16;
        for (int x = x0; x < x1; ++x)
            c.set(x, y, (i + 1 < n && Dither(x, y, frac)) ? stops[i + 1] : stops[i]);
    }
}

// Offset of a sine swell at column x, from -amp to amp, with the period in pixels and the phase in
// degrees. Rows count downwards, so a negative result is a crest. Fractions are cut towards zero,
// so amp 1 is flat except at the very peaks.
int Wave(int x, int amp, int period, int phase) {
    return amp * Sin1024(x * 360 / period + phase) / 1024;
}

// Night sea from the horizon down: swells that grow as they come nearer.
void Sea(Canvas& c, int top, int bottom, const std::vector<Rgb>& body, Rgb crest, Rgb foam, int seed) {
    Gradient(c, 0, top, W, bottom, body);
    // Swells lie at top + 2, + 5, + 10, + 17 and so on, each one pixel higher and 9 pixels longer
    // than the last.
    int y = top + 2, gap = 3, amp = 1, k = 0;
    // Running 4 rows past the bottom lets a swell centred just below it still show its crests.
    while (y < bottom + 4) {
        for (int x = 0; x < W; ++x) {
            int phase = static_cast<int>(Hash(k, seed, 3) % 360);
            int wy = y + Wave(x, amp, 40 + 9 * k, phase);
            // Same wavelength and phase as wy, so s tells where on the swell this column lies:
            // below -300 is its upper part, below -900 the very top, where about one pixel in
            // three gets foam above it.
            int s = Sin1024(x * 360 / (40 + 9 * k) + phase);
            if (s < -300) c.set(x, wy, crest);
            if (s < -900 && (Hash(x, k, seed) % 3) == 0) c.set(x, wy - 1, foam);
        }
        y += gap;
        gap += 2;
        amp += 1;
        ++k;
    }
}

void Rain(Canvas& c, int density, Rgb colour, int seed) {
    for (int i = 0; i < density; ++i) {
        // Drops start anywhere from column -30 to 429, so set has to ignore points off the canvas.
        int x = static_cast<int>(Hash(i, 1, seed) % (W + 60)) - 30;
        int y = static_cast<int>(Hash(i, 2, seed) % H);
        for (int j = 0; j < 4; ++j) c.set(x + j / 2, y + j, colour);
    }
}

// Seven overlapping discs, largest in the middle: size 16 gives radii 7, 10, 13, 16, 13, 10, 7,
// about 12 pixels apart. All the rims go down before the first body, or a rim would cut across its
// neighbour.
void Cloud(Canvas& c, int cx, int cy, int size, Rgb body, Rgb rim, int seed) {
    for (int i = 0; i < 7; ++i) {
        int dx = (i - 3) * size * 3 / 4 + static_cast<int>(Hash(i, seed, 5) % 5) - 2;
        int r = size - std::abs(i - 3) * size / 5;
        int dy = static_cast<int>(Hash(i, seed, 9) % 4);
        c.disc(cx + dx, cy + dy - r / 3, r, rim);
    }
    // The same hashes give the same discs, now 2 pixels lower, so the rim stays visible along the
    // upper edges. The two loops must change together.
    for (int i = 0; i < 7; ++i) {
        int dx = (i - 3) * size * 3 / 4 + static_cast<int>(Hash(i, seed, 5) % 5) - 2;
        int r = size - std::abs(i - 3) * size / 5;
        int dy = static_cast<int>(Hash(i, seed, 9) % 4);
        c.disc(cx + dx, cy + dy - r / 3 + 2, r, body);
    }
}

// Each of the len steps falls 6 rows and strays at most 4 columns. The bends are hashed from the
// starting x, so moving the bolt sideways also reshapes it.
void Lightning(Canvas& c, int x, int y, int len, Rgb core, Rgb glow) {
    int px = x, py = y;
    for (int i = 0; i < len; ++i) {
        int nx = px + static_cast<int>(Hash(i, x, 17) % 9) - 4, ny = py + 6;
        c.line(px - 1, py, nx - 1, ny, glow);
        c.line(px + 1, py, nx + 1, ny, glow);
        c.line(px, py, nx, ny, core);
        if (i == len / 2) c.line(nx, ny, nx + 10, ny + 12, core);
        px = nx;
        py = ny;
    }
}

// A point of the ship, given in its own frame (x along the keel, y down, 0 at the waterline),
// turned by `angle` degrees and placed at (cx, cy); in 1/16 pixels for the polygon filler.
struct ShipFrame {
    // Scale 16 draws one ship unit as one pixel; scale 5 shrinks the 236 units of the hull to
    // about 74 pixels.
    int cx, cy, angle, scale;  // scale in 1/16
    std::pair<int, int> at(int x, int y) const {
        int s = Sin1024(angle), co = Cos1024(angle);
        // With y pointing down, a positive angle lowers the +x end and a negative one lifts it.
        // The result is already in sixteenths, so the polygon filler keeps the fraction that whole
        // pixels would lose.
        int rx = (x * co - y * s) * scale / 1024, ry = (x * s + y * co) * scale / 1024;
        return {cx * 16 + rx, cy * 16 + ry};
    }
    Pts poly(std::initializer_list<std::pair<int, int>> pts) const {
        Pts out;
        for (auto& p : pts) out.push_back(at(p.first, p.second));
        return out;
    }
    void dot(Canvas& c, int x, int y, Rgb col) const {
        auto p = at(x, y);
        c.set(p.first / 16, p.second / 16, col);
    }
    void line(Canvas& c, int x1, int y1, int x2, int y2, Rgb col) const {
        auto a = at(x1, y1), b = at(x2, y2);
        c.line(a.first / 16, a.second / 16, b.first / 16, b.second / 16, col);
    }
};

// The liner: dark hull, red below the waterline, white decks, one funnel, lit portholes.
void Ship(Canvas& c, const ShipFrame& f, bool lights) {
    // Painted back to front, so the hull hides the feet of what stands behind it. `lights` only
    // picks the colour of window and porthole dots; a dead ship still has them, in dark colours.
    const Palette& p = Pal();
    // Masts and rigging behind everything.
    f.line(c, 72, -24, 72, -74, p["steel2"]);
    f.line(c, -88, -22, -88, -64, p["steel2"]);
    f.line(c, 72, -74, 116, -30, p["steel1"]);
    f.line(c, 72, -74, -88, -64, p["steel1"]);
    f.line(c, -88, -64, -108, -22, p["steel1"]);
    // Funnel.
    c.polygon(f.poly({{-34, -52}, {-12, -52}, {-8, -84}, {-30, -84}}), p["red"]);
    c.polygon(f.poly({{-30, -84}, {-8, -84}, {-8, -77}, {-31, -77}}), p["ink"]);
    c.polygon(f.poly({{-33, -60}, {-11, -60}, {-11, -57}, {-33, -57}}), p["white"]);
    // Superstructure.
    c.polygon(f.poly({{-74, -40}, {46, -40}, {50, -22}, {-78, -22}}), p["steel4"]);
    c.polygon(f.poly({{-56, -52}, {28, -52}, {30, -40}, {-58, -40}}), p["steel3"]);
    c.polygon(f.poly({{8, -62}, {34, -62}, {36, -52}, {8, -52}}), p["steel4"]);
    for (int x = -70; x < 44; x += 6) f.dot(c, x, -31, lights && (x / 6) % 4 != 1 ? p["gold1"] : p["steel1"]);
    for (int x = -52; x < 26; x += 6) f.dot(c, x, -46, lights && (x / 6) % 3 != 0 ? p["gold2"] : p["steel1"]);
    for (int x = 12; x < 34; x += 4) f.dot(c, x, -57, p["water2"]);
    // Lifeboats on their davits.
    for (int x : {-60, -30, 0})
        c.polygon(f.poly({{x, -44}, {x + 16, -44}, {x + 13, -40}, {x + 3, -40}}), p["vest"]);
    // Hull: red below the waterline, dark above with a white sheer stripe.
    Pts hull = f.poly({{-114, -22}, {-104, 6}, {-84, 20}, {86, 20}, {108, 4}, {122, -32}, {60, -24}});
    // The whole outline goes down in red, then the navy shape covers it as far as y = 0, the
    // waterline.
    c.polygon(hull, p["red1"]);
    c.polygon(f.poly({{-114, -22}, {-106, 0}, {111, 0}, {122, -32}, {60, -24}}), p["navy"]);
    c.polygon(f.poly({{-113, -21}, {60, -23}, {121, -31}, {120, -28}, {60, -20}, {-112, -18}}), p["steel4"]);
    for (int x = -98; x < 104; x += 7)
        f.dot(c, x, -10, lights && (Hash(x, 0, 2) % 5) != 0 ? p["gold1"] : p["sea"]);
    f.line(c, -106, 0, 110, 0, p["red"]);
}

// Fill below a rolling surface line with the sea's near water (what lies in front of the ship).
void NearSea(Canvas& c, int level, int amp, const std::vector<Rgb>& body, Rgb crest, Rgb foam, int seed) {
    // Sea fills straight rows, so it paints a spare canvas; copying from that column by column
    // gives the rolling edge and leaves the picture above it untouched.
    Canvas sea(W, H);
    // The sea begins 8 rows above `level` and the surface rises at most amp + 2, so amp must not
    // exceed 6, or unpainted rows would be copied.
    Sea(sea, level - 8, H, body, crest, foam, seed);
    for (int x = 0; x < W; ++x) {
        int top = level + Wave(x, amp, 70, seed * 40) + Wave(x, 2, 23, seed * 90);
        // at has to be given a row on the canvas, hence the start at 0 when the surface goes above
        // the top.
        for (int y = std::max(0, top); y < H; ++y) c.set(x, y, sea.at(x, y));
        c.set(x, top, crest);
        if (Sin1024(x * 360 / 70 + seed * 40) > 700) c.set(x, top - 1, foam);
    }
}

// Each column throws up 0 to 6 pixels, and bits 3 to 8 of the same hash decide which of them are
// drawn.
void Spray(Canvas& c, int x0, int x1, int y, Rgb foam, Rgb crest, int seed) {
    for (int x = x0; x < x1; ++x) {
        unsigned h = Hash(x, y, seed);
        int up = static_cast<int>(h % 7);
        for (int j = 0; j < up; ++j)
            if ((h >> (j + 3)) & 1) c.set(x + (j & 1), y - j, j < 2 ? foam : crest);
    }
}

void Shadowed(Canvas& c, int y, const std::string& text, int scale, Rgb colour, Rgb shadow) {
    // The scale must be the one the text is drawn with, or the line is off centre.
    int x = (W - TextWidth(text, scale)) / 2;
    DrawText(c, x + 1, y + 1, text, scale, shadow);
    DrawText(c, x, y, text, scale, colour);
}

// What to press, centred in a framed box of `width` near the foot of the picture.
void PromptBox(Canvas& c, int width, Rgb frame, const std::string& text, Rgb colour, Rgb shadow) {
    // The box does not measure its text: a longer prompt needs a larger `width` from the caller.
    const int x = (W - width) / 2;
    c.rect(x, 256, width, 28, Pal()["ink"]);
    c.frame(x + 1, 257, width - 2, 26, frame);
    Shadowed(c, 262, text, 2, colour, shadow);
}

// The ending's caption bar: the step's words and four marks, the done ones lit.
void Caption(Canvas& c, int step, const std::string& words) {
    const Palette& p = Pal();
    c.rect(0, 258, W, 42, p["ink"]);
    c.rect(0, 258, W, 1, p["gold0"]);
    Shadowed(c, 266, words, 2, p["white"], p["steel1"]);
    for (int i = 0; i < 4; ++i) {
        // The diamonds are centred on columns 176, 192, 208 and 224, evenly about the middle at
        // 200. Their corners are multiplied by 16 because polygon takes sixteenths of a pixel.
        int x = W / 2 - 27 + i * 16;
        Rgb col = i < step ? p["gold1"] : p["steel1"];
        c.polygon({{(x + 3) * 16, 287 * 16},
                   {(x + 7) * 16, 291 * 16},
                   {(x + 3) * 16, 295 * 16},
                   {(x - 1) * 16, 291 * 16}},
                  col);
    }
}

Canvas Sprite(const char* file, int scale) {
    return LoadPixelMap(ArtPath(file)).scaled(scale);
}

std::vector<Rgb> Stops(std::initializer_list<const char*> names) {
    std::vector<Rgb> out;
    for (auto n : names) out.push_back(Pal()[n]);
    return out;
}

}  // namespace

Canvas MakeTitle() {
    const Palette& p = Pal();
    Canvas c(W, H, p["night"]);
    // Row 176 is the horizon: the sky ends where the sea below begins, so both numbers move
    // together.
    Gradient(c, 0, 0, W, 176, Stops({"ink", "night", "night", "navy", "sea"}));
    // Moon behind torn clouds.
    c.disc(344, 118, 13, p["moon"]);
    c.disc(349, 114, 3, p["steel4"]);
    c.disc(339, 123, 2, p["steel4"]);
    // Drawn after the moon, whose lower part it covers.
    Cloud(c, 330, 138, 12, p["night"], p["steel1"], 1);
    Cloud(c, 70, 96, 16, p["night"], p["navy"], 2);
    Cloud(c, 200, 120, 12, p["ink"], p["navy"], 3);
    Lightning(c, 56, 98, 10, p["white"], p["water"]);
    // Far sea and the moon's path on it.
    Sea(c, 176, H, Stops({"sea", "navy", "night", "ink"}), p["sea2"], p["water2"], 4);
    for (int y = 178; y < 230; y += 3)
        for (int x = 326; x < 364; ++x)
            if ((Hash(x, y, 8) % 4) == 0) c.rect(x, y, 3, 1, p["moon"]);
    // The liner heeling over, stern under.
    ShipFrame ship{214, 204, -14, 16};
    Ship(c, ship, true);
    // Has to follow the ship, since this water is what hides her lower parts.
    NearSea(c, 206, 4, Stops({"sea", "navy", "night", "ink"}), p["water"], p["foam"], 5);
    Spray(c, 110, 320, 202, p["foam"], p["water2"], 6);
    Rain(c, 260, p["steel1"], 7);
    // Name, strapline and how to start.
    DrawTitleText(c, (W - TextWidth("Brakmoor", 6)) / 2, 14, "Brakmoor", 6, p["gold2"], p["gold1"], p["ink"],
                  p["rust0"]);
    Shadowed(c, 78, "THE SHIP IS CAPSIZING. CLIMB TO THE DECK.", 1, p["steel4"], p["ink"]);
    PromptBox(c, 320, p["gold0"], "PRESS R OR PAD A TO START", p["gold2"], p["rust0"]);
    return c.scaled(kBlock);
}

Canvas MakeGameOver() {
    const Palette& p = Pal();
    Canvas c(W, H, p["ink"]);
    Gradient(c, 0, 0, W, 170, Stops({"ink", "night", "red1", "rust0"}));
    Cloud(c, 90, 70, 18, p["ink"], p["red1"], 11);
    Cloud(c, 300, 50, 16, p["ink"], p["red1"], 12);
    Sea(c, 170, H, Stops({"rust0", "night", "ink"}), p["navy"], p["sea"], 13);
    // All that is left: the bow going down, bubbles and a lifebuoy.
    ShipFrame ship{244, 250, -62, 16};
    Ship(c, ship, false);
    NearSea(c, 190, 3, Stops({"night", "ink"}), p["sea"], p["water"], 14);
    // Placed after the near sea, which would otherwise paint over them: columns 190 to 279, rows
    // 194 to 233.
    for (int i = 0; i < 24; ++i) {
        int x = 190 + static_cast<int>(Hash(i, 4, 15) % 90), y = 194 + static_cast<int>(Hash(i, 5, 15) % 40);
        c.ring(x, y, 1 + static_cast<int>(Hash(i, 6, 15) % 2), p["sea2"]);
    }
    // Rings of radius 6, 5 and 4 make a band three pixels thick and leave the water showing in the
    // middle.
    c.ring(120, 210, 6, p["red"]);
    c.ring(120, 210, 5, p["white"]);
    c.ring(120, 210, 4, p["red"]);
    for (int a = 0; a < 360; a += 90)
        c.set(120 + Cos1024(a + 45) * 5 / 1024, 210 + Sin1024(a + 45) * 5 / 1024, p["white"]);
    c.rect(150, 216, 10, 2, p["wood1"]);
    c.rect(70, 230, 14, 2, p["wood1"]);
    Rain(c, 200, p["red1"], 16);
    DrawTitleText(c, (W - TextWidth("GAME OVER", 5)) / 2, 24, "GAME OVER", 5, p["red"], p["red1"], p["ink"],
                  p["ink"]);
    Shadowed(c, 86, "THE SHIP IS LOST.", 2, p["steel4"], p["ink"]);
    PromptBox(c, 328, p["red1"], "PRESS Z OR PAD A TO RETURN", p["white"], p["red1"]);
    return c.scaled(kBlock);
}

// Each branch paints one step and ends with Caption, whose bar covers rows 258 to 299, so scenery
// may run on beneath it. A step other than 1, 2 or 3 gives the dawn.
Canvas MakeEnding(int step) {
    const Palette& p = Pal();
    Canvas c(W, H, p["ink"]);
    if (step == 1) {
        // Inside the hull: up the last ladder towards the open hatch, the water close behind.
        c.rect(0, 0, W, H, p["paint0"]);
        for (int x = 0; x < W; x += 40) {
            c.rect(x, 0, 2, H, p["steel0"]);
            for (int y = 8; y < H; y += 20) c.set(x + 5, y, p["paint2"]);
        }
        for (int y : {30, 150}) {
            c.rect(0, y, W, 6, p["steel2"]);
            c.rect(0, y, W, 1, p["steel4"]);
            c.rect(0, y + 5, W, 1, p["steel0"]);
        }
        c.rect(0, 20, 130, 10, p["rust1"]);
        c.rect(0, 20, 130, 2, p["rust3"]);
        // The hatch and the night above it.
        c.rect(160, 0, 80, 40, p["ink"]);
        Gradient(c, 166, 0, 234, 34, Stops({"night", "navy", "sea"}));
        c.disc(210, 12, 5, p["moon"]);
        c.frame(160, 0, 80, 40, p["gold0"]);
        c.frame(161, 0, 78, 39, p["gold1"]);
        // Moonlight falling through it.
        for (int y = 40; y < 250; ++y) {
            // The shaft starts 68 columns wide, as wide as the patch of sky, and reaches 150 at
            // row 249 while the dither density falls from 5 to 2. Ladder and figure are drawn
            // later and so stay untinted.
            int half = 34 + (y - 40) / 5;
            for (int x = 200 - half; x < 200 + half; ++x)
                if (Dither(x, y, 5 - (y - 40) / 60)) c.set(x, y, Mix(c.at(x, y), p["moon"], 110));
        }
        // Ladder.
        for (int y = 0; y < 250; ++y) {
            c.rect(184, y, 3, 1, p["steel4"]);
            c.rect(213, y, 3, 1, p["steel4"]);
            c.set(186, y, p["steel1"]);
            c.set(215, y, p["steel1"]);
        }
        for (int y = 6; y < 250; y += 12) {
            c.rect(184, y, 32, 2, p["steel3"]);
            c.rect(184, y + 2, 32, 1, p["steel0"]);
        }
        c.blit(Sprite("player_back.txt", 3), 176, 90);
        // Water coming up below.
        NearSea(c, 206, 2, Stops({"sea2", "sea", "navy"}), p["water2"], p["foam"], 21);
        Spray(c, 170, 230, 205, p["foam"], p["water2"], 22);
        Caption(c, 1, "OUT OF THE HULL");
    } else if (step == 2) {
        // On deck in the storm, the sea leaning past the rail.
        Gradient(c, 0, 0, W, 190, Stops({"ink", "night", "navy", "sea"}));
        Cloud(c, 120, 40, 18, p["night"], p["steel1"], 31);
        Cloud(c, 330, 60, 14, p["night"], p["navy"], 32);
        Lightning(c, 300, 40, 9, p["white"], p["water"]);
        Canvas sea(W, H);
        Sea(sea, 0, H, Stops({"sea", "navy", "night"}), p["sea2"], p["water2"], 33);
        for (int x = 0; x < W; ++x) {
            // The surface climbs from row 180 at the left to 109 at the right.
            int top = 150 - x * 18 / 100 + 30;
            // Every column starts reading at row 150 of the level sea, so the swells lean with the
            // surface. At the right edge the source row would reach 340, so the clamp holds it at
            // 299.
            for (int y = top; y < H; ++y) c.set(x, y, sea.at(x, std::clamp(y - top + 150, 0, H - 1)));
        }
        // The deck, tilted.
        Pts deck = {{0, 205 * 16}, {W * 16, 150 * 16}, {W * 16, H * 16}, {0, H * 16}};
        c.polygon(deck, p["wood2"]);
        for (int k = 0; k < 12; ++k) {
            // Each seam rises 55 rows across the picture, like the deck's edge from 205 to 150,
            // and so stays parallel to it.
            int y0 = 212 + k * 9;
            c.line(0, y0, W, y0 - 55, p["wood1"]);
        }
        c.line(0, 205, W, 150, p["wood3"]);
        // Rail posts and rail.
        for (int x = 8; x < W; x += 28) {
            // Same slope as the deck's edge, so the posts stand on it; 22 rows up they meet the
            // rail that starts at 183.
            int base = 205 - x * 55 / 400;
            c.rect(x, base - 22, 2, 22, p["steel4"]);
        }
        c.line(0, 183, W, 128, p["steel4"]);
        c.line(0, 184, W, 129, p["steel2"]);
        c.line(0, 194, W, 139, p["steel3"]);
        // A lifebuoy on the rail.
        c.disc(92, 180, 8, p["white"]);
        c.disc(92, 180, 4, p["wood2"]);
        for (int a = 0; a < 360; a += 90)
            c.disc(92 + Cos1024(a + 45) * 6 / 1024, 180 + Sin1024(a + 45) * 6 / 1024, 1, p["red"]);
        c.blit(Sprite("player_front.txt", 4), 184, 150);
        Rain(c, 240, p["steel2"], 34);
        Caption(c, 2, "ONTO THE DECK");
    } else if (step == 3) {
        // A lifeboat under a searchlight; the liner going down far behind.
        Gradient(c, 0, 0, W, 130, Stops({"ink", "night", "navy"}));
        Cloud(c, 80, 30, 14, p["night"], p["navy"], 41);
        Sea(c, 130, H, Stops({"sea", "navy", "night", "ink"}), p["sea2"], p["water2"], 42);
        ShipFrame far{330, 134, -34, 5};
        Ship(c, far, false);
        // Repaints everything below about row 135, so it must come before the rescue ship, the
        // beam and the lifeboat.
        NearSea(c, 135, 1, Stops({"sea", "navy"}), p["sea2"], p["water2"], 43);
        // The rescue ship's searchlight sweeping down to the boat.
        c.polygon({{4 * 16, 112 * 16}, {74 * 16, 112 * 16}, {66 * 16, 128 * 16}, {10 * 16, 128 * 16}},
                  p["steel0"]);
        c.rect(6, 116, 64, 2, p["white"]);
        c.rect(22, 98, 26, 14, p["steel2"]);
        c.rect(24, 101, 22, 3, p["ink"]);
        for (int x = 26; x < 46; x += 4) c.set(x, 102, p["gold1"]);
        c.line(34, 98, 34, 84, p["steel2"]);
        c.disc(44, 104, 3, p["white"]);
        for (int y = 104; y < 250; ++y) {
            int t = y - 104;
            // Both edges start at the lamp, column 44, and part as they descend: 100 rows down the
            // beam covers columns 119 to 183.
            int xa = 44 + t * 75 / 100, xb = 44 + t * 140 / 100;
            for (int x = xa; x < xb; ++x)
                if (Dither(x, y, 6)) c.set(x, y, Mix(c.at(x, y), p["moon"], 120));
        }
        // The lifeboat.
        c.polygon({{170 * 16, 206 * 16}, {270 * 16, 202 * 16}, {258 * 16, 222 * 16}, {182 * 16, 224 * 16}},
                  p["vest"]);
        c.polygon({{170 * 16, 206 * 16}, {270 * 16, 202 * 16}, {269 * 16, 206 * 16}, {171 * 16, 210 * 16}},
                  p["white"]);
        c.polygon({{182 * 16, 220 * 16}, {258 * 16, 218 * 16}, {256 * 16, 222 * 16}, {182 * 16, 224 * 16}},
                  p["vest1"]);
        Canvas hand = Sprite("player_front.txt", 2);
        // Only the top 22 rows are kept; they end at row 203, about where the gunwale runs, so the
        // figure seems to sit in the boat.
        c.blit(hand.crop(0, 0, 32, 22), 205, 182);
        // The lifeboat's coxswain: the same figure in a rescuer's yellow and red.
        Canvas cox = Sprite("player_right.txt", 2);
        // Swaps exact palette colours, which whole-number scaling leaves intact. The else-if chain
        // changes a pixel at most once, and `hand` is a separate canvas that keeps its colours.
        for (auto& px : cox.px) {
            if (px == p["vest"])
                px = p["gold1"];
            else if (px == p["vest1"])
                px = p["gold0"];
            else if (px == p["hair"])
                px = p["red"];
            else if (px == p["hair1"])
                px = p["red1"];
        }
        c.blit(cox.crop(0, 0, 32, 22), 234, 180);
        // The side is painted again over the two figures, with the white edge one row higher, to
        // close it against their cut-off lower ends.
        c.polygon({{170 * 16, 206 * 16}, {270 * 16, 202 * 16}, {258 * 16, 222 * 16}, {182 * 16, 224 * 16}},
                  p["vest"]);
        c.polygon({{170 * 16, 205 * 16}, {270 * 16, 201 * 16}, {269 * 16, 205 * 16}, {171 * 16, 209 * 16}},
                  p["white"]);
        NearSea(c, 222, 2, Stops({"sea", "navy", "night"}), p["water"], p["foam"], 44);
        Spray(c, 165, 275, 221, p["foam"], p["water2"], 45);
        Rain(c, 90, p["steel1"], 46);
        Caption(c, 3, "RESCUE");
    } else {
        // Dawn over a calm sea; the rescue ship heads home.
        Gradient(c, 0, 0, W, 170, Stops({"night", "navy", "sea", "rust1", "vest1", "gold0"}));
        // Centred two rows below the horizon at 170; the sea drawn afterwards covers the lower
        // half.
        c.disc(200, 172, 24, p["gold1"]);
        c.disc(200, 172, 20, p["gold2"]);
        Cloud(c, 90, 110, 12, p["rust1"], p["rust2"], 51);
        Cloud(c, 320, 95, 10, p["rust1"], p["rust2"], 52);
        Sea(c, 170, H, Stops({"rust1", "sea", "navy", "night"}), p["sea2"], p["rust2"], 53);
        for (int y = 172; y < 258; y += 3) {
            // The path of light widens from 18 columns either side at the horizon to 46 just above
            // the caption.
            int half = 18 + (y - 172) / 3;
            for (int x = 200 - half; x < 200 + half; ++x)
                if ((Hash(x, y, 54) % 3) == 0) c.rect(x, y, 2, 1, y < 200 ? p["gold2"] : p["gold1"]);
        }
        // Quarter size and level, with the waterline on the horizon. It has its own plain ink
        // outline instead of the one in Ship.
        ShipFrame home{300, 170, 0, 4};
        c.polygon(home.poly({{-110, -20}, {120, -30}, {100, 10}, {-100, 10}}), p["ink"]);
        c.polygon(home.poly({{-60, -48}, {40, -48}, {46, -22}, {-66, -22}}), p["ink"]);
        c.polygon(home.poly({{-20, -80}, {0, -80}, {2, -48}, {-22, -48}}), p["ink"]);
        DrawTitleText(c, (W - TextWidth("THE END", 5)) / 2, 40, "THE END", 5, p["gold2"], p["gold1"],
                      p["ink"], p["rust0"]);
        Caption(c, 4, "PRESS Z OR PAD A TO RETURN");
    }
    return c.scaled(kBlock);
}

// The tile sheet: the outside sea, two floors, four walls and the way up, at five flood levels.
#include "pictures.h"

namespace {

// Builds the 34 tiles of the sheet. The painters make dry floors, walls and the hatch; FloodFloor
// and FloodWall tint a copy of such a tile and add marks for a flood level; Tile turns a sheet
// index into the right base, kind and level. MakeTileSheet lays the results out in index order and
// scales them once at the end. Pixels depend only on position, seed and palette, so the sheet
// comes out the same each time.
constexpr int T = 16;  // logical size of a tile

enum class Kind { Floor, Wall, Exit };

// Decides which flooding a code gets. Anything but 1, 6 and 7 counts as a wall, so a new floor
// code has to be added here as well as in Base.
Kind KindOf(int code) {
    if (code == 1 || code == 7) return Kind::Floor;
    if (code == 6) return Kind::Exit;
    return Kind::Wall;
}

Canvas Outside() {
    const Palette& p = Pal();
    Canvas c(T, T, p["night"]);
    // Long low swells with a few crests catching the light.
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            // The pattern shifts 2 columns every 4 rows and repeats after 8, so over 16 columns
            // and 16 rows it comes round and the swells join up between neighbouring tiles.
            int phase = (x + 2 * (y / 4)) % 8;
            if (y % 4 == 1 && phase < 3) c.set(x, y, p["navy"]);
            if (y % 4 == 1 && phase == 1 && (Hash(x, y, 7) & 3) == 0) c.set(x, y - 1, p["sea2"]);
        }
    c.set(3, 4, p["water"]);
    c.set(12, 12, p["water"]);
    return c;
}

Canvas DeckPlate() {
    const Palette& p = Pal();
    Canvas c(T, T, p["steel3"]);
    // Diamond tread: short raised bars, turned alternately.
    for (int y = 0; y < T; y += 4)
        for (int x = 0; x < T; x += 4) {
            // x and y are multiples of 4, so this is a chequerboard of 4 x 4 cells. Four cells to
            // a side keep the alternation going into the next tile.
            bool turn = ((x + y) / 4) % 2;
            int ox = x + 1, oy = y + 1;
            if (turn) {
                c.set(ox, oy + 1, p["steel4"]);
                c.set(ox + 1, oy, p["steel4"]);
                c.set(ox + 1, oy + 1, p["steel2"]);
                c.set(ox + 2, oy, p["steel2"]);
            } else {
                c.set(ox, oy, p["steel4"]);
                c.set(ox + 1, oy + 1, p["steel4"]);
                c.set(ox + 1, oy, p["steel2"]);
                c.set(ox + 2, oy + 1, p["steel2"]);
            }
        }
    // The seam goes on after the tread, whose bars in the last cells reach column 12 + 1 + 2 = 15.
    c.rect(0, T - 1, T, 1, p["steel2"]);
    c.rect(T - 1, 0, 1, T, p["steel2"]);
    c.set(T - 1, T - 1, p["steel1"]);
    return c;
}

Canvas Planks() {
    const Palette& p = Pal();
    Canvas c(T, T, p["wood2"]);
    for (int row = 0; row < 4; ++row) {
        int y = row * 4;
        c.rect(0, y, T, 1, p["wood3"]);
        c.rect(0, y + 3, T, 1, p["wood1"]);
        // The joints fall at columns 3, 10, 1 and 8, so no two planks end in line. The nails
        // beside them wrap round with % T.
        int joint = (row * 7 + 3) % T;
        c.rect(joint, y, 1, 3, p["wood1"]);
        c.set((joint + 1) % T, y + 1, p["wood0"]);
        c.set((joint + 9) % T, y + 1, p["wood0"]);
        for (int x = 0; x < T; ++x)
            if ((Hash(x, row, 11) % 9) == 0) c.set(x, y + 2, p["wood1"]);
    }
    return c;
}

// Walls are blocks: a lit top face and a darker front face with an ink foot.
void FrontFace(Canvas& c, Rgb face, Rgb edge) {
    const Palette& p = Pal();
    // Takes the bottom four rows, so a wall paints its top first, then calls this, then adds
    // details to the face.
    c.rect(0, 12, T, 4, face);
    c.rect(0, 12, T, 1, edge);
    c.rect(0, T - 1, T, 1, p["ink"]);
}

Canvas Hull() {
    const Palette& p = Pal();
    Canvas c(T, T, p["rust1"]);
    c.rect(0, 0, T, 1, p["rust2"]);
    c.rect(7, 0, 1, 12, p["rust0"]);
    c.rect(0, 6, T, 1, p["rust0"]);
    for (int x : {2, 12})
        for (int y : {2, 9}) {
            c.set(x, y, p["rust3"]);
            c.set(x + 1, y + 1, p["rust0"]);
        }
    // Rust runs down from the seams.
    c.rect(4, 7, 1, 3, p["rust2"]);
    c.rect(10, 1, 1, 3, p["rust2"]);
    c.set(13, 4, p["rust2"]);
    FrontFace(c, p["rust0"], p["rust2"]);
    for (int x = 2; x < T; x += 4) c.set(x, 13, p["rust3"]);
    return c;
}

Canvas Bulkhead() {
    const Palette& p = Pal();
    Canvas c(T, T, p["paint1"]);
    c.rect(0, 0, T, 1, p["paint2"]);
    c.frame(2, 2, 12, 8, p["paint0"]);
    c.rect(3, 3, 10, 1, p["paint2"]);
    for (int x : {1, 14})
        for (int y : {1, 10}) c.set(x, y, p["steel4"]);
    // A vent grille.
    for (int y = 5; y <= 8; y += 3) {
        c.rect(4, y, 8, 1, p["steel0"]);
        c.rect(4, y + 1, 8, 1, p["paint2"]);
    }
    FrontFace(c, p["paint0"], p["paint2"]);
    for (int x = 1; x < T; x += 3) c.rect(x, 13, 1, 2, p["steel0"]);
    return c;
}

Canvas Pipes() {
    const Palette& p = Pal();
    Canvas c(T, T, p["steel1"]);
    c.rect(0, 0, T, 1, p["steel2"]);
    // Two runs of pipe with flanges.
    for (int y0 : {1, 6}) {
        Rgb lit = y0 == 1 ? p["rust3"] : p["steel4"];
        Rgb mid = y0 == 1 ? p["rust2"] : p["steel3"];
        Rgb dark = y0 == 1 ? p["rust0"] : p["steel0"];
        c.rect(0, y0, T, 1, lit);
        c.rect(0, y0 + 1, T, 2, mid);
        c.rect(0, y0 + 3, T, 1, dark);
        c.rect(y0 == 1 ? 10 : 4, y0 - 0, 2, 4, dark);
        c.set(y0 == 1 ? 10 : 4, y0, lit);
    }
    // Valve wheel.
    c.ring(12, 9, 2, p["red"]);
    c.set(12, 9, p["red1"]);
    c.set(11, 8, p["white"]);
    FrontFace(c, p["steel0"], p["steel2"]);
    c.rect(3, 13, 2, 2, p["steel2"]);
    c.rect(11, 13, 2, 2, p["steel2"]);
    return c;
}

Canvas Crates() {
    const Palette& p = Pal();
    Canvas c(T, T, p["wood1"]);
    c.frame(0, 0, T, 12, p["wood0"]);
    c.frame(1, 1, T - 2, 10, p["wood3"]);
    c.rect(2, 2, T - 4, 8, p["wood2"]);
    c.line(2, 9, 13, 2, p["wood1"]);
    c.line(2, 2, 13, 9, p["wood1"]);
    c.set(7, 5, p["wood3"]);
    c.set(8, 6, p["wood3"]);
    FrontFace(c, p["wood0"], p["wood1"]);
    for (int x = 1; x < T; x += 5) c.rect(x, 13, 3, 1, p["wood1"]);
    return c;
}

Canvas Hatch() {
    const Palette& p = Pal();
    Canvas c(T, T, p["ink"]);
    // Hazard border.
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x)
            if (x < 2 || y < 2 || x >= T - 2 || y >= T - 2)
                c.set(x, y, ((x + y) / 2) % 2 ? p["gold1"] : p["ink"]);
    // Daylight from the deck above, brightest at the top of the shaft.
    for (int y = 2; y < T - 2; ++y)
        for (int x = 2; x < T - 2; ++x) {
            // Falls from 16 at row 2 through 11 at row 5 to 2 at row 10, and reaches 0 at row 11,
            // where the daylight ends.
            int density = 16 - (y - 2) * 16 / 9;
            if (density > 0 && Dither(x, y, density))
                c.set(x, y, y < 5 ? p["white"] : p["gold2"]);
            else if (density > -6)
                c.set(x, y, p["steel0"]);
        }
    // The ladder up.
    for (int y = 2; y < T - 2; ++y) {
        // The gold shades matter beyond looks: IsLight knows the ladder by them, and in another
        // colour it would sink into the flood water.
        c.set(5, y, p["gold1"]);
        c.set(10, y, p["gold1"]);
    }
    for (int y = 4; y < T - 2; y += 3) c.rect(5, y, 6, 1, p["gold0"]);
    c.rect(5, 2, 1, 1, p["gold2"]);
    c.rect(10, 2, 1, 1, p["gold2"]);
    return c;
}

Canvas Base(int code) {
    switch (code) {
    case 1:
        return DeckPlate();
    case 2:
        return Hull();
    case 3:
        return Bulkhead();
    case 4:
        return Pipes();
    case 5:
        return Crates();
    case 6:
        return Hatch();
    default:
        return Planks();
    }
}

// Compares exact palette colours, so it must be asked before a pixel is mixed with water; a tinted
// one no longer matches.
bool IsLight(Rgb c) {
    const Palette& p = Pal();
    return c == p["gold0"] || c == p["gold1"] || c == p["gold2"] || c == p["white"];
}

// Water over a floor or the hatch; the hatch's light and ladder keep shining through.
Canvas FloodFloor(const Canvas& base, int level, bool hatch, int seed) {
    const Palette& p = Pal();
    Canvas c = base;
    if (level == 1) {
        // Puddles gather in two spots.
        const int spots[2][3] = {{4 + seed % 3, 11, 3}, {11, 4 + seed % 4, 2}};
        for (auto& s : spots)
            for (int y = -s[2]; y <= s[2]; ++y)
                for (int x = -s[2] - 1; x <= s[2] + 1; ++x) {
                    // A flattened ellipse: radius 3 allows x * x + 2 * y * y up to 10, so 3
                    // columns either side but only 2 rows up and down.
                    if (x * x + 2 * y * y > s[2] * s[2] + 1) continue;
                    int px = s[0] + x, py = s[1] + y;
                    if (!c.inside(px, py)) continue;
                    Rgb under = c.at(px, py);
                    if (hatch && IsLight(under)) continue;
                    c.set(px, py, Mix(under, p["sea2"], 185));
                }
        for (auto& s : spots) {
            c.rect(s[0] - s[2] + 1, s[1] - 1, 2, 1, p["water2"]);
            c.set(s[0] + 1, s[1] + 1, p["water"]);
        }
        return c;
    }
    // Share of water colour by level. Level 1 has already returned, so the lookups start at 120.
    static const int amount[5] = {0, 0, 120, 170, 215};
    Rgb deep = level == 2 ? p["sea2"] : level == 3 ? p["sea"] : p["navy"];
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) {
            Rgb under = c.at(x, y);
            int t = amount[level];
            // Light pixels take only a little of the water, which keeps the way up easy to find in
            // the deepest flood.
            if (hatch && IsLight(under)) t = level == 4 ? 25 : 30;
            c.set(x, y, Mix(under, deep, t));
        }
    // Levels 2 and 3 show a surface. At level 4 the bands move two columns left per row, a hash
    // for every three rows makes them waver, and another leaves out about a third of their pixels.
    if (level < 4) {
        // Ripples on the surface.
        Rgb glint = level == 2 ? p["water2"] : p["water"];
        for (int i = 0; i < 4; ++i) {
            // x is at most 11, so a ripple 3 wide stays inside the tile. Level 3 sits one row
            // higher than level 2.
            int x = (int)(Hash(i, level, seed) % 12), y = 2 + i * 4 - (level == 3 ? 1 : 0);
            c.rect(x, y, 3, 1, glint);
            if (level == 2) c.set(x + 1, y - 1, p["foam"]);
        }
    } else {
        // Under water: bubbles rising and bands of light on the floor.
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x)
                if (((x + 2 * y + (Hash(y / 3, 0, seed) % 4)) % 11) == 0 && (Hash(x, y, seed) % 3) != 0)
                    c.set(x, y, Mix(c.at(x, y), p["water2"], 110));
        c.ring(4 + seed % 5, 5, 1, p["water2"]);
        c.set(11, 11, p["foam"]);
        c.set(12, 8, p["water2"]);
    }
    return c;
}

// Water rising up a wall's front face and then over its top.
Canvas FloodWall(const Canvas& base, int level, int seed) {
    const Palette& p = Pal();
    Canvas c = base;
    // Both tables end at level 3; walls at level 4 come from SunkenWall instead.
    static const int depth[4] = {0, 2, 5, 9};
    static const int amount[4] = {0, 90, 130, 160};
    Rgb deep = level == 1 ? p["water"] : level == 2 ? p["sea2"] : p["sea"];
    // The water line stands at row 14, 11 or 7. The front face starts at row 12, so from level 2
    // the water is over its edge.
    int top = T - depth[level];
    for (int y = top; y < T; ++y)
        for (int x = 0; x < T; ++x) c.set(x, y, Mix(c.at(x, y), deep, amount[level]));
    // The water line, broken by small waves.
    for (int x = 0; x < T; ++x) {
        // In each six columns four carry the water line and two leave a gap; the seed shifts the
        // pattern from wall to wall.
        int w = (x + seed) % 6;
        if (w < 4) c.set(x, top, level == 1 ? p["water"] : p["water2"]);
        if (w == 1 && level >= 2) c.set(x, top - 1, p["foam"]);
    }
    return c;
}

// A wall at the bottom of the sea: rust and paint gone to one dark shape, still edged.
Canvas SunkenWall() {
    const Palette& p = Pal();
    // Hull stands in for all four wall codes here, so they share one tile at the deepest level.
    Canvas c = Hull();
    for (int y = 0; y < T; ++y)
        for (int x = 0; x < T; ++x) c.set(x, y, Mix(c.at(x, y), p["sea"], 215));
    // Keep it a block: seams, a dark front face and a lit top edge.
    c.rect(0, 6, T, 1, p["navy"]);
    c.rect(7, 0, 1, 6, p["navy"]);
    c.rect(0, 12, T, 4, p["navy"]);
    c.rect(0, 12, T, 1, p["sea2"]);
    c.rect(0, 0, T, 1, p["water"]);
    c.rect(0, T - 1, T, 1, p["ink"]);
    c.set(5, 3, p["water2"]);
    c.set(6, 2, p["foam"]);
    c.set(10, 7, p["water2"]);
    return c;
}

Canvas Tile(int index) {
    if (index == 0) return Outside();
    if (index <= 28) {
        // Seven codes to a level: index 20 gives level 19 / 7 = 2 and code 19 % 7 + 1 = 6, the
        // hatch at level 2.
        int level = (index - 1) / 7, code = (index - 1) % 7 + 1;
        Canvas base = Base(code);
        if (level == 0) return base;
        switch (KindOf(code)) {
        case Kind::Floor:
            return FloodFloor(base, level, false, code);
        case Kind::Exit:
            return FloodFloor(base, level, true, code);
        case Kind::Wall:
            return FloodWall(base, level, code);
        }
    }
    switch (index) {
    // Level 4 breaks the pattern of seven, because its walls need a single tile. The last argument
    // repeats the code used at the lower levels.
    case 29:
        return FloodFloor(DeckPlate(), 4, false, 1);
    case 30:
        return SunkenWall();
    case 31:
        return FloodFloor(Hatch(), 4, true, 6);
    case 32:
        return FloodFloor(Planks(), 4, false, 7);
    case 33:
        return Outside();  // spare place; the game never asks for it
    }
    return Canvas(T, T, Pal()["ink"]);
}

}  // namespace

Canvas HatchTile() {
    return Hatch();
}

Canvas MakeTileSheet() {
    // Ten tiles to a row; the six places after tile 33 stay dark.
    Canvas sheet(10 * T, 4 * T, Pal()["ink"]);
    // Tile 23 lands in column 3 of row 2, at logical (48, 32). Changing the order in Tile moves
    // pictures on the sheet.
    for (int i = 0; i < 34; ++i) {
        Canvas t = Tile(i);
        for (int y = 0; y < T; ++y)
            for (int x = 0; x < T; ++x) sheet.set((i % 10) * T + x, (i / 10) * T + y, t.at(x, y));
    }
    return sheet.scaled(kBlock);
}

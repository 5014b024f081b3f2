// The panel background: a steel instrument panel beside the board, with a porthole, the
// ship's name, plates under the status lines and a small legend.
#include "pictures.h"

namespace {

// Logical rows of the status lines (screen rows 280, 302, 324, 346, 368, each 16 high).
constexpr int kStageRow = 140, kLogRow0 = 151, kFloodRow = 184;
constexpr int kPanelX = 294, kInnerX0 = 295, kInnerX1 = 395;  // the texts span 295..394

void Porthole(Canvas& c, int cx, int cy) {
    const Palette& p = Pal();
    const int glass = 27;
    for (int y = -glass; y <= glass; ++y)
        for (int x = -glass; x <= glass; ++x) {
            if (x * x + y * y > glass * glass + glass) continue;
            // The horizon leans: the ship is listing.
            int horizon = x * 22 / 100 + 3;
            Rgb col;
            if (y < horizon) {
                int density = 16 - (y + glass) * 16 / (glass + horizon + glass / 2 + 1);
                col = Dither(x, y, density) ? p["night"] : p["navy"];
            } else {
                int below = y - horizon;
                col = below < 6 ? p["sea"] : p["navy"];
                if ((below % 5 == 1) && ((x * 3 + below * 7 + 40) % 9 < 4)) col = p["sea2"];
                if (below == 1 && ((x + 40) % 7 == 0)) col = p["foam"];
            }
            c.set(cx + x, cy + y, col);
        }
    c.disc(cx + 11, cy - 13, 5, p["moon"]);
    c.disc(cx + 13, cy - 14, 4, p["navy"]);
    c.set(cx - 12, cy - 15, p["steel4"]);
    c.set(cx - 4, cy - 20, p["steel3"]);
    c.set(cx + 2, cy - 8, p["steel3"]);
    // A glint on the glass.
    c.line(cx - 17, cy - 9, cx - 10, cy - 18, p["steel2"]);
    c.line(cx - 16, cy - 6, cx - 8, cy - 17, p["steel1"]);
    // Brass ring with bolts.
    for (int y = -34; y <= 34; ++y)
        for (int x = -34; x <= 34; ++x) {
            int d = x * x + y * y;
            if (d <= glass * glass + glass || d > 34 * 34 + 34) continue;
            Rgb col = (d > 33 * 33 + 33 || d <= 28 * 28 + 28) ? p["ink"] : (x + y < 0 ? p["gold1"] : p["gold0"]);
            c.set(cx + x, cy + y, col);
        }
    for (int a = 0; a < 360; a += 45) {
        int bx = cx + Cos1024(a + 22) * 31 / 1024, by = cy + Sin1024(a + 22) * 31 / 1024;
        c.set(bx, by, p["gold2"]);
        c.set(bx + 1, by + 1, p["rust0"]);
    }
}

// A plate with a bevelled edge just outside the given rows, running the panel's width.
void Plate(Canvas& c, int y0, int rows, Rgb fill, Rgb lit, Rgb shade) {
    c.rect(kPanelX, y0 - 1, 400 - kPanelX, rows + 2, Pal()["ink"]);
    c.rect(kInnerX0, y0, kInnerX1 - kInnerX0, rows, fill);
    c.rect(kInnerX0, y0 - 1, kInnerX1 - kInnerX0, 1, shade);
    c.rect(kInnerX0, y0 + rows, kInnerX1 - kInnerX0, 1, lit);
    c.rect(kInnerX1, y0 - 1, 1, rows + 2, lit);
}

void Rivet(Canvas& c, int x, int y) {
    c.set(x, y, Pal()["steel4"]);
    c.set(x + 1, y + 1, Pal()["steel0"]);
}

}  // namespace

Canvas MakePanelBackground() {
    const Palette& p = Pal();
    Canvas c(400, 300, p["ink"]);

    // Under the board: the dark hold, seen only where a tile leaves a gap.
    c.rect(0, 0, kPanelX, 294, p["night"]);

    // Steel panel, with a seam and rivets along its edges.
    c.rect(kPanelX, 0, 400 - kPanelX, 300, p["steel1"]);
    c.rect(kPanelX, 0, 1, 300, p["ink"]);
    c.rect(kPanelX + 1, 0, 1, 300, p["steel2"]);
    c.rect(399, 0, 1, 300, p["steel0"]);
    for (int y = 4; y < 300; y += 12) {
        Rivet(c, kPanelX + 4, y);
        Rivet(c, 396, y);
    }
    // The strip under the board.
    c.rect(0, 294, kPanelX, 6, p["steel1"]);
    c.rect(0, 294, kPanelX, 1, p["steel2"]);
    c.rect(0, 299, 400, 1, p["steel0"]);
    for (int x = 8; x < kPanelX; x += 16) Rivet(c, x, 296);

    Porthole(c, 347, 44);

    // Name plate.
    c.rect(kPanelX + 3, 86, 400 - kPanelX - 6, 24, p["ink"]);
    c.rect(kPanelX + 4, 87, 400 - kPanelX - 8, 22, p["gold0"]);
    c.rect(kPanelX + 4, 87, 400 - kPanelX - 8, 1, p["gold2"]);
    c.rect(kPanelX + 4, 87, 1, 22, p["gold1"]);
    const std::string name = "Brakmoor";
    int nx = 347 - TextWidth(name, 2) / 2;
    DrawText(c, nx + 1, 91, name, 2, p["gold2"]);
    DrawText(c, nx, 90, name, 2, p["rust0"]);

    DrawText(c, kInnerX0 + 7, 126, "SHIP'S LOG", 1, p["steel4"]);

    // Status plates: dark glass for the stage number, the log's paper for the two clocks and
    // the result, a black gauge window for the flood line, whose colour runs from white to dark red.
    Plate(c, kStageRow, 8, p["night"], p["steel3"], p["steel0"]);
    Plate(c, kLogRow0, 30, p["paper"], p["steel3"], p["steel0"]);
    for (int y : {kLogRow0 + 9, kLogRow0 + 20}) c.rect(kInnerX0 + 2, y, kInnerX1 - kInnerX0 - 4, 1, p["paper1"]);
    Plate(c, kFloodRow, 8, Rgb{0, 0, 0}, p["steel3"], p["steel0"]);

    // Legend: the way up, the key and its door.
    int ly = 206;
    DrawText(c, kInnerX0 + 7, ly, "ARROWS: MOVE", 1, p["steel4"]);
    Canvas hatch = HatchTile();
    Canvas key = LoadPixelMap(ArtPath("key.txt"));
    Canvas door = LoadPixelMap(ArtPath("door.txt"));
    int iy = 222;
    c.rect(kInnerX0 + 7, iy - 1, 18, 18, p["ink"]);
    c.blit(hatch, kInnerX0 + 8, iy);
    DrawText(c, kInnerX0 + 30, iy + 5, "WAY UP", 1, p["gold1"]);
    iy += 22;
    c.rect(kInnerX0 + 7, iy - 1, 18, 18, p["steel0"]);
    c.blit(key, kInnerX0 + 8, iy);
    DrawText(c, kInnerX0 + 30, iy + 5, "KEY", 1, p["steel4"]);
    iy += 22;
    c.rect(kInnerX0 + 7, iy - 1, 18, 18, p["steel0"]);
    c.blit(door, kInnerX0 + 8, iy);
    DrawText(c, kInnerX0 + 30, iy + 5, "LOCKED DOOR", 1, p["steel4"]);

    return c.scaled(kBlock);
}

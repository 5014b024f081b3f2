// The panel background: a steel instrument panel beside the board, with a porthole, the
// ship's name, plates under the status lines and a small legend.
//
// The game draws this picture at (0, 0) under the board and then again at (589, 0) and (0, 589)
// over the panel areas, so on screen the panel shows the picture's own left 211 columns and the
// strip under the board shows its top 11 rows. The panel is therefore laid down twice, at the
// left edge and at x = 589, and the top rows are the steel strip: the picture looks the same
// whichever way it is drawn.
#include "pictures.h"

namespace {

// Logical rows of the status lines (screen rows 280, 302, 324, 346, 368, each 16 high), and the
// panel's logical width: its texts start one screen pixel in and run 200 pixels.
constexpr int kStageRow = 140, kLogRow0 = 151, kFloodRow = 184;
constexpr int kPanelW = 106, kPlateEnd = 101;
constexpr int kStripRows = 6;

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
            Rgb col =
                (d > 33 * 33 + 33 || d <= 28 * 28 + 28) ? p["ink"] : (x + y < 0 ? p["gold1"] : p["gold0"]);
            c.set(cx + x, cy + y, col);
        }
    for (int a = 0; a < 360; a += 45) {
        int bx = cx + Cos1024(a + 22) * 31 / 1024, by = cy + Sin1024(a + 22) * 31 / 1024;
        c.set(bx, by, p["gold2"]);
        c.set(bx + 1, by + 1, p["rust0"]);
    }
}

// A plate under status lines, from the panel's left edge, with a bevel just outside its rows.
void Plate(Canvas& c, int y0, int rows, Rgb fill, Rgb lit, Rgb shade) {
    c.rect(0, y0 - 1, kPanelW, rows + 2, Pal()["ink"]);
    c.rect(0, y0, kPlateEnd, rows, fill);
    c.rect(0, y0 - 1, kPlateEnd, 1, shade);
    c.rect(0, y0 + rows, kPlateEnd, 1, lit);
    c.rect(kPlateEnd, y0 - 1, 1, rows + 2, lit);
}

void Rivet(Canvas& c, int x, int y) {
    c.set(x, y, Pal()["steel4"]);
    c.set(x + 1, y + 1, Pal()["steel0"]);
}

// The steel strip along the top of the panel, which is also the strip under the board.
void Strip(Canvas& c, int width) {
    const Palette& p = Pal();
    c.rect(0, 0, width, kStripRows, p["steel1"]);
    c.rect(0, 0, width, 1, p["steel2"]);
    c.rect(0, kStripRows - 1, width, 1, p["steel0"]);
    for (int x = 6; x < width; x += 16) Rivet(c, x, 2);
}

Canvas Panel() {
    const Palette& p = Pal();
    Canvas c(kPanelW, 300, p["steel1"]);
    Strip(c, kPanelW);
    c.rect(0, kStripRows, 1, 300, p["steel2"]);
    c.rect(kPanelW - 1, 0, 1, 300, p["steel0"]);
    for (int y = kStripRows + 4; y < 300; y += 12) Rivet(c, kPanelW - 4, y);

    Porthole(c, 52, 44);

    // Name plate.
    c.rect(1, 86, kPanelW - 4, 24, p["ink"]);
    c.rect(2, 87, kPanelW - 6, 22, p["gold0"]);
    c.rect(2, 87, kPanelW - 6, 1, p["gold2"]);
    c.rect(2, 87, 1, 22, p["gold1"]);
    const std::string name = "Brakmoor";
    int nx = 2 + (kPanelW - 6 - TextWidth(name, 2)) / 2;
    DrawText(c, nx + 1, 91, name, 2, p["gold2"]);
    DrawText(c, nx, 90, name, 2, p["rust0"]);

    DrawText(c, 5, 126, "SHIP'S LOG", 1, p["steel4"]);

    // Status plates: dark glass for the stage number, the log's paper for the two clocks and
    // the result, a black gauge window for the flood line, whose colour runs from white to dark red.
    Plate(c, kStageRow, 8, p["night"], p["steel3"], p["steel0"]);
    Plate(c, kLogRow0, 30, p["paper"], p["steel3"], p["steel0"]);
    for (int y : {kLogRow0 + 9, kLogRow0 + 20}) c.rect(2, y, kPlateEnd - 4, 1, p["paper1"]);
    Plate(c, kFloodRow, 8, Rgb{0, 0, 0}, p["steel3"], p["steel0"]);

    // Legend: how to move, the way up, the key and its door.
    DrawText(c, 5, 204, "MOVE: ARROWS", 1, p["steel4"]);
    DrawText(c, 5, 215, "OR D-PAD, STICK", 1, p["steel4"]);
    struct Entry {
        Canvas icon;
        Rgb frame;
        const char* label;
        Rgb colour;
    };
    const Entry entries[] = {
        {HatchTile(), p["ink"], "WAY UP", p["gold1"]},
        {LoadPixelMap(ArtPath("key.txt")), p["steel0"], "KEY", p["steel4"]},
        {LoadPixelMap(ArtPath("door.txt")), p["steel0"], "LOCKED DOOR", p["steel4"]},
    };
    int iy = 230;
    for (const auto& e : entries) {
        c.rect(5, iy - 1, 18, 18, e.frame);
        c.blit(e.icon, 6, iy);
        DrawText(c, 28, iy + 5, e.label, 1, e.colour);
        iy += 22;
    }
    return c.scaled(kBlock);
}

}  // namespace

Canvas MakePanelBackground() {
    const Palette& p = Pal();
    // Under the board: the dark hold, seen only where a tile leaves a gap.
    Canvas hold(400, 300, p["night"]);
    Strip(hold, 400);
    Canvas c = hold.scaled(kBlock);
    Canvas panel = Panel().crop(0, 0, 800 - 589, 600);
    c.blit(panel, 0, 0);
    c.blit(panel, 589, 0);
    // One unbroken strip over both copies.
    Canvas strip = hold.scaled(kBlock).crop(0, 0, 800, kStripRows * kBlock);
    c.blit(strip, 0, 0);
    return c;
}

// A designer's map: the whole board lit, drawn with the game's own tiles and lookup,
// with start, exits, warp codes and the shortest route on top.
#include <climits>
#include <cstring>
#include <filesystem>

#include "checker.h"
#include "kit_control.h"
#include "kit_system.h"

namespace {

// Renders one stage to a picture on the headless kit: it enters the game folder to load the
// assets, goes back, then paints in passes: ground, items, grid, warps and exits, route, traps,
// start, and at last a text panel beside the board. Later passes cover earlier ones, so their
// order decides what stays visible. Route, trap cells and verdict come ready made in the
// StageCheck; nothing is searched here. The kit has to be started before the first draw call and
// ended only after the screenshot.
constexpr int BoardLeft = 12, BoardTop = 12, CellSize = 32;
constexpr int PanelX = 600;

struct Rgb {
    int r, g, b;
};

// Stand-ins for tiles when graphic/ has no tile sheet.
Rgb PlainTerrain(int code) {
    switch (code) {
    case 0:
        return {12, 20, 40};
    case 1:
        return {150, 150, 140};
    case 2:
        return {70, 72, 84};
    case 3:
        return {112, 100, 88};
    case 4:
        return {80, 112, 104};
    case 5:
        return {136, 100, 56};
    case 6:
        return {236, 204, 60};
    case 7:
        return {176, 144, 104};
    default:
        // Any code outside 0 to 7 comes out magenta, a colour no listed terrain uses.
        return {200, 0, 200};
    }
}

// True if the kit can name a source for the image handle; the name itself is dropped. The passes
// below use the answer to choose between the tile and a plain box.
bool Names(int handle) {
    std::string src;
    return KitImageSource(handle, &src);
}

int CellX(int x) {
    return BoardLeft + CellSize * x;
}

int CellY(int y) {
    return BoardTop + CellSize * y;
}

// Four bars, each two pixels thick, just inside the cell. The inset lets marks of different kinds
// nest in one cell: for cell 0 an inset of 6 spans 18 to 38 instead of 12 to 44.
void Frame(int x, int y, Rgb c, int inset) {
    KitColor colour = MakeColor(c.r, c.g, c.b);
    int x1 = CellX(x) + inset, y1 = CellY(y) + inset;
    int x2 = CellX(x) + CellSize - inset, y2 = CellY(y) + CellSize - inset;
    DrawFilledBox(x1, y1, x2, y1 + 2, colour);
    DrawFilledBox(x1, y2 - 2, x2, y2, colour);
    DrawFilledBox(x1, y1, x1 + 2, y2, colour);
    DrawFilledBox(x2 - 2, y1, x2, y2, colour);
}

// Three parallel segments one pixel apart, shifted across the line's direction. Meant for
// horizontal and vertical lines, which is what a single press gives.
void ThickLine(int x1, int y1, int x2, int y2, Rgb c) {
    KitColor colour = MakeColor(c.r, c.g, c.b);
    bool vertical = x1 == x2;
    for (int o = -1; o <= 1; ++o) {
        if (vertical) {
            DrawLineSegment(x1 + o, y1, x2 + o, y2, colour);
        } else {
            DrawLineSegment(x1, y1 + o, x2, y2 + o, colour);
        }
    }
}

// Serves both axes, which holds only while BoardLeft equals BoardTop. Cell 2 gives 12 + 64 + 16 =
// 92.
int Centre(int cell) {
    return BoardLeft + CellSize * cell + CellSize / 2;
}

bool OnBoard(int x, int y) {
    return x >= 0 && x < BoardCells && y >= 0 && y < BoardCells;
}

}  // namespace

bool DrawStageMap(const StageCheck& check, const std::string& gameDir, const std::string& outPath,
                  std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The working directory belongs to the whole process, so it is noted before the change below
    // and restored on each way out that follows.
    const fs::path cwd = fs::current_path(ec);
    if (ec) {
        *error = "cannot tell the working directory";
        return false;
    }
    // Joined with the old directory, a relative output path stays bound to where the caller ran
    // the tool; an absolute one replaces the directory in the join.
    const std::string out = KitPathText(cwd / KitPath(outPath));
    // The game loads its pictures by paths relative to the game folder.
    fs::current_path(KitPath(gameDir), ec);
    if (ec) {
        *error = "cannot enter " + gameDir;
        return false;
    }
    KitSelectBackend(KitBackend::Headless);
    ChangeWindowMode(true);
    if (InitKit() != 0) {
        *error = "the kit cannot start";
        fs::current_path(cwd, ec);
        return false;
    }
    LoadAssets();
    // Back as soon as the pictures are loaded; the drawing below works on handles, not paths.
    fs::current_path(cwd, ec);

    const SolveInput& in = check.input;
    game.floodLevel = 0;
    ClearDrawTarget();
    DrawImage(0, 0, game.backgroundImage, true);
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            int code = in.map[x][y];
            int tile = LookupTileImage(code);
            if (Names(tile)) {
                DrawImage(CellX(x), CellY(y), tile, true);
            } else {
                Rgb c = PlainTerrain(code);
                DrawFilledBox(CellX(x), CellY(y), CellX(x) + CellSize, CellY(y) + CellSize,
                              MakeColor(c.r, c.g, c.b));
            }
        }
    }
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            int code = in.items[x][y];
            if (code == ItemNone) {
                continue;
            }
            // An item without a tile gets a box only if it is a key or a door. Other codes leave
            // the ground bare here; warps get their mark in a later pass.
            int tile = LookupTileImage(code);
            if (Names(tile)) {
                DrawImage(CellX(x), CellY(y), tile, true);
            } else if (code == ItemKey) {
                DrawFilledBox(CellX(x) + 8, CellY(y) + 8, CellX(x) + 24, CellY(y) + 24,
                              MakeColor(250, 210, 40));
            } else if (code == ItemDoor) {
                DrawFilledBox(CellX(x) + 4, CellY(y) + 2, CellX(x) + 28, CellY(y) + 30,
                              MakeColor(120, 70, 30));
            }
        }
    }
    KitColor black = MakeColor(0, 0, 0);
    // One counter serves both directions because the left and top margins are equal. The <= adds
    // the closing line, so there is one line more than there are cells.
    for (int p = BoardTop; p <= BoardTop + CellSize * BoardCells; p += CellSize) {
        DrawLineSegment(p, BoardTop, p, BoardTop + CellSize * BoardCells, black);
        DrawLineSegment(BoardLeft, p, BoardLeft + CellSize * BoardCells, p, black);
    }

    // Warps look like terrain in the game; here each one shows its code and where it leads.
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            int code = in.items[x][y];
            int tx = 0, ty = 0;
            if (WarpDestination(code, &tx, &ty)) {
                Frame(x, y, {60, 220, 250}, 1);
                DrawFilledBox(CellX(x) + 6, CellY(y) + 7, CellX(x) + 26, CellY(y) + 25, MakeColor(0, 0, 0));
                // The narrower text of a one-digit code starts four pixels further right, which
                // keeps it near the middle of the black box.
                DrawFormattedText(CellX(x) + (code < 10 ? 12 : 8), CellY(y) + 8, MakeColor(60, 220, 250),
                                  "%d", code);
                DrawLineSegment(Centre(x), Centre(y), Centre(tx), Centre(ty), MakeColor(60, 220, 250));
            }
            // Exits are read from the ground layer, warps from the item layer, so one cell can
            // carry both frames; the exit's is drawn second.
            if (in.map[x][y] == TerrainExit) {
                Frame(x, y, {240, 40, 40}, 0);
            }
        }
    }

    const Rgb routeColour = {255, 64, 160};
    // The route drawn is the one that begins without a key, for the last stage too.
    const SolveResult& r = check.withoutKey;
    for (const RouteStep& s : r.route) {
        // The neighbouring cell the press aims at, which is not always where the player comes to
        // rest.
        int tx = s.fromX + s.dirX, ty = s.fromY + s.dirY;
        if (!OnBoard(s.fromX, s.fromY) || !OnBoard(tx, ty)) {
            continue;
        }
        if (s.toX == s.fromX && s.toY == s.fromY) {
            // A press that leaves the player where they were: a turn against a wall or a door.
            DrawFilledBox(Centre(s.fromX) - 3, Centre(s.fromY) - 3, Centre(s.fromX) + 4, Centre(s.fromY) + 4,
                          MakeColor(routeColour.r, routeColour.g, routeColour.b));
            continue;
        }
        ThickLine(Centre(s.fromX), Centre(s.fromY), Centre(tx), Centre(ty), routeColour);
        // The player rested somewhere other than the cell pressed into, as after a warp. Pressing
        // right from (3,4) and landing on (9,2) draws the line to (4,4) and frames (9,2).
        if ((s.toX != tx || s.toY != ty) && OnBoard(s.toX, s.toY)) {
            Frame(s.toX, s.toY, routeColour, 6);
        }
    }
    // Cells from which no exit can be reached, in any key state: crossed out.
    const Rgb trapColour = {255, 150, 20};
    // Counts marks, not distinct cells: a cell in two lists adds two. Only zero or more matters,
    // for the legend.
    int traps = 0;
    for (const StageAnalysis* a : {&check.analysis, &check.carriedAnalysis}) {
        for (const auto* cells : {&a->trapWithoutKey, &a->trapWithKey}) {
            for (const auto& [x, y] : *cells) {
                KitColor colour = MakeColor(trapColour.r, trapColour.g, trapColour.b);
                for (int o = 0; o < 2; ++o) {
                    DrawLineSegment(CellX(x) + 4 + o, CellY(y) + 4, CellX(x) + 28 + o, CellY(y) + 28, colour);
                    DrawLineSegment(CellX(x) + 28 + o, CellY(y) + 4, CellX(x) + 4 + o, CellY(y) + 28, colour);
                }
                Frame(x, y, trapColour, 2);
                ++traps;
            }
        }
    }
    // Drawn after the other board marks so that neither the route nor a cross hides the start.
    Frame(check.input.x, check.input.y, {40, 230, 60}, 0);

    const StageInfo& row = StageTableRow(check.stage);
    KitColor white = MakeColor(255, 255, 255);
    // Starts one pixel past the last grid line and wipes the rest of the picture, so the text
    // below must follow it.
    DrawFilledBox(BoardLeft + CellSize * BoardCells + 1, 0, 800, 600, MakeColor(16, 20, 32));
    int line = 20;
    DrawFormattedText(PanelX, line, white, "Stage %d", check.stage);
    DrawFormattedText(PanelX, line += 22, white, "%s", row.mapFile);
    if (r.exitReached) {
        DrawFormattedText(PanelX, line += 22, white, "route: %d moves", r.moves);
        // Priced at 10 frames a move: 42 moves make 420 frames, set against what the stage adds.
        DrawFormattedText(PanelX, line += 22, white, "%d of %d frames", r.moves * 10, row.timeAdded);
    } else {
        DrawFormattedText(PanelX, line += 22, MakeColor(255, 80, 80), "no route to an exit");
    }
    DrawFormattedText(PanelX, line += 34, MakeColor(40, 230, 60), "green: start");
    DrawFormattedText(PanelX, line += 22, MakeColor(240, 40, 40), "red: exit");
    DrawFormattedText(PanelX, line += 22, MakeColor(routeColour.r, routeColour.g, routeColour.b),
                      "pink: route");
    DrawFormattedText(PanelX, line += 22, MakeColor(60, 220, 250), "blue: warp code");
    if (traps > 0) {
        DrawFormattedText(PanelX, line += 22, MakeColor(trapColour.r, trapColour.g, trapColour.b),
                          "orange: trap");
    }
    DrawFormattedText(PanelX, line += 22, check.verdict.sound ? white : MakeColor(255, 80, 80), "%s",
                      check.verdict.sound ? "sound" : "NOT SOUND");

    std::string reason;
    bool saved = KitSaveScreenshot(out.c_str(), &reason);
    // The kit is shut down before the result is looked at, so a failed save ends it too; the
    // picture has to be written first.
    EndKit();
    if (!saved) {
        *error = "cannot write " + outPath + ": " + reason;
        return false;
    }
    return true;
}

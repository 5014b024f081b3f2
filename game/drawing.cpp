// One play frame's picture: board, grid, player, darkness and the status panel.
#include "game.h"

namespace {

struct FloodRow {
    const char* text;
    int r, g, b;
};

// Indexed by game.floodLevel, so the rows must keep the order of FloodLevelFor's results, 0 to 4.
const FloodRow FloodRows[5] = {
    {TextId("浸水状況：余裕"), 255, 255, 255},       {TextId("浸水状況：低"), 200, 190, 190},
    {TextId("浸水状況：中"), 190, 150, 150},         {TextId("浸水状況：高"), 180, 100, 100},
    {TextId("浸水状況：YOU ARE DIED"), 170, 40, 40},
};

// Takes the time left in frames. The bounds belong to the milder level: 3600 gives 0 and 3599
// gives 1, but exactly 0, like any overrun, gives 4.
int FloodLevelFor(long long remaining) {
    if (remaining >= 3600) return 0;
    if (remaining >= 1800) return 1;
    if (remaining >= 900) return 2;
    if (remaining > 0) return 3;
    return 4;
}

// Serves rows as well as columns: cell 0 starts at pixel 12 and cell 17 at 556, so the board ends
// at 588, where the last grid line runs.
int CellLeft(int x) {
    return 12 + 32 * x;
}

int TileImage(int index) {
    return index >= 0 && index < TileCount ? game.tileImages[index] : 0;
}

}  // namespace

// Zero, key and door are settled before the flood shift, so they look the same at every level. Up
// to level 3 other codes move 7 tiles per level: code 6 at level 2 is tile 20.
int LookupTileImage(int code) {
    if (code == 0) {
        return game.tileImages[0];
    }
    if (code == ItemKey) {
        return game.keyImage;
    }
    if (code == ItemDoor) {
        return game.doorImage;
    }
    if (game.floodLevel >= 0 && game.floodLevel <= 3) {
        // Codes beyond a level's run reach into the next level's tiles; past the
        // sheet (or below it) there is nothing to draw.
        long long index = static_cast<long long>(code) + 7LL * game.floodLevel;
        return index >= 0 && index < TileCount ? game.tileImages[index] : 0;
    }
    // Here the shift of 7 per level would take codes 6 and 7 to 34 and 35, past the last tile, 33;
    // tiles are picked by code instead.
    if (game.floodLevel == 4) {
        switch (code) {
        case 1:
            return TileImage(29);
        case 6:
            return TileImage(31);
        case 7:
            return TileImage(32);
        default:
            return TileImage(30);
        }
    }
    return 0;
}

void DrawPlayScene() {
    long long remaining = static_cast<long long>(game.timeLimit) - game.totalFrames;
    // Must be set before the board is drawn, because LookupTileImage reads it to choose the tiles.
    game.floodLevel = FloodLevelFor(remaining);

    DrawImage(0, 0, game.backgroundImage, true);

    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            DrawImage(CellLeft(x), CellLeft(y), LookupTileImage(game.mapLayer[x][y]), true);
        }
    }
    // A second pass lays items over the finished terrain. Empty cells are skipped, since code 0
    // would paint tile 0 over the floor.
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            if (game.itemLayer[x][y] != 0) {
                DrawImage(CellLeft(x), CellLeft(y), LookupTileImage(game.itemLayer[x][y]), true);
            }
        }
    }

    KitColor black = MakeColor(0, 0, 0);
    for (int p = 12; p <= 588; p += 32) {
        DrawLineSegment(p, 12, p, 588, black);
    }
    for (int p = 12; p <= 588; p += 32) {
        DrawLineSegment(12, p, 588, p, black);
    }

    // When both moves are 0 no branch is taken and the previous sprite stays.
    if (game.moveDY == -1) {
        game.playerSprite = game.playerImages[0];
    } else if (game.moveDX == 1) {
        game.playerSprite = game.playerImages[1];
    } else if (game.moveDY == 1) {
        game.playerSprite = game.playerImages[2];
    } else if (game.moveDX == -1) {
        game.playerSprite = game.playerImages[3];
    }
    DrawImage(CellLeft(game.playerX), CellLeft(game.playerY), game.playerSprite, true);

    // The lit square starts 32 pixels left of and above the player's cell. In column 5 it starts
    // at 140, and the side boxes blacken what lies left of 140 and right of 268.
    int lightX = 32 * game.playerX - 20;
    int lightY = 32 * game.playerY - 20;
    DrawImage(lightX, lightY, game.spotlightImage, true);

    // The kit orders each box's corners, so near the edges a box can flip into the
    // panel strips; the background drawn next covers that.
    DrawFilledBox(0, 0, 589, lightY, black);
    DrawFilledBox(0, lightY + 128, 589, 589, black);
    DrawFilledBox(0, 0, lightX, 589, black);
    DrawFilledBox(lightX + 128, 0, 589, 589, black);

    DrawImage(589, 0, game.backgroundImage, true);
    DrawImage(0, 589, game.backgroundImage, true);

    KitColor frameBlue = MakeColor(24, 113, 177);
    DrawFilledBox(0, 0, 11, 600, frameBlue);
    DrawFilledBox(0, 0, 589, 11, frameBlue);

    // Shown as minutes, seconds and frames at 60 frames a second: 3725 becomes 1:02:05.
    int total = game.totalFrames;
    DrawFormattedText(590, 302, MakeColor(0, 0, 0), LocalizeText("総合経過時間　　 %d:%02d:%02d"),
                      total / 3600, (total / 60) % 60, total % 60);
    int stageTime = game.stageFrames;
    DrawFormattedText(590, 324, MakeColor(10, 10, 10), LocalizeText("ステージ経過時間 %d:%02d:%02d"),
                      stageTime / 3600, (stageTime / 60) % 60, stageTime % 60);
    DrawFormattedText(590, 280, MakeColor(160, 240, 250), LocalizeText("現在のステージ：%d"), game.stage);
    if (game.goalReached) {
        DrawFormattedText(590, 346, MakeColor(150, 50, 50), LocalizeText("ゲームクリア"));
    } else if (!game.timeLeft) {
        DrawFormattedText(590, 346, MakeColor(100, 20, 20), LocalizeText("時間切れ"));
    }
    // The index is in range because FloodLevelFor set it earlier in this call. Passing the text
    // through "%s" keeps a percent sign in it from being read as a format.
    const FloodRow& flood = FloodRows[game.floodLevel];
    DrawFormattedText(590, 368, MakeColor(flood.r, flood.g, flood.b), "%s", LocalizeText(flood.text));
}

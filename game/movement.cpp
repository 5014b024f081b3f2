// Player movement: key repeat, walls and exits, and the items under the player.
#include "game.h"

namespace {

// A key held for a very long time folds its count back by a multiple of 20, so the
// repeat rhythm goes on unchanged and the count never overflows.
constexpr int HoldCountCeiling = 2000000000;
constexpr int HoldCountFold = 1000000000;

constexpr int WarpTable[ItemWarpLast][2] = {
    {10, 16}, {4, 1}, {13, 7},  {13, 13}, {4, 4},   {13, 10}, {1, 10},  {7, 10}, {7, 7},   {4, 10},
    {10, 1},  {4, 7}, {7, 4},   {10, 4},  {13, 4},  {4, 13},  {7, 13},  {7, 16}, {10, 13}, {16, 7},
    {16, 16}, {1, 4}, {16, 13}, {1, 1},   {13, 16}, {16, 10}, {10, 10}, {10, 7}, {1, 7},   {7, 1},
};

bool Fires(int holdCount) {
    return holdCount % 20 == 1;
}

bool OnBoard(int x, int y) {
    return x >= 0 && x < BoardCells && y >= 0 && y < BoardCells;
}

int Clamp(int value) {
    return value < 0 ? 0 : value > BoardCells - 1 ? BoardCells - 1 : value;
}

}  // namespace

bool WarpDestination(int code, int* x, int* y) {
    if (code < ItemWarpFirst || code > ItemWarpLast) {
        return false;
    }
    *x = WarpTable[code - 1][0];
    *y = WarpTable[code - 1][1];
    return true;
}

int KeyHoldCount(int key, int& counter) {
    if (IsKeyDown(key) == 0) {
        counter = 0;
        return 0;
    }
    if (counter >= HoldCountCeiling) {
        counter -= HoldCountFold;
    }
    return ++counter;
}

void TriggerItem(int code) {
    int x = 0, y = 0;
    if (WarpDestination(code, &x, &y)) {
        game.playerX = x;
        game.playerY = y;
    } else if (code == ItemKey) {
        game.hasKey = true;
        if (OnBoard(game.playerX, game.playerY)) {
            game.itemLayer[game.playerX][game.playerY] = 0;
        }
    } else if (code == ItemDoor) {
        if (game.hasKey) {
            if (OnBoard(game.playerX, game.playerY)) {
                game.itemLayer[game.playerX][game.playerY] = 0;
            }
        } else {
            game.playerX -= game.moveDX;
            game.playerY -= game.moveDY;
        }
    }
}

void UpdatePlayer() {
    if (!game.goalReached && game.timeLeft) {
        // While a horizontal key is held the vertical ones are not polled, so their
        // counts pause instead of restarting.
        if (IsKeyDown(KeyLeft) == 0 && IsKeyDown(KeyRight) == 0) {
            if (Fires(KeyHoldCount(KeyUp, game.holdCounter[HoldUp]))) {
                game.playerY -= 1;
                game.moveDX = 0;
                game.moveDY = -1;
            }
            if (Fires(KeyHoldCount(KeyDown, game.holdCounter[HoldDown]))) {
                game.playerY += 1;
                game.moveDX = 0;
                game.moveDY = 1;
            }
        }
        if (Fires(KeyHoldCount(KeyLeft, game.holdCounter[HoldLeft]))) {
            game.playerX -= 1;
            game.moveDX = -1;
            game.moveDY = 0;
        }
        if (Fires(KeyHoldCount(KeyRight, game.holdCounter[HoldRight]))) {
            game.playerX += 1;
            game.moveDX = 1;
            game.moveDY = 0;
        }
    }

    game.playerX = Clamp(game.playerX);
    game.playerY = Clamp(game.playerY);

    int terrain = game.mapLayer[game.playerX][game.playerY];
    if (terrain == TerrainExit) {
        game.goalReached = true;
    } else if (terrain != TerrainFloor && terrain != TerrainFloorAlt) {
        game.playerX -= game.moveDX;
        game.playerY -= game.moveDY;
    }

    // A step back from a wall the player never walked onto can leave the board;
    // there is no item out there.
    int item = OnBoard(game.playerX, game.playerY) ? game.itemLayer[game.playerX][game.playerY] : ItemNone;
    if (item == ItemNone) {
        game.onTrigger = false;
    } else if (!game.onTrigger) {
        TriggerItem(item);
        game.onTrigger = true;
    }
}

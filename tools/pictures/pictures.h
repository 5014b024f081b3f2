// The pictures of the game, one maker each; all share the palette and the pixel font.
#pragma once

#include "canvas.h"

std::string ArtPath(const std::string& file);

// Logical pixels are drawn as square blocks of this many screen pixels.
constexpr int kBlock = 2;

Canvas MakeTileSheet();
Canvas HatchTile();             // the dry way up, at logical size
Canvas MakePlayer(int facing);  // 0 up (back), 1 right, 2 down (front), 3 left
Canvas MakeKey();
Canvas MakeDoor();
Canvas MakeSpotlight();
Canvas MakePanelBackground();
Canvas MakeTitle();
Canvas MakeGameOver();
Canvas MakeEnding(int step);  // 1 to 4

// Small deterministic noise for texture placement.
inline unsigned Hash(int x, int y, int seed) {
    unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u +
                 static_cast<unsigned>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

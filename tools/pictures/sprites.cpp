// The deckhand, the key, the door and the spotlight.
#include "pictures.h"

Canvas MakePlayer(int facing) {
    static const char* files[4] = {"player_back.txt", "player_right.txt", "player_front.txt",
                                   "player_right.txt"};
    Canvas map = LoadPixelMap(ArtPath(files[facing]));
    if (facing == 3) {
        Canvas left(map.w, map.h);
        left.blitMirrored(map, 0, 0);
        map = left;
    }
    return map.scaled(kBlock);
}

Canvas MakeKey() {
    return LoadPixelMap(ArtPath("key.txt")).scaled(kBlock);
}

Canvas MakeDoor() {
    return LoadPixelMap(ArtPath("door.txt")).scaled(kBlock);
}

Canvas MakeSpotlight() {
    // 64 logical pixels: the player's cell is 16..31 on both axes, one cell of window lies
    // above and left of it, two cells below and right.
    const int n = 64, cell0 = 16, cell1 = 32;
    Canvas c(n, n, Pal()["ink"]);
    const Rgb black{0, 0, 0};
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            // Distance out of the cell in 1/256 of the room left to the window's edge on that side,
            // times two so pixel centres count.
            auto reach = [&](int v) {
                if (2 * v + 1 < 2 * cell0) return (2 * cell0 - (2 * v + 1)) * 256 / (2 * cell0);
                if (2 * v + 1 > 2 * cell1) return (2 * v + 1 - 2 * cell1) * 256 / (2 * (n - cell1));
                return 0;
            };
            int dx = reach(x), dy = reach(y);
            int d2 = dx * dx + dy * dy;  // (256 at the edge)^2
            // Clear to half way, black just inside the window's edge, dithered between.
            const int clear = 128, dark = 240;
            int density;
            if (d2 <= clear * clear)
                density = 16;
            else if (d2 >= dark * dark)
                density = 0;
            else {
                int d = 0;
                while ((d + 1) * (d + 1) <= d2) ++d;
                density = 16 - (d - clear) * 17 / (dark - clear);
                if (density < 0) density = 0;
            }
            c.set(x, y, Dither(x, y, density) ? kKey : black);
        }
    return c.scaled(kBlock);
}

// The kit's picture loaders on files of any bytes. Each input is
//   byte 0    tile layout: below 0x80 the game's own (34 tiles, 10 x 4, 32 x 32), else one
//             made from bytes 1-4 (tile width, height, across, down)
//   bytes 1-4 see above
//   the rest  the picture file
// Both loaders read the file; every picture and tile they make is then drawn at the screen's
// corners and edges, with and without transparency.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_util.h"
#include "kit.h"
#include "kit_control.h"

namespace {

constexpr int MaxTiles = 64;
const char* const PictureFile = "picture";

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "picture_fuzz: %s\n", what);
        std::abort();
    }
}

bool Names(int handle) {
    return KitImageSource(handle, nullptr);
}

void DrawEverywhere(int handle) {
    static const int Spots[][2] = {{0, 0}, {-31, -31}, {799, 599}, {780, 580}, {-100000, 5}, {5, 2147483600}};
    for (const auto& spot : Spots) {
        DrawImage(spot[0], spot[1], handle, true);
        DrawImage(spot[0], spot[1], handle, false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterWorkFolder("picture");
    KitSelectBackend(KitBackend::Headless);
    ChangeWindowMode(true);
    Check(InitKit() == 0, "the headless kit did not start");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    int layout = in.Byte();
    int width = in.Byte() % 64 + 1, height = in.Byte() % 64 + 1;
    int across = in.Byte() % 12 + 1, down = in.Byte() % 6 + 1;
    int total = across * down;
    if (layout < 0x80) {
        width = height = 32;
        across = 10;
        down = 4;
        total = 34;
    } else if (total > MaxTiles) {
        total = MaxTiles;
    }
    WriteFileBytes(PictureFile, in.Rest());

    // A mode change discards the pictures of the previous input.
    SetScreenMode(800, 600, 16, 60);
    SelectBackBuffer();
    SetTransparentColor(40, 190, 40);

    int image = LoadImageFile(PictureFile);
    Check(image == -1 || (image > 0 && Names(image)), "LoadImageFile gave neither -1 nor a picture");
    DrawEverywhere(image);

    int tiles[MaxTiles];
    int result = LoadTileSheet(PictureFile, total, across, down, width, height, tiles);
    Check(result == 0 || result == -1, "LoadTileSheet gave neither 0 nor -1");
    Check(result == -1 || image > 0, "a tile sheet loaded from a picture that did not");
    for (int i = 0; i < total; ++i) {
        Check(Names(tiles[i]) == (result == 0), "a tile handle does not match the loader's result");
        DrawEverywhere(tiles[i]);
    }
    return 0;
}

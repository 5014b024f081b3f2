// brakmoor-pictures OUTDIR: writes every picture of the game into OUTDIR/graphic/.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include <SDL.h>

#include "pictures.h"

std::string ArtPath(const std::string& file) {
    return std::string(BRAKMOOR_ART_DIR) + "/" + file;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTDIR\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    try {
        // Palette and font come first because the pictures look up colours and glyphs while they
        // are being built, and a missing one throws.
        LoadPalette(ArtPath("palette.txt"));
        LoadFont(ArtPath("font.txt"));
        fs::path dir = fs::path(argv[1]) / "graphic";
        fs::create_directories(dir);
        bool ok = true;
        // A failed write is reported and remembered but does not stop the run, so the other
        // pictures are still written. An exception while building a picture does end it, in the
        // handler below.
        auto bmp = [&](const char* name, const Canvas& c) {
            if (!WriteBmp(c, (dir / name).string())) {
                std::fprintf(stderr, "cannot write %s\n", name);
                ok = false;
            }
        };
        bmp("マップ.bmp", MakeTileSheet());
        bmp("鍵.bmp", MakeKey());
        bmp("扉.bmp", MakeDoor());
        bmp("タイトル.bmp", MakeTitle());
        if (!WritePng(MakePanelBackground(), (dir / "背景(仮）.png").string())) {
            std::fprintf(stderr, "cannot write the panel background: %s\n", SDL_GetError());
            ok = false;
        }
        // The numbers 0 to 3 go with the file names for back, right, front and left.
        bmp("操作キャラ後.bmp", MakePlayer(0));
        bmp("操作キャラ右.bmp", MakePlayer(1));
        bmp("操作キャラ前.bmp", MakePlayer(2));
        bmp("操作キャラ左.bmp", MakePlayer(3));
        bmp("GAME OVER画面.bmp", MakeGameOver());
        // The temporary name lives until the call returns, so c_str() stays valid throughout it.
        for (int i = 1; i <= 4; ++i) bmp(("ED" + std::to_string(i) + ".bmp").c_str(), MakeEnding(i));
        bmp("穴抜き.bmp", MakeSpotlight());
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "brakmoor-pictures: %s\n", e.what());
        return 1;
    }
}

// The game's stage reading and play on stage files of any bytes. Each input is
//   byte 0     the stage (0..11 -> 1..12)
//   byte 1     the board before the stage (low bits), 0x80 map file missing, 0x40 script missing
//   byte 2     frames left on the clock / 20, so every flood level and the time-out come up
//   bytes 3-18 the arrow keys held in each play frame (bits up, down, left, right), cycled
//   the rest   the map file, then "|script|" and the item script (stages 11 and 12)
// The game then runs its stage intro and some play frames on the headless kit.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz_util.h"
#include "game.h"
#include "kit_control.h"

namespace {

constexpr int WalkBytes = 16;
constexpr int PlayFrames = 40;
constexpr int ArrowKeys[4] = {KeyUp, KeyDown, KeyLeft, KeyRight};

GameState loaded;  // the state right after the pictures were loaded

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "layer_fuzz: %s\n", what);
        std::abort();
    }
}

void FillBoard(int kind) {
    for (int x = 0; x < LayerSize; ++x) {
        for (int y = 0; y < LayerSize; ++y) {
            game.mapLayer[x][y] = kind == 0     ? 0
                                  : kind == 1   ? TerrainFloor
                                  : (x + y) % 2 ? TerrainFloorAlt
                                                : 2;
            game.itemLayer[x][y] = kind == 3 ? (x * 7 + y) % 34 : 0;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    EnterWorkFolder("layer");
    LinkRepositoryFolder("graphic");
    MakeFolder("data");
    // The kit is not started: pictures load and every drawing call runs its lookups, but
    // there is no screen to fill, which keeps each input fast. The picture target draws.
    KitSelectBackend(KitBackend::Headless);
    LoadAssets();
    loaded = game;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    int stage = in.Byte() % StageCount + 1;
    int files = in.Byte();
    int clock = in.Byte();
    std::uint8_t walk[WalkBytes];
    for (std::uint8_t& w : walk) w = in.Byte();
    std::string_view map, script;
    SplitAt(in.Rest(), "|script|", &map, &script);

    const StageInfo& row = StageTableRow(stage);
    if (files & 0x80)
        RemoveFile(row.mapFile);
    else
        WriteFileBytes(row.mapFile, map);
    if (row.scriptFile) {
        if (files & 0x40)
            RemoveFile(row.scriptFile);
        else
            WriteFileBytes(row.scriptFile, script);
    }

    game = loaded;
    FillBoard(files & 3);
    game.scene = SceneStageIntro;
    game.stage = stage;
    game.moveDY = 1;
    game.introFrames = 0;
    ClearDrawTarget();
    RunStageIntro();
    game.introFrames = stage == 1 ? 120 : 60;
    RunStageIntro();
    Check(game.scene == ScenePlay, "the intro did not hand over to play");
    // Only the stage files decide what happens from here; the clock is set near a flood edge.
    game.totalFrames = AddClamped(game.timeLimit, -clock * 20);

    for (int frame = 0; frame < PlayFrames && game.scene == ScenePlay; ++frame) {
        for (int k = 0; k < 4; ++k) HeadlessSetKeyDown(ArrowKeys[k], (walk[frame % WalkBytes] >> k) & 1);
        ClearDrawTarget();
        RunPlay();
        Check(game.floodLevel >= 0 && game.floodLevel <= 4, "flood level out of range");
        // A step back from a wall the player never walked onto may leave the board by one cell.
        Check(game.playerX >= -1 && game.playerX <= BoardCells && game.playerY >= -1 &&
                  game.playerY <= BoardCells,
              "player more than one cell off the board");
    }
    for (int key : ArrowKeys) HeadlessSetKeyDown(key, false);
    return 0;
}

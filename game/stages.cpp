// The stage table, the layer file reader and the stage intro.
#include "game.h"

namespace {

const StageInfo StageTable[StageCount] = {
    // map file, script file, reset time, time added, set facing, start x, y, dx, dy, clear key
    {"data/stage1.csv", nullptr, true, 3600, false, 0, 16, 0, 0, false},
    {"data/stage2.csv", nullptr, false, 1200, true, 1, 17, 0, -1, false},
    {"data/stage3.csv", nullptr, false, 1200, true, 0, 16, 1, 0, false},
    {"data/stage4.csv", nullptr, false, 1200, true, 0, 16, 1, 0, false},
    {"data/stage5.csv", nullptr, false, 1200, true, 17, 1, -1, 0, false},
    {"data/stage6.csv", nullptr, false, 1200, true, 17, 1, -1, 0, false},
    {"data/stage7.csv", nullptr, false, 1200, true, 1, 0, 0, 1, false},
    {"data/stage8.csv", nullptr, false, 1200, true, 17, 16, -1, 0, false},
    {"data/stage9.csv", nullptr, false, 1200, true, 1, 0, 0, 1, false},
    {"data/stage10.csv", nullptr, false, 1200, true, 0, 16, 1, 0, false},
    {"data/stage11.csv", "data/script11.csv", false, 1800, true, 0, 16, 1, 0, true},
    {"data/stage12.csv", "data/script12.csv", false, 1800, true, 0, 16, 1, 0, false},
};

// A stage number outside the table prepares nothing.
const StageInfo NoStage = {nullptr, nullptr, false, 0, false, 0, 0, 0, 0, false};

}  // namespace

const StageInfo& StageTableRow(int stage) {
    if (stage < 1 || stage > StageCount) {
        return NoStage;
    }
    return StageTable[stage - 1];
}

// Every cell is read as a number and its comma; the line read then swallows the CR LF
// and whatever short remainder the row carries. Cells a read cannot fill keep their value.
void ReadLayer(int handle, int layer[LayerSize][LayerSize]) {
    char rest[10];
    for (int y = 0; y < BoardCells; ++y) {
        for (int x = 0; x < BoardCells; ++x) {
            FileRead_scanFormatted(handle, "%d,", &layer[x][y]);
        }
        FileRead_readLine(rest, 10, handle);
    }
}

void PrepareStage() {
    if (game.stage < 1 || game.stage > StageCount) {
        return;
    }
    const StageInfo& row = StageTableRow(game.stage);

    game.playerX = row.startX;
    game.playerY = row.startY;
    if (row.setStart) {
        game.moveDX = row.startDX;
        game.moveDY = row.startDY;
    }
    if (row.resetTime) {
        game.timeLimit = row.timeAdded;
        game.totalFrames = 0;
        game.musicTrack = 0;
    } else {
        game.timeLimit = AddClamped(game.timeLimit, row.timeAdded);
    }
    if (row.clearKey) {
        game.hasKey = false;
    }

    // A map that cannot be opened leaves the board as it was: reads on handle 0 store nothing.
    int map = FileRead_open(row.mapFile);
    ReadLayer(map, game.mapLayer);
    FileRead_closeFile(map);

    int script = row.scriptFile != nullptr ? FileRead_open(row.scriptFile) : 0;
    if (script > 0) {
        ReadLayer(script, game.itemLayer);
        FileRead_closeFile(script);
    } else {
        for (int x = 0; x < BoardCells; ++x) {
            for (int y = 0; y < BoardCells; ++y) {
                game.itemLayer[x][y] = 0;
            }
        }
    }
}

namespace {

void StartPlay() {
    game.goalReached = false;
    game.timeLeft = true;
    game.scene = ScenePlay;
}

}  // namespace

void RunStageIntro() {
    game.stageFrames = 0;
    game.endDelay = 0;
    if (game.introFrames == 0) {
        PrepareStage();
    }

    if (game.stage == 1) {
        if (game.introFrames < 60) {
            DrawFormattedText(100, 100, MakeColor(255, 255, 255),
                              LocalizeText("船が転覆し始めてしまった！！\n急いで甲板に上れ！！"));
            ++game.introFrames;
        } else if (game.introFrames < 120) {
            DrawFormattedText(350, 150, MakeColor(255, 255, 255), LocalizeText("ステージ%d"), 1);
            ++game.introFrames;
        } else {
            StartPlay();
        }
    } else {
        if (game.introFrames < 60) {
            DrawFormattedText(350, 150, MakeColor(255, 255, 255), LocalizeText("ステージ%d"), game.stage);
            ++game.introFrames;
        } else {
            game.onTrigger = false;
            StartPlay();
        }
    }
}

// Brakmoor: the game's one state record, its scenes, codes and handlers.
#pragma once

#include "kit.h"

enum Scene : int {
    SceneLoadAssets = 0,
    SceneTitle = 1,
    SceneStageIntro = 2,
    ScenePlay = 3,
    SceneEnding = 4,
    SceneGameOver = 5,
};

constexpr int BoardCells = 18;  // cells per row and column in use
constexpr int LayerSize = 24;   // allocated size of each layer axis
constexpr int TileCount = 34;
constexpr int StageCount = 12;

// Indexes of holdCounter.
constexpr int HoldUp = 0, HoldDown = 1, HoldLeft = 2, HoldRight = 3;

// Item codes.
constexpr int ItemNone = 0, ItemWarpFirst = 1, ItemWarpLast = 30, ItemKey = 31, ItemDoor = 32;
// Terrain codes.
constexpr int TerrainOutside = 0, TerrainFloor = 1, TerrainExit = 6, TerrainFloorAlt = 7;

struct GameState {
    // Flow
    int scene;  // Scene
    int stage;
    // Player
    int playerX, playerY;
    int moveDX, moveDY;
    int holdCounter[4];  // up, down, left, right
    bool hasKey;
    bool onTrigger;
    bool goalReached;
    // Board, indexed [x][y]
    int mapLayer[LayerSize][LayerSize];
    int itemLayer[LayerSize][LayerSize];
    // Time
    int timeLimit;
    int totalFrames;
    int stageFrames;
    bool timeLeft;
    int endDelay;
    int floodLevel;
    // Scene counters
    int introFrames;
    int endingFrames;
    bool titleStarted;
    int musicTrack;
    // 0: the game opens on the title; N: on stage N's intro, for a stage designer trying it
    // (set by the program before the first frame)
    int startStage;
    // Pictures
    int tileImages[TileCount];
    int keyImage, doorImage, titleImage, backgroundImage;
    int playerImages[4];  // up, right, down, left
    int playerSprite;
    int gameOverImage;
    int endingImages[4];
    int spotlightImage;
};

extern GameState game;

// One row of the stage table.
struct StageInfo {
    const char* mapFile;
    const char* scriptFile;  // nullptr: no item layer
    bool resetTime;          // stage 1: timeLimit = timeAdded, totalFrames = 0, musicTrack = 0
    int timeAdded;
    bool setStart;  // false: keep the facing set by the title
    int startX, startY, startDX, startDY;
    bool clearKey;  // stage 11: hasKey = false
};
// stage 1..12
const StageInfo& StageTableRow(int stage);

// Warp destination for item codes 1..30; false for any other code.
bool WarpDestination(int code, int* x, int* y);

// a + b held inside the int range: the clocks and the time budget must stay defined
// however long the game is left running.
inline int AddClamped(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    if (sum > 2147483647LL) return 2147483647;
    if (sum < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int>(sum);
}

// Program entry, run by both backends: returns 0 after the window is closed, -1 if the kit fails.
int GameMain();

// Scene handlers
void RunScene();  // the current scene's handler: one frame of the game's loop
void LoadAssets();
void RunTitle();
// A new game from stage's intro, as R on the title starts one from stage 1.
void BeginGame(int stage);
void RunStageIntro();
void RunPlay();
void RunEnding();
void RunGameOverStep();  // the game-over scene's inline step

// Stages
// Reads one layer from an open file with the kit's reader: 18 rows of 18 "%d," then a line read.
void ReadLayer(int handle, int layer[LayerSize][LayerSize]);
void PrepareStage();

// Movement
int KeyHoldCount(int key, int& counter);
void TriggerItem(int code);
void UpdatePlayer();

// Drawing
int LookupTileImage(int code);
void DrawPlayScene();

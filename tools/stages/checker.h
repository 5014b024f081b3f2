// The stage checker: reads stage files the way the game does and solves them with the
// game's own movement and item rules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "game.h"

enum class LayerKind { Map, Items };

// One layer file: what is wrong with its bytes and what the game's reader makes of it.
struct LayerReport {
    std::string path;
    LayerKind kind = LayerKind::Map;
    bool found = false;  // the file could be opened
    std::vector<std::string> problems;
    // The cells as the game's reader stores them into a board that held zeros before.
    int cells[LayerSize][LayerSize] = {};
};

LayerReport InspectLayer(const std::string& path, LayerKind kind);

// A regular file opened for reading, or nullptr (missing, unreadable, a folder or a pipe).
std::FILE* OpenRegularFile(const std::string& path);

// Terrain and item codes the game's tables name.
bool KnownTerrain(int code);
bool KnownItem(int code);

// --- Solving ---

struct SolveInput {
    int map[LayerSize][LayerSize] = {};
    int items[LayerSize][LayerSize] = {};
    int x = 0, y = 0, dx = 0, dy = 0;
    bool hasKey = false;
};

// One key press of a route: where the player stood, which way was pressed, where they came to rest.
struct RouteStep {
    int fromX, fromY;
    int dirX, dirY;
    int toX, toY;
};

struct SolveResult {
    bool exitReached = false;
    int moves = -1;  // shortest route to an exit, in key presses
    std::vector<RouteStep> route;
    bool keyReached = false;  // some reachable state holds the key (looked for until the exit is found)
    int keyMoves = -1;        // fewest presses until the key is held (0: held from the start)
    bool gaveUp = false;      // too many states to explore
    std::size_t states = 0;
    int restX = 0, restY = 0;  // where the player comes to rest before the first press
    bool keyAtExit = false;    // the shortest route ends holding the key
};

// Breadth-first search over player states; every press is one call of the game's UpdatePlayer
// followed by key-less frames until the position has settled.
SolveResult Solve(const SolveInput& input, std::size_t stateLimit = 1000000);

struct Verdict {
    std::vector<std::string> lines;  // the plain-words report, one finding a line
    bool sound = true;
};

// --- Traps, warps and keys over every reachable state ---

// A warp that, taken, leaves the player no nearer an exit than before the press.
struct BackWarp {
    int x = 0, y = 0, code = 0;
    int before = 0, after = 0;  // presses to an exit before the press and after the warp (-1: none)
    bool hinted = false;        // drawn as a floor of a deeper flood level
    bool pocket = false;        // its cell has one way in
};

struct StageAnalysis {
    bool gaveUp = false;
    std::size_t states = 0;
    // Cells the player can reach and from which no exit can be reached, holding the key or not.
    std::vector<std::pair<int, int>> trapWithoutKey, trapWithKey;
    int exitWithoutKey = -1;  // fewest presses to an exit arriving without / with the key
    int exitWithKey = -1;
    std::vector<BackWarp> backWarps;
};

StageAnalysis AnalyseStage(const SolveInput& input);

// --- What the player sees ---

// Stand-in picture handles: tile i of the sheet is TileHandleBase + i.
constexpr int TileHandleBase = 1000, KeyHandle = 2000, DoorHandle = 2001;
bool TileLooksLikeFloor(int tile);
bool TileLooksLikeExit(int tile);
int TileFloodLevel(int tile);  // the flood level whose run of tiles holds it
int FloodLevelFor(int remainingFrames);
bool WarpHinted(int code);

// --- The blind explorer ---

struct ExploreOptions {
    int framesPerMove = 10;
    std::uint32_t seed = 0;
    bool randomTies = false;  // false: ties go to up, down, left, right in that order
    int remaining = 3600;     // frames left when the stage's play begins (sets the flood level)
    int moveLimit = 1500;
};

struct ExploreRun {
    bool cleared = false;
    bool stuck = false;  // nothing left that it could try
    int moves = 0;
    bool keyAtEnd = false;
    std::vector<int> arrows;  // 0 up, 1 down, 2 left, 3 right
    int arrivalFrame =
        -1;  // play frame of the stage on which the exit is reached, tapping every framesPerMove
};

// A player who sees only the lit window, remembers what it saw and learned, and explores.
ExploreRun ExploreStage(const SolveInput& input, const ExploreOptions& options);

struct GameRun {
    int framesPerMove = 10;
    std::uint32_t seed = 0;
    ExploreRun stages[StageCount];
    int carried[StageCount] = {};  // frames left after each stage (negative once the time is out)
    int lostOnStage = 0;           // 0: the whole game is cleared
};

// The twelve stages in one game; stage 12 starts with the key if stage 11 ended with it.
// False when a map file cannot be opened.
bool ExploreGame(const std::string& dir, int framesPerMove, std::uint32_t seed, bool randomTies,
                 GameRun* run);

// Explorer runs over the stages of a game folder: the whole game (only = 0) or one stage.
struct ExploreReport {
    int only = 0;
    int runs = 1;
    bool randomTies = false;       // runs use seeds 1..runs; otherwise one run with fixed tie-breaks
    std::vector<GameRun> tapping;  // 10 frames a move
    std::vector<GameRun> holding;  // 20 frames a move
    Verdict verdict;
};

// --- Stages ---

struct StageCheck {
    int stage = 0;
    LayerReport map;
    bool hasScript = false;
    LayerReport script;
    Verdict verdict;
    SolveResult withoutKey;  // the stage as it starts (stage 12: no key carried over)
    SolveResult withKey;     // stage 12 only: the key carried over from stage 11
    SolveInput input;
    StageAnalysis analysis;         // the stage as it starts
    StageAnalysis carriedAnalysis;  // stage 12 only: the key carried over
};

// The stage as the game starts it: layers as its reader stores them, start cell and facing.
// False when the map file cannot be opened.
bool LoadStageInput(const std::string& dir, int stage, SolveInput* input);

// dir: the game folder that holds data/.
StageCheck CheckStage(const std::string& dir, int stage);
Verdict CheckLayerFile(const std::string& path);

void PrintStage(const StageCheck& check);

// The whole game for a player who knows every route and holds the keys down (20 frames a move).
struct RouteGame {
    Verdict verdict;
    int moves = -1;
    int framesLeft = 0;
    bool takeKey = false;  // stage 11's key taken along into stage 12
};
RouteGame CheckRouteGame(const std::vector<StageCheck>& checks);
// seeds 0: one run, ties to up, down, left, right; N: N runs with ties broken at random.
// False when a map file cannot be opened.
bool ExploreStages(const std::string& dir, int only, int seeds, ExploreReport* report);
void PrintExplore(const ExploreReport& report);
std::string JsonReport(const std::vector<StageCheck>& checks, const RouteGame* routeGame,
                       const ExploreReport* explore);
void PrintLayerFile(const std::string& path, const Verdict& verdict);

// --- Map picture ---

// Draws the whole stage without darkness, with its shortest route, into a PNG.
// gameDir holds graphic/ (plain colours stand in for missing tiles). False if it cannot be written.
bool DrawStageMap(const StageCheck& check, const std::string& gameDir, const std::string& outPath,
                  std::string* error);

// The stage checker: reads stage files the way the game does and solves them with the
// game's own movement and item rules.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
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
};

// Breadth-first search over player states; every press is one call of the game's UpdatePlayer
// followed by key-less frames until the position has settled.
SolveResult Solve(const SolveInput& input, std::size_t stateLimit = 1000000);

// --- Stages ---

struct Verdict {
    std::vector<std::string> lines;  // the plain-words report, one finding a line
    bool sound = true;
};

struct StageCheck {
    int stage = 0;
    LayerReport map;
    bool hasScript = false;
    LayerReport script;
    Verdict verdict;
    SolveResult withoutKey;  // the stage as it starts (stage 12: no key carried over)
    SolveResult withKey;     // stage 12 only: the key carried over from stage 11
    SolveInput input;
};

// dir: the game folder that holds data/.
StageCheck CheckStage(const std::string& dir, int stage);
Verdict CheckLayerFile(const std::string& path);

void PrintStage(const StageCheck& check);
void PrintLayerFile(const std::string& path, const Verdict& verdict);

// --- Map picture ---

// Draws the whole stage without darkness, with its shortest route, into a PNG.
// gameDir holds graphic/ (plain colours stand in for missing tiles). False if it cannot be written.
bool DrawStageMap(const StageCheck& check, const std::string& gameDir, const std::string& outPath,
                  std::string* error);

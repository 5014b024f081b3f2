// One key press played by the game's own UpdatePlayer on the headless kit, from and to a
// packed player state. Shared by the shortest-route search, the trap search and the explorer.
#pragma once

#include <string>
#include <vector>

#include "checker.h"

constexpr int ArrowCount = 4;
// Up, down, left, right.
extern const int ArrowKeys[ArrowCount];
extern const int ArrowDX[ArrowCount];
extern const int ArrowDY[ArrowCount];

// The part of GameState the rules read and write, packed as a hash key: position, facing,
// key, trigger and goal flags, then one bit per key or door cell that has been removed.
class Mover {
public:
    // Puts the stage's layers into the game's state record.
    explicit Mover(const SolveInput& input);

    // Where the player rests before the first press: the first play frame runs the cell and
    // item rules with no key down.
    std::string Start() const;
    // One press of the arrow, held for one frame, then key-less frames until nothing changes.
    std::string Press(const std::string& from, int arrow) const;
    // Writes the packed state into the game's state record, and reads it back.
    void Load(const std::string& s) const;
    std::string Save() const;

    static int X(const std::string& s);
    static int Y(const std::string& s);
    static bool HasKey(const std::string& s);
    static bool Goal(const std::string& s);

private:
    std::string Settle() const;

    struct Cell {
        int x, y;
    };
    std::vector<Cell> removable_;
    SolveInput start_;
};

void PressArrow(int arrow);
void ReleaseArrows();
// The game as the stage starts: its layers, the player's cell and facing, the key, the clocks
// running and no arrow counted.
void PutAtStart(const SolveInput& input);

// Every state the player can reach from the stage's start, and how far each lies from an exit.
struct StateGraph {
    std::vector<std::string> states;     // [0] is the start
    std::vector<std::vector<int>> next;  // per state, the state each arrow leads to
    std::vector<int> depth;              // presses from the start
    std::vector<int> toExit;             // fewest presses to an exit; -1: none can be reached
    bool gaveUp = false;
};

StateGraph MapStates(const Mover& mover, std::size_t stateLimit = 1000000);

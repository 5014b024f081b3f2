// Presses played through the game's UpdatePlayer: the only place the checker moves the player.
#include "moves.h"

#include <cstring>

#include "kit_control.h"

// Plays single key presses through UpdatePlayer and packs the outcome into a string, so that a
// search can keep, compare and resume states. The live state is the global game record, shared by
// all Movers: a press first loads the given string into it, runs one frame with the key down, then
// key-less frames until the packed state stops changing. The arrow tables share one index order:
// up, down, left, right.
const int ArrowKeys[ArrowCount] = {KeyUp, KeyDown, KeyLeft, KeyRight};
const int ArrowDX[ArrowCount] = {0, 0, -1, 1};
const int ArrowDY[ArrowCount] = {-1, 1, 0, 0};

namespace {

// A player at one move every 10 frames lets the board settle between presses. A few
// frames settle every real case; a faulty board can keep the player swinging off the edge.
constexpr int SettleFrames = 8;

}  // namespace

void PressArrow(int arrow) {
    HeadlessSetKeyDown(ArrowKeys[arrow], true);
}

void ReleaseArrows() {
    for (int key : ArrowKeys) {
        HeadlessSetKeyDown(key, false);
    }
}

// The order in which keys and doors are collected fixes each one's bit number in the packed state,
// so a packed string is only meaningful to a Mover built from the same input.
Mover::Mover(const SolveInput& input) : start_(input) {
    KitSelectBackend(KitBackend::Headless);
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            int code = input.items[x][y];
            if (code == ItemKey || code == ItemDoor) {
                removable_.push_back({x, y});
            }
        }
    }
    std::memcpy(game.mapLayer, input.map, sizeof game.mapLayer);
    std::memcpy(game.itemLayer, input.items, sizeof game.itemLayer);
}

std::string Mover::Save() const {
    // Six fixed bytes plus one bit per removable cell, rounded up: 9 cells take 6 + 2 = 8 bytes,
    // and cell 8 is bit 0 of byte 7.
    std::string s(6 + (removable_.size() + 7) / 8, '\0');
    // Positions lie within -1 .. 18 after a step back, so a byte with an offset holds them.
    s[0] = static_cast<char>(game.playerX + 8);
    s[1] = static_cast<char>(game.playerY + 8);
    s[2] = static_cast<char>(game.moveDX + 2);
    s[3] = static_cast<char>(game.moveDY + 2);
    s[4] = static_cast<char>((game.hasKey ? 1 : 0) | (game.onTrigger ? 2 : 0) | (game.goalReached ? 4 : 0));
    s[5] = 0;
    for (std::size_t i = 0; i < removable_.size(); ++i) {
        const Cell& c = removable_[i];
        if (game.itemLayer[c.x][c.y] == ItemNone) {
            s[6 + i / 8] = static_cast<char>(s[6 + i / 8] | (1 << (i % 8)));
        }
    }
    return s;
}

void Mover::Load(const std::string& s) const {
    // The bits can only take items away, so the full layers must be put back first; this also
    // resets the clock flag and hold counters, which are not packed.
    PutAtStart(start_);
    game.playerX = static_cast<signed char>(s[0]) - 8;
    game.playerY = static_cast<signed char>(s[1]) - 8;
    game.moveDX = static_cast<signed char>(s[2]) - 2;
    game.moveDY = static_cast<signed char>(s[3]) - 2;
    game.hasKey = (s[4] & 1) != 0;
    game.onTrigger = (s[4] & 2) != 0;
    game.goalReached = (s[4] & 4) != 0;
    for (std::size_t i = 0; i < removable_.size(); ++i) {
        const Cell& c = removable_[i];
        if ((s[6 + i / 8] >> (i % 8)) & 1) game.itemLayer[c.x][c.y] = ItemNone;
    }
}

int Mover::X(const std::string& s) {
    return static_cast<signed char>(s[0]) - 8;
}

int Mover::Y(const std::string& s) {
    return static_cast<signed char>(s[1]) - 8;
}

bool Mover::HasKey(const std::string& s) {
    return (s[4] & 1) != 0;
}

bool Mover::Goal(const std::string& s) {
    return (s[4] & 4) != 0;
}

// Frames with no key down until nothing changes any more.
std::string Mover::Settle() const {
    std::string now = Save();
    // Stops at the first frame that leaves the packed state unchanged; if none does, the state
    // after the eighth frame is returned.
    for (int i = 0; i < SettleFrames; ++i) {
        UpdatePlayer();
        std::string next = Save();
        if (next == now) {
            break;
        }
        now = std::move(next);
    }
    return now;
}

void PutAtStart(const SolveInput& input) {
    std::memcpy(game.mapLayer, input.map, sizeof game.mapLayer);
    std::memcpy(game.itemLayer, input.items, sizeof game.itemLayer);
    game.playerX = input.x;
    game.playerY = input.y;
    game.moveDX = input.dx;
    game.moveDY = input.dy;
    game.hasKey = input.hasKey;
    game.onTrigger = false;
    game.goalReached = false;
    game.timeLeft = true;
    for (int& counter : game.holdCounter) {
        counter = 0;
    }
}

std::string Mover::Start() const {
    PutAtStart(start_);
    ReleaseArrows();
    return Settle();
}

std::string Mover::Press(const std::string& from, int arrow) const {
    Load(from);
    ReleaseArrows();
    PressArrow(arrow);
    UpdatePlayer();
    // Released before settling, or the following frames would count as a held key.
    HeadlessSetKeyDown(ArrowKeys[arrow], false);
    return Settle();
}

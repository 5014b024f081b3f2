// Shortest routes under the game's own rules: every press runs the game's UpdatePlayer.
#include <cstring>
#include <deque>
#include <unordered_map>

#include "checker.h"
#include "kit_host.h"

namespace {

constexpr int Arrows[4] = {KeyUp, KeyDown, KeyLeft, KeyRight};
constexpr int ArrowDX[4] = {0, 0, -1, 1};
constexpr int ArrowDY[4] = {-1, 1, 0, 0};
// A player at one move every 10 frames lets the board settle between presses. A few
// frames settle every real case; a faulty board can keep the player swinging off the edge.
constexpr int SettleFrames = 8;

struct Cell {
    int x, y;
};

// The part of GameState the rules read and write, packed as a hash key: position, facing,
// key, trigger and goal flags, then one bit per key or door cell that has been removed.
class StateCodec {
public:
    explicit StateCodec(const SolveInput& input) {
        for (int x = 0; x < BoardCells; ++x) {
            for (int y = 0; y < BoardCells; ++y) {
                int code = input.items[x][y];
                if (code == ItemKey || code == ItemDoor) {
                    removable_.push_back({x, y});
                }
            }
        }
        std::memcpy(items_, input.items, sizeof items_);
    }

    std::string Save() const {
        std::string s(6 + (removable_.size() + 7) / 8, '\0');
        // Positions lie within -1 .. 18 after a step back, so a byte with an offset holds them.
        s[0] = static_cast<char>(game.playerX + 8);
        s[1] = static_cast<char>(game.playerY + 8);
        s[2] = static_cast<char>(game.moveDX + 2);
        s[3] = static_cast<char>(game.moveDY + 2);
        s[4] =
            static_cast<char>((game.hasKey ? 1 : 0) | (game.onTrigger ? 2 : 0) | (game.goalReached ? 4 : 0));
        s[5] = 0;
        for (std::size_t i = 0; i < removable_.size(); ++i) {
            const Cell& c = removable_[i];
            if (game.itemLayer[c.x][c.y] == ItemNone) {
                s[6 + i / 8] = static_cast<char>(s[6 + i / 8] | (1 << (i % 8)));
            }
        }
        return s;
    }

    void Load(const std::string& s) const {
        game.playerX = static_cast<signed char>(s[0]) - 8;
        game.playerY = static_cast<signed char>(s[1]) - 8;
        game.moveDX = static_cast<signed char>(s[2]) - 2;
        game.moveDY = static_cast<signed char>(s[3]) - 2;
        game.hasKey = (s[4] & 1) != 0;
        game.onTrigger = (s[4] & 2) != 0;
        game.goalReached = (s[4] & 4) != 0;
        game.timeLeft = true;
        for (int& counter : game.holdCounter) {
            counter = 0;
        }
        for (std::size_t i = 0; i < removable_.size(); ++i) {
            const Cell& c = removable_[i];
            bool removed = (s[6 + i / 8] >> (i % 8)) & 1;
            game.itemLayer[c.x][c.y] = removed ? ItemNone : items_[c.x][c.y];
        }
    }

    static int X(const std::string& s) { return static_cast<signed char>(s[0]) - 8; }
    static int Y(const std::string& s) { return static_cast<signed char>(s[1]) - 8; }
    static bool HasKey(const std::string& s) { return (s[4] & 1) != 0; }
    static bool Goal(const std::string& s) { return (s[4] & 4) != 0; }

private:
    std::vector<Cell> removable_;
    int items_[LayerSize][LayerSize];
};

void ReleaseArrows() {
    for (int key : Arrows) {
        HeadlessSetKeyDown(key, false);
    }
}

// Frames with no key down until nothing changes any more.
std::string Settle(const StateCodec& codec) {
    std::string now = codec.Save();
    for (int i = 0; i < SettleFrames; ++i) {
        UpdatePlayer();
        std::string next = codec.Save();
        if (next == now) {
            break;
        }
        now = std::move(next);
    }
    return now;
}

std::string Press(const StateCodec& codec, const std::string& from, int arrow) {
    codec.Load(from);
    ReleaseArrows();
    HeadlessSetKeyDown(Arrows[arrow], true);
    UpdatePlayer();
    HeadlessSetKeyDown(Arrows[arrow], false);
    return Settle(codec);
}

struct Node {
    int parent;
    int arrow;
    int depth;
};

}  // namespace

SolveResult Solve(const SolveInput& input, std::size_t stateLimit) {
    KitSelectBackend(KitBackend::Headless);
    std::memcpy(game.mapLayer, input.map, sizeof game.mapLayer);
    std::memcpy(game.itemLayer, input.items, sizeof game.itemLayer);
    game.goalReached = false;
    StateCodec codec(input);

    game.playerX = input.x;
    game.playerY = input.y;
    game.moveDX = input.dx;
    game.moveDY = input.dy;
    game.hasKey = input.hasKey;
    game.onTrigger = false;
    game.timeLeft = true;
    for (int& counter : game.holdCounter) {
        counter = 0;
    }
    ReleaseArrows();
    // The first play frame runs the cell and item rules before any press.
    std::string start = Settle(codec);

    SolveResult result;
    result.restX = StateCodec::X(start);
    result.restY = StateCodec::Y(start);
    // The map owns the packed states; its nodes never move, so the list can point into it.
    std::unordered_map<std::string, int> seen;
    std::vector<const std::string*> keys;
    std::vector<Node> nodes;
    std::deque<int> queue;
    keys.push_back(&seen.emplace(start, 0).first->first);
    nodes.push_back({-1, -1, 0});
    queue.push_back(0);

    bool anyKey = false;
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            anyKey = anyKey || input.items[x][y] == ItemKey;
        }
    }
    int goal = -1;
    while (!queue.empty()) {
        int index = queue.front();
        queue.pop_front();
        const std::string current = *keys[index];
        int depth = nodes[index].depth;
        if (StateCodec::HasKey(current) && !result.keyReached) {
            result.keyReached = true;
            result.keyMoves = depth;
        }
        if (StateCodec::Goal(current)) {
            // Play ends on an exit. Once the key's distance is known too, nothing more is needed.
            if (goal < 0) {
                goal = index;
            }
            if (result.keyReached || !anyKey) {
                break;
            }
            continue;
        }
        for (int arrow = 0; arrow < 4; ++arrow) {
            std::string next = Press(codec, current, arrow);
            if (seen.count(next)) {
                continue;
            }
            if (keys.size() >= stateLimit) {
                result.gaveUp = true;
                queue.clear();
                break;
            }
            int added = static_cast<int>(keys.size());
            keys.push_back(&seen.emplace(std::move(next), added).first->first);
            nodes.push_back({index, arrow, depth + 1});
            queue.push_back(added);
        }
    }
    result.states = keys.size();

    if (goal >= 0) {
        result.exitReached = true;
        result.moves = nodes[goal].depth;
        for (int i = goal; nodes[i].parent >= 0; i = nodes[i].parent) {
            const std::string& from = *keys[nodes[i].parent];
            const std::string& to = *keys[i];
            int arrow = nodes[i].arrow;
            result.route.insert(result.route.begin(),
                                RouteStep{StateCodec::X(from), StateCodec::Y(from), ArrowDX[arrow],
                                          ArrowDY[arrow], StateCodec::X(to), StateCodec::Y(to)});
        }
    }
    ReleaseArrows();
    return result;
}

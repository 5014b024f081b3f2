// Shortest routes under the game's own rules: every press runs the game's UpdatePlayer.
#include <cstring>
#include <deque>
#include <unordered_map>

#include "checker.h"
#include "moves.h"

namespace {

// Runs a breadth-first search over packed game states. Mover supplies the start state and the
// outcome of each press; a state gets an index when first seen, and that index leads to its text
// in keys and to its parent, arrow and depth in nodes. States leave the queue in order of depth,
// so the first exit taken from it is a nearest one, and following parents back from it gives the
// route.
struct Node {
    int parent;
    int arrow;
    int depth;
};

}  // namespace

SolveResult Solve(const SolveInput& input, std::size_t stateLimit) {
    Mover codec(input);
    std::string start = codec.Start();

    SolveResult result;
    result.restX = Mover::X(start);
    result.restY = Mover::Y(start);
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
        // Tested before the exit, so a state that holds the key and ends play counts for both. The
        // first state with the key has the smallest depth.
        if (Mover::HasKey(current) && !result.keyReached) {
            result.keyReached = true;
            result.keyMoves = depth;
        }
        if (Mover::Goal(current)) {
            // Play ends on an exit. Once the key's distance is known too, nothing more is needed.
            if (goal < 0) {
                goal = index;
                result.keyAtExit = Mover::HasKey(current);
            }
            // While a key on the board is still unreached, the search goes on past the first exit
            // just to learn keyMoves.
            if (result.keyReached || !anyKey) {
                break;
            }
            continue;
        }
        for (int arrow = 0; arrow < 4; ++arrow) {
            std::string next = codec.Press(current, arrow);
            if (seen.count(next)) {
                continue;
            }
            // Only a new state counts against the limit. An exit found earlier is still reported
            // below, so gaveUp and exitReached can both be true.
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
        // The start has parent -1 and ends the walk; a start already on an exit gives 0 moves and
        // an empty route.
        for (int i = goal; nodes[i].parent >= 0; i = nodes[i].parent) {
            const std::string& from = *keys[nodes[i].parent];
            const std::string& to = *keys[i];
            int arrow = nodes[i].arrow;
            result.route.insert(result.route.begin(),
                                RouteStep{Mover::X(from), Mover::Y(from), ArrowDX[arrow], ArrowDY[arrow],
                                          Mover::X(to), Mover::Y(to)});
        }
    }
    ReleaseArrows();
    return result;
}

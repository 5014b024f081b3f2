// The whole reachable state space of a stage: traps (states from which no exit can be
// reached), warps that send the player back, and the fastest way with or without the key.
#include <algorithm>
#include <deque>
#include <set>
#include <unordered_map>

#include "checker.h"
#include "moves.h"

// Searches breadth-first from the start, then backwards from the exits. A state's number is its
// place in g.states, and depth, next and toExit use the same number. A toExit of -1 means no exit
// is reachable over the presses that were mapped; after gaveUp that is no proof of a trap.
StateGraph MapStates(const Mover& mover, std::size_t stateLimit) {
    StateGraph g;
    std::unordered_map<std::string, int> index;
    std::string start = mover.Start();
    index.emplace(start, 0);
    g.states.push_back(start);
    g.depth.push_back(0);
    // The list being walked is also the queue, since new states are added at its end. It is read
    // by index because push_back may move the elements.
    for (std::size_t i = 0; i < g.states.size(); ++i) {
        // Each arrow leads back to the state itself until a press says otherwise. That remains so
        // for exits, which are not played further, and for presses dropped at the limit.
        std::vector<int> out(ArrowCount, static_cast<int>(i));
        if (!Mover::Goal(g.states[i])) {
            for (int arrow = 0; arrow < ArrowCount; ++arrow) {
                std::string n = mover.Press(g.states[i], arrow);
                // The new state gets the next free number before it is stored. At the limit the
                // entry must be erased again, or the index would point at a state that is not in
                // the list.
                auto [it, added] = index.emplace(n, static_cast<int>(g.states.size()));
                if (added) {
                    if (g.states.size() >= stateLimit) {
                        g.gaveUp = true;
                        index.erase(it);
                        continue;
                    }
                    g.states.push_back(n);
                    g.depth.push_back(g.depth[i] + 1);
                }
                out[arrow] = it->second;
            }
        }
        g.next.push_back(out);
    }
    // Backwards from the exits, over the reversed presses.
    std::size_t n = g.states.size();
    std::vector<std::vector<int>> from(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int t : g.next[i]) {
            if (t != static_cast<int>(i)) {
                from[t].push_back(static_cast<int>(i));
            }
        }
    }
    // All exits start in the queue at 0, so each state gets the distance to its nearest one. The
    // -1 also marks states not visited yet, which makes repeated entries in from harmless.
    g.toExit.assign(n, -1);
    std::deque<int> queue;
    for (std::size_t i = 0; i < n; ++i) {
        if (Mover::Goal(g.states[i])) {
            g.toExit[i] = 0;
            queue.push_back(static_cast<int>(i));
        }
    }
    while (!queue.empty()) {
        int s = queue.front();
        queue.pop_front();
        for (int p : from[s]) {
            if (g.toExit[p] < 0) {
                g.toExit[p] = g.toExit[s] + 1;
                queue.push_back(p);
            }
        }
    }
    ReleaseArrows();
    return g;
}

namespace {

// Looks at the terrain code alone; an item on the cell plays no part.
bool Standable(int code) {
    return code == TerrainFloor || code == TerrainFloorAlt || code == TerrainExit;
}

}  // namespace

// Swaps the game's tile pictures for numbered handles, so that a looked-up handle less
// TileHandleBase is the tile number: 1037 means tile 37. The pictures and flood level are globals
// and are put back at the end, so no early return may be added between.
bool WarpHinted(int code) {
    // A warp is hinted when, at the flood levels a stage is mostly played at, it is drawn as the
    // floor of a deeper level than the one around it.
    int saved[TileCount];
    std::copy(game.tileImages, game.tileImages + TileCount, saved);
    int savedLevel = game.floodLevel;
    for (int i = 0; i < TileCount; ++i) {
        game.tileImages[i] = TileHandleBase + i;
    }
    bool hinted = true;
    // Both levels must pass. At level 1 the tile drawn has to belong to level 2 or deeper.
    for (int level = 0; level <= 1; ++level) {
        game.floodLevel = level;
        int tile = LookupTileImage(code) - TileHandleBase;
        hinted = hinted && TileLooksLikeFloor(tile) && TileFloodLevel(tile) > level;
    }
    std::copy(saved, saved + TileCount, game.tileImages);
    game.floodLevel = savedLevel;
    return hinted;
}

// Maps the states once and goes over them twice, first for traps and exits, then for warps that
// gain nothing.
StageAnalysis AnalyseStage(const SolveInput& input) {
    StageAnalysis a;
    Mover mover(input);
    StateGraph g = MapStates(mover);
    a.gaveUp = g.gaveUp;
    a.states = g.states.size();
    // Many states can share a cell, so sets keep one entry for each, sorted by x and then y. Index
    // 1 is for states holding the key.
    std::set<std::pair<int, int>> trapped[2];
    for (std::size_t i = 0; i < g.states.size(); ++i) {
        const std::string& s = g.states[i];
        if (g.toExit[i] < 0) {
            int x = Mover::X(s), y = Mover::Y(s);
            if (x >= 0 && x < BoardCells && y >= 0 && y < BoardCells) {
                trapped[Mover::HasKey(s) ? 1 : 0].insert({x, y});
            }
        }
        if (Mover::Goal(s)) {
            int& best = Mover::HasKey(s) ? a.exitWithKey : a.exitWithoutKey;
            if (best < 0 || g.depth[i] < best) {
                best = g.depth[i];
            }
        }
    }
    for (int k = 0; k < 2; ++k) {
        for (const auto& [x, y] : trapped[k]) {
            (k ? a.trapWithKey : a.trapWithoutKey).push_back({x, y});
        }
    }

    // Presses that step onto a warp and leave the player no nearer an exit.
    std::set<std::pair<int, int>> reported;
    for (std::size_t i = 0; i < g.states.size(); ++i) {
        // From a trap there is no distance to compare, so its presses are left out.
        if (g.toExit[i] < 0) {
            continue;
        }
        const std::string& s = g.states[i];
        for (int arrow = 0; arrow < ArrowCount; ++arrow) {
            int tx = Mover::X(s) + ArrowDX[arrow], ty = Mover::Y(s) + ArrowDY[arrow];
            if (tx < 0 || tx >= BoardCells || ty < 0 || ty >= BoardCells) {
                continue;
            }
            int code = input.items[tx][ty];
            int wx = 0, wy = 0;
            if (!WarpDestination(code, &wx, &wy) || !Standable(input.map[tx][ty])) {
                continue;
            }
            int t = g.next[i][arrow];
            const std::string& to = g.states[t];
            if (Mover::X(to) == tx && Mover::Y(to) == ty) {
                continue;  // the warp did not act
            }
            // A warp into a trap is reported as the trap.
            if (g.toExit[t] < 0 || g.toExit[t] < g.toExit[i]) {
                continue;
            }
            // Each warp cell is reported once. States come in order of depth, so the figures
            // belong to a press made from a state nearest the start.
            if (!reported.insert({tx, ty}).second) {
                continue;
            }
            BackWarp w;
            w.x = tx;
            w.y = ty;
            w.code = code;
            w.before = g.toExit[i];
            w.after = g.toExit[t];
            w.hinted = WarpHinted(code);
            int ways = 0;
            for (int d = 0; d < ArrowCount; ++d) {
                int nx = tx + ArrowDX[d], ny = ty + ArrowDY[d];
                ways +=
                    nx >= 0 && nx < BoardCells && ny >= 0 && ny < BoardCells && Standable(input.map[nx][ny]);
            }
            // Counts the neighbouring cells with standable terrain; one or none makes the warp's
            // cell a pocket.
            w.pocket = ways <= 1;
            a.backWarps.push_back(w);
        }
    }
    return a;
}

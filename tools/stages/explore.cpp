// The blind explorer: sees only the cells the game lights around the player, each by the
// picture the game draws there, and moves only through the game's own rules.
#include <algorithm>
#include <cstring>
#include <deque>
#include <random>

#include "checker.h"
#include "kit_control.h"
#include "moves.h"

namespace {

enum class Look { Unknown, Wall, Floor, Exit, Key, Door };

constexpr int Cells = BoardCells * BoardCells;
// The lit window: one cell up and left of the player, two down and right.
constexpr int WindowBefore = 1, WindowAfter = 2;
constexpr int FirstTapFrame = 2;

int Index(int x, int y) {
    return x * BoardCells + y;
}

class Explorer {
public:
    Explorer(const SolveInput& input, const ExploreOptions& options)
        : input_(input), options_(options), mover_(input), random_(options.seed) {
        std::fill(std::begin(look_), std::end(look_), Look::Unknown);
        std::fill(std::begin(hint_), std::end(hint_), false);
        std::fill(std::begin(warpTo_), std::end(warpTo_), -1);
        std::fill(std::begin(visited_), std::end(visited_), false);
        std::memset(blocked_, 0, sizeof blocked_);
    }

    ExploreRun Run() {
        ExploreRun run;
        std::string state = mover_.Start();
        while (!Mover::Goal(state) && run.moves < options_.moveLimit) {
            Observe(state, run.moves);
            int arrow = Choose(state);
            if (arrow < 0) {
                run.stuck = true;
                break;
            }
            std::string next = mover_.Press(state, arrow);
            Learn(state, arrow, next);
            run.arrows.push_back(arrow);
            ++run.moves;
            state = std::move(next);
        }
        run.cleared = Mover::Goal(state);
        run.keyAtEnd = Mover::HasKey(state);
        if (run.cleared) {
            run.arrivalFrame = ArrivalFrame(run.arrows);
        }
        ReleaseArrows();
        return run;
    }

private:
    // What the game draws at a cell: its item, or where the item draws nothing, its terrain.
    void Observe(const std::string& state, int moves) {
        mover_.Load(state);
        int remaining = options_.remaining - moves * options_.framesPerMove;
        int level = FloodLevelFor(remaining > 0 ? remaining : 1);
        int saved[TileCount];
        std::copy(game.tileImages, game.tileImages + TileCount, saved);
        int savedKey = game.keyImage, savedDoor = game.doorImage, savedLevel = game.floodLevel;
        for (int i = 0; i < TileCount; ++i) {
            game.tileImages[i] = TileHandleBase + i;
        }
        game.keyImage = KeyHandle;
        game.doorImage = DoorHandle;
        game.floodLevel = level;
        int px = Mover::X(state), py = Mover::Y(state);
        for (int x = px - WindowBefore; x <= px + WindowAfter; ++x) {
            for (int y = py - WindowBefore; y <= py + WindowAfter; ++y) {
                if (x < 0 || x >= BoardCells || y < 0 || y >= BoardCells) {
                    continue;
                }
                int picture = 0;
                if (game.itemLayer[x][y] != ItemNone) {
                    picture = LookupTileImage(game.itemLayer[x][y]);
                }
                if (picture == 0) {
                    picture = LookupTileImage(game.mapLayer[x][y]);
                }
                Classify(Index(x, y), picture, level);
            }
        }
        std::copy(saved, saved + TileCount, game.tileImages);
        game.keyImage = savedKey;
        game.doorImage = savedDoor;
        game.floodLevel = savedLevel;
        mover_.Load(state);
    }

    void Classify(int cell, int picture, int level) {
        hint_[cell] = false;
        if (picture == KeyHandle) {
            look_[cell] = Look::Key;
        } else if (picture == DoorHandle) {
            look_[cell] = Look::Door;
        } else if (picture >= TileHandleBase && picture < TileHandleBase + TileCount) {
            int tile = picture - TileHandleBase;
            if (TileLooksLikeExit(tile)) {
                look_[cell] = Look::Exit;
            } else if (TileLooksLikeFloor(tile)) {
                look_[cell] = Look::Floor;
                // The floor of another flood level than the one around it marks a warp.
                hint_[cell] = TileFloodLevel(tile) != level;
            } else {
                look_[cell] = Look::Wall;
            }
        } else {
            look_[cell] = Look::Wall;
        }
    }

    void Learn(const std::string& from, int arrow, const std::string& to) {
        int sx = Mover::X(from), sy = Mover::Y(from);
        int nx = sx + ArrowDX[arrow], ny = sy + ArrowDY[arrow];
        int rx = Mover::X(to), ry = Mover::Y(to);
        if (rx >= 0 && rx < BoardCells && ry >= 0 && ry < BoardCells) {
            visited_[Index(rx, ry)] = true;
        }
        if (nx < 0 || nx >= BoardCells || ny < 0 || ny >= BoardCells) {
            return;
        }
        int target = Index(nx, ny);
        if (rx == nx && ry == ny) {
            return;
        }
        if (rx == sx && ry == sy) {
            blocked_[target][Mover::HasKey(from) ? 1 : 0] = true;
        } else if (rx >= 0 && rx < BoardCells && ry >= 0 && ry < BoardCells) {
            warpTo_[target] = Index(rx, ry);
        }
    }

    // Where a press is believed to lead: a cell, the same cell (a wall), or -1 (not known).
    int Believe(int cell, int arrow, bool hasKey, bool* untried) const {
        *untried = false;
        int x = cell / BoardCells + ArrowDX[arrow], y = cell % BoardCells + ArrowDY[arrow];
        if (x < 0 || x >= BoardCells || y < 0 || y >= BoardCells) {
            return cell;
        }
        int n = Index(x, y);
        if (blocked_[n][hasKey ? 1 : 0]) {
            return cell;
        }
        if (warpTo_[n] >= 0) {
            return warpTo_[n];
        }
        switch (look_[n]) {
        case Look::Unknown:
            return -1;
        case Look::Wall:
            return cell;
        case Look::Door:
            return hasKey ? n : cell;
        default:
            *untried = hint_[n];
            return n;
        }
    }

    bool WindowHasUnknown(int cell) const {
        int px = cell / BoardCells, py = cell % BoardCells;
        for (int x = px - WindowBefore; x <= px + WindowAfter; ++x) {
            for (int y = py - WindowBefore; y <= py + WindowAfter; ++y) {
                if (x >= 0 && x < BoardCells && y >= 0 && y < BoardCells &&
                    look_[Index(x, y)] == Look::Unknown) {
                    return true;
                }
            }
        }
        return false;
    }

    // Breadth-first over believed presses; marked warps are entered only as targets.
    void Search(int start, bool hasKey, int dist[Cells], int firstArrow[Cells], int parent[Cells],
                bool hintsAsTargets) {
        std::fill(dist, dist + Cells, -1);
        std::fill(firstArrow, firstArrow + Cells, -1);
        std::fill(parent, parent + Cells, -1);
        // A step back from a wall the player did not walk onto can leave the board until the
        // next frame's clamp: from there nothing is reachable yet.
        if (start < 0) return;
        int order[ArrowCount] = {0, 1, 2, 3};
        std::deque<int> queue;
        dist[start] = 0;
        queue.push_back(start);
        while (!queue.empty()) {
            int c = queue.front();
            queue.pop_front();
            if (c != start && (look_[c] == Look::Exit && warpTo_[c] < 0)) {
                continue;  // play ends there
            }
            if (c != start && hint_[c] && warpTo_[c] < 0) {
                continue;
            }
            if (options_.randomTies) {
                // Drawn straight from the generator, whose output every library gives alike.
                for (int i = ArrowCount - 1; i > 0; --i) {
                    std::swap(order[i], order[random_() % static_cast<unsigned>(i + 1)]);
                }
            }
            for (int arrow : order) {
                bool untried = false;
                int n = Believe(c, arrow, hasKey, &untried);
                if (n < 0 || n == c || dist[n] >= 0) {
                    continue;
                }
                if (untried && !hintsAsTargets) {
                    continue;
                }
                dist[n] = dist[c] + 1;
                firstArrow[n] = c == start ? arrow : firstArrow[c];
                parent[n] = c;
                queue.push_back(n);
            }
        }
    }

    // The nearest cell of the best kind of target; the current target is kept while it stays one.
    int Choose(const std::string& state) {
        const int x = Mover::X(state), y = Mover::Y(state);
        const bool onBoard = x >= 0 && x < BoardCells && y >= 0 && y < BoardCells;
        int start = onBoard ? Index(x, y) : -1;
        bool hasKey = Mover::HasKey(state);
        int dist[Cells], firstArrow[Cells], parent[Cells];
        for (int pass = 0; pass < 2; ++pass) {
            bool hints = pass == 1;
            Search(start, hasKey, dist, firstArrow, parent, hints);
            for (int kind = 0; kind < 4; ++kind) {
                std::vector<int> candidates;
                int best = -1;
                for (int c = 0; c < Cells; ++c) {
                    if (dist[c] <= 0 || !IsTarget(kind, c, hasKey, hints)) {
                        continue;
                    }
                    if (best < 0 || dist[c] < best) {
                        best = dist[c];
                        candidates.clear();
                    }
                    if (dist[c] == best) {
                        candidates.push_back(c);
                    }
                }
                if (candidates.empty()) {
                    continue;
                }
                bool keep = target_ >= 0 && targetKind_ == kind && dist[target_] > 0 &&
                            IsTarget(kind, target_, hasKey, hints);
                if (!keep) {
                    std::size_t pick = 0;
                    if (options_.randomTies && candidates.size() > 1) {
                        pick = random_() % candidates.size();
                    }
                    target_ = candidates[pick];
                    targetKind_ = kind;
                }
                return firstArrow[target_];
            }
        }
        return -1;
    }

    // 0: an exit; 1: the key; 2: a cell from which something unseen would show; 3: a cell not
    // stood on yet (a warp may hide under any floor); on the second pass also marked warps.
    bool IsTarget(int kind, int c, bool hasKey, bool hints) const {
        bool warp = warpTo_[c] >= 0;
        switch (kind) {
        case 0:
            return look_[c] == Look::Exit && !warp;
        case 1:
            return !hasKey && look_[c] == Look::Key;
        case 2:
            return !warp && !(hint_[c]) && WindowHasUnknown(c);
        default:
            return !warp && !visited_[c] && (hints ? true : !hint_[c]) &&
                   (look_[c] == Look::Floor || look_[c] == Look::Key || look_[c] == Look::Door);
        }
    }

    // The run typed in as taps, one every framesPerMove frames from the stage's second play frame.
    // The first polls the arrows with none down: a count left by the previous stage's last tap
    // (not polled while that stage ended) would otherwise swallow a first tap of the same arrow.
    int ArrivalFrame(const std::vector<int>& arrows) const {
        PutAtStart(input_);
        int limit = static_cast<int>(arrows.size()) * options_.framesPerMove + 60;
        for (int frame = 1; frame <= limit; ++frame) {
            int tap = frame - FirstTapFrame;
            ReleaseArrows();
            int k = tap / options_.framesPerMove;
            if (tap >= 0 && tap % options_.framesPerMove == 0 && k < static_cast<int>(arrows.size())) {
                PressArrow(arrows[k]);
            }
            UpdatePlayer();
            if (game.goalReached) {
                ReleaseArrows();
                return frame;
            }
        }
        ReleaseArrows();
        return -1;
    }

    const SolveInput& input_;
    ExploreOptions options_;
    Mover mover_;
    std::mt19937 random_;
    Look look_[Cells];
    bool hint_[Cells];
    int warpTo_[Cells];
    bool visited_[Cells];
    bool blocked_[Cells][2];
    int target_ = -1;
    int targetKind_ = -1;
};

}  // namespace

bool TileLooksLikeFloor(int tile) {
    if (tile >= 1 && tile <= 28) {
        int code = (tile - 1) % 7 + 1;
        return code == TerrainFloor || code == TerrainFloorAlt;
    }
    return tile == 29 || tile == 32;
}

bool TileLooksLikeExit(int tile) {
    if (tile >= 1 && tile <= 28) {
        return (tile - 1) % 7 + 1 == TerrainExit;
    }
    return tile == 31;
}

int TileFloodLevel(int tile) {
    if (tile >= 1 && tile <= 28) {
        return (tile - 1) / 7;
    }
    return tile >= 29 ? 4 : 0;
}

int FloodLevelFor(int remaining) {
    if (remaining >= 3600) return 0;
    if (remaining >= 1800) return 1;
    if (remaining >= 900) return 2;
    if (remaining > 0) return 3;
    return 4;
}

ExploreRun ExploreStage(const SolveInput& input, const ExploreOptions& options) {
    Explorer explorer(input, options);
    return explorer.Run();
}

bool ExploreGame(const std::string& dir, int framesPerMove, std::uint32_t seed, bool randomTies,
                 GameRun* run) {
    run->framesPerMove = framesPerMove;
    run->seed = seed;
    run->lostOnStage = 0;
    int remaining = 0;
    bool key = false;
    for (int stage = 1; stage <= StageCount; ++stage) {
        const StageInfo& row = StageTableRow(stage);
        SolveInput input;
        if (!LoadStageInput(dir, stage, &input)) {
            return false;
        }
        remaining = row.resetTime ? row.timeAdded : remaining + row.timeAdded;
        input.hasKey = row.clearKey ? false : key;
        ExploreOptions options;
        options.framesPerMove = framesPerMove;
        // Each stage gets its own stream of tie-breaks, so one stage's figures do not hang on
        // how many draws the stages before it took.
        options.seed = seed * 7919u + static_cast<std::uint32_t>(stage);
        options.randomTies = randomTies;
        options.remaining = remaining;
        ExploreRun& r = run->stages[stage - 1];
        r = ExploreStage(input, options);
        key = r.keyAtEnd;
        int used = r.cleared ? r.moves * framesPerMove : options.moveLimit * framesPerMove;
        remaining -= used;
        run->carried[stage - 1] = remaining;
        if ((remaining <= 0 || !r.cleared) && run->lostOnStage == 0) {
            run->lostOnStage = stage;
        }
        // Later stages are still explored for their own figures, with the time topped up.
        if (remaining <= 0) {
            remaining = 1;
        }
    }
    return true;
}

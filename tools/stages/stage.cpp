// One stage checked as the game plays it: its files, its start cell, its route and its time.
#include <cstdio>
#include <cstring>

#include "checker.h"

namespace {

constexpr int FramesPerMove = 10;
// Stage 1 keeps the facing the title's new game sets: down.
constexpr int TitleFacingDX = 0, TitleFacingDY = 1;

std::string Cell(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void AddFileLines(Verdict& v, const std::string& shown, const LayerReport& layer) {
    if (layer.problems.empty()) {
        v.lines.push_back("file " + shown + ": fine");
        return;
    }
    for (const std::string& p : layer.problems) {
        v.lines.push_back("file " + shown + ": " + p);
    }
    v.sound = false;
}

std::string TerrainWords(int code) {
    switch (code) {
    case TerrainFloor:
    case TerrainFloorAlt:
        return "floor";
    case TerrainExit:
        return "an exit";
    default:
        return "a wall (code " + std::to_string(code) + ")";
    }
}

// Route and time for one way of starting the stage.
void AddRouteLines(Verdict& v, const std::string& prefix, const SolveResult& r, int timeAdded) {
    if (r.gaveUp) {
        v.lines.push_back(prefix + "search stopped after " + std::to_string(r.states) +
                          " states: too many keys and doors to explore");
        v.sound = false;
        return;
    }
    if (!r.exitReached) {
        v.lines.push_back(prefix + "exit: cannot be reached from the start");
        v.sound = false;
        return;
    }
    v.lines.push_back(prefix + "exit: reachable; shortest route " + std::to_string(r.moves) + " moves");
    int frames = r.moves * FramesPerMove;
    int allowed = timeAdded / 2;
    bool fits = frames <= allowed;
    v.lines.push_back(prefix + "time: " + std::to_string(frames) + " frames at 10 a move; the stage adds " +
                      std::to_string(timeAdded) + ", half of it is " + std::to_string(allowed) +
                      (fits ? ": fits" : ": too long"));
    if (!fits) {
        v.sound = false;
    }
}

int CountCode(const int layer[LayerSize][LayerSize], int code) {
    int n = 0;
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            n += layer[x][y] == code ? 1 : 0;
        }
    }
    return n;
}

void AddKeyLines(Verdict& v, const std::string& prefix, const SolveInput& input, const SolveResult& r) {
    int keys = CountCode(input.items, ItemKey);
    int doors = CountCode(input.items, ItemDoor);
    if (keys == 0) {
        v.lines.push_back(prefix + "key: the stage has none");
        v.sound = false;
        return;
    }
    SolveInput keyless = input;
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            if (keyless.items[x][y] == ItemKey) {
                keyless.items[x][y] = ItemNone;
            }
        }
    }
    SolveResult without = Solve(keyless);
    std::string counts = " (" + std::to_string(keys) + (keys == 1 ? " key, " : " keys, ") +
                         std::to_string(doors) + (doors == 1 ? " door)" : " doors)");
    if (without.exitReached) {
        v.lines.push_back(prefix + "key: not needed; the exit can be reached in " +
                          std::to_string(without.moves) + " moves without it" + counts);
        v.sound = false;
    } else if (without.gaveUp) {
        v.lines.push_back(prefix + "key: unknown whether it is needed; the search stopped after " +
                          std::to_string(without.states) + " states" + counts);
        v.sound = false;
    } else if (!r.keyReached) {
        v.lines.push_back(prefix + "key: needed, but it cannot be reached" + counts);
        v.sound = false;
    } else {
        v.lines.push_back(prefix + "key: needed (no route reaches the exit without it), reachable after " +
                          std::to_string(r.keyMoves) + " moves" + counts);
    }
}

}  // namespace

StageCheck CheckStage(const std::string& dir, int stage) {
    StageCheck check;
    check.stage = stage;
    const StageInfo& row = StageTableRow(stage);
    std::string base = dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/");
    Verdict& v = check.verdict;

    check.map = InspectLayer(base + row.mapFile, LayerKind::Map);
    AddFileLines(v, row.mapFile, check.map);
    check.hasScript = row.scriptFile != nullptr;
    if (check.hasScript) {
        check.script = InspectLayer(base + row.scriptFile, LayerKind::Items);
        AddFileLines(v, row.scriptFile, check.script);
    }
    if (!check.map.found) {
        v.lines.push_back("not solved: without its map file the game plays on the board it had before");
        v.sound = false;
        return check;
    }

    SolveInput& in = check.input;
    std::memcpy(in.map, check.map.cells, sizeof in.map);
    if (check.hasScript && check.script.found) {
        std::memcpy(in.items, check.script.cells, sizeof in.items);
    }
    in.x = row.startX;
    in.y = row.startY;
    in.dx = row.setStart ? row.startDX : TitleFacingDX;
    in.dy = row.setStart ? row.startDY : TitleFacingDY;
    in.hasKey = false;

    int startCode = in.map[in.x][in.y];
    bool standable = startCode == TerrainFloor || startCode == TerrainFloorAlt;
    v.lines.push_back("start " + Cell(in.x, in.y) + ": " + TerrainWords(startCode) +
                      (standable ? ", standable" : ", not standable"));
    if (!standable) {
        v.sound = false;
    }
    int startItem = in.items[in.x][in.y];
    if (startItem != ItemNone) {
        v.lines.push_back("start " + Cell(in.x, in.y) + ": item code " + std::to_string(startItem) +
                          " lies there and acts on the first frame");
    }

    check.withoutKey = Solve(in);
    if (stage == StageCount) {
        const std::string without = "without a carried key: ";
        AddRouteLines(v, without, check.withoutKey, row.timeAdded);
        AddKeyLines(v, without, in, check.withoutKey);
        SolveInput carried = in;
        carried.hasKey = true;
        check.withKey = Solve(carried);
        AddRouteLines(v, "with the key from stage 11: ", check.withKey, row.timeAdded);
    } else {
        AddRouteLines(v, "", check.withoutKey, row.timeAdded);
        if (check.hasScript) {
            AddKeyLines(v, "", in, check.withoutKey);
        }
    }
    return check;
}

Verdict CheckLayerFile(const std::string& path) {
    LayerKind kind = BaseName(path).rfind("script", 0) == 0 ? LayerKind::Items : LayerKind::Map;
    LayerReport layer = InspectLayer(path, kind);
    Verdict v;
    v.lines.push_back(kind == LayerKind::Map ? "read as a map layer (terrain codes)"
                                             : "read as an item script (item codes)");
    AddFileLines(v, BaseName(path), layer);
    return v;
}

void PrintStage(const StageCheck& check) {
    const StageInfo& row = StageTableRow(check.stage);
    std::printf("Stage %d (%s%s%s)\n", check.stage, row.mapFile, check.hasScript ? ", " : "",
                check.hasScript ? row.scriptFile : "");
    for (const std::string& line : check.verdict.lines) {
        std::printf("  %s\n", line.c_str());
    }
    std::printf("  %s\n", check.verdict.sound ? "sound" : "NOT SOUND");
}

void PrintLayerFile(const std::string& path, const Verdict& verdict) {
    std::printf("%s\n", path.c_str());
    for (const std::string& line : verdict.lines) {
        std::printf("  %s\n", line.c_str());
    }
    std::printf("  %s\n", verdict.sound ? "sound" : "NOT SOUND");
}

// One stage checked as the game plays it: its files, its start cell, its route and its time.
#include <cstdio>
#include <cstring>

#include "checker.h"

namespace {

// Builds a verdict for one stage: lines of text in a fixed order and a sound flag. CheckStage
// reads the layers, fills a SolveInput, runs Solve and AnalyseStage on it, and hands each result
// to an Add...Lines helper that appends its findings. Nothing here sets the flag back to true, so
// one failure anywhere decides the verdict. The print functions only show what was collected.
constexpr int FramesPerMove = 10;
// Stage 1 keeps the facing the title's new game sets: down.
constexpr int TitleFacingDX = 0, TitleFacingDY = 1;

std::string Cell(int x, int y) {
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// Only '/' separates parts: "a/b/map1" gives "map1", a path without a slash comes back whole, and
// one ending in a slash gives an empty string.
std::string BaseName(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A clean layer gets one line; otherwise each problem gets its own line and the verdict is no
// longer sound.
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

// Every code other than the two floors and the exit is worded as a wall, with its number kept so
// that an unexpected value shows up in the output.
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
    // Comes before the exit test because Solve can give up after it has found an exit; in that
    // case neither route nor time is reported.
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
    // Integer division rounds down, and an exact match still fits: with 601 added, 300 frames are
    // allowed, so 30 moves (300 frames) fit and 31 (310) do not.
    int allowed = timeAdded / 2;
    bool fits = frames <= allowed;
    v.lines.push_back(prefix + "time: " + std::to_string(frames) + " frames at 10 a move; the stage adds " +
                      std::to_string(timeAdded) + ", half of it is " + std::to_string(allowed) +
                      (fits ? ": fits" : ": too long"));
    if (!fits) {
        v.sound = false;
    }
}

// Looks only at the BoardCells square, so codes stored elsewhere in the layer are not counted.
int CountCode(const int layer[LayerSize][LayerSize], int code) {
    int n = 0;
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            n += layer[x][y] == code ? 1 : 0;
        }
    }
    return n;
}

// Judges the key by solving the stage again with every key removed and comparing that with r,
// which must be the result for this same input. A key that is neither required nor a shortcut
// makes the stage unsound.
void AddKeyLines(Verdict& v, const std::string& prefix, const SolveInput& input, const SolveResult& r) {
    int keys = CountCode(input.items, ItemKey);
    int doors = CountCode(input.items, ItemDoor);
    if (keys == 0) {
        v.lines.push_back(prefix + "key: the stage has none");
        v.sound = false;
        return;
    }
    // Works on a copy because the caller goes on using its input with the keys in place. Doors
    // stay, so routes through them are tested without a key to pick up.
    SolveInput keyless = input;
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            if (keyless.items[x][y] == ItemKey) {
                keyless.items[x][y] = ItemNone;
            }
        }
    }
    std::string counts = " (" + std::to_string(keys) + (keys == 1 ? " key, " : " keys, ") +
                         std::to_string(doors) + (doors == 1 ? " door)" : " doors)");
    // With no key left on the board, Solve stops at the first exit, so exitReached and gaveUp
    // cannot both be set here.
    SolveResult without = Solve(keyless);
    // Needs a strict gain: 40 moves without the key and 28 with it is optional and leaves the
    // verdict alone, while 40 and 40 falls through to "not needed" and fails.
    if (without.exitReached && r.exitReached && r.moves < without.moves) {
        // A longer way round without it: the key is a choice, and it pays off.
        v.lines.push_back(prefix + "key: optional; the exit takes " + std::to_string(without.moves) +
                          " moves without it and " + std::to_string(r.moves) + " with it: it pays off" +
                          counts);
        return;
    }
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

std::string CellList(const std::vector<std::pair<int, int>>& cells) {
    std::string list;
    for (const auto& [x, y] : cells) {
        list += (list.empty() ? "" : ", ") + Cell(x, y);
    }
    return list;
}

// Traps and warps that send the player back, for one way of starting the stage.
void AddAnalysisLines(Verdict& v, const std::string& prefix, const StageAnalysis& a, bool hasScript) {
    // An unfinished search leaves the trap lists unproven, so none of them are printed.
    if (a.gaveUp) {
        v.lines.push_back(prefix + "traps: unknown; the search stopped after " + std::to_string(a.states) +
                          " states");
        v.sound = false;
        return;
    }
    if (a.trapWithoutKey.empty() && a.trapWithKey.empty()) {
        v.lines.push_back(prefix +
                          "traps: none; an exit can be reached from every place the player can reach");
    }
    // Entry k of how labels entry k of cells. Without a script the first label is blank, and the
    // line reads "trap: 2 cells ..." with no mention of a key.
    const char* how[2] = {hasScript ? "without the key" : "", "holding the key"};
    const std::vector<std::pair<int, int>>* cells[2] = {&a.trapWithoutKey, &a.trapWithKey};
    for (int k = 0; k < 2; ++k) {
        if (cells[k]->empty()) {
            continue;
        }
        v.lines.push_back(prefix + "trap" + (*how[k] ? std::string(" ") + how[k] : std::string()) + ": " +
                          std::to_string(cells[k]->size()) + " cell" + (cells[k]->size() > 1 ? "s" : "") +
                          " from which no exit can be reached: " + CellList(*cells[k]));
        v.sound = false;
    }
    // The first matching case decides: a warp without a hint fails as plain floor even if it is
    // also in a pocket, a hinted one fails only in a pocket, and the rest are reported without
    // harm to the verdict. A negative after means no exit can be reached, printed as "none".
    for (const BackWarp& w : a.backWarps) {
        std::string where = "warp " + std::to_string(w.code) + " at " + Cell(w.x, w.y) +
                            " sends the player back (" + std::to_string(w.before) +
                            " presses from an exit before, " +
                            (w.after < 0 ? std::string("none") : std::to_string(w.after)) + " after)";
        if (!w.hinted) {
            v.lines.push_back(prefix + where + " and looks like plain floor");
            v.sound = false;
        } else if (w.pocket) {
            v.lines.push_back(prefix + where + " from a pocket of one cell");
            v.sound = false;
        } else {
            v.lines.push_back(prefix + where + "; drawn as deeper floor");
        }
    }
}

}  // namespace

// Returns false and leaves *input untouched when the map is not found. A script that is not found
// is tolerated, and layers with problems are still loaded, since only found is tested.
bool LoadStageInput(const std::string& dir, int stage, SolveInput* input) {
    const StageInfo& row = StageTableRow(stage);
    // An empty dir leaves the file names relative to the working directory; "data" and "data/"
    // both give "data/".
    std::string base = dir.empty() ? "" : (dir.back() == '/' ? dir : dir + "/");
    LayerReport map = InspectLayer(base + row.mapFile, LayerKind::Map);
    if (!map.found) {
        return false;
    }
    *input = SolveInput();
    // The size is that of the destination array, so the layer's cells must be at least as large
    // and laid out the same way.
    std::memcpy(input->map, map.cells, sizeof input->map);
    if (row.scriptFile) {
        LayerReport script = InspectLayer(base + row.scriptFile, LayerKind::Items);
        if (script.found) {
            std::memcpy(input->items, script.cells, sizeof input->items);
        }
    }
    input->x = row.startX;
    input->y = row.startY;
    // Only the facing depends on setStart; the start cell comes from the table row either way.
    input->dx = row.setStart ? row.startDX : TitleFacingDX;
    input->dy = row.setStart ? row.startDY : TitleFacingDY;
    return true;
}

// File lines come first, then the start cell, route, key and traps. When the map is not found it
// returns early, with the solve and analysis results never filled in.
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
    // A script that was not found has already cost the verdict its soundness through AddFileLines;
    // solving goes on with the items as they were initialised.
    if (check.hasScript && check.script.found) {
        std::memcpy(in.items, check.script.cells, sizeof in.items);
    }
    in.x = row.startX;
    in.y = row.startY;
    in.dx = row.setStart ? row.startDX : TitleFacingDX;
    in.dy = row.setStart ? row.startDY : TitleFacingDY;
    in.hasKey = false;

    // Layers are indexed x first, then y, so the start cell from the table must lie inside the
    // array.
    int startCode = in.map[in.x][in.y];
    bool standable = startCode == TerrainFloor || startCode == TerrainFloorAlt;
    v.lines.push_back("start " + Cell(in.x, in.y) + ": " + TerrainWords(startCode) +
                      (standable ? ", standable" : ", not standable"));
    // A bad start does not end the check; the searches still run, so one verdict shows all the
    // findings.
    if (!standable) {
        v.sound = false;
    }
    int startItem = in.items[in.x][in.y];
    if (startItem != ItemNone) {
        v.lines.push_back("start " + Cell(in.x, in.y) + ": item code " + std::to_string(startItem) +
                          " lies there and acts on the first frame");
    }

    check.withoutKey = Solve(in);
    // The last stage can be entered with or without a key in hand, so both starts are solved and
    // analysed, and a failure in either makes it unsound. Key lines are written for the
    // empty-handed start only.
    if (stage == StageCount) {
        const std::string without = "without a carried key: ";
        AddRouteLines(v, without, check.withoutKey, row.timeAdded);
        AddKeyLines(v, without, in, check.withoutKey);
        // A separate copy keeps in without a carried key for the analysis of the first start
        // further down.
        SolveInput carried = in;
        carried.hasKey = true;
        check.withKey = Solve(carried);
        AddRouteLines(v, "with the key from stage 11: ", check.withKey, row.timeAdded);
        check.analysis = AnalyseStage(in);
        AddAnalysisLines(v, without, check.analysis, true);
        check.carriedAnalysis = AnalyseStage(carried);
        AddAnalysisLines(v, "with the key from stage 11: ", check.carriedAnalysis, true);
    } else {
        AddRouteLines(v, "", check.withoutKey, row.timeAdded);
        // Stages without a script skip this, because AddKeyLines treats zero keys as a failure.
        if (check.hasScript) {
            AddKeyLines(v, "", in, check.withoutKey);
        }
        check.analysis = AnalyseStage(in);
        AddAnalysisLines(v, "", check.analysis, check.hasScript);
    }
    return check;
}

Verdict CheckLayerFile(const std::string& path) {
    // Only a file name that begins with "script" is read as items: "x/script3" is, but
    // "script/map3" and "myscript" are read as maps. The test is case-sensitive.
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
    // scriptFile is null for a stage without a script, so hasScript guards it and an empty string
    // is printed instead.
    std::printf("Stage %d (%s%s%s)\n", check.stage, row.mapFile, check.hasScript ? ", " : "",
                check.hasScript ? row.scriptFile : "");
    for (const std::string& line : check.verdict.lines) {
        std::printf("  %s\n", line.c_str());
    }
    std::printf("  %s\n", check.verdict.sound ? "sound" : "NOT SOUND");
}

// Heads the block with the full path, since the lines from CheckLayerFile carry only the base
// name.
void PrintLayerFile(const std::string& path, const Verdict& verdict) {
    std::printf("%s\n", path.c_str());
    for (const std::string& line : verdict.lines) {
        std::printf("  %s\n", line.c_str());
    }
    std::printf("  %s\n", verdict.sound ? "sound" : "NOT SOUND");
}

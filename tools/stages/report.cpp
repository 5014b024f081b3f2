// Figures over the whole game: the route-knowing player, the blind explorer, and the
// machine-readable report.
#include <algorithm>
#include <cstdio>
#include <numeric>

#include "checker.h"

namespace {

// Turns search results and explorer runs into verdicts, a console table and a JSON report.
// CheckRouteGame adds up the shortest routes over the whole game; ExploreStages plays each seed at
// both paces, stores the runs in an ExploreReport and judges them. PrintExplore and JsonReport
// only read those results, so they come last. Figures condenses the runs of one stage and is
// shared by the verdict and the table, which keeps the two in agreement.
constexpr int HoldFrames = 20, TapFrames = 10;
// The budget for the route-knowing player. At 20 frames a move it lasts 900 moves, and the demand
// that a quarter be left allows 675.
constexpr int GameFrames = 18000;
// Share of runs that must clear a stage within the time the stage itself adds.
constexpr int WithinNumerator = 9, WithinDenominator = 10;
// A player holding the keys must get at least this far on every run.
constexpr int HoldingReaches = 6;
// With fewer runs the mean moves are still printed, but they cannot make the verdict unsound.
constexpr int DifficultyRuns = 10;

std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

std::string Escape(const std::string& s) {
    std::string out;
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return "\"" + out + "\"";
}

std::string Bool(bool b) {
    return b ? "true" : "false";
}

// A comma goes before every entry but the first, so two cells give [[3,4],[5,6]] and an empty list
// gives [].
std::string Cells(const std::vector<std::pair<int, int>>& cells) {
    std::string out = "[";
    for (std::size_t i = 0; i < cells.size(); ++i) {
        out += (i ? "," : "") + std::string("[") + std::to_string(cells[i].first) + "," +
               std::to_string(cells[i].second) + "]";
    }
    return out + "]";
}

std::string AnalysisJson(const StageAnalysis& a) {
    std::string out = "{\"trapWithoutKey\":" + Cells(a.trapWithoutKey) +
                      ",\"trapWithKey\":" + Cells(a.trapWithKey) +
                      ",\"exitWithoutKey\":" + std::to_string(a.exitWithoutKey) +
                      ",\"exitWithKey\":" + std::to_string(a.exitWithKey) + ",\"gaveUp\":" + Bool(a.gaveUp) +
                      ",\"backWarps\":[";
    for (std::size_t i = 0; i < a.backWarps.size(); ++i) {
        const BackWarp& w = a.backWarps[i];
        out += (i ? "," : "") + std::string("{\"x\":") + std::to_string(w.x) +
               ",\"y\":" + std::to_string(w.y) + ",\"code\":" + std::to_string(w.code) +
               ",\"before\":" + std::to_string(w.before) + ",\"after\":" + std::to_string(w.after) +
               ",\"hinted\":" + Bool(w.hinted) + ",\"pocket\":" + Bool(w.pocket) + "}";
    }
    return out + "]}";
}

std::string LinesJson(const Verdict& v) {
    std::string out = "[";
    for (std::size_t i = 0; i < v.lines.size(); ++i) {
        out += (i ? "," : "") + Escape(v.lines[i]);
    }
    return out + "]";
}

std::string RunJson(const GameRun& run, int first, int last) {
    // Indexed by arrow number, so the letters must keep the order of the arrow tables: the arrows
    // 0, 0, 3 are written as UUR.
    static const char Letters[] = "UDLR";
    std::string out = "{\"seed\":" + std::to_string(run.seed) +
                      ",\"framesPerMove\":" + std::to_string(run.framesPerMove) +
                      ",\"lostOnStage\":" + std::to_string(run.lostOnStage) + ",\"stages\":[";
    // Stages count from 1 and the arrays from 0. A run of a single stage fills just that stage's
    // slot, which is why the caller passes the range.
    for (int stage = first; stage <= last; ++stage) {
        const ExploreRun& r = run.stages[stage - 1];
        std::string arrows;
        for (int a : r.arrows) {
            arrows += Letters[a];
        }
        out += (stage > first ? "," : "") + std::string("{\"stage\":") + std::to_string(stage) +
               ",\"cleared\":" + Bool(r.cleared) + ",\"moves\":" + std::to_string(r.moves) +
               ",\"frames\":" + std::to_string(r.moves * run.framesPerMove) +
               ",\"arrivalFrame\":" + std::to_string(r.arrivalFrame) + ",\"keyAtEnd\":" + Bool(r.keyAtEnd) +
               ",\"carried\":" + std::to_string(run.carried[stage - 1]) + ",\"arrows\":" + Escape(arrows) +
               "}";
    }
    return out + "]}";
}

// The move figures and the within count come from the tapping runs; a stage that no such run
// cleared leaves the move figures at 0. Only the carried and alive figures also look at the
// holding runs.
struct StageFigures {
    int minMoves = 0, maxMoves = 0;
    double meanMoves = 0;
    int within = 0;  // tapping runs that clear the stage within its own added time
    int minCarriedTap = 0, minCarriedHold = 0;
    int aliveTap = 0, aliveHold = 0;  // runs still in the game after the stage
};

StageFigures Figures(const ExploreReport& report, int stage) {
    StageFigures f;
    const StageInfo& row = StageTableRow(stage);
    std::vector<int> moves;
    for (const GameRun& run : report.tapping) {
        const ExploreRun& r = run.stages[stage - 1];
        // Runs that did not clear the stage are marked -1 and filtered out below, so they do not
        // pull the minimum or the mean down.
        moves.push_back(r.cleared ? r.moves : -1);
        // Using up the added time exactly still counts: 40 moves at 10 frames fit a stage that
        // adds 400.
        f.within += r.cleared && r.moves * TapFrames <= row.timeAdded ? 1 : 0;
    }
    std::vector<int> cleared;
    std::copy_if(moves.begin(), moves.end(), std::back_inserter(cleared), [](int m) { return m >= 0; });
    if (!cleared.empty()) {
        f.minMoves = *std::min_element(cleared.begin(), cleared.end());
        f.maxMoves = *std::max_element(cleared.begin(), cleared.end());
        f.meanMoves = std::accumulate(cleared.begin(), cleared.end(), 0.0) / cleared.size();
    }
    // Only runs still in the game after the stage count towards the time carried over.
    auto least = [stage](const std::vector<GameRun>& runs, int* alive) {
        int low = 0;
        *alive = 0;
        for (const GameRun& run : runs) {
            // Zero means the run was never lost. A run lost on stage 5 still counts for stage 4
            // but no longer for stage 5.
            if (run.lostOnStage != 0 && run.lostOnStage <= stage) {
                continue;
            }
            // The first surviving run sets the minimum outright; compared with the initial 0, a
            // positive time could never become the result. With no survivor the result is 0, and
            // the alive count tells the two cases apart.
            low = *alive == 0 ? run.carried[stage - 1] : std::min(low, run.carried[stage - 1]);
            ++*alive;
        }
        return low;
    };
    f.minCarriedTap = least(report.tapping, &f.aliveTap);
    f.minCarriedHold = least(report.holding, &f.aliveHold);
    return f;
}

}  // namespace

// Joins the shortest routes of all stages into one game and asks whether enough time is left when
// the keys are held. The last two stages are weighed together, because a longer way out of one
// that brings the key along may shorten the next.
RouteGame CheckRouteGame(const std::vector<StageCheck>& checks) {
    RouteGame game;
    Verdict& v = game.verdict;
    if (checks.size() != static_cast<std::size_t>(StageCount)) {
        // Without the full set of stages nothing is judged. The verdict then has no lines, which
        // JsonReport takes as the sign to leave the section out.
        return game;
    }
    int moves = 0;
    // Stops before the last two stages, which are added as a pair further down.
    for (int stage = 1; stage <= StageCount - 2; ++stage) {
        const SolveResult& r = checks[stage - 1].withoutKey;
        if (!r.exitReached) {
            v.lines.push_back("route game: stage " + std::to_string(stage) + " has no route");
            v.sound = false;
            return game;
        }
        moves += r.moves;
    }
    // Stage 11 decides whether stage 12 begins with the key.
    const StageAnalysis& eleven = checks[StageCount - 2].analysis;
    const StageCheck& twelve = checks[StageCount - 1];
    int best = -1;
    bool takeKey = false;
    // Both halves must exist: an exit reached with the key, and a route through the last stage
    // that begins with it. A negative count stands for no such exit.
    if (eleven.exitWithKey >= 0 && twelve.withKey.exitReached) {
        best = eleven.exitWithKey + twelve.withKey.moves;
        takeKey = true;
    }
    if (eleven.exitWithoutKey >= 0 && twelve.withoutKey.exitReached) {
        int without = eleven.exitWithoutKey + twelve.withoutKey.moves;
        // Strictly less, so on a tie the key is taken. With 50 + 30 = 80 moves with the key and 40
        // + 45 = 85 without, the key is taken as well.
        if (best < 0 || without < best) {
            best = without;
            takeKey = false;
        }
    }
    if (best < 0) {
        v.lines.push_back("route game: stages 11 and 12 cannot both be cleared");
        v.sound = false;
        return game;
    }
    moves += best;
    // Goes negative beyond 900 moves, and the test below then fails as it should.
    int left = GameFrames - moves * HoldFrames;
    // Multiplying the rest instead of dividing the total keeps the comparison exact: 675 moves
    // leave 4500 frames, and 4500 * 4 just reaches 18000.
    bool enough = left * 4 >= GameFrames;
    v.lines.push_back("route game: along the shortest routes, " +
                      std::string(takeKey ? "taking stage 11's key along" : "leaving stage 11's key") + ", " +
                      std::to_string(moves) + " moves; holding the keys (20 frames a move) " +
                      std::to_string(left) + " of " + std::to_string(GameFrames) + " frames are left" +
                      (enough ? ": at least a quarter" : ": less than a quarter"));
    v.sound = enough;
    game.moves = moves;
    game.framesLeft = left;
    game.takeKey = takeKey;
    return game;
}

// Plays every seed at both paces, then fills the verdict. The runs are appended, so the report
// must come in with empty lists. On false the report may already hold some runs, but no verdict
// lines have been added.
bool ExploreStages(const std::string& dir, int only, int seeds, ExploreReport* report) {
    report->only = only;
    report->randomTies = seeds > 0;
    // Zero seeds still means one run, with ties broken in a fixed order; repeating that run would
    // bring nothing new.
    report->runs = seeds > 0 ? seeds : 1;
    for (int i = 0; i < report->runs; ++i) {
        // Random runs are numbered from 1, so seed 0 marks the run with fixed ties.
        std::uint32_t seed = report->randomTies ? static_cast<std::uint32_t>(i + 1) : 0u;
        // Each seed gives one run per pace, so the same index in the tapping and holding lists
        // belongs to the same seed.
        for (int fpm : {TapFrames, HoldFrames}) {
            GameRun run;
            if (only == 0) {
                if (!ExploreGame(dir, fpm, seed, report->randomTies, &run)) {
                    return false;
                }
            } else {
                SolveInput input;
                if (!LoadStageInput(dir, only, &input)) {
                    return false;
                }
                const StageInfo& row = StageTableRow(only);
                ExploreOptions options;
                options.framesPerMove = fpm;
                // Mixes the stage number in, so one seed gives different stages different random
                // sequences: seed 2 on stage 5 becomes 15843.
                options.seed = seed * 7919u + static_cast<std::uint32_t>(only);
                options.randomTies = report->randomTies;
                options.remaining = row.timeAdded;
                run.framesPerMove = fpm;
                run.seed = seed;
                ExploreRun& r = run.stages[only - 1];
                r = ExploreStage(input, options);
                // A run that did not clear the stage is charged the full move limit. Otherwise 30
                // moves at 10 frames on a stage that adds 400 leave 100.
                run.carried[only - 1] = row.timeAdded - (r.cleared ? r.moves : options.moveLimit) * fpm;
                // Clearing is not enough here: time must be left as well, or the run counts as
                // lost on this stage.
                run.lostOnStage = r.cleared && run.carried[only - 1] > 0 ? 0 : only;
            }
            (fpm == TapFrames ? report->tapping : report->holding).push_back(run);
        }
    }

    Verdict& v = report->verdict;
    int first = only ? only : 1, last = only ? only : StageCount;
    int runs = report->runs;
    // Nine tenths of the runs, rounded up in whole numbers: 1 run needs 1, 10 need 9, 11 need 10.
    int needed = (runs * WithinNumerator + WithinDenominator - 1) / WithinDenominator;
    for (int stage = first; stage <= last; ++stage) {
        StageFigures f = Figures(*report, stage);
        const StageInfo& row = StageTableRow(stage);
        bool ok = f.within >= needed;
        v.lines.push_back("explorer, stage " + std::to_string(stage) + ": " + std::to_string(f.within) +
                          " of " + std::to_string(runs) +
                          " runs tapping every 10 frames clear it within the " +
                          std::to_string(row.timeAdded) + " frames it adds" + (ok ? "" : ": too few"));
        // Gathered with and, so one failing stage leaves the verdict unsound while the remaining
        // stages still get their lines.
        v.sound = v.sound && ok;
    }
    if (only == 0) {
        // One past the last stage stands for a run that was never lost; the smallest value over
        // the holding runs is how far each of them gets.
        int cleared = 0, reach = StageCount + 1;
        for (const GameRun& run : report->tapping) {
            cleared += run.lostOnStage == 0 ? 1 : 0;
        }
        for (const GameRun& run : report->holding) {
            reach = std::min(reach, run.lostOnStage == 0 ? StageCount + 1 : run.lostOnStage);
        }
        bool allClear = cleared == runs;
        v.lines.push_back("explorer, whole game tapping every 10 frames: cleared in one go on " +
                          std::to_string(cleared) + " of " + std::to_string(runs) + " runs" +
                          (allClear ? "" : ": not on every run"));
        bool farEnough = reach >= HoldingReaches;
        v.lines.push_back(
            "explorer, whole game holding the keys (20 frames a move): every run reaches " +
            (reach > StageCount ? std::string("the ending") : "stage " + std::to_string(reach)) +
            (farEnough ? "" : ": not stage " + std::to_string(HoldingReaches)));
        // Later stages should take more exploring than earlier ones.
        double thirds[3] = {0, 0, 0};
        for (int stage = 1; stage <= StageCount; ++stage) {
            // Whole-number division sorts the stages into groups of four: stage 4 gives 3 / 4 = 0,
            // stage 5 gives 1, stage 9 gives 2. The three slots hold twelve stages at most. Adding
            // a quarter of each mean yields the group's average.
            thirds[(stage - 1) / 4] += Figures(*report, stage).meanMoves / 4;
        }
        bool rising = thirds[0] < thirds[1] && thirds[1] < thirds[2];
        // One run says little about an average; it is judged over several.
        bool judged = runs >= DifficultyRuns;
        v.lines.push_back("explorer, difficulty: mean moves over stages 1-4 " + Number(thirds[0]) + ", 5-8 " +
                          Number(thirds[1]) + ", 9-12 " + Number(thirds[2]) +
                          (!judged
                               ? ": judged over " + std::to_string(DifficultyRuns) + " runs or more (--seeds)"
                           : rising ? ": rising"
                                    : ": not rising"));
        // Too few runs to judge must not count against the game, so the test is taken as passed.
        rising = rising || !judged;
        v.sound = v.sound && allClear && farEnough && rising;
    }
    // True says only that the runs could be played; whether the stages are good enough is in the
    // verdict.
    return true;
}

void PrintExplore(const ExploreReport& report) {
    int first = report.only ? report.only : 1, last = report.only ? report.only : StageCount;
    if (report.randomTies) {
        std::printf("Explorer: %d runs, ties broken at random (seeds 1 to %d); figures min/mean/max\n",
                    report.runs, report.runs);
    } else {
        std::printf("Explorer: one run, ties broken up, down, left, right\n");
    }
    std::printf(
        "  stage  adds  moves              at 10 frames  at 20 frames  carried at 10  carried at 20\n");
    for (int stage = first; stage <= last; ++stage) {
        StageFigures f = Figures(report, stage);
        const StageInfo& row = StageTableRow(stage);
        int clearedRuns = 0;
        for (const GameRun& run : report.tapping) {
            clearedRuns += run.stages[stage - 1].cleared ? 1 : 0;
        }
        // One run prints a plain number, several print min/mean/max. Stuck runs are left out of
        // these figures, so their number is added behind them.
        std::string moves = clearedRuns == 0  ? "not cleared"
                            : report.runs > 1 ? std::to_string(f.minMoves) + "/" + Number(f.meanMoves) + "/" +
                                                    std::to_string(f.maxMoves)
                                              : std::to_string(f.minMoves);
        if (clearedRuns > 0 && clearedRuns < report.runs) {
            moves += " (" + std::to_string(report.runs - clearedRuns) + " stuck)";
        }
        // Time left is shown only if some run is still in the game. With 2 of 10 runs lost and a
        // least rest of 130 the text is "(2 out) 130".
        auto carried = [&](int least, int alive) {
            if (alive == 0) {
                return std::string("time out");
            }
            std::string text = std::to_string(least);
            if (alive < report.runs) {
                text = "(" + std::to_string(report.runs - alive) + " out) " + text;
            }
            return text;
        };
        // Both frame columns price the slowest tapping run, at 10 and at 20 frames a move: 45
        // moves show as 450 and 900. The last column, by contrast, comes from the runs actually
        // played while holding.
        std::printf("  %5d  %4d  %-17s  %12d  %12d  %13s  %13s\n", stage, row.timeAdded, moves.c_str(),
                    f.maxMoves * TapFrames, f.maxMoves * HoldFrames,
                    carried(f.minCarriedTap, f.aliveTap).c_str(),
                    carried(f.minCarriedHold, f.aliveHold).c_str());
    }
    if (report.runs > 1) {
        std::printf(
            "  (frames: the slowest run; carried: the least time left after the stage over the runs still\n"
            "   in the game; out: runs whose time had run out by then)\n");
    }
    for (const std::string& line : report.verdict.lines) {
        std::printf("  %s\n", line.c_str());
    }
    std::printf("  %s\n", report.verdict.sound ? "sound" : "NOT SOUND");
}

// The route as the arrows pressed, one letter each (U, D, L, R): a script can type it.
std::string RouteKeys(const std::vector<RouteStep>& route) {
    std::string keys;
    for (const RouteStep& step : route)
        keys += step.dirY < 0 ? 'U' : step.dirY > 0 ? 'D' : step.dirX < 0 ? 'L' : 'R';
    return keys;
}

// Each press of the route as [fromX, fromY, toX, toY] (the way pressed is in routeKeys): where
// the player stood and came to rest, a warp's landing included.
std::string RouteSteps(const std::vector<RouteStep>& route) {
    std::string out = "[";
    for (std::size_t i = 0; i < route.size(); ++i) {
        const RouteStep& s = route[i];
        out += (i ? ",[" : "[") + std::to_string(s.fromX) + "," + std::to_string(s.fromY) + "," +
               std::to_string(s.toX) + "," + std::to_string(s.toY) + "]";
    }
    return out + "]";
}

// Builds one JSON object. Either pointer may be null, and its section is then missing. The closing
// sound value covers the stages and just those sections that were written, so it describes what
// this report contains.
std::string JsonReport(const std::vector<StageCheck>& checks, const RouteGame* routeGame,
                       const ExploreReport* explore) {
    std::string out = "{\"stages\":[";
    bool sound = true;
    for (std::size_t i = 0; i < checks.size(); ++i) {
        const StageCheck& c = checks[i];
        sound = sound && c.verdict.sound;
        out += (i ? "," : "") + std::string("{\"stage\":") + std::to_string(c.stage) +
               ",\"sound\":" + Bool(c.verdict.sound) + ",\"lines\":" + LinesJson(c.verdict) +
               ",\"timeAdded\":" + std::to_string(StageTableRow(c.stage).timeAdded) +
               ",\"route\":" + std::to_string(c.withoutKey.moves) + ",\"routeKeys\":\"" +
               RouteKeys(c.withoutKey.route) + "\",\"routeSteps\":" + RouteSteps(c.withoutKey.route) +
               ",\"analysis\":" + AnalysisJson(c.analysis);
        // Only the last stage can begin with a key carried in, so only it gets the second route
        // and analysis.
        if (c.stage == StageCount) {
            out += ",\"routeWithCarriedKey\":" + std::to_string(c.withKey.moves) +
                   ",\"carriedAnalysis\":" + AnalysisJson(c.carriedAnalysis);
        }
        out += "}";
    }
    out += "]";
    // No lines means the route game was not judged; it is then left out and does not touch the
    // overall result.
    if (routeGame && !routeGame->verdict.lines.empty()) {
        const Verdict& v = routeGame->verdict;
        sound = sound && v.sound;
        out += ",\"routeGame\":{\"sound\":" + Bool(v.sound) +
               ",\"moves\":" + std::to_string(routeGame->moves) +
               ",\"framesLeft\":" + std::to_string(routeGame->framesLeft) +
               ",\"takeKey\":" + Bool(routeGame->takeKey) + ",\"lines\":" + LinesJson(v) + "}";
    }
    if (explore) {
        sound = sound && explore->verdict.sound;
        // The same range as in ExploreStages: a report on one stage writes only that stage of each
        // run.
        int first = explore->only ? explore->only : 1, last = explore->only ? explore->only : StageCount;
        out += ",\"explore\":{\"runs\":" + std::to_string(explore->runs) +
               ",\"randomTies\":" + Bool(explore->randomTies) + ",\"sound\":" + Bool(explore->verdict.sound) +
               ",\"lines\":" + LinesJson(explore->verdict) + ",\"tapping\":[";
        for (std::size_t i = 0; i < explore->tapping.size(); ++i) {
            out += (i ? "," : "") + RunJson(explore->tapping[i], first, last);
        }
        out += "],\"holding\":[";
        for (std::size_t i = 0; i < explore->holding.size(); ++i) {
            out += (i ? "," : "") + RunJson(explore->holding[i], first, last);
        }
        out += "]}";
    }
    // Written last because the value is complete only after all sections have been added.
    out += ",\"sound\":" + Bool(sound) + "}\n";
    return out;
}

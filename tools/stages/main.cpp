// brakmoor-stages: checks stage files as the game reads and plays them.
//   brakmoor-stages [--stage N] [--explore [--seeds N]] [--json] [DIR]
//                                            the twelve stages (or stage N) of the game folder DIR
//   brakmoor-stages --file FILE...           single layer files, format only
//   brakmoor-stages --map STAGE OUT.png [DIR] a picture of the whole stage with its shortest route
// Exit: 0 all sound, 1 something is not, 2 bad arguments, unreadable input or an output that
// cannot be written.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "checker.h"
#include "kit_control.h"
#include "kit_system.h"

namespace {

// Turns the command line into one of three runs and the outcome into the exit status. main selects
// the headless backend, notes the state of the standard output and hands the arguments to Run,
// which parses them and calls RunStages, RunFiles or RunMap. Those leave the checking and most of
// the printing to the checker's functions and reduce the verdicts to sound or not sound. Errors go
// through Fail, which gives the usage status. Last, main confirms that the output was really
// written, and a failure there overrides whatever Run returned.
constexpr int ExitSound = 0, ExitNotSound = 1, ExitUsage = 2;

const char* const Usage =
    "usage: brakmoor-stages [--stage N] [--explore [--seeds N]] [--json] [DIR]\n"
    "       brakmoor-stages --file FILE...\n"
    "       brakmoor-stages --map STAGE OUT.png [DIR]\n"
    "Checks the stages of the game folder DIR (the folder that holds data/; default: the working\n"
    "directory) as the game reads and plays them: file format, start cell, exit, shortest route,\n"
    "time, and for stages 11 and 12 the key. --file checks single layer files (named script* for\n"
    "item scripts). --map draws stage STAGE with its shortest route and its traps into OUT.png.\n"
    "--explore also plays every stage blind, seeing only the lit window; --seeds N plays N runs\n"
    "with ties broken at random. --json writes the report as one JSON object instead.\n"
    "Exit status: 0 all sound, 1 something is not, 2 bad arguments, unreadable input or an output\n"
    "that cannot be written (a full disk).\n";

// Returns the status so that callers can leave with a single return statement. The message goes to
// stderr and so never mixes with a report on the standard output.
int Fail(const std::string& message) {
    std::fprintf(stderr, "brakmoor-stages: %s\n", message.c_str());
    return ExitUsage;
}

bool IsDirectory(const std::string& path) {
    return KitFileFactsOf(path).folder;
}

// Really opens the file instead of only asking for its facts, so a file without read permission is
// noticed too.
bool IsReadableFile(const std::string& path) {
    std::FILE* f = OpenRegularFile(path);
    if (!f) {
        return false;
    }
    std::fclose(f);
    return true;
}

// The length and digit tests come before atoi, so it never meets a sign, a blank or an overflow.
// "07" is taken as 7, while "0" and "+5" are refused. A number out of range is still written to
// stage, so callers must go by the return value.
bool ParseStage(const std::string& text, int* stage) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *stage = std::atoi(text.c_str());
    return *stage >= 1 && *stage <= StageCount;
}

// The folder must hold data/: anything else is most likely a typing error.
bool CheckGameFolder(const std::string& dir, std::string* error) {
    if (!IsDirectory(dir)) {
        *error = "no such folder: " + dir;
        return false;
    }
    if (!IsDirectory(dir + "/data")) {
        *error = dir + " holds no data/ folder";
        return false;
    }
    return true;
}

// An only of 0 stands for all stages. In text mode each stage is printed as soon as it is checked;
// in JSON mode this function writes nothing until the whole report is ready.
int RunStages(const std::string& dir, int only, bool explore, int seeds, bool json) {
    std::string error;
    if (!CheckGameFolder(dir, &error)) {
        return Fail(error);
    }
    std::vector<int> bad;
    std::vector<StageCheck> checks;
    int first = only ? only : 1, last = only ? only : StageCount;
    for (int stage = first; stage <= last; ++stage) {
        checks.push_back(CheckStage(dir, stage));
        if (!json) {
            PrintStage(checks.back());
        }
        if (!checks.back().verdict.sound) {
            bad.push_back(stage);
        }
    }
    // Gets whatever was checked, which with --stage is a single stage. The heading is printed only
    // if the verdict has lines to go under it.
    RouteGame route = CheckRouteGame(checks);
    const Verdict& routeGame = route.verdict;
    if (!json && !routeGame.lines.empty()) {
        std::printf("The whole game\n");
        for (const std::string& line : routeGame.lines) {
            std::printf("  %s\n", line.c_str());
        }
    }
    ExploreReport report;
    // Without explore the report stays as constructed. A failure here gives status 2 even though
    // stage results may already have been printed.
    if (explore && !ExploreStages(dir, only, seeds, &report)) {
        return Fail("a map file cannot be opened, so the stages cannot be explored");
    }
    // The explorer's verdict counts only if it ran; otherwise the untouched report could decide
    // the status.
    bool gameSound = routeGame.sound && (!explore || report.verdict.sound);
    if (json) {
        // In one piece: a redirection to a full disk is left as it was, not with half a report.
        std::string reason;
        if (!KitWriteStdoutWhole(JsonReport(checks, &route, explore ? &report : nullptr), &reason)) {
            return Fail("cannot write the report to the standard output: " + reason);
        }
        return bad.empty() && gameSound ? ExitSound : ExitNotSound;
    }
    if (explore) {
        PrintExplore(report);
    }
    if (bad.empty() && gameSound) {
        if (only) {
            std::printf("Stage %d is sound.\n", only);
        } else {
            std::printf("All %d stages are sound.\n", StageCount);
        }
        return ExitSound;
    }
    // The list may stay empty, since the route through the game or the explorer can fail while
    // each single stage is sound. That is why each cause below has its own line.
    std::string list;
    for (int stage : bad) {
        list += (list.empty() ? "" : ", ") + std::to_string(stage);
    }
    if (!bad.empty()) {
        std::printf("Not sound: stage%s %s.\n", bad.size() > 1 ? "s" : "", list.c_str());
    }
    if (!routeGame.sound) {
        std::printf("Not sound: the whole game along the shortest routes.\n");
    }
    if (explore && !report.verdict.sound) {
        std::printf("Not sound: the explorer's figures.\n");
    }
    return ExitNotSound;
}

int RunFiles(const std::vector<std::string>& files) {
    // All files are tried before the first is checked, so an unreadable third file gives status 2
    // at once instead of after two printed verdicts.
    for (const std::string& file : files) {
        if (!IsReadableFile(file)) {
            return Fail("cannot read " + file);
        }
    }
    int bad = 0;
    for (const std::string& file : files) {
        Verdict v = CheckLayerFile(file);
        PrintLayerFile(file, v);
        bad += v.sound ? 0 : 1;
    }
    if (bad == 0) {
        std::printf("All %zu file%s sound.\n", files.size(), files.size() > 1 ? "s are" : " is");
        return ExitSound;
    }
    std::printf("Not sound: %d of %zu file%s.\n", bad, files.size(), files.size() > 1 ? "s" : "");
    return ExitNotSound;
}

// The map is drawn for an unsound stage as well, and the status still follows the stage's verdict.
// Only a bad folder or a failed drawing gives status 2.
int RunMap(int stage, const std::string& out, const std::string& dir) {
    std::string error;
    if (!CheckGameFolder(dir, &error)) {
        return Fail(error);
    }
    StageCheck check = CheckStage(dir, stage);
    PrintStage(check);
    if (!DrawStageMap(check, dir, out, &error)) {
        return Fail(error);
    }
    std::printf("Map of stage %d written to %s.\n", stage, out.c_str());
    return check.verdict.sound ? ExitSound : ExitNotSound;
}

// The help, file and map modes are recognised only as the first argument. In "--json --file x" the
// second word falls through to the loop and is refused as an unknown option.
int Run(std::vector<std::string> args) {
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(Usage, stdout);
        return ExitSound;
    }
    if (!args.empty() && args[0] == "--file") {
        if (args.size() < 2) {
            return Fail("--file needs at least one FILE (see --help)");
        }
        // Everything after --file is a file name, even a word that begins with a dash.
        return RunFiles(std::vector<std::string>(args.begin() + 1, args.end()));
    }
    if (!args.empty() && args[0] == "--map") {
        int stage = 0;
        if (args.size() < 3 || args.size() > 4) {
            return Fail("--map needs STAGE and OUT.png, and at most a DIR (see --help)");
        }
        if (!ParseStage(args[1], &stage)) {
            return Fail("--map: no stage " + args[1] + "; stages are 1 to 12");
        }
        return RunMap(stage, args[2], args.size() == 4 ? args[3] : ".");
    }
    // Zero means not given for both numbers. It cannot clash with a real value, because the
    // parsing below accepts nothing under 1.
    int only = 0, seeds = 0;
    bool explore = false, json = false;
    std::string dir;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--stage") {
            if (i + 1 >= args.size() || !ParseStage(args[i + 1], &only)) {
                return Fail("--stage needs a stage number from 1 to 12");
            }
            // Steps over the number, which would otherwise be taken for the game folder on the
            // next round.
            ++i;
        } else if (args[i] == "--explore") {
            explore = true;
        } else if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--seeds") {
            // A missing value becomes an empty string and is refused with the rest. At most four
            // digits keep atoi within 9999, and "0000" passes the digit test but falls to the
            // check for less than 1.
            const std::string n = i + 1 < args.size() ? args[i + 1] : "";
            if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos ||
                std::atoi(n.c_str()) < 1) {
                return Fail("--seeds needs a number of runs from 1 to 9999");
            }
            seeds = std::atoi(n.c_str());
            ++i;
        } else if (!args[i].empty() && args[i][0] == '-') {
            // A folder whose name begins with a dash has to be given as ./-name to get past this.
            return Fail("unknown option " + args[i] + " (see --help)");
        } else if (dir.empty()) {
            dir = args[i];
        } else {
            return Fail("only one game folder can be checked at a time (see --help)");
        }
    }
    // Checked after the loop so that --seeds may stand before --explore.
    if (seeds && !explore) {
        return Fail("--seeds goes with --explore");
    }
    return RunStages(dir.empty() ? "." : dir, only, explore, seeds, json);
}
}  // namespace

int main(int argc, char** argv) {
    KitSelectBackend(KitBackend::Headless);
    // Taken before Run can print anything, because KitStdoutWritten is given this mark afterwards.
    const long long mark = KitStdoutMark();
    std::vector<std::string> args = KitArguments(argc, argv);
    // The first entry is the program's name, while Run expects the options from index 0. The test
    // matters because erasing from an empty vector is undefined.
    if (!args.empty()) args.erase(args.begin());
    const int code = Run(std::move(args));
    // A report into a full disk would be cut: it goes, and the run is an error whatever its verdict.
    if (std::string reason; !KitStdoutWritten(&reason, mark)) {
        // This message goes to stderr, so it can reach the user even though the standard output
        // failed.
        return Fail("cannot write the standard output: " + reason);
    }
    return code;
}

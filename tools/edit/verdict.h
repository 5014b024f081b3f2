// The live verdict: brakmoor-stages --json run on a copy of the stage as it stands, in the
// background, and what the editor shows of its report.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "stage_doc.h"

struct RouteMove {
    int fromX = 0, fromY = 0, dirX = 0, dirY = 0, toX = 0, toY = 0;
};

struct StageVerdict {
    bool sound = false;
    std::vector<std::string> lines;  // the checker's own words for the stage
    int timeAdded = 0;
    int moves = -1;  // shortest route in presses; -1: no exit reachable
    std::vector<RouteMove> route;
    std::vector<std::pair<int, int>> trapWithoutKey, trapWithKey;
    std::vector<std::pair<int, int>> backWarps;
    // The blind explorer, tapping: runs, runs that cleared within the stage's added time, and the
    // presses of the runs that cleared (min, median, max; median the lower middle one).
    int runs = 0, clearedInTime = 0, cleared = 0;
    int minMoves = 0, medianMoves = 0, maxMoves = 0;
};

// Frames the checker counts a press of the route as (a player tapping).
constexpr int RouteFramesPerMove = 10;

// Reads the stage out of brakmoor-stages --stage N --explore --json's report; false with the
// reason when the text is not such a report.
bool ParseVerdict(const std::string& json, int stage, StageVerdict* verdict, std::string* error);

// The checker's arguments for one stage in a game folder: the explorer over `seeds` runs.
std::vector<std::string> CheckerArguments(const std::string& checker, int stage, const std::string& dir,
                                          int seeds);

// Runs a program and gives its standard output; false when it cannot start or is killed.
bool RunForOutput(const std::vector<std::string>& argv, std::string* out, int* exitCode);

// The checker's runs, one at a time on a thread of their own: the window asks for the newest
// board and never waits; a request made while one runs replaces any not yet started.
class VerdictWorker {
public:
    VerdictWorker(std::string checker, int seeds);
    ~VerdictWorker();
    void Ask(const Board& board, int stage, long generation);
    struct Result {
        long generation = -1;  // of the board it is for; -1: none yet
        bool ok = false;
        std::string error;
        StageVerdict verdict;
    };
    Result Latest();
    bool Busy();

private:
    void Run();
    std::string checker_;
    int seeds_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, pending_ = false, running_ = false;
    Board board_;
    int stage_ = 1;
    long generation_ = 0;
    Result latest_;
    std::thread thread_;
};

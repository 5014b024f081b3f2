// The live verdict. The checker drives the game's own player update through the kit's key
// state, which the window's kit owns in this process; so it runs as brakmoor-stages in a child
// process, on a copy of the stage, and the editor shows exactly what that program reports.
#include "verdict.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "json_read.h"

// Runs the stage checker as a child process from a background thread and turns its JSON report
// into a StageVerdict. Ask leaves a board in a single slot and wakes Run, which writes it to a
// temporary game folder, spawns the checker on that folder, collects its standard output and
// parses it. A newer request overwrites one not yet taken, so boards in between may go unchecked.
// Latest returns the last outcome with the generation given to Ask, which lets a caller match it
// to a request. The mutex is not held while the checker runs, so callers don't wait for it.
extern char** environ;

namespace {

bool Int(const JsonValue* v, int* out) {
    if (!v || v->kind != JsonValue::Number) return false;
    *out = static_cast<int>(v->number);
    return true;
}

// Takes an array of pairs such as [[3,4],[5,6]]. It stops at the first malformed entry, with the
// earlier ones already in out.
bool Cells(const JsonValue* v, std::vector<std::pair<int, int>>* out) {
    if (!v || v->kind != JsonValue::Array) return false;
    for (const JsonValue& cell : v->items) {
        int x = 0, y = 0;
        if (cell.kind != JsonValue::Array || cell.items.size() != 2 || !Int(&cell.items[0], &x) ||
            !Int(&cell.items[1], &y))
            return false;
        out->push_back({x, y});
    }
    return true;
}

// Unlike Cells, the entries here are objects with x and y members. A null analysis gives false.
bool BackWarps(const JsonValue* analysis, std::vector<std::pair<int, int>>* out) {
    const JsonValue* list = analysis ? analysis->Find("backWarps") : nullptr;
    if (!list || list->kind != JsonValue::Array) return false;
    for (const JsonValue& w : list->items) {
        int x = 0, y = 0;
        if (!Int(w.Find("x"), &x) || !Int(w.Find("y"), &y)) return false;
        out->push_back({x, y});
    }
    return true;
}

}  // namespace

// The verdict is built in a local and moved out at the end, so on failure the caller's verdict is
// untouched.
bool ParseVerdict(const std::string& json, int stage, StageVerdict* verdict, std::string* error) {
    JsonValue report;
    if (!ParseJsonText(json, &report) || report.kind != JsonValue::Object) {
        *error = "the checker's report is not JSON";
        return false;
    }
    const JsonValue* stages = report.Find("stages");
    const JsonValue* s = nullptr;
    // The scan doesn't stop at a match, so if a stage were listed twice the later entry would be
    // used.
    for (std::size_t i = 0; stages && i < stages->items.size(); ++i) {
        int n = 0;
        if (Int(stages->items[i].Find("stage"), &n) && n == stage) s = &stages->items[i];
    }
    if (!s) {
        *error = "the checker's report has no stage " + std::to_string(stage);
        return false;
    }
    StageVerdict v;
    const JsonValue* sound = s->Find("sound");
    const JsonValue* lines = s->Find("lines");
    const JsonValue* keys = s->Find("routeKeys");
    const JsonValue* steps = s->Find("routeSteps");
    const JsonValue* analysis = s->Find("analysis");
    // The order matters: each pointer is tested before it is used, analysis included. The steps
    // and keys must be equal in number because the route loop indexes both with the same i.
    if (!sound || sound->kind != JsonValue::Bool || !lines || lines->kind != JsonValue::Array ||
        !Int(s->Find("timeAdded"), &v.timeAdded) || !Int(s->Find("route"), &v.moves) || !keys ||
        keys->kind != JsonValue::String || !steps || steps->kind != JsonValue::Array ||
        steps->items.size() != keys->text.size() || !analysis ||
        !Cells(analysis->Find("trapWithoutKey"), &v.trapWithoutKey) ||
        !Cells(analysis->Find("trapWithKey"), &v.trapWithKey) || !BackWarps(analysis, &v.backWarps)) {
        *error = "the checker's report lacks the stage's figures";
        return false;
    }
    v.sound = sound->boolean;
    for (const JsonValue& line : lines->items) v.lines.push_back(line.text);
    for (std::size_t i = 0; i < steps->items.size(); ++i) {
        const JsonValue& step = steps->items[i];
        RouteMove m;
        if (step.kind != JsonValue::Array || step.items.size() != 4 || !Int(&step.items[0], &m.fromX) ||
            !Int(&step.items[1], &m.fromY) || !Int(&step.items[2], &m.toX) || !Int(&step.items[3], &m.toY)) {
            *error = "the checker's report has a damaged route";
            return false;
        }
        const char k = keys->text[i];
        // The direction comes from the key, not from the step's cells: 'L' gives (-1, 0) and 'D'
        // gives (0, 1), while a character outside L, R, U and D gives (0, 0).
        m.dirX = k == 'L' ? -1 : k == 'R' ? 1 : 0;
        m.dirY = k == 'U' ? -1 : k == 'D' ? 1 : 0;
        v.route.push_back(m);
    }
    // The explorer part is optional; without it the run figures keep their defaults and parsing
    // still succeeds.
    if (const JsonValue* explore = report.Find("explore")) {
        const JsonValue* tapping = explore->Find("tapping");
        std::vector<int> moves;
        for (std::size_t i = 0; tapping && i < tapping->items.size(); ++i) {
            const JsonValue* runStages = tapping->items[i].Find("stages");
            for (std::size_t j = 0; runStages && j < runStages->items.size(); ++j) {
                const JsonValue& r = runStages->items[j];
                int n = 0, m = 0, frames = 0;
                const JsonValue* cleared = r.Find("cleared");
                // Entries for other stages are passed over before their fields are checked, so
                // damage there doesn't fail this stage.
                if (!Int(r.Find("stage"), &n) || n != stage) continue;
                if (!cleared || !Int(r.Find("moves"), &m) || !Int(r.Find("frames"), &frames)) {
                    *error = "the checker's report has a damaged explorer run";
                    return false;
                }
                ++v.runs;
                if (cleared->boolean) {
                    moves.push_back(m);
                    // The limit is inclusive: a cleared run whose frames equal timeAdded counts.
                    // Runs not cleared add to runs alone.
                    v.clearedInTime += frames <= v.timeAdded ? 1 : 0;
                }
            }
        }
        std::sort(moves.begin(), moves.end());
        v.cleared = static_cast<int>(moves.size());
        if (!moves.empty()) {
            v.minMoves = moves.front();
            // Takes the lower middle for an even count: of 4, 7, 9, 20 the index is (4 - 1) / 2 =
            // 1, so the median is 7.
            v.medianMoves = moves[(moves.size() - 1) / 2];
            v.maxMoves = moves.back();
        }
    }
    *verdict = std::move(v);
    return true;
}

std::vector<std::string> CheckerArguments(const std::string& checker, int stage, const std::string& dir,
                                          int seeds) {
    return {checker,  "--stage", std::to_string(stage), "--explore", "--seeds", std::to_string(seeds),
            "--json", dir};
}

// True means the child exited by itself, whatever its code; death by a signal gives false, with
// the output so far already in out.
bool RunForOutput(const std::vector<std::string>& argv, std::string* out, int* exitCode) {
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the child; the copy that adddup2 makes as its
    // standard output doesn't carry the flag.
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    // These pointers refer to argv's own strings, so argv has to stay unchanged until the spawn.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end has to go before reading starts, or read would never report end of
    // file.
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return false;
    }
    char buffer[65536];
    // Drains the pipe before waiting: a child with more output than the pipe holds would block,
    // and waiting first would then never end.
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out->append(buffer, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status)) return false;
    *exitCode = WEXITSTATUS(status);
    return true;
}

VerdictWorker::VerdictWorker(std::string checker, int seeds)
    : checker_(std::move(checker)), seeds_(seeds), thread_([this] { Run(); }) {}

VerdictWorker::~VerdictWorker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so that Run can't miss it between testing its condition and going to
        // sleep. The join then waits for a check in progress to finish.
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void VerdictWorker::Ask(const Board& board, int stage, long generation) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        board_ = board;
        stage_ = stage;
        generation_ = generation;
        pending_ = true;
    }
    wake_.notify_all();
}

VerdictWorker::Result VerdictWorker::Latest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return latest_;
}

bool VerdictWorker::Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Run clears pending_ and sets running_ under one lock, so a request being picked up never
    // looks idle.
    return pending_ || running_;
}

void VerdictWorker::Run() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string base = (fs::temp_directory_path(ec) / "brakmoor-edit-check.XXXXXX").string();
    // mkdtemp replaces the X's in place, so base holds the real folder name afterwards.
    const bool haveDir = mkdtemp(base.data()) != nullptr;
    for (;;) {
        Board board;
        int stage;
        long generation;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || pending_; });
            // Tested before the request is taken, so one still waiting at shutdown is dropped.
            if (stop_) break;
            board = board_;
            stage = stage_;
            generation = generation_;
            pending_ = false;
            running_ = true;
        }
        Result result;
        result.generation = generation;
        std::string out, error;
        int code = 0;
        if (!haveDir) {
            result.error = "no temporary folder for the checker";
        } else if (!WriteStageFiles(board, stage, base, &error)) {
            // Exit codes 0 and 1 both go on to parsing; a higher one counts as not having run.
            result.error = error;
        } else if (!RunForOutput(CheckerArguments(checker_, stage, base, seeds_), &out, &code) || code > 1) {
            result.error = "the checker " + checker_ + " did not run";
        } else {
            result.ok = ParseVerdict(out, stage, &result.verdict, &result.error);
        }
        // The result and running_ change together, so once Busy turns false the result is already
        // there for Latest.
        std::lock_guard<std::mutex> lock(mutex_);
        latest_ = std::move(result);
        running_ = false;
    }
    // The error_code form keeps a failed cleanup from throwing out of the thread, which would end
    // the program.
    if (haveDir) fs::remove_all(base, ec);
}

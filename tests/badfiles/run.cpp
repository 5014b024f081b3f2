/*
 * Builds throwaway game folders out of links to the repository's files, runs programs in them and
 * turns what they leave behind into values a test can compare. A GameDir is prepared first and
 * changed with Write or Remove; Replay then runs in it and gathers the exit state, trace,
 * snapshots and log into one Outcome. Tool shares the same conversion from a run result but
 * collects no files. The readers at the end take the JSON strings held in an Outcome and throw
 * when the shape is not the expected one.
 */
#include "run.h"

#include <stdexcept>

#include "common/json.h"
#include "common/run.h"

namespace badfiles {

namespace {

Outcome FromRun(const common::RunResult& run) {
    Outcome outcome;
    outcome.exitCode = run.exitCode;
    outcome.signal = run.signal;
    outcome.peakKb = run.peakKb;
    // The marker goes in front of whatever the program wrote, so a failure message shows the time
    // limit first.
    outcome.errors = run.timedOut ? "timed out\n" + run.err : run.err;
    return outcome;
}

}  // namespace

const fs::path& RepositoryRoot() {
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const fs::path root = BRAKMOOR_ROOT_DIR;
    return root;
}

std::string ReadBytes(const fs::path& path) {
    if (!fs::is_regular_file(path)) throw std::runtime_error("missing " + path.string());
    return common::ReadFile(path);
}

GameDir::GameDir(const std::vector<std::string>& folders) : temp_("badfiles") {
    for (const std::string& folder : folders) {
        fs::create_directory(Root() / folder);
        for (const auto& entry : fs::directory_iterator(RepositoryRoot() / folder)) {
            // Subfolders are passed over: the links cover one level of each folder.
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), Root() / folder / entry.path().filename());
        }
    }
}

void GameDir::Write(const std::string& relative, const std::string& bytes) {
    fs::path path = Root() / fs::u8path(relative);
    // The error code keeps a missing file from throwing, so Write can also create a name that had
    // no link.
    std::error_code ec;
    fs::remove(path, ec);  // the link, not the repository's file
    common::WriteFile(path, bytes);
}

void GameDir::Remove(const std::string& relative) {
    std::error_code ec;
    // Removing a name that is not there does nothing and reports nothing.
    fs::remove(Root() / fs::u8path(relative), ec);
}

Outcome Replay(const GameDir& dir, const RunOptions& options) {
    // The runner's own files live beside the game folder, not in it.
    common::TempDir work("badfiles-run");
    common::WriteFile(work / "input.txt", options.script);
    std::vector<std::string> args = {BRAKMOOR_REPLAY, "--frames", std::to_string(options.frames), "--input",
                                     (work / "input.txt").string()};
    if (options.trace) args.insert(args.end(), {"--trace", (work / "trace.jsonl").string()});
    // Each kept frame gets a file of its own: frame 40 becomes "40:" followed by the path of
    // state40. The reads after the run build the same names, so both places must change together.
    for (int f : options.states)
        args.insert(args.end(),
                    {"--state", std::to_string(f) + ":" + (work / ("state" + std::to_string(f))).string()});
    for (int f : options.draws)
        args.insert(args.end(),
                    {"--draws", std::to_string(f) + ":" + (work / ("draws" + std::to_string(f))).string()});

    // The game folder is the working directory, while the output paths point into work, which must
    // live until they are read.
    Outcome run = FromRun(common::RunProgram(args, dir.Root()));
    // A run that did not end normally may have left its outputs unwritten: the exit code says so.
    auto read = [&](const fs::path& path) {
        return fs::exists(path) ? common::ReadFile(path) : std::string();
    };
    if (options.trace) run.trace = common::Lines(read(work / "trace.jsonl"));
    for (int f : options.states) run.states[f] = read(work / ("state" + std::to_string(f)));
    for (int f : options.draws) run.draws[f] = read(work / ("draws" + std::to_string(f)));
    if (fs::is_regular_file(dir.Root() / "Log.txt")) run.log = common::ReadFile(dir.Root() / "Log.txt");
    return run;
}

Outcome Tool(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd) {
    std::vector<std::string> all = {program};
    all.insert(all.end(), args.begin(), args.end());
    return FromRun(common::RunProgram(all, cwd));
}

int Field(const std::string& json, const std::string& name) {
    common::Json object = common::ParseJson(json);
    const common::Json& value = object[name];
    // Anything but a boolean goes through Int(), which throws on null, text and fractions.
    return value.IsBool() ? value.Bool() : value.Int();
}

std::string MusicPath(const std::string& json) {
    common::Json line = common::ParseJson(json);
    const common::Json& music = line["music"];
    return music.IsNull() ? "" : music["path"].Str();
}

std::vector<std::vector<int>> Layer(const std::string& state, const std::string& name) {
    common::Json json = common::ParseJson(state);
    const common::Json& layer = json[name];
    // A layer is 18 by 18; checking here lets callers index [y][x] without testing bounds.
    if (layer.Size() != 18) throw std::runtime_error(name + " has " + std::to_string(layer.Size()) + " rows");
    std::vector<std::vector<int>> rows;
    for (const common::Json& row : layer.Items()) {
        if (row.Size() != 18) throw std::runtime_error(name + " has a row of " + std::to_string(row.Size()));
        rows.emplace_back();
        for (const common::Json& cell : row.Items()) rows.back().push_back(cell.Int());
    }
    return rows;
}

std::vector<ImageDraw> ImageDraws(const std::string& drawsJson) {
    std::vector<ImageDraw> out;
    for (const common::Json& op : common::ParseJson(drawsJson).Items()) {
        if (op["op"].Str() != "image") continue;
        ImageDraw d;
        d.x = op["x"].Int();
        d.y = op["y"].Int();
        // "src" has to be present even when null, since a missing member throws.
        d.hasSrc = !op["src"].IsNull();
        if (d.hasSrc) d.src = op["src"].Str();
        out.push_back(d);
    }
    return out;
}

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

}  // namespace badfiles

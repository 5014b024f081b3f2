#include "run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace badfiles {

namespace {

std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Forks, enters `cwd`, sends both outputs to files there and runs the program.
Outcome Spawn(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
              const fs::path& outFile, const fs::path& errFile) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(out, 1);
        dup2(err, 2);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) throw std::runtime_error("wait4 failed");
    Outcome run;
    run.peakKb = usage.ru_maxrss;
    if (WIFEXITED(status)) {
        run.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        run.signal = WTERMSIG(status);
    }
    run.errors = Slurp(errFile);
    return run;
}

fs::path MakeTempFolder(const char* what) {
    std::string pattern =
        (fs::temp_directory_path() / (std::string("brakmoor-") + what + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

std::size_t FindField(const std::string& json, const std::string& name) {
    std::string key = "\"" + name + "\":";
    std::size_t at = json.find(key);
    if (at == std::string::npos) throw std::runtime_error("no field " + name);
    return at + key.size();
}

}  // namespace

const fs::path& RepositoryRoot() {
    static const fs::path root = BRAKMOOR_ROOT_DIR;
    return root;
}

std::string ReadBytes(const fs::path& path) {
    if (!fs::is_regular_file(path)) throw std::runtime_error("missing " + path.string());
    return Slurp(path);
}

GameDir::GameDir(const std::vector<std::string>& folders) : root_(MakeTempFolder("badfiles")) {
    for (const std::string& folder : folders) {
        fs::create_directory(root_ / folder);
        for (const auto& entry : fs::directory_iterator(RepositoryRoot() / folder)) {
            if (entry.is_regular_file())
                fs::create_symlink(entry.path(), root_ / folder / entry.path().filename());
        }
    }
}

GameDir::~GameDir() {
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void GameDir::Write(const std::string& relative, const std::string& bytes) {
    fs::path path = root_ / fs::u8path(relative);
    std::error_code ec;
    fs::remove(path, ec);
    fs::create_directories(path.parent_path());
    WriteText(path, bytes);
}

void GameDir::Remove(const std::string& relative) {
    std::error_code ec;
    fs::remove(root_ / fs::u8path(relative), ec);
}

Outcome Replay(const GameDir& dir, const RunOptions& options) {
    // The runner's own files live beside the game folder, not in it.
    fs::path work = dir.Root().string() + ".out";
    fs::create_directories(work);
    WriteText(work / "input.txt", options.script);
    std::vector<std::string> args = {"--frames", std::to_string(options.frames), "--input",
                                     (work / "input.txt").string()};
    if (options.trace) args.insert(args.end(), {"--trace", (work / "trace.jsonl").string()});
    for (int f : options.states)
        args.insert(args.end(),
                    {"--state", std::to_string(f) + ":" + (work / ("state" + std::to_string(f))).string()});
    for (int f : options.draws)
        args.insert(args.end(),
                    {"--draws", std::to_string(f) + ":" + (work / ("draws" + std::to_string(f))).string()});

    Outcome run = Spawn(BRAKMOOR_REPLAY, args, dir.Root(), work / "stdout", work / "stderr");
    if (options.trace) {
        std::istringstream lines(Slurp(work / "trace.jsonl"));
        for (std::string line; std::getline(lines, line);) run.trace.push_back(line);
    }
    for (int f : options.states) run.states[f] = Slurp(work / ("state" + std::to_string(f)));
    for (int f : options.draws) run.draws[f] = Slurp(work / ("draws" + std::to_string(f)));
    std::error_code ec;
    if (fs::is_regular_file(dir.Root() / "Log.txt", ec)) run.log = Slurp(dir.Root() / "Log.txt");
    fs::remove_all(work, ec);
    return run;
}

Outcome Tool(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd) {
    fs::path work = MakeTempFolder("tool");
    Outcome run = Spawn(program, args, cwd, work / "stdout", work / "stderr");
    std::error_code ec;
    fs::remove_all(work, ec);
    return run;
}

int Field(const std::string& json, const std::string& name) {
    std::size_t at = FindField(json, name);
    if (json.compare(at, 4, "true") == 0) return 1;
    if (json.compare(at, 5, "false") == 0) return 0;
    return std::stoi(json.substr(at, 16));
}

std::string MusicPath(const std::string& json) {
    std::size_t at = FindField(json, "music");
    if (json.compare(at, 4, "null") == 0) return "";
    std::size_t path = FindField(json.substr(at), "path") + at + 1;
    return json.substr(path, json.find('"', path) - path);
}

std::vector<std::vector<int>> Layer(const std::string& state, const std::string& name) {
    std::size_t at = FindField(state, name);
    std::vector<std::vector<int>> rows(18, std::vector<int>(18));
    const char* p = state.c_str() + at;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            while (*p && *p != '-' && (*p < '0' || *p > '9')) ++p;
            char* end = nullptr;
            rows[y][x] = static_cast<int>(std::strtol(p, &end, 10));
            p = end;
        }
    }
    return rows;
}

std::vector<ImageDraw> ImageDraws(const std::string& drawsJson) {
    std::vector<ImageDraw> out;
    std::istringstream lines(drawsJson);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"op\":\"image\"") == std::string::npos) continue;
        ImageDraw d;
        d.x = Field(line, "x");
        d.y = Field(line, "y");
        std::size_t src = FindField(line, "src");
        d.hasSrc = line.compare(src, 4, "null") != 0;
        if (d.hasSrc) d.src = line.substr(src + 1, line.find('"', src + 1) - src - 1);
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

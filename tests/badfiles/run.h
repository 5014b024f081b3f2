// Game folders made from the repository's files, damaged one way, and runs of the real
// programs in them: brakmoor-replay for the game, and the tools on bad input.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/temp_dir.h"

namespace badfiles {

namespace fs = std::filesystem;

// The repository: data/, graphic/ and music/ as shipped.
const fs::path& RepositoryRoot();
std::string ReadBytes(const fs::path& path);

// A fresh folder whose data/, graphic/ and music/ link every file of the repository's
// folders of those names; writing a file replaces its link, so the repository stays intact.
class GameDir {
public:
    explicit GameDir(const std::vector<std::string>& folders = {"data", "graphic", "music"});

    const fs::path& Root() const { return temp_.Path(); }
    void Write(const std::string& relative, const std::string& bytes);
    void Remove(const std::string& relative);

private:
    common::TempDir temp_;
};

struct RunOptions {
    int frames = 200;
    std::string script;       // the replay input script
    std::vector<int> states;  // frames whose state JSON to keep
    std::vector<int> draws;   // frames whose draw list to keep
    bool trace = true;
};

struct Outcome {
    int exitCode = -1;  // -1 when a signal ended the program
    int signal = 0;
    long peakKb = 0;                 // peak resident memory of the program
    std::string errors;              // its standard error
    std::vector<std::string> trace;  // one JSON line per frame
    std::map<int, std::string> states, draws;
    std::string log;  // Log.txt, if the kit could write it
};

Outcome Replay(const GameDir& dir, const RunOptions& options);

// Runs a tool with arguments in a folder; fills exitCode, signal, peakKb and errors.
Outcome Tool(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd);

// --- Reading the runner's JSON; a missing member throws ---

// The integer, or the boolean as 1/0, of a member of a JSON object.
int Field(const std::string& json, const std::string& name);
// The "music" member: its path, or "" when it is null.
std::string MusicPath(const std::string& json);
// A layer of a state snapshot as [y][x].
std::vector<std::vector<int>> Layer(const std::string& state, const std::string& name);

struct ImageDraw {
    int x = 0, y = 0;
    bool hasSrc = false;
    std::string src;
};
std::vector<ImageDraw> ImageDraws(const std::string& drawsJson);

// True when the process ran under AddressSanitizer (memory figures mean nothing then).
bool UnderSanitizer();

}  // namespace badfiles

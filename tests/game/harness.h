// Runs the game through the replay runner in a small fixture folder and reads back what it wrote.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/temp_dir.h"

using common::Json;

// A layer as the stage files hold it: at[y][x].
struct Grid {
    int at[18][18];
    explicit Grid(int fill = 0);
    Grid& Set(int x, int y, int code) {
        at[y][x] = code;
        return *this;
    }
};

// 18 rows of 18 "value," each, with the given line end.
std::string LayerCsv(const Grid& grid, const std::string& lineEnd = "\r\n");

// Colours of the fixture pictures.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb TileColour(int tile);
extern const Rgb BackgroundColour, SpotlightRing, KeyColour, DoorColour;
extern const Rgb PlayerColours[4];

// Music fixtures need lame; these tell whether it can be used.
bool CanMakeMusic();

class GameFolder {
public:
    // A fresh folder with an empty data/, named after the test, or given a name for runs shared
    // by several tests.
    GameFolder();
    explicit GameFolder(const std::string& name);
    const std::filesystem::path& Root() const { return temp_.Path(); }
    void Write(const std::string& relative, const std::string& content);
    void Map(int stage, const Grid& grid) {
        Write("data/stage" + std::to_string(stage) + ".csv", LayerCsv(grid));
    }
    void Script(int stage, const Grid& grid) {
        Write("data/script" + std::to_string(stage) + ".csv", LayerCsv(grid));
    }
    // Our own small pictures under every name the game loads.
    void AddPictures();
    // A tone of the given length (milliseconds) as music/<name>.
    void AddMusic(const std::string& name, int ms);

private:
    common::TempDir temp_;
};

struct RunResult {
    int exitCode = -1;
    std::string errors;
    std::vector<Json> trace;  // trace[i] is frame i + 1
    std::map<int, Json> states;
    std::map<int, Json> draws;
    std::map<int, std::filesystem::path> shots;

    const Json& Frame(int frame) const;
    int FrameCount() const { return int(trace.size()); }
};

struct RunRequest {
    int frames = 200;
    std::string input;  // the input script
    std::vector<int> states, draws, shots;
};

RunResult RunReplay(const GameFolder& folder, const RunRequest& request);

// The screenshot as 0x00RRGGBB pixels.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    Rgb At(int x, int y) const;
};
Picture LoadPng(const std::filesystem::path& path);

// Frames of a game whose R is pressed at frame `start` (2 is the title's first frame) and whose
// every stage is cleared on its first play frame (the exit under the start cell): stage 1's intro
// has 120 frames, every other 60, each intro is followed by one black frame that starts play,
// and play lasts 61 frames (the frame of arrival and the 60 of the end delay).
struct QuickTimeline {
    int start = 2;
    int IntroStart(int stage) const { return stage == 1 ? start + 1 : start + 183 + 122 * (stage - 2); }
    int FirstPlay(int stage) const { return IntroStart(stage) + (stage == 1 ? 121 : 61); }
    int LastPlay(int stage) const { return FirstPlay(stage) + 60; }
    int EndingStart() const { return LastPlay(12) + 1; }
};

// Start cells of the twelve stages.
struct StartCell {
    int x, y, dx, dy;
};
extern const StartCell StageStarts[13];  // [1..12]; stage 1 keeps the title's facing (0, +1)

// A folder whose every stage has floor everywhere and the exit under its start cell.
void AddQuickStages(GameFolder& folder);

// Timeline of a game started with R held at frame 2 (the title's first frame):
// stage 1's intro runs frames 3 to 122, play starts at frame 123, and play frame k
// (k = 1, 2, ...) is frame 123 + k.
constexpr int StartInput = 2;
constexpr int FirstIntroFrame = 3;
constexpr int PlayFrame(int k) {
    return 123 + k;
}
// The usual script head: R pressed on the title's first frame, released after it.
inline std::string StartScript() {
    return "2 keys R\n3 keys\n";
}

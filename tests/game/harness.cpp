/*
 * Builds a game folder on disk, runs the replay runner in it as a separate process and turns the
 * output into values that tests can check. GameFolder writes maps, pictures and music first;
 * RunReplay then adds the input script, starts the runner and parses the trace and dumps it left
 * in the same folder. Screenshots stay on disk until LoadPng decodes one. The colour constants are
 * shared by the picture writer and the tests, so a pixel on the screen can be traced back to its
 * picture.
 */
#include "harness.h"

#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <stdexcept>

#include "common/run.h"

#ifndef BRAKMOOR_REPLAY
#error "BRAKMOOR_REPLAY must name the replay runner"
#endif

namespace fs = std::filesystem;

Grid::Grid(int fill) {
    for (auto& row : at) {
        for (int& cell : row) cell = fill;
    }
}

// The last value of a row gets a comma too, and the last row gets a line end. Grid(1) with the
// default line end gives 18 rows of 36 + 2 characters, 684 in all.
std::string LayerCsv(const Grid& grid, const std::string& lineEnd) {
    std::string out;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) out += std::to_string(grid.at[y][x]) + ",";
        out += lineEnd;
    }
    return out;
}

// Gives each tile of the sheet its own colour, so a pixel identifies the tile. Tile 33 gives (232,
// 185, 52); from tile 39 on red would pass 255 and no longer fit a byte.
Rgb TileColour(int tile) {
    return {100 + 4 * tile, 20 + 5 * tile, 250 - 6 * tile};
}
const Rgb BackgroundColour{90, 40, 120};
const Rgb SpotlightRing{200, 0, 200};
const Rgb KeyColour{230, 200, 20};
const Rgb DoorColour{120, 70, 20};
// Indexed by facing in the order up, right, down, left, matching the file names in AddPictures.
const Rgb PlayerColours[4] = {{250, 250, 0}, {0, 250, 250}, {250, 120, 0}, {120, 250, 120}};
// Fills the middle of the light picture, where the tests expect the floor and player to show
// through.
static const Rgb Transparent{40, 190, 40};

namespace {

// 24-bit bottom-up BMP.
class Bitmap {
public:
    Bitmap(int width, int height, Rgb fill) : w_(width), h_(height), px_(std::size_t(width) * height, fill) {}
    // The right and lower bounds are exclusive. Nothing is clipped, so the caller must keep the
    // rectangle inside the picture.
    void Fill(int x0, int y0, int x1, int y1, Rgb c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) px_[std::size_t(y) * w_ + x] = c;
    }
    void Save(const fs::path& path) const {
        // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
        int stride = (w_ * 3 + 3) & ~3;
        std::uint32_t dataSize = std::uint32_t(stride) * h_;
        std::string out;
        auto u16 = [&](unsigned v) {
            out += char(v & 255);
            out += char((v >> 8) & 255);
        };
        // Writes the low half first, and u16 the low byte first, so the result is little-endian on
        // any host.
        auto u32 = [&](std::uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        out += "BM";
        // The two headers take 14 + 40 = 54 bytes, which is also the pixel offset written below. A
        // 32 by 32 picture has 3072 data bytes and a file size of 3126.
        u32(54 + dataSize);
        u32(0);
        u32(54);
        u32(40);
        u32(std::uint32_t(w_));
        u32(std::uint32_t(h_));
        u16(1);
        u16(24);
        u32(0);
        u32(dataSize);
        u32(2835);
        u32(2835);
        u32(0);
        u32(0);
        // A positive height in the header means the bottom row is stored first, while px_ holds
        // the top row first.
        for (int y = h_ - 1; y >= 0; --y) {
            std::string row;
            for (int x = 0; x < w_; ++x) {
                const Rgb& c = px_[std::size_t(y) * w_ + x];
                row += char(c.b);
                row += char(c.g);
                row += char(c.r);
            }
            row.resize(std::size_t(stride), '\0');
            out += row;
        }
        common::WriteFile(path, out);
    }

private:
    int w_, h_;
    std::vector<Rgb> px_;
};

}  // namespace

// Asks once per process and remembers the answer. A nonzero exit and a std::runtime_error from
// RunProgram both count as no.
bool CanMakeMusic() {
    static const bool ok = [] {
        try {
            return common::RunProgram({"lame", "--version"}).exitCode == 0;
        } catch (const std::runtime_error&) {
            return false;
        }
    }();
    return ok;
}

namespace {
std::string CurrentTestName() {
    // This is null when no test is running, hence the fallback name.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "folder";
}
}  // namespace

GameFolder::GameFolder() : GameFolder(CurrentTestName()) {}

GameFolder::GameFolder(const std::string& name) : temp_("game-" + name) {
    fs::create_directories(Root() / "data");
}

void GameFolder::Write(const std::string& relative, const std::string& content) {
    common::WriteFile(Root() / relative, content);
}

void GameFolder::AddPictures() {
    fs::path g = Root() / "graphic";
    fs::create_directories(g);
    Bitmap sheet(320, 128, Rgb{0, 0, 0});
    // Ten tiles to a row: tile 13 goes to column 3, row 1, at (96, 32). The six cells after tile
    // 33 stay black.
    for (int i = 0; i < 34; ++i)
        sheet.Fill(i % 10 * 32, i / 10 * 32, i % 10 * 32 + 32, i / 10 * 32 + 32, TileColour(i));
    sheet.Save(g / "マップ.bmp");
    Bitmap(32, 32, KeyColour).Save(g / "鍵.bmp");
    Bitmap(32, 32, DoorColour).Save(g / "扉.bmp");
    Bitmap(64, 64, Rgb{10, 20, 30}).Save(g / "タイトル.bmp");
    // A BMP under the PNG name: pictures are recognised by their contents.
    Bitmap(800, 600, BackgroundColour).Save(g / "背景(仮）.png");
    const char* players[4] = {"操作キャラ後.bmp", "操作キャラ右.bmp", "操作キャラ前.bmp", "操作キャラ左.bmp"};
    for (int i = 0; i < 4; ++i) Bitmap(32, 32, PlayerColours[i]).Save(g / players[i]);
    Bitmap(64, 64, Rgb{30, 0, 0}).Save(g / "GAME OVER画面.bmp");
    for (int i = 1; i <= 4; ++i)
        Bitmap(64, 64, Rgb{0, 0, 40 * i}).Save(g / ("ED" + std::to_string(i) + ".bmp"));
    // The light: a ring round a see-through middle.
    Bitmap light(128, 128, SpotlightRing);
    // Leaves a border of 8 pixels on all sides, since 120 is exclusive in a 128 pixel picture.
    light.Fill(8, 8, 120, 120, Transparent);
    light.Save(g / "穴抜き.bmp");
}

// Writes a temporary WAV, has lame encode it to music/<name> with no suffix added, and removes the
// WAV. Throws if lame fails, so check CanMakeMusic first.
void GameFolder::AddMusic(const std::string& name, int ms) {
    fs::create_directories(Root() / "music");
    fs::path wav = Root() / "music" / (name + ".wav");
    {
        // 16-bit mono 44.1 kHz tone.
        std::uint32_t samples = std::uint32_t(44100LL * ms / 1000);
        std::string out = "RIFF";
        auto u16 = [&](unsigned v) {
            out += char(v & 255);
            out += char((v >> 8) & 255);
        };
        auto u32 = [&](std::uint32_t v) {
            u16(v & 0xFFFF);
            u16(v >> 16);
        };
        // The RIFF size leaves out its own 8 leading bytes: 44 header bytes less 8 is 36, plus 2
        // bytes a sample.
        u32(36 + samples * 2);
        out += "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(44100);
        u32(88200);
        u16(2);
        u16(16);
        out += "data";
        u32(samples * 2);
        for (std::uint32_t i = 0; i < samples; ++i) {
            auto v = std::int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / 44100.0));
            // The unsigned cast keeps the bit pattern of negative samples before it is split into
            // bytes.
            u16(std::uint16_t(v));
        }
        common::WriteFile(wav, out);
    }
    common::RunResult lame =
        common::RunProgram({"lame", "--quiet", wav.string(), (Root() / "music" / name).string()});
    if (lame.exitCode != 0) throw std::runtime_error("lame failed for " + name + ": " + lame.Describe());
    fs::remove(wav);
}

// Frames count from 1 and the trace from 0. The line's own number is compared as well, so a
// skipped or repeated line throws rather than yielding another frame's state.
const Json& RunResult::Frame(int frame) const {
    if (frame < 1 || frame > int(trace.size()))
        throw std::runtime_error("no trace line for frame " + std::to_string(frame));
    const Json& line = trace[std::size_t(frame - 1)];
    if (line["frame"].Int() != frame)
        throw std::runtime_error("trace out of step at frame " + std::to_string(frame));
    return line;
}

RunResult RunReplay(const GameFolder& folder, const RunRequest& request) {
    const fs::path& root = folder.Root();
    common::WriteFile(root / "input.txt", request.input);
    std::vector<std::string> args = {BRAKMOOR_REPLAY, "--frames",  std::to_string(request.frames),
                                     "--input",       "input.txt", "--trace",
                                     "trace.jsonl"};
    // Frame 124 becomes "124:state124.json". The names are relative to the folder and must match
    // the ones read back below; draws and shots follow the same pattern.
    for (int n : request.states)
        args.insert(args.end(), {"--state", std::to_string(n) + ":state" + std::to_string(n) + ".json"});
    for (int n : request.draws)
        args.insert(args.end(), {"--draws", std::to_string(n) + ":draws" + std::to_string(n) + ".json"});
    for (int n : request.shots)
        args.insert(args.end(), {"--screenshot", std::to_string(n) + ":shot" + std::to_string(n) + ".png"});

    RunResult result;
    common::RunResult run = common::RunProgram(args, root);
    result.exitCode = run.exitCode;
    // Filled on success too, so exitCode is what tells whether the run failed.
    result.errors = run.Describe();
    // After a failure the output files may be absent, so the trace and maps stay empty.
    if (result.exitCode != 0) return result;

    result.trace = common::ParseJsonLines(common::ReadFile(root / "trace.jsonl"));
    for (int n : request.states)
        result.states[n] =
            common::ParseJson(common::ReadFile(root / ("state" + std::to_string(n) + ".json")));
    for (int n : request.draws)
        result.draws[n] = common::ParseJson(common::ReadFile(root / ("draws" + std::to_string(n) + ".json")));
    for (int n : request.shots) result.shots[n] = root / ("shot" + std::to_string(n) + ".png");
    return result;
}

Rgb Picture::At(int x, int y) const {
    std::uint32_t p = pixels.at(std::size_t(y) * width + x);
    return {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

Picture LoadPng(const fs::path& path) {
    Picture pic;
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) throw std::runtime_error("cannot read " + path.string() + ": " + IMG_GetError());
    // Whatever format the file had, this gives 32-bit pixels that the loop below can read as
    // integers.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0);
    // Released before the check, so a failed conversion does not leak it.
    SDL_FreeSurface(loaded);
    if (!rgb) throw std::runtime_error("cannot convert " + path.string());
    pic.width = rgb->w;
    pic.height = rgb->h;
    pic.pixels.resize(std::size_t(pic.width) * pic.height);
    for (int y = 0; y < pic.height; ++y) {
        // The pitch is in bytes and may exceed 4 * width, so the row address is worked out in
        // bytes before the cast.
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(rgb->pixels) + y * rgb->pitch);
        // The top byte is unused in this format; masking it keeps the 0x00RRGGBB form.
        for (int x = 0; x < pic.width; ++x) pic.pixels[std::size_t(y) * pic.width + x] = row[x] & 0xFFFFFF;
    }
    SDL_FreeSurface(rgb);
    return pic;
}

// Entry 0 is a filler so that a stage number indexes directly. Rows grow downward: stage 2 starts
// at (1, 17) with (0, -1), facing up.
const StartCell StageStarts[13] = {
    {0, 0, 0, 0},   {0, 16, 0, 1},  {1, 17, 0, -1}, {0, 16, 1, 0},   {0, 16, 1, 0},
    {17, 1, -1, 0}, {17, 1, -1, 0}, {1, 0, 0, 1},   {17, 16, -1, 0}, {1, 0, 0, 1},
    {0, 16, 1, 0},  {0, 16, 1, 0},  {0, 16, 1, 0},
};

// Writes maps but no item scripts. A test that needs a special stage writes its own map
// afterwards.
void AddQuickStages(GameFolder& folder) {
    for (int stage = 1; stage <= 12; ++stage) {
        Grid map(1);
        map.Set(StageStarts[stage].x, StageStarts[stage].y, 6);
        folder.Map(stage, map);
    }
}

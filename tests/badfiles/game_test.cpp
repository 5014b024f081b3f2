// Broken files dropped into the game's folders, each run through the real game with the replay
// runner: the game runs to the end of the script with exit code 0 and behaves as its failure
// rules say. Under the sanitizer build, exit code 0 also means no leak and no memory error.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <sstream>

#include "checker.h"
#include "run.h"

using namespace badfiles;

namespace {

constexpr long MemoryLimitKb = 100 * 1024;

// --- Damage ---

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string FirstHalf(const std::string& bytes) {
    return bytes.substr(0, bytes.size() / 2);
}

void Le32(std::string* s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
void Be32(std::string* s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s->push_back(static_cast<char>(v >> (8 * i)));
}

// A 24-bit BMP header that claims 100 000 x 100 000 pixels, followed by a few bytes of them.
std::string HugeBmp() {
    std::string s = "BM";
    Le32(&s, 54 + 256);
    Le32(&s, 0);
    Le32(&s, 54);
    Le32(&s, 40);
    Le32(&s, 100000);
    Le32(&s, 100000);
    s += std::string("\x01\x00\x18\x00", 4);
    for (int i = 0; i < 6; ++i) Le32(&s, 0);
    return s + std::string(256, '\x55');
}

std::string PngChunk(const std::string& type, const std::string& data) {
    std::string s;
    Be32(&s, static_cast<std::uint32_t>(data.size()));
    std::string body = type + data;
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : body) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    s += body;
    Be32(&s, crc ^ 0xFFFFFFFFu);
    return s;
}

// A PNG whose header claims 100 000 x 100 000 RGBA pixels.
std::string HugePng() {
    std::string ihdr;
    Be32(&ihdr, 100000);
    Be32(&ihdr, 100000);
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    // A stored (uncompressed) deflate block holding one row's filter byte and a few pixels.
    std::string idat = std::string("\x78\x01\x01\x05\x00\xFA\xFF\x00\x10\x20\x30\x40", 12);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) + PngChunk("IDAT", idat) +
           PngChunk("IEND", "");
}

// The same picture in the other format of the two the game ships (PNG for BMP and back).
std::string OtherFormatPicture(const std::string& relative) {
    fs::path source = RepositoryRoot() / fs::u8path(relative);
    SDL_Surface* s = IMG_Load(source.c_str());
    if (!s) throw std::runtime_error("cannot load " + source.string());
    common::TempDir temp("convert");
    fs::path out = temp / "picture";
    bool toPng = relative.size() > 4 && relative.substr(relative.size() - 4) == ".bmp";
    int result = toPng ? IMG_SavePNG(s, out.c_str()) : SDL_SaveBMP(s, out.c_str());
    SDL_FreeSurface(s);
    if (result != 0) throw std::runtime_error("cannot convert " + relative);
    return ReadBytes(out);
}

std::string Shipped(const std::string& relative) {
    return ReadBytes(RepositoryRoot() / fs::u8path(relative));
}

// --- The pictures and when the game draws them ---

const std::vector<std::string> Pictures = {
    "graphic/マップ.bmp",        "graphic/鍵.bmp",           "graphic/扉.bmp",
    "graphic/タイトル.bmp",      "graphic/背景(仮）.png",    "graphic/操作キャラ後.bmp",
    "graphic/操作キャラ右.bmp",  "graphic/操作キャラ前.bmp", "graphic/操作キャラ左.bmp",
    "graphic/GAME OVER画面.bmp", "graphic/ED1.bmp",          "graphic/ED2.bmp",
    "graphic/ED3.bmp",           "graphic/ED4.bmp",          "graphic/穴抜き.bmp",
};

// The same, as test names.
const char* const PictureNames[] = {"tiles",     "key",          "door",        "title",       "background",
                                    "player_up", "player_right", "player_down", "player_left", "game_over",
                                    "ending1",   "ending2",      "ending3",     "ending4",     "spotlight"};

const std::vector<std::string> MusicFiles = {
    "music/タイトル.mp3",   "music/水底の牢獄.mp3",
    "music/怪様侵蒼水.mp3", "music/水底より昇りくる脅威.mp3",
    "music/Final_Loop.mp3", "music/藁をも掴めぬ者.mp3",
};

// Title at frame 2, R at frame 3, stage 1 in play from frame 125: one move each way, so
// every facing of the player is drawn; draw lists after each move.
const char* const ShortWalk =
    "3 keys R\n4 keys\n"
    "131 keys Right\n132 keys\n141 keys Up\n142 keys\n151 keys Left\n152 keys\n161 keys Down\n162 keys\n";
const std::vector<int> ShortWalkDraws = {2, 135, 145, 155, 165};
constexpr int ShortWalkFrames = 170;

RunOptions ShortRun() {
    RunOptions o;
    o.frames = ShortWalkFrames;
    o.script = ShortWalk;
    o.draws = ShortWalkDraws;
    return o;
}

void ExpectRanToTheEnd(const Outcome& run, int frames) {
    EXPECT_EQ(run.signal, 0) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(static_cast<int>(run.trace.size()), frames) << run.errors;
    if (!UnderSanitizer()) {
        EXPECT_LT(run.peakKb, MemoryLimitKb);
    }
}

const Outcome& Baseline() {
    static const Outcome run = [] {
        GameDir dir;
        return Replay(dir, ShortRun());
    }();
    return run;
}

bool IsFrom(const ImageDraw& d, const std::string& picture) {
    return d.hasSrc && (d.src == picture || d.src.rfind(picture + "#", 0) == 0);
}

// --- The table of damaged pictures ---

enum class Damage { Empty, Truncated, OtherFormat, Undecodable, Random, Huge };

std::string DamageName(Damage d) {
    static const char* const Names[] = {"empty",         "truncated", "other_format",
                                        "not_a_picture", "random",    "huge"};
    return Names[static_cast<int>(d)];
}

void PrintTo(Damage d, std::ostream* os) {
    *os << DamageName(d);
}

// Each picture in turn, damaged each way: one test per picture, so that the undamaged run the
// draws are compared with is made once per picture rather than once per damage.
class DamagedPicture : public ::testing::TestWithParam<int> {};

TEST_P(DamagedPicture, DrawsNothingInItsPlaceAndTheGameRunsOn) {
    const std::string& picture = Pictures[GetParam()];
    SCOPED_TRACE(picture);
    const std::string shipped = Shipped(picture);
    const bool png = picture.substr(picture.size() - 4) == ".png";
    const Outcome& base = Baseline();
    for (Damage damage : {Damage::Empty, Damage::Truncated, Damage::OtherFormat, Damage::Undecodable,
                          Damage::Random, Damage::Huge}) {
        SCOPED_TRACE(DamageName(damage));
        std::string bytes;
        switch (damage) {
        case Damage::Empty:
            bytes = "";
            break;
        case Damage::Truncated:
            bytes = FirstHalf(shipped);
            break;
        case Damage::OtherFormat:
            bytes = OtherFormatPicture(picture);
            break;
        case Damage::Undecodable:
            bytes = Shipped("music/藁をも掴めぬ者.mp3").substr(0, 20000);
            break;
        case Damage::Random:
            bytes = RandomBytes(shipped.size(), 7);
            break;
        case Damage::Huge:
            bytes = png ? HugePng() : HugeBmp();
            break;
        }
        GameDir dir;
        dir.Write(picture, bytes);
        Outcome run = Replay(dir, ShortRun());
        ExpectRanToTheEnd(run, ShortWalkFrames);

        // A picture in the other format still loads: the kit goes by the contents, not the name.
        const bool loads = damage == Damage::OtherFormat;
        for (int frame : ShortWalkDraws) {
            std::vector<ImageDraw> expected = ImageDraws(base.draws.at(frame));
            std::vector<ImageDraw> got = ImageDraws(run.draws.at(frame));
            ASSERT_EQ(got.size(), expected.size()) << "frame " << frame;
            for (std::size_t i = 0; i < got.size(); ++i) {
                SCOPED_TRACE("frame " + std::to_string(frame) + ", image draw " + std::to_string(i));
                EXPECT_EQ(got[i].x, expected[i].x);
                EXPECT_EQ(got[i].y, expected[i].y);
                if (IsFrom(expected[i], picture) && !loads) {
                    EXPECT_FALSE(got[i].hasSrc) << got[i].src;
                } else {
                    EXPECT_EQ(got[i].hasSrc, expected[i].hasSrc);
                    EXPECT_EQ(got[i].src, expected[i].src);
                }
            }
        }
        // Pictures this short run never draws: the kit says in its log that it refused them.
        if (!loads) {
            EXPECT_NE(run.log.find("\"" + picture + "\" not loaded"), std::string::npos) << run.log;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, DamagedPicture, ::testing::Range(0, static_cast<int>(Pictures.size())),
                         [](const auto& info) { return std::string(PictureNames[info.param]); });

TEST(ShippedFiles, ShortWalkDrawsEveryPictureItShouldAndStaysSmall) {
    const Outcome& run = Baseline();
    ExpectRanToTheEnd(run, ShortWalkFrames);
    std::set<std::string> drawn;
    for (const auto& [frame, json] : run.draws)
        for (const ImageDraw& d : ImageDraws(json))
            if (d.hasSrc) drawn.insert(d.src.substr(0, d.src.find('#')));
    // The comparison table above leans on these being drawn by the short walk.
    for (const char* p : {"graphic/マップ.bmp", "graphic/タイトル.bmp", "graphic/背景(仮）.png",
                          "graphic/操作キャラ後.bmp", "graphic/操作キャラ右.bmp", "graphic/操作キャラ前.bmp",
                          "graphic/操作キャラ左.bmp", "graphic/穴抜き.bmp"})
        EXPECT_TRUE(drawn.count(p)) << p;
}

// --- Missing folders ---

TEST(MissingFolder, GraphicDrawsNoPictureAtAll) {
    GameDir dir({"data", "music"});
    Outcome run = Replay(dir, ShortRun());
    ExpectRanToTheEnd(run, ShortWalkFrames);
    for (const auto& [frame, json] : run.draws) {
        std::vector<ImageDraw> draws = ImageDraws(json);
        EXPECT_FALSE(draws.empty());
        for (const ImageDraw& d : draws) EXPECT_FALSE(d.hasSrc) << "frame " << frame << ": " << d.src;
    }
    EXPECT_EQ(Field(run.trace.back(), "scene"), 3);
}

TEST(MissingFolder, MusicLeavesNoPieceCurrent) {
    GameDir dir({"data", "graphic"});
    Outcome run = Replay(dir, ShortRun());
    ExpectRanToTheEnd(run, ShortWalkFrames);
    for (const std::string& line : run.trace) EXPECT_EQ(MusicPath(line), "") << line;
}

TEST(MissingFolder, DataLeavesTheBoardEmpty) {
    GameDir dir({"graphic", "music"});
    RunOptions o = ShortRun();
    o.states = {150};
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, ShortWalkFrames);
    for (const char* layer : {"mapLayer", "itemLayer"})
        for (const auto& row : Layer(run.states.at(150), layer))
            for (int code : row) EXPECT_EQ(code, 0) << layer;
    EXPECT_EQ(Field(run.states.at(150), "scene"), 3);
}

// --- Music ---

class DamagedMusic : public ::testing::TestWithParam<std::tuple<int, Damage>> {};

TEST_P(DamagedMusic, IsSkippedOrPlayedButNeverStopsTheGame) {
    const std::string& piece = MusicFiles[std::get<0>(GetParam())];
    SCOPED_TRACE(piece);
    Damage damage = std::get<1>(GetParam());
    std::string shipped = Shipped(piece);
    std::string bytes = damage == Damage::Empty         ? ""
                        : damage == Damage::Truncated   ? FirstHalf(shipped)
                        : damage == Damage::OtherFormat ? Shipped("graphic/扉.bmp")
                                                        : RandomBytes(shipped.size(), 11);
    GameDir dir;
    dir.Write(piece, bytes);
    RunOptions o = ShortRun();
    o.draws.clear();
    Outcome run = Replay(dir, o);
    ExpectRanToTheEnd(run, ShortWalkFrames);
    bool current = false;
    for (const std::string& line : run.trace) current = current || MusicPath(line) == piece;
    if (damage == Damage::Empty || damage == Damage::OtherFormat) {
        // Nothing to play: the piece never becomes current, and in play the playlist moves on.
        EXPECT_FALSE(current);
        if (piece == MusicFiles[1]) {
            EXPECT_EQ(MusicPath(run.trace.back()), MusicFiles[2]);
        }
    }
    if (piece == MusicFiles[0] && !current) {
        EXPECT_EQ(MusicPath(run.trace[5]), "");
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPiece, DamagedMusic,
                         ::testing::Combine(::testing::Range(0, 6),
                                            ::testing::Values(Damage::Empty, Damage::Truncated,
                                                              Damage::OtherFormat, Damage::Random)),
                         [](const auto& info) {
                             return "music" + std::to_string(std::get<0>(info.param)) + "_" +
                                    DamageName(std::get<1>(info.param));
                         });

// --- Stage files ---

// Quick boards for the stages before the damaged one: all floor, with an exit one step from
// every start cell of the stage table, and the stage's number in a wall at (9, 9).
std::string QuickBoard(int stage) {
    std::ostringstream s;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) {
            bool exit =
                (x == 1 && y == 16) || (x == 16 && y == 1) || (x == 2 && y == 0) || (x == 16 && y == 16);
            s << (x == 9 && y == 9 ? 100 + stage : exit ? 6 : 1) << ',';
        }
        s << "\r\n";
    }
    return s.str();
}

// An item layer with a single warp at (9, 9), away from every quick route.
std::string MarkedItems() {
    std::ostringstream s;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) s << (x == 9 && y == 9 ? 5 : 0) << ',';
        s << "\r\n";
    }
    return s.str();
}

std::vector<std::vector<int>> ParseCsv(const std::string& text) {
    std::vector<std::vector<int>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line) && rows.size() < 18;) {
        std::vector<int> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',') && row.size() < 18;)
            row.push_back(std::stoi(cell));
        rows.push_back(row);
    }
    return rows;
}

// The key that takes a player from the stage's start cell onto a quick board's exit.
const char* QuickMove(int stage) {
    const StageInfo& row = StageTableRow(stage);
    if (row.startY == 17) return "Up";
    return row.startX == 17 ? "Left" : "Right";
}

// Stage 1 is in play from frame 125; a quick stage ends on its first press, 6 frames in,
// and the next stage is in play 122 frames after that.
int PlayStart(int stage) {
    return 125 + 128 * (stage - 1);
}

struct StageRun {
    Outcome run;
    int checkFrame = 0;
};

// Quick boards up to the stage before `stage`, then a few moves on the damaged stage.
StageRun PlayUpTo(GameDir& dir, int stage) {
    std::ostringstream script;
    script << "3 keys R\n4 keys\n";
    for (int s = 1; s < stage; ++s) {
        dir.Write(StageTableRow(s).mapFile, QuickBoard(s));
        script << PlayStart(s) + 6 << " keys " << QuickMove(s) << "\n" << PlayStart(s) + 7 << " keys\n";
    }
    int p = PlayStart(stage);
    script << p + 6 << " keys Right\n"
           << p + 7 << " keys\n"
           << p + 16 << " keys Up\n"
           << p + 17 << " keys\n"
           << p + 26 << " keys Left\n"
           << p + 27 << " keys\n";
    RunOptions o;
    o.script = script.str();
    o.frames = p + 40;
    StageRun r;
    r.checkFrame = p + 1;
    o.states = {r.checkFrame, p + 39};
    o.draws = {p + 39};
    r.run = Replay(dir, o);
    return r;
}

// Every cell is drawn with its tile, or with nothing when its code has no tile at this flood level.
void ExpectUnknownCodesDrawNothing(const Outcome& run, int frame) {
    const std::string& state = run.states.at(frame);
    int level = Field(state, "floodLevel");
    auto map = Layer(state, "mapLayer");
    auto items = Layer(state, "itemLayer");
    auto hasTile = [level](int code) {
        if (code == 0 || code == 31 || code == 32 || level == 4) return true;
        long long index = static_cast<long long>(code) + 7LL * level;
        return index >= 0 && index < 34;
    };
    std::vector<ImageDraw> draws = ImageDraws(run.draws.at(frame));
    std::size_t i = 1;  // after the background
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 18; ++y, ++i) {
            ASSERT_LT(i, draws.size());
            EXPECT_EQ(draws[i].x, 12 + 32 * x);
            EXPECT_EQ(draws[i].y, 12 + 32 * y);
            EXPECT_EQ(draws[i].hasSrc, hasTile(map[y][x]))
                << "terrain " << map[y][x] << " at " << x << "," << y;
        }
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 18; ++y) {
            if (items[y][x] == 0) continue;
            ASSERT_LT(i, draws.size());
            EXPECT_EQ(draws[i].hasSrc, hasTile(items[y][x]))
                << "item " << items[y][x] << " at " << x << "," << y;
            ++i;
        }
}

void ExpectInPlay(const StageRun& r, int stage) {
    ExpectRanToTheEnd(r.run, r.checkFrame + 39);
    for (int frame : {r.checkFrame, r.checkFrame + 38}) {
        EXPECT_EQ(Field(r.run.states.at(frame), "stage"), stage) << "frame " << frame;
        EXPECT_EQ(Field(r.run.states.at(frame), "scene"), 3) << "frame " << frame;
    }
    ExpectUnknownCodesDrawNothing(r.run, r.checkFrame + 38);
}

struct StageFileCase {
    int stage;
    bool script;  // the item script of stage 11 or 12 rather than the map
    Damage damage;
};

void PrintTo(const StageFileCase& c, std::ostream* os) {
    *os << (c.script ? "script" : "map") << " of stage " << c.stage << ", " << DamageName(c.damage);
}

class DamagedStageFile : public ::testing::TestWithParam<StageFileCase> {};

TEST_P(DamagedStageFile, LeavesWhatItCannotFillAsItWas) {
    const StageFileCase& c = GetParam();
    const StageInfo& row = StageTableRow(c.stage);
    const std::string file = c.script ? row.scriptFile : row.mapFile;
    const std::string shipped = Shipped(file);
    GameDir dir;
    // Stage 11 is passed on a quick board with a marked item layer, which stage 12 inherits.
    if (c.stage == 12) dir.Write("data/script11.csv", MarkedItems());
    std::string bytes = c.damage == Damage::Empty         ? ""
                        : c.damage == Damage::Truncated   ? FirstHalf(shipped)
                        : c.damage == Damage::OtherFormat ? Shipped("graphic/鍵.bmp")
                                                          : RandomBytes(shipped.size(), 13);
    dir.Write(file, bytes);
    if (c.script) dir.Write(row.mapFile, QuickBoard(c.stage));
    StageRun r = PlayUpTo(dir, c.stage);
    ExpectInPlay(r, c.stage);

    const std::string& state = r.run.states.at(r.checkFrame);
    auto layer = Layer(state, c.script ? "itemLayer" : "mapLayer");
    // What the layer held before this stage's file was read.
    std::vector<std::vector<int>> before(18, std::vector<int>(18, 0));
    if (!c.script && c.stage > 1) before = ParseCsv(QuickBoard(c.stage - 1));
    if (c.script && c.stage == 12) before = ParseCsv(MarkedItems());
    if (c.damage == Damage::Empty) {
        EXPECT_EQ(layer, before);
    } else if (c.damage == Damage::Truncated) {
        // Whole rows before the cut are read; rows after it keep their old cells.
        auto rows = ParseCsv(shipped);
        std::size_t cutRow = std::count(bytes.begin(), bytes.end(), '\n');
        for (std::size_t y = 0; y < 18; ++y) {
            if (y < cutRow) {
                EXPECT_EQ(layer[y], rows[y]) << "row " << y;
            } else if (y > cutRow) {
                EXPECT_EQ(layer[y], before[y]) << "row " << y;
            }
        }
    }
}

std::vector<StageFileCase> AllStageFileCases() {
    std::vector<StageFileCase> cases;
    for (Damage d : {Damage::Empty, Damage::Truncated, Damage::OtherFormat, Damage::Random}) {
        for (int stage = 1; stage <= 12; ++stage) cases.push_back({stage, false, d});
        cases.push_back({11, true, d});
        cases.push_back({12, true, d});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryStageFile, DamagedStageFile, ::testing::ValuesIn(AllStageFileCases()),
                         [](const auto& info) {
                             return std::string(info.param.script ? "script" : "stage") +
                                    std::to_string(info.param.stage) + "_" + DamageName(info.param.damage);
                         });

}  // namespace

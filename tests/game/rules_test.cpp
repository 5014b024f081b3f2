// Single rules of the game, run in-process on the headless kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/temp_dir.h"
#include "game.h"
#include "kit_control.h"

namespace fs = std::filesystem;

namespace {

class Rules : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home_ = fs::current_path();
        folder_ = std::make_unique<common::TempDir>("rules");
        fs::create_directories(folder_->Path() / "data");
        fs::current_path(folder_->Path());
        KitSelectBackend(KitBackend::Headless);
        ASSERT_EQ(InitKit(), 0);
    }
    static void TearDownTestSuite() {
        EndKit();
        fs::current_path(home_);
        folder_.reset();
    }
    void SetUp() override {
        game = GameState{};
        for (int key : {KeyUp, KeyDown, KeyLeft, KeyRight, KeyR, KeyZ}) HeadlessSetKeyDown(key, false);
    }
    static void WriteFile(const std::string& name, const std::string& content) {
        common::WriteFile(folder_->Path() / name, content);
    }

    static fs::path home_;
    static std::unique_ptr<common::TempDir> folder_;
};
fs::path Rules::home_;
std::unique_ptr<common::TempDir> Rules::folder_;

// ---------------------------------------------------------------- tile lookup

struct TileCase {
    int level, code, expected;  // expected: tile index, or Key / Door / None
};
constexpr int Key = -100, Door = -101, None = -102;

TEST_F(Rules, LookupTileImageByFloodLevel) {
    for (int i = 0; i < TileCount; ++i) game.tileImages[i] = 1000 + i;
    game.keyImage = 2000;
    game.doorImage = 2001;
    const TileCase cases[] = {
        {0, 0, 0},
        {0, 1, 1},
        {0, 6, 6},
        {0, 7, 7},
        {0, 10, 10},
        {0, 33, 33},
        {0, 34, None},
        {0, -1, None},
        {0, 31, Key},
        {0, 32, Door},
        {1, 0, 0},
        {1, 1, 8},
        {1, 7, 14},
        {1, 26, 33},
        {1, 27, None},
        {1, -7, 0},
        {1, -8, None},
        {1, 31, Key},
        {1, 32, Door},
        {2, 0, 0},
        {2, 1, 15},
        {2, 19, 33},
        {2, 20, None},
        {2, 32, Door},
        {3, 0, 0},
        {3, 1, 22},
        {3, 7, 28},
        {3, 12, 33},
        {3, 13, None},
        {3, -21, 0},
        {3, -22, None},
        {3, INT_MAX, None},
        {3, INT_MIN, None},
        {3, 31, Key},
        // Fully flooded: one look for floor, exit and the other floor; everything else is wall.
        {4, 0, 0},
        {4, 1, 29},
        {4, 6, 31},
        {4, 7, 32},
        {4, 2, 30},
        {4, 5, 30},
        {4, 8, 30},
        {4, 100, 30},
        {4, -3, 30},
        {4, 31, Key},
        {4, 32, Door},
    };
    for (const TileCase& c : cases) {
        game.floodLevel = c.level;
        int expected = c.expected == Key    ? 2000
                       : c.expected == Door ? 2001
                       : c.expected == None ? 0
                                            : 1000 + c.expected;
        int got = LookupTileImage(c.code);
        if (c.expected == None) {
            EXPECT_TRUE(got == 0 || got == -1)
                << "level " << c.level << " code " << c.code << " gave " << got;
        } else {
            EXPECT_EQ(got, expected) << "level " << c.level << " code " << c.code;
        }
    }
}

// ---------------------------------------------------------------- key repeat

TEST_F(Rules, KeyHoldCountFiresOnFirstFrameThenEveryTwenty) {
    int counter = 0;
    std::vector<int> fired;
    HeadlessSetKeyDown(KeyRight, true);
    for (int frame = 1; frame <= 45; ++frame) {
        int v = KeyHoldCount(KeyRight, counter);
        EXPECT_EQ(v, frame);
        if (v % 20 == 1) fired.push_back(frame);
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 21, 41}));
    EXPECT_EQ(counter, 45);

    HeadlessSetKeyDown(KeyRight, false);
    EXPECT_EQ(KeyHoldCount(KeyRight, counter), 0);
    EXPECT_EQ(counter, 0);
    HeadlessSetKeyDown(KeyRight, true);
    EXPECT_EQ(KeyHoldCount(KeyRight, counter), 1);
}

TEST_F(Rules, KeyHoldCountNeverOverflowsAndKeepsItsRhythm) {
    HeadlessSetKeyDown(KeyUp, true);
    int counter = INT_MAX;
    int v = KeyHoldCount(KeyUp, counter);
    EXPECT_GT(v, 1);
    EXPECT_EQ(v % 20, 8);  // INT_MAX + 1 = 2147483648, which is 8 mod 20
    EXPECT_EQ(counter, v);

    // A count that is a multiple of 20 fires on the next frame, however high it is.
    counter = 2147483640;
    EXPECT_EQ(KeyHoldCount(KeyUp, counter) % 20, 1);
    for (int i = 0; i < 19; ++i) EXPECT_NE(KeyHoldCount(KeyUp, counter) % 20, 1);
    EXPECT_EQ(KeyHoldCount(KeyUp, counter) % 20, 1);
}

// ---------------------------------------------------------------- layer reader

constexpr int Untouched = -7;

std::string Row(int first, const std::string& tail = ",") {
    std::string s;
    for (int x = 0; x < 18; ++x) s += std::to_string(first + x) + (x < 17 ? "," : tail);
    return s;
}

struct ReaderCase {
    const char* name;
    std::string file;
    // Expected rows 0..3 (18 values each, Untouched where the reader stores nothing); rows 4..17
    // must stay untouched.
    std::vector<std::vector<int>> rows;
};

std::vector<int> Seq(int first, int count = 18) {
    std::vector<int> v;
    for (int i = 0; i < count; ++i) v.push_back(first + i);
    return v;
}
std::vector<int> Cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<int> Blank(int count) {
    return std::vector<int>(std::size_t(count), Untouched);
}

TEST_F(Rules, ReadLayerQuirks) {
    const std::string crlf = "\r\n";
    const ReaderCase cases[] = {
        {"plain rows",
         Row(0) + crlf + Row(100) + crlf + Row(200) + crlf,
         {Seq(0), Seq(100), Seq(200), Blank(18)}},
        {"spaces and minus signs",
         " -3, 4,  5," + Row(6).substr(0, Row(6).find("21,")) + crlf + Row(100) + crlf,
         {Cat({-3, 4, 5}, Seq(6, 15)), Seq(100), Blank(18), Blank(18)}},
        // After the eighteenth comma the line read takes 9 bytes: up to 7 characters and the
        // CR LF, or 8 and the CR (the LF is skipped by the next number), or 9 (both skipped).
        {"further value",
         Row(0) + "77," + crlf + Row(100) + crlf + Row(200) + crlf,
         {Seq(0), Seq(100), Seq(200), Blank(18)}},
        {"7-character remainder",
         Row(0) + "1234567" + crlf + Row(100) + crlf,
         {Seq(0), Seq(100), Blank(18), Blank(18)}},
        {"8-character remainder",
         Row(0) + "12345678" + crlf + Row(100) + crlf,
         {Seq(0), Seq(100), Blank(18), Blank(18)}},
        {"9-character remainder",
         Row(0) + "123456789" + crlf + Row(100) + crlf,
         {Seq(0), Seq(100), Blank(18), Blank(18)}},
        // One digit too many is read as the next row's first value; that row ends one value early
        // and the short rest of it ("117," and the CR LF) goes to the line read.
        {"10-character remainder",
         Row(0) + "1234567890" + crlf + Row(100) + crlf + Row(200) + crlf,
         {Seq(0), Cat({0}, Seq(100, 17)), Seq(200), Blank(18)}},
        // Letters stop every number read of the next row, which keeps its old values; the line
        // read then finishes the left-over text, so row 1 of the file lands in row 2.
        {"11 letters",
         Row(0) + "abcdefghijk" + crlf + Row(100) + crlf + Row(200) + crlf,
         {Seq(0), Blank(18), Seq(100), Seq(200)}},
        // Without the last comma the CR is taken as the comma and the line read takes the LF
        // with the next row's first 8 bytes.
        {"missing last comma",
         Row(0, "") + crlf + Row(100) + crlf,
         {Seq(0), Cat(Seq(102, 16), Blank(2)), Blank(18), Blank(18)}},
        // LF or CR alone: the line read swallows the next row's first 8 bytes; at the third row it
        // splits "204" and reads its "04".
        {"LF line ends",
         Row(0) + "\n" + Row(100) + "\n" + Row(200) + "\n",
         {Seq(0), Cat(Seq(102, 16), {200, 201}), Cat(Cat({4}, Seq(205, 13)), Blank(4)), Blank(18)}},
        {"CR line ends",
         Row(0) + "\r" + Row(100) + "\r" + Row(200) + "\r",
         {Seq(0), Cat(Seq(102, 16), {200, 201}), Cat(Cat({4}, Seq(205, 13)), Blank(4)), Blank(18)}},
        {"empty file", "", {Blank(18), Blank(18), Blank(18), Blank(18)}},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("layer.csv", c.file);
        int layer[LayerSize][LayerSize];
        for (auto& col : layer) std::fill(std::begin(col), std::end(col), Untouched);
        int handle = FileRead_open("layer.csv");
        ASSERT_GT(handle, 0);
        ReadLayer(handle, layer);
        FileRead_closeFile(handle);

        const std::vector<std::vector<int>>& rows = c.rows;
        for (int y = 0; y < 4; ++y) {
            std::vector<int> got;
            for (int x = 0; x < 18; ++x) got.push_back(layer[x][y]);
            EXPECT_EQ(got, rows[std::size_t(y)]) << "row " << y;
        }
        for (int x = 0; x < LayerSize; ++x) {
            for (int y = 0; y < LayerSize; ++y) {
                if (y < 4 && x < 18) continue;
                ASSERT_EQ(layer[x][y], Untouched) << "cell " << x << "," << y;
            }
        }
    }
}

TEST_F(Rules, ReadLayerStopsAfterEighteenRows) {
    std::string file;
    for (int y = 0; y < 19; ++y) file += Row(100 * y) + "\r\n";
    WriteFile("layer.csv", file);
    int layer[LayerSize][LayerSize];
    for (auto& col : layer) std::fill(std::begin(col), std::end(col), Untouched);
    int handle = FileRead_open("layer.csv");
    ReadLayer(handle, layer);
    FileRead_closeFile(handle);
    EXPECT_EQ(layer[0][17], 1700);
    EXPECT_EQ(layer[17][17], 1717);
    for (int x = 0; x < LayerSize; ++x) EXPECT_EQ(layer[x][18], Untouched);
}

TEST_F(Rules, ReadLayerOnAFileThatDidNotOpenStoresNothing) {
    int layer[LayerSize][LayerSize];
    for (auto& col : layer) std::fill(std::begin(col), std::end(col), Untouched);
    int handle = FileRead_open("data/none.csv");
    EXPECT_EQ(handle, 0);
    ReadLayer(handle, layer);
    FileRead_closeFile(handle);
    for (auto& col : layer)
        for (int v : col) ASSERT_EQ(v, Untouched);
}

// ---------------------------------------------------------------- stage preparation

void FillLayer(int layer[LayerSize][LayerSize], int value) {
    for (int x = 0; x < BoardCells; ++x)
        for (int y = 0; y < BoardCells; ++y) layer[x][y] = value;
}

std::string Uniform(int value) {
    std::string s;
    for (int y = 0; y < 18; ++y) {
        for (int x = 0; x < 18; ++x) s += std::to_string(value) + ",";
        s += "\r\n";
    }
    return s;
}

TEST_F(Rules, PrepareStageKeyAndItemLayer) {
    fs::remove_all("data");
    fs::create_directories("data");
    WriteFile("data/stage11.csv", Uniform(7));
    WriteFile("data/stage12.csv", Uniform(1));
    WriteFile("data/script11.csv", Uniform(31));
    WriteFile("data/stage1.csv", Uniform(1));

    // Stage 11 always starts without the key and reads its script.
    game.stage = 11;
    game.hasKey = true;
    game.timeLimit = 500;
    PrepareStage();
    EXPECT_FALSE(game.hasKey);
    EXPECT_EQ(game.timeLimit, 2300);
    EXPECT_EQ(game.mapLayer[5][5], 7);
    EXPECT_EQ(game.itemLayer[17][17], 31);

    // Stage 12 keeps the key; its missing script gives an empty item layer.
    game.stage = 12;
    game.hasKey = true;
    PrepareStage();
    EXPECT_TRUE(game.hasKey);
    EXPECT_EQ(game.mapLayer[5][5], 1);
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 18; ++y) ASSERT_EQ(game.itemLayer[x][y], 0);

    // A new game after stage 11: no item of the old stage is left.
    FillLayer(game.itemLayer, 32);
    game.stage = 1;
    game.totalFrames = 999;
    game.musicTrack = 3;
    PrepareStage();
    EXPECT_EQ(game.timeLimit, 3600);
    EXPECT_EQ(game.totalFrames, 0);
    EXPECT_EQ(game.musicTrack, 0);
    for (int x = 0; x < 18; ++x)
        for (int y = 0; y < 18; ++y) ASSERT_EQ(game.itemLayer[x][y], 0);

    // A missing map keeps the board as it was.
    FillLayer(game.mapLayer, 6);
    game.stage = 2;
    PrepareStage();
    EXPECT_EQ(game.mapLayer[3][3], 6);
    EXPECT_EQ(game.timeLimit, 4800);
}

// ---------------------------------------------------------------- movement and cells

// One frame of input: the arrow keys held.
struct Keys {
    bool up = false, down = false, left = false, right = false;
};
constexpr Keys None_{};
constexpr Keys Up{true, false, false, false};
constexpr Keys Down{false, true, false, false};
constexpr Keys Left{false, false, true, false};
constexpr Keys Right{false, false, false, true};
constexpr Keys UpRight{true, false, false, true};
constexpr Keys UpDown{true, true, false, false};
constexpr Keys LeftRight{false, false, true, true};

void Frame(const Keys& k) {
    HeadlessSetKeyDown(KeyUp, k.up);
    HeadlessSetKeyDown(KeyDown, k.down);
    HeadlessSetKeyDown(KeyLeft, k.left);
    HeadlessSetKeyDown(KeyRight, k.right);
    UpdatePlayer();
}

void Frames(const Keys& k, int count) {
    for (int i = 0; i < count; ++i) Frame(k);
}

// An open floor with the player at (x, y), facing down, playing.
void Board(int x, int y) {
    FillLayer(game.mapLayer, 1);
    game.playerX = x;
    game.playerY = y;
    game.moveDX = 0;
    game.moveDY = 1;
    game.timeLeft = true;
}

struct Where {
    int x, y, dx, dy;
};
void ExpectAt(const Where& w) {
    EXPECT_EQ(game.playerX, w.x);
    EXPECT_EQ(game.playerY, w.y);
    EXPECT_EQ(game.moveDX, w.dx);
    EXPECT_EQ(game.moveDY, w.dy);
}

TEST_F(Rules, HoldingAKeyMovesOnFrames1_21_41) {
    Board(2, 5);
    std::vector<int> xs;
    for (int f = 1; f <= 45; ++f) {
        Frame(Right);
        xs.push_back(game.playerX);
    }
    EXPECT_EQ(xs[0], 3);
    EXPECT_EQ(xs[19], 3);
    EXPECT_EQ(xs[20], 4);
    EXPECT_EQ(xs[39], 4);
    EXPECT_EQ(xs[40], 5);
    EXPECT_EQ(xs[44], 5);
    ExpectAt({5, 5, 1, 0});
}

TEST_F(Rules, VerticalKeysPauseWhileAHorizontalKeyIsHeld) {
    Board(5, 10);
    Frames(Up, 5);  // fires on hold frame 1
    ExpectAt({5, 9, 0, -1});
    Frames(UpRight, 3);  // up is not polled: its count stays at 5
    ExpectAt({6, 9, 1, 0});
    EXPECT_EQ(game.holdCounter[HoldUp], 5);
    EXPECT_EQ(game.holdCounter[HoldRight], 3);
    Frames(Up, 15);  // counts 6..20: no move, and no restart at 1
    ExpectAt({6, 9, 1, 0});
    EXPECT_EQ(game.holdCounter[HoldRight], 0);
    Frame(Up);  // count 21
    ExpectAt({6, 8, 0, -1});
    EXPECT_EQ(game.holdCounter[HoldUp], 21);
}

TEST_F(Rules, OppositeKeysCancelAndFaceDownOrRight) {
    Board(5, 5);
    game.moveDY = -1;
    Frame(UpDown);
    ExpectAt({5, 5, 0, 1});
    Frame(None_);
    Frame(LeftRight);
    ExpectAt({5, 5, 1, 0});
}

struct EdgeCase {
    const char* name;
    int x, y;
    Keys keys;
    Where expected;
};

TEST_F(Rules, ClampAtTheEdgesTurnsWithoutMoving) {
    const EdgeCase cases[] = {
        {"left at column 0", 0, 7, Left, {0, 7, -1, 0}},
        {"right at column 17", 17, 7, Right, {17, 7, 1, 0}},
        {"up at row 0", 4, 0, Up, {4, 0, 0, -1}},
        {"down at row 17", 4, 17, Down, {4, 17, 0, 1}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        game = GameState{};
        Board(c.x, c.y);
        Frame(c.keys);
        ExpectAt(c.expected);
    }
}

TEST_F(Rules, TerrainCodesDecideWhereThePlayerMayStand) {
    struct Case {
        int code;
        int expectedX;
        bool goal;
    };
    const Case cases[] = {
        {1, 6, false}, {7, 6, false}, {6, 6, true},  {0, 5, false},  {2, 5, false},  {3, 5, false},
        {4, 5, false}, {5, 5, false}, {8, 5, false}, {-1, 5, false}, {31, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("terrain " + std::to_string(c.code));
        game = GameState{};
        Board(5, 5);
        game.mapLayer[6][5] = c.code;
        Frame(Right);
        ExpectAt({c.expectedX, 5, 1, 0});
        EXPECT_EQ(game.goalReached, c.goal);
    }
}

TEST_F(Rules, NoInputAfterTheExitOrTheTimeOut) {
    Board(5, 5);
    game.mapLayer[6][5] = 6;
    Frame(Right);
    ASSERT_TRUE(game.goalReached);
    Frames(None_, 2);
    Frame(Left);
    ExpectAt({6, 5, 1, 0});
    EXPECT_EQ(game.holdCounter[HoldLeft], 0);

    game = GameState{};
    Board(5, 5);
    game.timeLeft = false;
    Frame(Right);
    ExpectAt({5, 5, 0, 1});
}

TEST_F(Rules, StandingOnAWallStepsBackEveryFrame) {
    // A start cell that is a wall: the cell rule runs without a move.
    Board(3, 3);
    game.mapLayer[3][3] = 2;
    Frame(None_);
    ExpectAt({3, 2, 0, 1});
}

TEST_F(Rules, StepBackOffTheBoardReadsNoItem) {
    // Facing down on a wall in row 0: the step back lands on row -1, outside the layers.
    Board(1, 0);
    game.mapLayer[1][0] = 0;
    game.onTrigger = true;
    Frame(None_);
    EXPECT_EQ(game.playerY, -1);
    EXPECT_FALSE(game.onTrigger);
    Frame(None_);  // clamped back to row 0, on the wall again
    EXPECT_EQ(game.playerY, -1);

    // The same at the other edges.
    game = GameState{};
    Board(17, 1);
    game.moveDX = -1;
    game.moveDY = 0;
    game.mapLayer[17][1] = 2;
    game.onTrigger = true;
    Frame(None_);
    EXPECT_EQ(game.playerX, 18);
    EXPECT_FALSE(game.onTrigger);
}

TEST_F(Rules, KeyIsTakenAndOpensADoor) {
    Board(5, 5);
    game.itemLayer[6][5] = ItemKey;
    game.itemLayer[8][5] = ItemDoor;
    Frame(Right);
    ExpectAt({6, 5, 1, 0});
    EXPECT_TRUE(game.hasKey);
    EXPECT_TRUE(game.onTrigger);
    EXPECT_EQ(game.itemLayer[6][5], 0);
    Frame(None_);
    EXPECT_FALSE(game.onTrigger);  // the key's cell is empty now
    Frames(Right, 21);             // (7, 5) on frame 1, the door on frame 21
    ExpectAt({8, 5, 1, 0});
    EXPECT_EQ(game.itemLayer[8][5], 0);
    EXPECT_TRUE(game.hasKey);
}

TEST_F(Rules, DoorWithoutTheKeyPushesBack) {
    Board(5, 5);
    game.itemLayer[5][6] = ItemDoor;
    Frame(Down);
    ExpectAt({5, 5, 0, 1});
    EXPECT_TRUE(game.onTrigger);
    EXPECT_EQ(game.itemLayer[5][6], ItemDoor);
    Frame(None_);
    EXPECT_FALSE(game.onTrigger);
    // Once the player has stood on an empty cell the door acts again.
    Frame(Down);
    ExpectAt({5, 5, 0, 1});
    EXPECT_TRUE(game.onTrigger);
}

TEST_F(Rules, WarpActsOnceUntilThePlayerLeavesForAnEmptyCell) {
    Board(5, 7);
    game.itemLayer[6][7] = 9;   // to (7, 7)
    game.itemLayer[7][7] = 27;  // to (10, 10)
    Frame(Right);
    ExpectAt({7, 7, 1, 0});
    EXPECT_TRUE(game.onTrigger);
    Frames(None_, 3);  // standing on the second warp: nothing
    ExpectAt({7, 7, 1, 0});
    Frame(Right);  // to (8, 7), an empty cell
    EXPECT_FALSE(game.onTrigger);
    Frame(None_);
    Frame(Left);  // back onto warp 27
    ExpectAt({10, 10, -1, 0});
}

// The player on (0, 0), facing right, with `code` under him: where one frame leaves him.
std::pair<int, int> AfterOneFrameOn(int code) {
    game = GameState{};
    Board(0, 0);
    game.moveDX = 1;
    game.moveDY = 0;
    game.itemLayer[0][0] = code;
    Frame(None_);
    return {game.playerX, game.playerY};
}

TEST_F(Rules, EveryWarpLandsOnACellOfItsOwnInTheMiddleOfABlock) {
    std::set<std::pair<int, int>> landings;
    for (int code = ItemWarpFirst; code <= ItemWarpLast; ++code) {
        SCOPED_TRACE("warp " + std::to_string(code));
        auto [x, y] = AfterOneFrameOn(code);
        ASSERT_TRUE(x >= 0 && x < BoardCells && y >= 0 && y < BoardCells) << x << ", " << y;
        // The warp stages are laid out in 3 x 3 blocks; a warp lands on a block's middle cell,
        // which is never the corner the player stood on.
        EXPECT_EQ(x % 3, 1) << x;
        EXPECT_EQ(y % 3, 1) << y;
        EXPECT_EQ(game.moveDX, 1) << "a warp keeps the facing";
        EXPECT_EQ(game.moveDY, 0);
        EXPECT_TRUE(game.onTrigger);
        int tx = -1, ty = -1;
        ASSERT_TRUE(WarpDestination(code, &tx, &ty));
        EXPECT_EQ(std::make_pair(tx, ty), std::make_pair(x, y)) << "the frame and the lookup disagree";
        landings.insert({x, y});
    }
    EXPECT_EQ(landings.size(), std::size_t(ItemWarpLast - ItemWarpFirst + 1)) << "two warps share a cell";

    // Worked out by hand from the table: the first warp goes to the bottom row's middle block,
    // the last to the top row's third block, and 24 to the top left block.
    EXPECT_EQ(AfterOneFrameOn(1), std::make_pair(10, 16));
    EXPECT_EQ(AfterOneFrameOn(24), std::make_pair(1, 1));
    EXPECT_EQ(AfterOneFrameOn(30), std::make_pair(7, 1));
}

TEST_F(Rules, CodesOutsideTheWarpsGoNowhere) {
    for (int code : {ItemNone, ItemKey, ItemDoor, 33, 40, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE("code " + std::to_string(code));
        int x = -5, y = -5;
        EXPECT_FALSE(WarpDestination(code, &x, &y));
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(-5, -5)) << "written without a destination";
        if (code != ItemDoor) {
            EXPECT_EQ(AfterOneFrameOn(code), std::make_pair(0, 0));
        }
    }
}

// The shipped warp stages as the game reads them: every warp sets the player down on floor with
// nothing on it, so it neither bounces him back nor sends him on at once.
TEST_F(Rules, ShippedWarpsLandOnEmptyFloor) {
    fs::remove_all("data");
    fs::create_directories("data");
    for (const char* file : {"stage11.csv", "script11.csv", "stage12.csv", "script12.csv"})
        fs::copy_file(fs::path(BRAKMOOR_ROOT_DIR) / "data" / file, fs::path("data") / file);
    struct Seen {
        int stage, x, y, code, landX, landY;
    };
    std::vector<Seen> seen;
    for (int stage : {11, 12}) {
        game = GameState{};
        game.stage = stage;
        PrepareStage();
        const GameState board = game;
        for (int x = 0; x < BoardCells; ++x)
            for (int y = 0; y < BoardCells; ++y) {
                int code = board.itemLayer[x][y];
                if (code < ItemWarpFirst || code > ItemWarpLast) continue;
                SCOPED_TRACE("stage " + std::to_string(stage) + ", warp " + std::to_string(code) + " at " +
                             std::to_string(x) + ", " + std::to_string(y));
                game = board;
                game.playerX = x;
                game.playerY = y;
                game.timeLeft = true;
                Frames(None_, 2);  // the warp, then the cell rule on the landing
                int lx = game.playerX, ly = game.playerY;
                EXPECT_TRUE(board.mapLayer[lx][ly] == 1 || board.mapLayer[lx][ly] == 7)
                    << "lands on terrain " << board.mapLayer[lx][ly];
                EXPECT_EQ(board.itemLayer[lx][ly], 0);
                EXPECT_NE(std::make_pair(lx, ly), std::make_pair(x, y));
                seen.push_back({stage, x, y, code, lx, ly});
            }
    }
    EXPECT_GE(seen.size(), 4u) << "the shipped stages have lost their warps";
    // Read off the files by hand: stage 11's warp 22 at (4, 14), in the rooms by the start,
    // leads to the left-hand corridor at (1, 4); stage 12's warp 8 at (13, 1) on the top corridor
    // to the bottom of the left-hand rooms at (7, 10).
    auto landing = [&](int stage, int x, int y) {
        for (const Seen& s : seen)
            if (s.stage == stage && s.x == x && s.y == y) return std::make_pair(s.landX, s.landY);
        return std::make_pair(-1, -1);
    };
    EXPECT_EQ(landing(11, 4, 14), std::make_pair(1, 4));
    EXPECT_EQ(landing(12, 13, 1), std::make_pair(7, 10));
}

TEST_F(Rules, InertItemCodesStillCountAsStandingOnSomething) {
    Board(5, 5);
    game.itemLayer[6][5] = 40;
    Frame(Right);
    ExpectAt({6, 5, 1, 0});
    EXPECT_TRUE(game.onTrigger);
}

// ---------------------------------------------------------------- counters left running

TEST_F(Rules, CountersLeftRunningForDaysStayAtTheirCeiling) {
    // The last ending picture waits for Z as long as it takes.
    game.scene = SceneEnding;
    game.endingFrames = INT_MAX;
    game.endingImages[3] = 77;
    RunEnding();
    EXPECT_EQ(game.endingFrames, INT_MAX);
    EXPECT_EQ(game.scene, SceneEnding);
    HeadlessSetKeyDown(KeyZ, true);
    RunEnding();
    EXPECT_EQ(game.scene, SceneTitle);

    // The play clocks, already past the time limit.
    game = GameState{};
    game.scene = ScenePlay;
    game.stage = 3;
    FillLayer(game.mapLayer, 1);
    game.timeLimit = 3600;
    game.totalFrames = INT_MAX;
    game.stageFrames = INT_MAX;
    game.endDelay = 10;
    RunPlay();
    EXPECT_EQ(game.totalFrames, INT_MAX);
    EXPECT_EQ(game.stageFrames, INT_MAX);
    EXPECT_EQ(game.floodLevel, 4);

    // The time budget.
    game = GameState{};
    game.stage = 5;
    game.timeLimit = INT_MAX - 100;
    PrepareStage();
    EXPECT_EQ(game.timeLimit, INT_MAX);
}

// ---------------------------------------------------------------- status panel clocks

TEST_F(Rules, ClockTextsShowMinutesSecondsFrames) {
    game.timeLimit = 9000;
    game.totalFrames = 3725;
    game.stageFrames = 59;
    game.stage = 4;
    game.timeLeft = true;
    KitRecordDraws(true);
    DrawPlayScene();
    std::vector<std::string> texts;
    for (const KitDrawOp& op : KitFrameDraws())
        if (op.kind == KitDrawOp::Text) texts.push_back(op.text);
    KitRecordDraws(false);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "総合経過時間　　 1:02:05");
    EXPECT_EQ(texts[1], "ステージ経過時間 0:00:59");
    EXPECT_EQ(texts[2], "現在のステージ：4");
}

}  // namespace

// What one play frame draws, in order, and what the darkness leaves visible on the screen.
#include <gtest/gtest.h>

#include "harness.h"

namespace {

// Frame numbers come from the default start at frame 2. FirstPlay(1) is 3 + 121 = 124 and
// FirstPlay(11) is 1283 + 61 = 1344, provided that each stage up to then is cleared on its first
// play frame.
const QuickTimeline T{};

// Runs one replay on first use and hands the same result to the tests. The folder is static too,
// because the shots in the result are paths into it that LoadPng opens later.
const RunResult& DrawingGame() {
    static GameFolder folder("DrawingGame");
    static RunResult result = [] {
        folder.AddPictures();
        AddQuickStages(folder);
        // Replaces the plain stage 11 map, so this must follow AddQuickStages. Code 6 stays at (0,
        // 16), the start cell of stage 11; the other cells probe the picture lookup.
        Grid map(1);
        map.Set(0, 16, 6).Set(2, 2, 2).Set(2, 3, 7).Set(2, 4, 50).Set(2, 5, -1).Set(9, 9, 0);
        folder.Map(11, map);
        Grid items(0);
        items.Set(3, 3, 31).Set(4, 3, 32).Set(5, 3, 10).Set(6, 3, 40);
        folder.Script(11, items);
        RunRequest r;
        // The run stops at the last frame asked for below, so a later stage added to draws or
        // shots needs a larger count here.
        r.frames = T.FirstPlay(11);
        r.input = StartScript();
        r.draws = {T.FirstPlay(1), T.FirstPlay(2), T.FirstPlay(5),
                   T.FirstPlay(7), T.FirstPlay(8), T.FirstPlay(11)};
        r.shots = {T.FirstPlay(1), T.FirstPlay(5), T.FirstPlay(7)};
        return RunReplay(folder, r);
    }();
    return result;
}

class DrawingTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body. That matters because RunReplay leaves draws and
    // shots empty when the runner fails, and at() would then throw.
    void SetUp() override { ASSERT_EQ(run.exitCode, 0) << run.errors; }
    const RunResult& run = DrawingGame();
};

std::string Rgb3(const Json& rgb) {
    return std::to_string(rgb[0].Int()) + "," + std::to_string(rgb[1].Int()) + "," +
           std::to_string(rgb[2].Int());
}

// Turns a draw call into one line of text, so whole frames compare as strings and a mismatch reads
// clearly. Coordinates go through Int(), which throws on a missing or fractional value; an op with
// no branch here, such as clear, yields its bare name.
std::string Describe(const Json& d) {
    const std::string& op = d["op"].Str();
    auto n = [&](const char* k) { return std::to_string(d[k].Int()); };
    // A null src stands for a picture that was not found and prints as "-"; a src that is absent
    // throws instead.
    if (op == "image")
        return "image " + n("x") + " " + n("y") + " " + (d["src"].IsNull() ? "-" : d["src"].Str());
    if (op == "box" || op == "line")
        return op + " " + n("x1") + " " + n("y1") + " " + n("x2") + " " + n("y2") + " " + Rgb3(d["rgb"]);
    if (op == "text") return "text " + n("x") + " " + n("y") + " " + Rgb3(d["rgb"]) + " " + d["text"].Str();
    return op;
}

std::vector<std::string> DescribeAll(const Json& draws) {
    std::vector<std::string> out;
    for (const Json& d : draws.Items()) out.push_back(Describe(d));
    return out;
}

std::string Image(int x, int y, const std::string& src) {
    return "image " + std::to_string(x) + " " + std::to_string(y) + " " + src;
}
std::string Tile(int i) {
    return "graphic/マップ.bmp#" + std::to_string(i);
}

// Builds the full expected list of 383 calls: 2 to begin, 324 tiles, 4 items, 38 lines, player,
// light, 4 dark boxes, 2 background copies, 2 frame strips and 5 texts. Order counts as much as
// content, since later calls paint over earlier ones.
TEST_F(DrawingTest, PlayFrameDrawsInItsElevenSteps) {
    const std::string bg = "graphic/背景(仮）.png";
    std::vector<std::string> want{"clear", Image(0, 0, bg)};
    // Terrain, column by column: floor 1, exit 6 under the player, wall 2, floor 7; codes past
    // the sheet (50) or below it (-1) name no picture.
    for (int x = 0; x < 18; ++x) {
        for (int y = 0; y < 18; ++y) {
            std::string src = Tile(1);
            if (x == 0 && y == 16) src = Tile(6);
            if (x == 2 && y == 2) src = Tile(2);
            if (x == 2 && y == 3) src = Tile(7);
            if (x == 2 && (y == 4 || y == 5)) src = "-";
            if (x == 9 && y == 9) src = Tile(0);
            // Cells are 32 pixels wide and the board begins at 12, so cell (2, 3) lands at (76,
            // 108).
            want.push_back(Image(12 + 32 * x, 12 + 32 * y, src));
        }
    }
    // Items: key, door, warp 10 (drawn with tile 10 at this level), and an inert code with no picture.
    want.push_back(Image(108, 108, "graphic/鍵.bmp"));
    want.push_back(Image(140, 108, "graphic/扉.bmp"));
    want.push_back(Image(172, 108, Tile(10)));
    want.push_back(Image(204, 108, "-"));
    // From 12 to 588 in steps of 32 gives 19 lines, one more than the 18 cells, so both outer
    // edges are drawn.
    for (int p = 12; p <= 588; p += 32)
        want.push_back("line " + std::to_string(p) + " 12 " + std::to_string(p) + " 588 0,0,0");
    for (int p = 12; p <= 588; p += 32)
        want.push_back("line 12 " + std::to_string(p) + " 588 " + std::to_string(p) + " 0,0,0");
    want.push_back(Image(12, 524, "graphic/操作キャラ右.bmp"));  // stage 11 starts facing right
    // The light's corner is one cell up and left of the player: 12 - 32 = -20 and 524 - 32 = 492.
    // Being 128 pixels wide, it ends at 108 and 620, where the right and lower boxes start.
    want.push_back(Image(-20, 492, "graphic/穴抜き.bmp"));
    want.push_back("box 0 0 589 492 0,0,0");
    want.push_back("box 0 620 589 589 0,0,0");
    want.push_back("box 0 0 -20 589 0,0,0");
    want.push_back("box 108 0 589 589 0,0,0");
    // These two copies come after the light and the dark boxes, so they hide whatever spilled past
    // the board at 589. The frame strips and texts follow, or they would be hidden as well.
    want.push_back(Image(589, 0, bg));
    want.push_back(Image(0, 589, bg));
    want.push_back("box 0 0 11 600 24,113,177");
    want.push_back("box 0 0 589 11 24,113,177");
    want.push_back("text 590 302 0,0,0 総合経過時間　　 0:00:00");
    want.push_back("text 590 324 10,10,10 ステージ経過時間 0:00:00");
    want.push_back("text 590 280 160,240,250 現在のステージ：11");
    want.push_back("text 590 346 150,50,50 ゲームクリア");
    want.push_back("text 590 368 255,255,255 浸水状況：余裕");

    std::vector<std::string> got = DescribeAll(run.draws.at(T.FirstPlay(11)));
    // Stops on a length mismatch, which keeps got[i] in range below.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "draw call " << i;
}

// Checks the player, light and box calls at start cells along different board edges. A stage
// listed here must also be in the draws of DrawingGame, or at() throws.
TEST_F(DrawingTest, DarknessBoxesFollowThePlayer) {
    struct Case {
        int stage, x, y;
        const char* sprite;
    };
    const Case cases[] = {
        {1, 0, 16, "graphic/操作キャラ前.bmp"},  {2, 1, 17, "graphic/操作キャラ後.bmp"},
        {5, 17, 1, "graphic/操作キャラ左.bmp"},  {7, 1, 0, "graphic/操作キャラ前.bmp"},
        {8, 17, 16, "graphic/操作キャラ左.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("stage " + std::to_string(c.stage));
        std::vector<std::string> got = DescribeAll(run.draws.at(T.FirstPlay(c.stage)));
        // After: clear, background, 324 terrain tiles, 38 lines (no items on these stages).
        ASSERT_GE(got.size(), 370u);
        // Index 364 is 2 + 324 + 38, the player's call, and the six taken are player, light and
        // four boxes. An item on one of these stages would shift the offset.
        std::vector<std::string> part(got.begin() + 364, got.begin() + 370);
        // Stage 5 starts at (17, 1), giving lx = 524 and ly = 12. The lower box then starts at 140
        // and the right one at 652, past its other edge at 589.
        int lx = 32 * c.x - 20, ly = 32 * c.y - 20;
        std::vector<std::string> want{
            Image(12 + 32 * c.x, 12 + 32 * c.y, c.sprite),
            Image(lx, ly, "graphic/穴抜き.bmp"),
            "box 0 0 589 " + std::to_string(ly) + " 0,0,0",
            "box 0 " + std::to_string(ly + 128) + " 589 589 0,0,0",
            "box 0 0 " + std::to_string(lx) + " 589 0,0,0",
            "box " + std::to_string(lx + 128) + " 0 589 589 0,0,0",
        };
        EXPECT_EQ(part, want);
        EXPECT_EQ(run.Frame(T.FirstPlay(c.stage))["playerSprite"].Str(), c.sprite);
    }
}

struct PixelCase {
    int x, y;
    Rgb expected;
    const char* what;
};

// Mismatches are expectations, so one run reports all the wrong points. The size is asserted first
// because the sample coordinates assume an 800 by 600 screen.
void CheckPixels(const Picture& pic, const std::vector<PixelCase>& cases) {
    ASSERT_EQ(pic.width, 800);
    ASSERT_EQ(pic.height, 600);
    for (const PixelCase& c : cases) {
        Rgb got = pic.At(c.x, c.y);
        EXPECT_EQ(got, c.expected) << c.what << " at (" << c.x << ", " << c.y << "): got " << got.r << ","
                                   << got.g << "," << got.b;
    }
}

const Rgb Black{0, 0, 0};
const Rgb Blue{24, 113, 177};

// The light covers columns -20 to 107 and its ring is 8 pixels thick, so x = 104 hits the ring and
// x = 120 the dark box. The point at x = 44 is the line between columns 0 and 1, seen through the
// light's clear middle.
TEST_F(DrawingTest, ScreenAtTheLeftBottomStart) {
    // Player at (0, 16): the light's top-left is (-20, 492); the left box lies off the screen and
    // the lower one flips into the strip under the board, which the background covers again.
    CheckPixels(LoadPng(run.shots.at(T.FirstPlay(1))),
                {
                    {22, 534, PlayerColours[2], "player facing down"},
                    {54, 534, TileColour(1), "lit floor right of the player"},
                    {22, 502, TileColour(1), "lit floor above the player"},
                    {104, 550, SpotlightRing, "edge of the light"},
                    {120, 534, Black, "right of the light"},
                    {22, 470, Black, "above the light"},
                    {300, 595, BackgroundColour, "strip under the board"},
                    {700, 100, BackgroundColour, "panel"},
                    {5, 530, Blue, "left frame strip"},
                    {300, 5, Blue, "top frame strip"},
                    {44, 540, Black, "grid line"},
                });
}

// The light spans columns 524 to 651. Its right ring would show at x = 648 and the flipped box at
// x = 620, so those two points prove that the background is drawn after both.
TEST_F(DrawingTest, ScreenAtTheRightEdge) {
    // Player at (17, 1): the light reaches into the panel and the right box flips into columns
    // 589 to 651; the background drawn at (589, 0) covers both.
    CheckPixels(LoadPng(run.shots.at(T.FirstPlay(5))),
                {
                    {566, 54, PlayerColours[3], "player facing left"},
                    {540, 90, TileColour(1), "lit floor below left"},
                    {528, 60, SpotlightRing, "edge of the light"},
                    {500, 60, Black, "left of the light"},
                    {540, 200, Black, "below the light"},
                    {648, 60, BackgroundColour, "light past the board"},
                    {620, 100, BackgroundColour, "panel"},
                });
}

// The light spans columns 12 to 139 and rows -20 to 107. Its upper ring is off the screen, which
// leaves the left ring at 12 to 19 and the lower one at 100 to 107 to sample.
TEST_F(DrawingTest, ScreenAtTheTopEdge) {
    // Player at (1, 0): the upper box lies above the screen and draws nothing.
    CheckPixels(LoadPng(run.shots.at(T.FirstPlay(7))),
                {
                    {54, 22, PlayerColours[2], "player facing down"},
                    {86, 20, TileColour(1), "lit floor in the top row"},
                    {30, 54, TileColour(1), "lit floor in column 0"},
                    {16, 54, SpotlightRing, "left edge of the light"},
                    {86, 104, SpotlightRing, "lower edge of the light"},
                    {200, 50, Black, "right of the light"},
                    {86, 120, Black, "below the light"},
                });
}

}  // namespace

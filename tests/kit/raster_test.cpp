// Boxes, lines, colours and clearing, checked pixel by pixel on a small screen.
#include <chrono>
#include <climits>
#include <random>
#include <set>

#include "kit_test_util.h"

namespace {

// Checks the drawing calls by reading the screen back and comparing coordinates with an expected
// set. The fixture sets a small black screen, each test draws in one ink colour, and a scan turns
// the result into a set of inked points, so missing and extra pixels both fail. Expected sets come
// from hand-written tables or, for random lines, from the same line drawn on a larger screen.
// Cases share one screen, so it is cleared before each drawing.
constexpr int W = 16, H = 12;
// Must not be 0, the background. Its three channels differ, so a swapped channel shows up as a
// stray colour.
constexpr KitColor Ink = 0x123456;

class RasterTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_EQ(SetScreenMode(W, H, 32, 60), 0);
        SetClearColor(0, 0, 0);
        ClearDrawTarget();
    }
    // Works only over a black background, as any colour but Ink and 0 fails. The width and height
    // must fit the current screen mode; the defaults suit the fixture's.
    static std::set<std::pair<int, int>> Inked(int w = W, int h = H) {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = Pixel(x, y);
                if (p == Ink)
                    out.insert({x, y});
                else
                    EXPECT_EQ(p, 0u) << "stray colour at " << x << "," << y;
            }
        return out;
    }
};

// Red is the high byte: 24, 113, 177 are 0x18, 0x71, 0xB1.
TEST(MakeColorTest, ExactAt32Bits) {
    EXPECT_EQ(MakeColor(24, 113, 177), 0x1871B1u);
    EXPECT_EQ(MakeColor(0, 0, 0), 0u);
    EXPECT_EQ(MakeColor(255, 255, 255), 0xFFFFFFu);
}

TEST_F(RasterTest, ClearUsesTheClearColour) {
    SetClearColor(40, 190, 40);
    ClearDrawTarget();
    for (std::uint32_t p : ScreenCopy()) ASSERT_EQ(p, MakeColor(40, 190, 40));
}

struct BoxCase {
    const char* name;
    int x1, y1, x2, y2;
    int left, top, right, bottom;  // expected half-open area; empty when left >= right
};

TEST_F(RasterTest, FilledBoxes) {
    // Either pair of opposite corners names the same area: (6,5)-(2,3) fills x 2 to 5 and y 3 to
    // 4, eight pixels. The extreme case has a width that overflows int.
    const std::vector<BoxCase> cases = {
        {"in order", 2, 3, 6, 5, 2, 3, 6, 5},
        {"corners reversed", 6, 5, 2, 3, 2, 3, 6, 5},
        {"mixed corners", 6, 3, 2, 5, 2, 3, 6, 5},
        {"one pixel", 4, 4, 5, 5, 4, 4, 5, 5},
        {"zero width", 4, 2, 4, 9, 0, 0, 0, 0},
        {"zero height", 1, 7, 9, 7, 0, 0, 0, 0},
        {"clipped on every side", -5, -5, 100, 100, 0, 0, W, H},
        {"wholly left", -10, 2, 0, 5, 0, 0, 0, 0},
        {"wholly below", 2, H, 5, H + 4, 0, 0, 0, 0},
        {"extreme ints", INT_MIN, INT_MIN, INT_MAX, INT_MAX, 0, 0, W, H},
        {"edge hugging", W - 1, H - 1, W + 5, H + 5, W - 1, H - 1, W, H},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawTarget();
        DrawFilledBox(c.x1, c.y1, c.x2, c.y2, Ink);
        std::set<std::pair<int, int>> want;
        for (int y = c.top; y < c.bottom; ++y)
            for (int x = c.left; x < c.right; ++x) want.insert({x, y});
        EXPECT_EQ(Inked(), want);
    }
}

struct LineCase {
    const char* name;
    int x1, y1, x2, y2;
    std::set<std::pair<int, int>> want;
};

TEST_F(RasterTest, LinesDrawTheFirstPointAndNotTheLast) {
    // Direction matters because the end point is left out: 1 to 5 inks x 1 to 4, but 5 to 1 inks x
    // 5 to 2.
    const std::vector<LineCase> cases = {
        {"rightwards", 1, 2, 5, 2, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"leftwards", 5, 2, 1, 2, {{5, 2}, {4, 2}, {3, 2}, {2, 2}}},
        {"downwards", 3, 1, 3, 4, {{3, 1}, {3, 2}, {3, 3}}},
        {"upwards", 3, 4, 3, 1, {{3, 4}, {3, 3}, {3, 2}}},
        {"diagonal", 0, 0, 4, 4, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"anti-diagonal", 4, 0, 0, 4, {{4, 0}, {3, 1}, {2, 2}, {1, 3}}},
        {"single point", 2, 2, 2, 2, {}},
        {"one step", 2, 2, 3, 2, {{2, 2}}},
        {"clipped horizontal", -100, 3, 100, 3, {}},
        {"off screen", -10, -10, -2, -5, {}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDrawTarget();
        DrawLineSegment(c.x1, c.y1, c.x2, c.y2, Ink);
        std::set<std::pair<int, int>> want = c.want;
        // This case's full row is filled in here, found by its name, so renaming it in the table
        // must be matched here.
        if (std::string(c.name) == "clipped horizontal")
            for (int x = 0; x < W; ++x) want.insert({x, 3});
        EXPECT_EQ(Inked(), want);
    }
}

// Every line is a proper one-pixel line: one pixel per step along its longer axis, never
// more than half a pixel off the ideal line; and cutting it at the screen's edge keeps
// exactly the pixels that lie on the screen.
TEST_F(RasterTest, LinesAreThinAndClipConsistently) {
    // The big screen holds every random end point. Shifting by 24 leaves the small screen looking
    // at x 24 to 39 and y 24 to 35, so lines can leave it on any side.
    constexpr int Big = 64, Offset = 24;
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(0, Big - 1);
    for (int n = 0; n < 300; ++n) {
        int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
        SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " -> " << x2 << "," << y2);
        ASSERT_EQ(SetScreenMode(Big, Big, 32, 60), 0);
        ClearDrawTarget();
        DrawLineSegment(x1, y1, x2, y2, Ink);
        std::set<std::pair<int, int>> full = Inked(Big, Big);
        int dx = x2 - x1, dy = y2 - y1;
        int steps = std::max(std::abs(dx), std::abs(dy));
        // As a set holds no duplicates, this count rules out gaps and thickened steps: (2,3) to
        // (7,5) must give 5 pixels.
        ASSERT_EQ(static_cast<int>(full.size()), steps);
        if (steps) {
            EXPECT_TRUE(full.count({x1, y1}));
        }
        EXPECT_FALSE(full.count({x2, y2}));
        // A zero-length line leaves the set empty, so the division by the longer axis never meets
        // zero.
        for (auto [x, y] : full) {
            // distance from the ideal line, measured along the shorter axis
            double t = std::abs(dx) >= std::abs(dy) ? double(x - x1) / dx : double(y - y1) / dy;
            double off = std::abs(dx) >= std::abs(dy) ? y - (y1 + t * dy) : x - (x1 + t * dx);
            // A tie may round either way: on (0,0) to (4,1), x = 2 lies at y = 0.5, so row 0 or 1
            // passes. The small term absorbs floating-point error.
            EXPECT_LE(std::abs(off), 0.5 + 1e-9);
        }

        ASSERT_EQ(SetScreenMode(W, H, 32, 60), 0);
        ClearDrawTarget();
        // Clipping must keep the slope's rounding from the true start, not restart it at the edge,
        // or pixels would shift. A line from (20,30) to (40,30) becomes (-4,6) to (16,6) and keeps
        // x 0 to 15.
        DrawLineSegment(x1 - Offset, y1 - Offset, x2 - Offset, y2 - Offset, Ink);
        std::set<std::pair<int, int>> clipped;
        for (auto [x, y] : full)
            if (x - Offset >= 0 && x - Offset < W && y - Offset >= 0 && y - Offset < H)
                clipped.insert({x - Offset, y - Offset});
        ASSERT_EQ(Inked(), clipped);
    }
}

TEST_F(RasterTest, LinesFromFarAwayCostOnlyTheirVisiblePart) {
    auto start = std::chrono::steady_clock::now();
    // The ends are 4294967295 apart on each axis, more than an int can hold.
    DrawLineSegment(INT_MIN, INT_MIN, INT_MAX, INT_MAX, Ink);
    DrawLineSegment(INT_MAX, 5, INT_MIN, 5, Ink);
    DrawLineSegment(-2000000000, 0, 2000000000, 1, Ink);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    // Only the second line covers the whole of row 5; its left-out end lies far off screen, so no
    // pixel is missing.
    for (int x = 0; x < W; ++x) EXPECT_EQ(Pixel(x, 5), Ink);
}

}  // namespace

// Draw calls wait in a queue until the screen is wanted, and a frame that repeats the last one
// is not drawn again. Whatever came before, the screen must show what the last frame's calls
// draw: each case's sequence ends on the picture its last frame gives after an unrelated frame.
#include <algorithm>
#include <climits>
#include <functional>

#include "kit_internal.h"
#include "kit_test_util.h"

namespace {

constexpr int W = 24, H = 16;

using Frame = std::function<void()>;

struct QueueCase {
    const char* name;
    std::vector<Frame> frames;
    std::size_t lastClear = SIZE_MAX;  // the last frame that clears, when not the last one
};

class QueuedDrawTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_EQ(SetScreenMode(W, H, 32, 60), 0);
        SaveBmp("red.bmp", 4, 4, std::vector<std::uint32_t>(16, 0xC01010));
        SaveBmp("keyed.bmp", 2, 1, {0x28BE28, 0x1010C0});
        SetTransparentColor(40, 190, 40);
    }
    static void Show(const Frame& f) {
        f();
        ASSERT_EQ(PresentBackBuffer(), 0);
    }
    // Something no case draws, so the frame after it is drawn whole.
    static void Unrelated() {
        SetClearColor(1, 2, 3);
        ClearDrawTarget();
        DrawFilledBox(0, 0, W, H / 2, 0x0A0B0C);
    }
};

TEST_F(QueuedDrawTest, TheScreenShowsTheLastFrameWhateverCameBefore) {
    const int red = LoadImageFile("red.bmp");
    const int keyed = LoadImageFile("keyed.bmp");
    ASSERT_GT(red, 0);
    ASSERT_GT(keyed, 0);
    auto clearTo = [](int r, int g, int b) {
        SetClearColor(r, g, b);
        ClearDrawTarget();
    };
    const Frame title = [&] {
        clearTo(0, 0, 0);
        DrawImage(3, 2, red, false);
        DrawFilledBox(10, 1, 14, 5, 0x2040FF);
        DrawLineSegment(0, 15, 23, 9, 0xFFFFFF);
        DrawFormattedText(1, 1, 0xFFFF00, "%02d:%02d", 1, 5);
    };
    const std::vector<QueueCase> cases = {
        {"the same calls again", {title, title, title}},
        {"another clear colour", {[&] { clearTo(9, 9, 9); }, [&] { clearTo(9, 9, 10); }}},
        {"a box a pixel wider",
         {[&] {
              clearTo(0, 0, 0);
              DrawFilledBox(2, 2, 8, 8, 0xFF0000);
          },
          [&] {
              clearTo(0, 0, 0);
              DrawFilledBox(2, 2, 9, 8, 0xFF0000);
          }}},
        {"a text of the same length",
         {[&] {
              clearTo(0, 0, 0);
              DrawFormattedText(1, 1, 0xFFFFFF, "%s", "ab");
          },
          [&] {
              clearTo(0, 0, 0);
              DrawFormattedText(1, 1, 0xFFFFFF, "%s", "cd");
          }}},
        {"a picture's colour key dropped",
         {[&] {
              clearTo(0, 0, 0);
              DrawImage(5, 5, keyed, true);
          },
          [&] {
              clearTo(0, 0, 0);
              DrawImage(5, 5, keyed, false);
          }}},
        {"the screen read in the middle of a frame",
         {title,
          [&] {
              title();
              ScreenCopy();
              DrawFilledBox(0, 0, 3, 3, 0x00FF00);
          },
          [&] {
              title();
              ScreenCopy();
              DrawFilledBox(0, 0, 3, 3, 0x00FF00);
          }}},
        {"frames without a clear, drawn over the last",
         {title, [&] { DrawFilledBox(4, 4, 12, 8, 0x00FFFF); },
          [&] { DrawFilledBox(6, 3, 7, 12, 0xFF00FF); }},
         0},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Frame& f : c.frames) Show(f);
        const std::vector<std::uint32_t> got = ScreenCopy();
        // From the last clear on, after something unrelated: nothing there repeats the frame
        // before it, so every frame is drawn.
        Show(Unrelated);
        for (std::size_t i = std::min(c.lastClear, c.frames.size() - 1); i < c.frames.size(); ++i)
            Show(c.frames[i]);
        EXPECT_EQ(got, ScreenCopy());
    }
}

// The saving itself: the title repeated leaves the screen's version alone, so the window neither
// draws nor compares it; any change moves the version.
TEST_F(QueuedDrawTest, OnlyAFrameThatDiffersChangesTheScreen) {
    const int red = LoadImageFile("red.bmp");
    auto frame = [&](KitColor box) {
        ClearDrawTarget();
        DrawImage(3, 2, red, false);
        DrawFilledBox(10, 1, 14, 5, box);
        DrawFormattedText(1, 1, 0xFFFF00, "%s", "Brakmoor");
        PresentBackBuffer();
        return kit::ScreenVersion();
    };
    const std::uint64_t first = frame(0x2040FF);
    EXPECT_EQ(frame(0x2040FF), first);
    const std::uint64_t changed = frame(0x2040FE);
    EXPECT_NE(changed, first);
    EXPECT_NE(frame(0x2040FF), changed);
    const std::uint64_t again = kit::ScreenVersion();
    ASSERT_EQ(SetScreenMode(W, H, 32, 60), 0);
    EXPECT_NE(kit::ScreenVersion(), again) << "a new screen mode starts a new picture";
}

}  // namespace

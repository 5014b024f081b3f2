// Draw calls wait in a queue until the screen is wanted, and a frame that repeats the last one
// is not drawn again. Whatever came before, the screen must show what the last frame's calls
// draw: each case's sequence ends on the picture its last frame gives after an unrelated frame.
#include <algorithm>
#include <climits>
#include <functional>
#include <random>
#include <string>

#include "kit_internal.h"
#include "kit_test_util.h"
#include "present.h"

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

// A frame drawn over the last one is drawn only where its calls differ. Random frames, each a
// few edits away from the one before (calls moved, recoloured, retexted, added, dropped), must
// come out exactly as the same frame drawn whole; what the screen says changed must cover every
// pixel that did, and a window's copy kept by those changes alone must match the screen.
struct Call {
    enum Kind { Box, Line, Image, Text } kind;
    int x1, y1, x2, y2;
    std::uint32_t value;  // colour, or which picture
    std::string text;
};
struct Scene {
    std::uint32_t clear;
    std::vector<Call> calls;
};

TEST_F(QueuedDrawTest, AFrameDrawnWhereItChangedEqualsItDrawnWhole) {
    constexpr int SW = 72, SH = 40;
    ASSERT_EQ(SetScreenMode(SW, SH, 32, 60), 0);
    SaveBmp("opaque.bmp", 7, 5, std::vector<std::uint32_t>(35, 0xC01010));
    SaveBmp("keyed.bmp", 3, 2, {0x28BE28, 0x1010C0, 0x28BE28, 0x10C010, 0x28BE28, 0xC0C010});
    std::vector<std::uint32_t> glass(12 * 9);
    for (std::size_t i = 0; i < glass.size(); ++i) glass[i] = (i * 37 % 256) << 24 | 0x3080F0;
    SavePngRgba("glass.png", 12, 9, glass);
    const int pictures[3] = {LoadImageFile("opaque.bmp"), LoadImageFile("keyed.bmp"),
                             LoadImageFile("glass.png")};
    for (int p : pictures) ASSERT_GT(p, 0);

    std::mt19937 rng(11);
    auto any = [&](int lo, int hi) {
        return lo + static_cast<int>(rng() % static_cast<unsigned>(hi - lo + 1));
    };
    auto colour = [&] { return static_cast<std::uint32_t>(rng() & 0xFFFFFF); };
    auto text = [&] {
        std::string t;
        for (int n = any(1, 6); n > 0; --n)
            t += static_cast<char>(any(0, 3) ? '0' + any(0, 9) : 'A' + any(0, 25));
        return t;
    };
    // Corners reach past the screen on every side.
    auto call = [&] {
        Call c{static_cast<Call::Kind>(any(0, 3)),
               any(-12, SW + 4),
               any(-12, SH + 4),
               any(-12, SW + 4),
               any(-12, SH + 4),
               colour(),
               ""};
        if (c.kind == Call::Image) c.value = static_cast<std::uint32_t>(any(0, 2) * 2 + any(0, 1));
        if (c.kind == Call::Text) c.text = text();
        return c;
    };
    auto edit = [&](Scene& s) {
        const int what = any(0, 9);
        if (what == 0) {
            s.clear = colour();
        } else if (what == 1 || s.calls.empty()) {
            s.calls.insert(s.calls.begin() + any(0, static_cast<int>(s.calls.size())), call());
        } else {
            Call& c = s.calls[static_cast<std::size_t>(any(0, static_cast<int>(s.calls.size()) - 1))];
            if (what == 2) {
                s.calls.erase(s.calls.begin() + (&c - s.calls.data()));
            } else if (what <= 5) {
                const int dx = any(-9, 9), dy = any(-9, 9);
                c.x1 += dx, c.y1 += dy;
                if (any(0, 1)) c.x2 += dx, c.y2 += dy;  // moved, or reshaped
            } else if (what == 6 && c.kind != Call::Image) {
                c.value = colour();
            } else if (c.kind == Call::Text) {
                c.text = text();
            } else {
                c.x2 += any(-3, 3);
            }
        }
    };
    auto show = [&](const Scene& s) {
        SetClearColor(s.clear >> 16 & 0xFF, s.clear >> 8 & 0xFF, s.clear & 0xFF);
        ClearDrawTarget();
        for (const Call& c : s.calls) {
            switch (c.kind) {
            case Call::Box:
                DrawFilledBox(c.x1, c.y1, c.x2, c.y2, c.value);
                break;
            case Call::Line:
                DrawLineSegment(c.x1, c.y1, c.x2, c.y2, c.value);
                break;
            case Call::Image:
                DrawImage(c.x1, c.y1, pictures[c.value / 2], c.value % 2 != 0);
                break;
            case Call::Text:
                DrawFormattedText(c.x1, c.y1, c.value, "%s", c.text.c_str());
                break;
            }
        }
        ASSERT_EQ(PresentBackBuffer(), 0);
    };

    kit::ShownFrame window;
    bool whole = false;
    window.Take(kit::Screen(), kit::ScreenVersion(), &whole);
    std::vector<std::vector<std::uint32_t>> screens;
    std::vector<std::uint64_t> versions;
    for (int run = 0; run < 40; ++run) {
        Scene scene{colour(), {}};
        for (int n = any(0, 14); n > 0; --n) scene.calls.push_back(call());
        for (int step = 0; step < 25; ++step) {
            SCOPED_TRACE(testing::Message() << "run " << run << ", step " << step);
            for (int n = any(1, 3); n > 0; --n) edit(scene);
            show(scene);
            const std::vector<std::uint32_t> got = ScreenCopy();
            const std::uint64_t version = kit::ScreenVersion();
            // Whatever it says changed since any of the last frames covers what did.
            for (std::size_t back = 1; back <= std::min<std::size_t>(versions.size(), 9); ++back) {
                const std::vector<std::uint32_t>& before = screens[screens.size() - back];
                const std::vector<kit::PixelRect>* changed =
                    kit::ScreenChangesSince(versions[versions.size() - back]);
                if (!changed) continue;
                for (int y = 0; y < SH; ++y)
                    for (int x = 0; x < SW; ++x) {
                        const std::size_t i = static_cast<std::size_t>(y) * SW + x;
                        if (before[i] == got[i]) continue;
                        const bool inside =
                            std::any_of(changed->begin(), changed->end(), [&](const kit::PixelRect& r) {
                                return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                            });
                        ASSERT_TRUE(inside) << "pixel " << x << "," << y << " changed unannounced, " << back
                                            << " frames back";
                    }
            }
            ASSERT_TRUE(kit::ScreenChangesSince(version - 1)) << "the last frame's changes are known";
            window.Take(kit::Screen(), version, &whole, kit::ScreenChangesSince);
            ASSERT_TRUE(std::equal(got.begin(), got.end(), window.Pixels()))
                << "the window's copy went stale";
            screens.push_back(got);
            versions.push_back(version);
            kit::DrawSourcesChanging();
            show(scene);
            ASSERT_EQ(got, ScreenCopy()) << "drawn where it changed, against drawn whole";
            screens.push_back(ScreenCopy());
            versions.push_back(kit::ScreenVersion());
        }
    }
}

// The saving: a panel clock ticking over a busy picture changes, and has drawn, only the clock.
TEST_F(QueuedDrawTest, AClockTickingOverAPictureChangesOnlyTheClock) {
    constexpr int SW = 120, SH = 60;
    ASSERT_EQ(SetScreenMode(SW, SH, 32, 60), 0);
    std::vector<std::uint32_t> busy(SW * SH);
    for (std::size_t i = 0; i < busy.size(); ++i)
        busy[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
    SaveBmp("busy.bmp", SW, SH, busy);
    const int picture = LoadImageFile("busy.bmp");
    ASSERT_GT(picture, 0);
    auto frame = [&](int seconds) {
        ClearDrawTarget();
        DrawImage(0, 0, picture, false);
        for (int x = 0; x < SW; x += 8) DrawLineSegment(x, 0, x, SH, 0);
        DrawFilledBox(0, 0, SW, 10, 0x1871B1);
        DrawFormattedText(70, 30, 0xFFFFFF, "0:%02d", seconds);
        ASSERT_EQ(PresentBackBuffer(), 0);
    };
    frame(8);
    const std::uint64_t before = kit::ScreenVersion();
    frame(9);
    const std::vector<kit::PixelRect>* changed = kit::ScreenChangesSince(before);
    ASSERT_NE(changed, nullptr);
    ASSERT_FALSE(changed->empty());
    for (const kit::PixelRect& r : *changed) {
        EXPECT_GE(r.left, 70 - 8);
        EXPECT_GE(r.top, 30);
        EXPECT_LT((r.right - r.left) * (r.bottom - r.top), SW * SH / 4);
    }
}

}  // namespace

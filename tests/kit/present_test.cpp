// The window's presentation: where the frame goes at any window size, the window's size at
// start, and the CPU scaler that sends only what changed: a band scaled on its own must give
// exactly what scaling the whole frame gives, or stale pixels stay on the screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "present.h"

namespace {

using kit::FrameRect;

TEST(FitFrame, CentredAtTheRuleOfTheSetting) {
    struct Case {
        int areaW, areaH;
        bool whole;
        FrameRect want;
    } cases[] = {
        {800, 600, true, {0, 0, 800, 600}},
        {1600, 1200, true, {0, 0, 1600, 1200}},
        {1700, 1300, true, {50, 50, 1600, 1200}},    // leftover split evenly
        {3840, 2160, true, {720, 180, 2400, 1800}},  // fullscreen on a 4K screen: 3x
        {2560, 1440, true, {480, 120, 1600, 1200}},  // 2x
        {1599, 1200, true, {399, 300, 800, 600}},    // one pixel short of 2x
        {1000, 600, false, {100, 0, 800, 600}},      // height binds
        {1000, 1000, false, {0, 125, 1000, 750}},    // width binds
        {1920, 1080, false, {240, 0, 1440, 1080}},
        {700, 500, true, {17, 0, 666, 500}},  // smaller than 1x: shrinks to fit
        {0, 600, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FrameRect got = kit::FitFrame(800, 600, c.areaW, c.areaH, c.whole);
        EXPECT_EQ(got, c.want) << c.areaW << "x" << c.areaH << (c.whole ? " integer" : " fit") << ": got "
                               << got.x << "," << got.y << " " << got.w << "x" << got.h;
    }
}

TEST(StartScale, LargestWholeMultipleWithinNinetyPercentOfTheUsableArea) {
    struct Case {
        int usableW, usableH, decoW, decoH, want;
    } cases[] = {
        // clang-format off
        {1920, 1080, 0, 0, 1},
        {2560, 1440, 0, 0, 2},
        {3840, 2160, 0, 0, 3},
        {3840, 2160, 2, 30, 3},
        {2560, 1440, 0, 97, 1},  // 1200 + 97 > 90 % of 1440 = 1296
        {2560, 1440, 0, 96, 2},  // exactly 1296
        {1778, 1334, 0, 0, 2},   // 90 % is 1600.2 x 1200.6
        {1777, 1334, 0, 0, 1},   // 1599.3 wide
        {640, 480, 0, 0, 1},     // not even 1x fits: 1x all the same
        {7680, 4320, 0, 0, 6},
        // clang-format on
    };
    for (const Case& c : cases)
        EXPECT_EQ(kit::StartScale(800, 600, c.usableW, c.usableH, c.decoW, c.decoH), c.want)
            << c.usableW << "x" << c.usableH << " decorations " << c.decoW << "x" << c.decoH;
}

std::vector<std::uint32_t> RandomFrame(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> f(static_cast<std::size_t>(w) * h);
    for (auto& p : f) p = rng() & 0xFFFFFF;
    return f;
}

TEST(SoftScaler, WholeMultiplesReplicateEveryPixelExactly) {
    const int w = 40, h = 30;
    auto frame = RandomFrame(w, h, 1);
    for (int k : {1, 2, 3}) {
        const int dw = w * k + 6, dh = h * k + 4;  // with borders around the frame
        std::vector<std::uint32_t> out(static_cast<std::size_t>(dw) * dh, 0xABCDEF);
        kit::SoftScaler s;
        s.Configure(w, h, {3, 2, w * k, h * k}, false);
        FrameRect r = s.Scale(frame.data(), w, 0, 0, w, h, out.data(), dw);
        EXPECT_EQ(r, (FrameRect{3, 2, w * k, h * k}));
        for (int y = 0; y < dh; ++y)
            for (int x = 0; x < dw; ++x) {
                bool inside = x >= 3 && x < 3 + w * k && y >= 2 && y < 2 + h * k;
                std::uint32_t want =
                    inside ? frame[static_cast<std::size_t>((y - 2) / k) * w + (x - 3) / k] : 0xABCDEF;
                ASSERT_EQ(out[static_cast<std::size_t>(y) * dw + x], want)
                    << "k " << k << " at " << x << "," << y;
            }
    }
}

TEST(SoftScaler, SmoothKeepsFlatAreasFlatAndBlendsBetweenNeighbours) {
    // Left half black, right half white: smooth gives a ramp at the edge and nothing else.
    const int w = 8, h = 2;
    std::vector<std::uint32_t> frame(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) frame[y * w + x] = x < 4 ? 0x000000 : 0xFFFFFF;
    const int dw = 20, dh = 5;
    std::vector<std::uint32_t> out(dw * dh);
    kit::SoftScaler s;
    s.Configure(w, h, {0, 0, dw, dh}, true);
    s.Scale(frame.data(), w, 0, 0, w, h, out.data(), dw);
    for (int y = 0; y < dh; ++y) {
        EXPECT_EQ(out[y * dw], 0u);
        EXPECT_EQ(out[y * dw + dw - 1], 0xFFFFFFu);
        int middle = 0;
        for (int x = 1; x < dw; ++x) {
            std::uint32_t a = out[y * dw + x - 1] & 0xFF, b = out[y * dw + x] & 0xFF;
            EXPECT_GE(b, a) << "the ramp goes one way";
            EXPECT_EQ(out[y * dw + x], b * 0x010101u) << "grey, not tinted";
            middle += b > 0 && b < 255;
        }
        EXPECT_GE(middle, 1);
        EXPECT_LE(middle, 4);
    }
}

// Scaling only the changed bands over the old picture gives exactly the new picture's full
// scaling, at whole multiples, at odd sizes, nearest and smooth.
TEST(SoftScaler, BandsScaledAloneMatchTheWholeFrame) {
    const int w = 64, h = 48;
    struct Case {
        FrameRect to;
        bool smooth;
    } cases[] = {
        {{0, 0, 128, 96}, false}, {{5, 1, 192, 144}, false}, {{0, 0, 101, 77}, false},
        {{0, 0, 128, 96}, true},  {{2, 3, 101, 77}, true},   {{0, 0, 40, 30}, true},
    };
    for (const Case& c : cases) {
        const int dw = c.to.x + c.to.w + 3, dh = c.to.y + c.to.h + 2;
        kit::SoftScaler s;
        s.Configure(w, h, c.to, c.smooth);
        auto before = RandomFrame(w, h, 2);
        std::vector<std::uint32_t> incremental(static_cast<std::size_t>(dw) * dh, 0);
        s.Scale(before.data(), w, 0, 0, w, h, incremental.data(), dw);

        std::mt19937 rng(3);
        auto after = before;
        for (int n = 0; n < 6; ++n) {
            int x0 = static_cast<int>(rng() % w), y0 = static_cast<int>(rng() % h);
            int x1 = std::min(w, x0 + 1 + static_cast<int>(rng() % 9));
            int y1 = std::min(h, y0 + 1 + static_cast<int>(rng() % 5));
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) after[static_cast<std::size_t>(y) * w + x] = rng() & 0xFFFFFF;
            FrameRect r = s.Scale(after.data(), w, x0, y0, x1, y1, incremental.data(), dw);
            EXPECT_GT(r.w * r.h, 0);
            EXPECT_LT(r.w * r.h, c.to.w * c.to.h) << "a small change sends a small rectangle";
        }
        std::vector<std::uint32_t> whole(static_cast<std::size_t>(dw) * dh, 0);
        s.Scale(after.data(), w, 0, 0, w, h, whole.data(), dw);
        long differ = 0;
        for (std::size_t i = 0; i < whole.size(); ++i) differ += whole[i] != incremental[i];
        EXPECT_EQ(differ, 0) << "to " << c.to.w << "x" << c.to.h << (c.smooth ? " smooth" : " nearest");
    }
}

// The presenter on a real SDL window surface (the dummy video driver): after any series of
// frames the window shows the last one, scaled, with black borders.
TEST(SurfacePresenter, WindowShowsTheLastFrameAfterPartialUpdates) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("t", 0, 0, 170, 130, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    kit::Framebuffer frame;
    frame.width = 80;
    frame.height = 60;
    auto pixels = RandomFrame(80, 60, 4);
    frame.pixels.assign(pixels.begin(), pixels.end());
    kit::SurfacePresenter presenter;
    std::uint64_t version = 1;
    for (KitScaling scaling : {KitScaling::Integer, KitScaling::Fit, KitScaling::Smooth}) {
        ASSERT_TRUE(presenter.Present(window, frame, version, scaling));
        std::mt19937 rng(5);
        for (int n = 0; n < 20; ++n) {
            frame.pixels[rng() % frame.pixels.size()] = rng() & 0xFFFFFF;
            ASSERT_TRUE(presenter.Present(window, frame, ++version, scaling));
            ASSERT_TRUE(presenter.Present(window, frame, version, scaling));
        }
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        ASSERT_NE(surface, nullptr);
        const int sw = surface->w, sh = surface->h;
        FrameRect to = kit::FitFrame(80, 60, sw, sh, scaling == KitScaling::Integer);
        if (scaling == KitScaling::Integer) {
            EXPECT_EQ(to, (FrameRect{5, 5, 160, 120}));
        }
        std::vector<std::uint32_t> want(static_cast<std::size_t>(sw) * sh, 0);
        kit::SoftScaler s;
        s.Configure(80, 60, to, scaling == KitScaling::Smooth);
        s.Scale(frame.pixels.data(), 80, 0, 0, 80, 60, want.data(), sw);
        std::vector<std::uint32_t> got(want.size());
        ASSERT_EQ(SDL_ConvertPixels(sw, sh, surface->format->format, surface->pixels, surface->pitch,
                                    SDL_PIXELFORMAT_RGB888, got.data(), sw * 4),
                  0);
        long differ = 0;
        for (std::size_t i = 0; i < got.size(); ++i) differ += (got[i] & 0xFFFFFF) != want[i];
        EXPECT_EQ(differ, 0) << "scaling " << static_cast<int>(scaling);
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

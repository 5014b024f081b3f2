// Text: exact colour with no antialiasing, the first cell's top-left at (x, y), fixed pitch,
// and glyphs rasterised once.
#include "kit_test_util.h"

namespace {

// The three channels differ, so a kit that swapped red and blue would draw 0xB17118 and no pixel
// would equal Ink.
constexpr KitColor Ink = 0x1871B1;  // (24, 113, 177)

// Gives each test a black 320 by 64 screen. InkBox callers that pass background 0, and the loop
// bounds written as 320 and 64, depend on that mode and clear colour.
class TextTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_EQ(SetScreenMode(320, 64, 32, 60), 0);
        SetClearColor(0, 0, 0);
        ClearDrawTarget();
        // Without a font the kit draws no text; these tests need the one the game ships with.
        DrawFormattedText(0, 0, Ink, "A");
        // The copy is taken before the probe letter is cleared away. Clearing must happen whether
        // or not ink was found, since the tests compare whole screens and a leftover "A" would
        // spoil them.
        std::vector<std::uint32_t> screen = ScreenCopy();
        bool any = std::find(screen.begin(), screen.end(), Ink) != screen.end();
        ClearDrawTarget();
        if (!any) GTEST_SKIP() << "no Japanese fixed-pitch font installed";
    }
    // A half-open box: right and bottom lie one past the last ink pixel. The start values make the
    // first pixel win every comparison, so a single pixel at (10, 20) gives 10, 20, 11, 21. With
    // no ink, count stays 0 and right and bottom stay -1.
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
    };
    // Scans the whole screen, so besides measuring the text it fails on each pixel of a third
    // colour. That is how a blended, antialiased edge would show up.
    static Box InkBox(std::uint32_t ink, std::uint32_t background) {
        Box b;
        int w, h;
        const std::uint32_t* px;
        KitScreen(&w, &h, &px);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t p = px[y * w + x];
                if (p == ink) {
                    b.left = std::min(b.left, x), b.top = std::min(b.top, y);
                    b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
                    ++b.count;
                } else {
                    EXPECT_EQ(p, background) << "a pixel of neither text nor background at " << x << "," << y;
                }
            }
        return b;
    }
};

TEST_F(TextTest, EveryPixelHasExactlyTheColour) {
    const char* text = "Brakmoor 残り時間 %02d:%02d 浸水";
    DrawFormattedText(10, 20, Ink, text, 1, 5);
    Box b = InkBox(Ink, 0);
    EXPECT_GT(b.count, 200);
    // Inside the cells: 8 pixels a half-width character, 16 a full-width one; 16 high, and
    // one row more for the face's deepest descent.
    EXPECT_GE(b.left, 10);
    EXPECT_GE(b.top, 20);
    // The string becomes "Brakmoor 残り時間 01:05 浸水": 16 half-width characters, spaces included, and
    // 6 full-width ones. That is 128 + 96 = 224 pixels, so the ink must end by x = 234.
    EXPECT_LE(b.right, 10 + 8 * 16 + 16 * 6);
    EXPECT_LE(b.bottom, 20 + 17);

    // Over a coloured background too: the background stays, the text is the colour.
    DrawFilledBox(0, 0, 320, 64, MakeColor(200, 30, 90));
    // The returned box is not needed here, because the pixel check inside InkBox is the test.
    DrawFormattedText(10, 20, MakeColor(255, 255, 255), "HP 100%%");
    InkBox(0xFFFFFF, MakeColor(200, 30, 90));
}

// The single letters are placed at the sums of the cell widths before them: 0, 8, 16, and 32 after
// the 16-pixel 時. Equal screens mean that a glyph's own shape never shifts its neighbour.
TEST_F(TextTest, FixedPitchCellsComposeAString) {
    DrawFormattedText(0, 0, Ink, "W");
    DrawFormattedText(8, 0, Ink, "i");
    DrawFormattedText(16, 0, Ink, "時");
    DrawFormattedText(32, 0, Ink, "m");
    std::vector<std::uint32_t> pieces = ScreenCopy();
    ClearDrawTarget();
    DrawFormattedText(0, 0, Ink, "Wi時m");
    EXPECT_EQ(ScreenCopy(), pieces);
}

TEST_F(TextTest, TopLeftIsTheFirstCell) {
    DrawFormattedText(0, 0, Ink, "Ag");
    std::vector<std::uint32_t> atOrigin = ScreenCopy();
    ClearDrawTarget();
    DrawFormattedText(37, 11, Ink, "Ag");
    std::vector<std::uint32_t> moved = ScreenCopy();
    // Each pixel at (x, y) must reappear at (x + 37, y + 11). The bounds stop where the shifted
    // position would leave the screen, at x = 282 and y = 52.
    for (int y = 0; y + 11 < 64; ++y)
        for (int x = 0; x + 37 < 320; ++x) ASSERT_EQ(moved[(y + 11) * 320 + x + 37], atOrigin[y * 320 + x]);
}

TEST_F(TextTest, LineFeedIsACharacterNotABreak) {
    DrawFormattedText(0, 0, Ink, "A\nB");
    Box b = InkBox(Ink, 0);
    EXPECT_LE(b.bottom, 17) << "nothing is drawn on a second line";
    // A fills x 0 to 7, the line feed takes 8 to 15, and B starts at 16, so its ink must push
    // right to at least 17.
    EXPECT_GE(b.right, 17) << "B sits in the third cell";
}

TEST_F(TextTest, TextIsClippedAtTheEdges) {
    DrawFormattedText(-5, -7, Ink, "Edge 端");
    // Only 10 columns and 8 rows of the screen remain from (310, 56), so this text is cut at the
    // right and bottom, as the one before is cut at the left and top.
    DrawFormattedText(310, 56, Ink, "Edge 端");
    DrawFormattedText(-100000, 100000, Ink, "far");
    Box b = InkBox(Ink, 0);
    EXPECT_GT(b.count, 0);
}

TEST_F(TextTest, RepeatedTextAllocatesNothing) {
    // The literal digits put every digit into the warm-up frame, so no number printed in the loop
    // needs a new glyph. The loop's strings are also never longer than this one, since i stays
    // below 100.
    DrawFormattedText(0, 0, Ink, "残り時間 %d:%02d 浸水 0123456789", 12, 34);
    PresentBackBuffer();  // the glyphs are made as the frame is drawn
    long long before = AllocationCount();
    for (int i = 0; i < 100; ++i) {
        ClearDrawTarget();
        DrawFormattedText(0, i % 40, Ink, "残り時間 %d:%02d 浸水 0123456789", i, i % 60);
        PresentBackBuffer();
    }
    EXPECT_EQ(AllocationCount(), before);
}

TEST_F(TextTest, RecordedTextIsTheFormattedText) {
    std::vector<KitDrawOp> seen;
    // The draws are copied inside the hook, while the frame is being presented, and the checks
    // below read that copy.
    HeadlessSetFrameHook([&seen](int) { seen = KitFrameDraws(); });
    KitRecordDraws(true);
    DrawFormattedText(3, 4, MakeColor(1, 2, 3), "ステージ %d  %03d", 7, 42);
    PresentBackBuffer();
    // Has to be fatal, because the lines below index seen[0].
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, KitDrawOp::Text);
    EXPECT_EQ(seen[0].text, "ステージ 7  042");
    EXPECT_EQ(std::make_tuple(seen[0].x1, seen[0].y1, seen[0].r, seen[0].g, seen[0].b),
              std::make_tuple(3, 4, 1, 2, 3));
}

}  // namespace

namespace {

// With no font at all, text draws nothing, the log says so, and the game runs on.
TEST(NoFontTest, TextDrawsNothingAndTheLogSaysSo) {
    auto home = std::filesystem::current_path();
    common::TempDir dir("kit-nofont");
    std::filesystem::current_path(dir.Path());
    // The configuration names no font folder, so fontconfig has nothing to find. The temporary
    // stream closes at the end of the statement, so the file is complete before anything reads it.
    std::ofstream("fonts.conf")
        << "<?xml version=\"1.0\"?>\n<fontconfig><cachedir>cache</cachedir></fontconfig>\n";
    const char* old = std::getenv("FONTCONFIG_FILE");
    // The value is copied because setenv may invalidate the pointer from getenv. Afterwards old
    // only tells whether the variable was set.
    std::string saved = old ? old : "";
    setenv("FONTCONFIG_FILE", (std::filesystem::current_path() / "fonts.conf").c_str(), 1);

    KitReset();
    KitSelectBackend(KitBackend::Headless);
    ASSERT_EQ(InitKit(), 0);
    SetScreenMode(64, 32, 32, 60);
    SetClearColor(0, 0, 0);
    ClearDrawTarget();
    EXPECT_EQ(DrawFormattedText(0, 0, 0xFFFFFF, "no font %d", 1), 0);
    int w, h;
    const std::uint32_t* px;
    KitScreen(&w, &h, &px);
    EXPECT_TRUE(std::all_of(px, px + w * h, [](std::uint32_t p) { return p == 0; }));
    EndKit();
    // The relative name works because the working directory is still the temporary folder.
    std::ifstream log("Log.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("no Japanese fixed-pitch font"), std::string::npos) << text;

    // A variable that was unset must be unset again, not left as an empty string, which later
    // tests in this process would see as a value.
    if (old)
        setenv("FONTCONFIG_FILE", saved.c_str(), 1);
    else
        unsetenv("FONTCONFIG_FILE");
    KitReset();
    std::filesystem::current_path(home);
}

}  // namespace

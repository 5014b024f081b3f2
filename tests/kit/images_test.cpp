// Pictures: decoding by content, the colour key taken at load, alpha blending, tile cutting,
// clipping and handles that name nothing.
#include <chrono>
#include <climits>

#include "kit_test_util.h"

namespace {

constexpr std::uint32_t Key = 0x28BE28;      // (40, 190, 40)
// One step away from Key in blue alone, the smallest difference a colour can have, so any
// tolerance in the key comparison shows up.
constexpr std::uint32_t NearKey = 0x28BE29;  // (40, 190, 41)
// None of the strip's colours is pure blue, so a pixel that still has this value was not drawn on.
constexpr std::uint32_t Back = 0x0000FF;     // what the screen is cleared to

// Gives each picture test a small blue screen. The base SetUp has to come first, since it starts
// the kit that the calls after it need.
class ImageTest : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        ASSERT_EQ(SetScreenMode(32, 24, 32, 60), 0);
        SetClearColor(0, 0, 255);
        ClearDrawTarget();
    }
};

// A 4 x 1 strip: key, near key, black, red.
const std::vector<std::uint32_t> strip = {Key, NearKey, 0x000000, 0xFF0000};

TEST_F(ImageTest, ColourKeyIsExactAndTakenAtLoad) {
    SaveBmp("strip.bmp", 4, 1, strip);
    SetTransparentColor(40, 190, 40);
    int keyed = LoadImageFile("strip.bmp");
    SetTransparentColor(40, 190, 41);
    // The same file loaded again gets a handle of its own with its own key. It does not share the
    // picture loaded before.
    int nearKeyed = LoadImageFile("strip.bmp");
    ASSERT_GT(keyed, 0);
    ASSERT_GT(nearKeyed, keyed);

    // By now the current key is the near colour, yet this picture still skips the colour that was
    // the key when it was loaded.
    DrawImage(0, 0, keyed, true);
    EXPECT_EQ(Pixel(0, 0), Back) << "the key colour is skipped";
    EXPECT_EQ(Pixel(1, 0), NearKey) << "a near colour is drawn";
    EXPECT_EQ(Pixel(2, 0), 0u);
    EXPECT_EQ(Pixel(3, 0), 0xFF0000u);

    DrawImage(0, 1, nearKeyed, true);
    EXPECT_EQ(Pixel(0, 1), Key) << "the key in force at load counts, not the current one";
    EXPECT_EQ(Pixel(1, 1), Back);

    DrawImage(0, 2, keyed, false);
    // The row includes the key colour and black, so neither the key set at load nor the default
    // black is skipped.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, 2), strip[x]) << "transparency off draws every pixel";
}

TEST_F(ImageTest, ScreenModeDiscardsPicturesAndResetsTheKey) {
    SaveBmp("strip.bmp", 4, 1, strip);
    SetTransparentColor(40, 190, 40);
    int before = LoadImageFile("strip.bmp");
    ASSERT_GT(before, 0);
    ASSERT_EQ(SetScreenMode(32, 24, 16, 60), 0);
    // The clear colour from SetUp outlives the mode change, so the screen is blue again here and
    // Back remains the value to compare with.
    ClearDrawTarget();
    // A null second argument asks only whether the handle names a picture, without fetching its
    // source.
    EXPECT_FALSE(KitImageSource(before, nullptr));
    DrawImage(0, 0, before, true);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(x, 0), Back) << "an old handle names nothing";

    int after = LoadImageFile("strip.bmp");
    ASSERT_GT(after, 0);
    DrawImage(0, 0, after, true);
    // No key is set after the mode change, so the old key colour is drawn and the black third
    // pixel is skipped instead. The exact value also shows that 16-bit mode does not round
    // colours.
    EXPECT_EQ(Pixel(0, 0), Key) << "the key is black again";
    EXPECT_EQ(Pixel(2, 0), Back);
}

TEST_F(ImageTest, OwnAlphaChannelIsBlendedAndIgnoresTheKey) {
    // Over blue: opaque key colour, half red, fully clear, opaque white.
    SavePngRgba("alpha.png", 4, 1, {0xFF000000 | Key, 0x80FF0000, 0x00FF0000, 0xFFFFFFFF});
    // The key matches the first pixel on purpose. That pixel is opaque in the file, so it has to
    // be drawn all the same.
    SetTransparentColor(40, 190, 40);
    int h = LoadImageFile("alpha.png");
    ASSERT_GT(h, 0);
    DrawImage(0, 0, h, true);
    EXPECT_EQ(Pixel(0, 0), Key);
    EXPECT_EQ(Pixel(1, 0), 0x80007Fu) << "(255*128 + 0*127) / 255 and (0*128 + 255*127) / 255, rounded";
    EXPECT_EQ(Pixel(2, 0), Back);
    EXPECT_EQ(Pixel(3, 0), 0xFFFFFFu);

    DrawImage(0, 1, h, false);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000u) << "transparency off draws the colour alone";
    // Fully clear in the file, but its red is still stored and appears once alpha is left out.
    EXPECT_EQ(Pixel(2, 1), 0xFF0000u);
}

TEST_F(ImageTest, FormatComesFromTheContentsNotTheName) {
    SaveBmp("real.bmp", 4, 1, strip);
    SavePngRgba("real.png", 4, 1, {0xFF112233, 0xFF445566, 0xFF778899, 0xFFAABBCC});
    // The two names are swapped, so a loader that trusted the extension would hand each file to
    // the wrong decoder.
    std::filesystem::rename("real.bmp", "named.png");
    std::filesystem::rename("real.png", "named.bmp");
    SetTransparentColor(0, 0, 0);
    int bmp = LoadImageFile("named.png");
    int png = LoadImageFile("named.bmp");
    ASSERT_GT(bmp, 0);
    ASSERT_GT(png, 0);
    DrawImage(0, 0, bmp, false);
    DrawImage(0, 1, png, false);
    // Red is the fourth pixel of the strip, so this handle holds the BMP although its name ends in
    // .png. The check below does the same for the PNG.
    EXPECT_EQ(Pixel(3, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(0, 1), 0x112233u);
}

TEST_F(ImageTest, BadFilesLoadAsNothing) {
    // A BMP header declaring 100000 x 100000 pixels, with no pixels behind it.
    std::string hugeBmp(54, '\0');
    auto put32 = [](std::string& s, int at, std::uint32_t v) {
        // BMP numbers are stored low byte first: 100000 is 0x000186A0 and becomes A0 86 01 00.
        for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i) & 0xFF);
    };
    hugeBmp[0] = 'B';
    hugeBmp[1] = 'M';
    // Pixel data starts at 54, after the 14-byte file header and the 40-byte info header whose
    // size comes next. Width and height follow at 18 and 22, the plane count at 26 and the bits
    // per pixel at 28. With valid fields all round, only the size is unreasonable: about 30 GB of
    // pixels.
    put32(hugeBmp, 10, 54);
    put32(hugeBmp, 14, 40);
    put32(hugeBmp, 18, 100000);
    put32(hugeBmp, 22, 100000);
    hugeBmp[26] = 1;
    hugeBmp[28] = 24;
    // The same for a PNG's IHDR.
    std::string hugePng("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0\0\0\0\0",
                        33);

    SaveBmp("good.bmp", 4, 1, strip);
    std::string good = ReadFile("good.bmp");
    // The cut at 40 bytes falls inside the 54-byte BMP header. The cut of 6 bytes removes half of
    // the 12-byte pixel row and leaves the header whole.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty.bmp", ""},
        {"text.bmp", "this is not a picture\r\n"},
        {"truncated.bmp", good.substr(0, 40)},
        {"cut pixels.bmp", good.substr(0, good.size() - 6)},
        {"huge.bmp", hugeBmp},
        {"huge.png", hugePng},
        {"png head only.png", good.substr(0, 0) + "\x89PNG\r\n\x1a\n"},
        {"jpeg head only.jpg", "\xff\xd8\xff\xe0\0\x10JFIF"},
    };
    auto start = std::chrono::steady_clock::now();
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFile(name, bytes);
        int h = LoadImageFile(name);
        // The handle may be -1 or a real one here, and DrawImage has to cope with both.
        if (std::string(name) == "cut pixels.bmp") {
            // A decoder may accept a short pixel array; it must not crash or read past it.
            DrawImage(0, 0, h, true);
        } else {
            EXPECT_EQ(h, -1);
        }
    }
    EXPECT_EQ(LoadImageFile("missing.bmp"), -1);
    std::filesystem::create_directory("folder.bmp");
    EXPECT_EQ(LoadImageFile("folder.bmp"), -1);
    // Bounds all the loads together. Filling or reading the ten thousand million pixels that each
    // huge header declares would take far longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    std::string log = ReadFile("Log.txt");
    EXPECT_NE(log.find("huge.bmp"), std::string::npos) << "failed loads are logged:\n" << log;
    EXPECT_NE(log.find("missing.bmp"), std::string::npos);
}

TEST_F(ImageTest, HandlesThatNameNothingDrawNothing) {
    SaveBmp("strip.bmp", 4, 1, strip);
    int h = LoadImageFile("strip.bmp");
    ASSERT_GT(h, 0);
    std::vector<std::uint32_t> before = ScreenCopy();
    // Only one picture has been loaded, so h + 1 is the first number not yet given out. The others
    // cover zero, negatives and both ends of int, where an unchecked table index would go wrong.
    for (int bad : {0, -1, h + 1, h + 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(bad);
        DrawImage(0, 0, bad, true);
        DrawImage(0, 0, bad, false);
        EXPECT_FALSE(KitImageSource(bad, nullptr));
    }
    EXPECT_EQ(ScreenCopy(), before);
}

TEST_F(ImageTest, PicturesAreClippedToTheScreen) {
    std::vector<std::uint32_t> px(5 * 5);
    // The red values run from 1 to 25, so each pixel can be told from the rest and none is black,
    // which is the key by default.
    for (int i = 0; i < 25; ++i) px[i] = 0x010000u * (i + 1);
    SaveBmp("grid.bmp", 5, 5, px);
    int h = LoadImageFile("grid.bmp");
    ASSERT_GT(h, 0);
    // Screen (0, 0) shows picture pixel (3, 2), index 13. Two columns and three rows remain
    // visible, so screen x = 2 is already background.
    DrawImage(-3, -2, h, true);
    EXPECT_EQ(Pixel(0, 0), px[2 * 5 + 3]);
    EXPECT_EQ(Pixel(1, 2), px[4 * 5 + 4]);
    EXPECT_EQ(Pixel(2, 0), Back);
    // The opposite corner: only the picture's top left 2 x 2 pixels fit, and (31, 23) shows its
    // pixel (1, 1).
    DrawImage(30, 22, h, false);
    EXPECT_EQ(Pixel(31, 23), px[1 * 5 + 1]);
    EXPECT_EQ(Pixel(29, 23), Back);
    std::vector<std::uint32_t> before = ScreenCopy();
    // At x = INT_MAX, adding the width of 5 would overflow an int, so the clipping must avoid that
    // sum. At -5 and 32 the picture lies just outside the edges, where a limit wrong by one would
    // draw a column.
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {INT_MAX, 0}, {INT_MIN, 0}, {0, INT_MAX}, {INT_MIN, INT_MIN}, {-5, 0}, {32, 0}})
        DrawImage(x, y, h, true);
    EXPECT_EQ(ScreenCopy(), before);
}

class TileSheetTest : public ImageTest {
protected:
    // A 70 x 40 sheet of 32 x 32 tiles, 3 across and 2 down; the last column and row are cut
    // short (6 and 8 pixels). Each tile place has its own colour.
    static std::uint32_t Colour(int tile) { return 0x101010u * static_cast<std::uint32_t>(tile + 1); }
    void SetUp() override {
        ImageTest::SetUp();
        std::vector<std::uint32_t> px(70 * 40);
        // Integer division finds the tile place: pixel (64, 32) gives 32 / 32 * 3 + 64 / 32 = 5,
        // the short tile in the corner.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 70; ++x) px[y * 70 + x] = Colour(y / 32 * 3 + x / 32);
        SaveBmp("sheet.bmp", 70, 40, px);
    }
    // Measures from the screen's origin to the farthest pixel of the colour, so the tile must have
    // been drawn at (0, 0) on a cleared screen. Returns 0 x 0 if the colour is absent.
    std::pair<int, int> InkedSize(std::uint32_t colour) {
        int w = 0, h = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                if (Pixel(x, y) == colour) w = std::max(w, x + 1), h = std::max(h, y + 1);
        return {w, h};
    }
};

TEST_F(TileSheetTest, CutsLeftToRightThenDownAndStopsAtTotal) {
    int handles[8];
    // A marker value, so that an entry the loader never wrote can be recognised afterwards.
    std::fill(std::begin(handles), std::end(handles), 4242);
    // The 3 x 2 grid has six places but the total is 5, so the count has to stop the cutting
    // before the grid does.
    ASSERT_EQ(LoadTileSheet("sheet.bmp", 5, 3, 2, 32, 32, handles), 0);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_GT(handles[i], 0);
        std::string src;
        ASSERT_TRUE(KitImageSource(handles[i], &src));
        EXPECT_EQ(src, "sheet.bmp#" + std::to_string(i));
        ClearDrawTarget();
        DrawImage(0, 0, handles[i], true);
        // Tile 2 is 6 wide and 24 high, tile 4 is 32 wide and 8 high. Column and row follow from i
        // % 3 and i / 3.
        std::pair<int, int> size = {i % 3 == 2 ? 6 : 32, i >= 3 ? 8 : 24};  // the screen is 24 high
        EXPECT_EQ(InkedSize(Colour(i)), size);
    }
    EXPECT_EQ(handles[5], 4242) << "nothing is stored past total";
}

TEST_F(TileSheetTest, ATileStartingOutsideTheSheetFailsTheWholeLoad) {
    int handles[7];
    std::fill(std::begin(handles), std::end(handles), 4242);
    // Tile 6 would start at y = 64 on a sheet 40 high. The six before it all start inside, yet
    // none of them may remain usable.
    EXPECT_EQ(LoadTileSheet("sheet.bmp", 7, 3, 3, 32, 32, handles), -1);
    // Accepts whatever the failed load leaves in the array, untouched or overwritten, as long as
    // it names no picture.
    for (int h : handles) {
        EXPECT_FALSE(KitImageSource(h, nullptr));
        DrawImage(0, 0, h, true);
    }
    // ASSERT ends the test at the first wrong pixel instead of reporting up to 768 of them.
    for (std::uint32_t p : ScreenCopy()) ASSERT_EQ(p, Back);

    int missing[3] = {4242, 4242, 4242};
    EXPECT_EQ(LoadTileSheet("missing.bmp", 3, 3, 1, 32, 32, missing), -1);
    for (int h : missing) EXPECT_FALSE(KitImageSource(h, nullptr));
}

TEST_F(ImageTest, DrawingALoadedPictureAllocatesNothing) {
    SaveBmp("strip.bmp", 4, 1, strip);
    SetTransparentColor(40, 190, 40);
    int keyed = LoadImageFile("strip.bmp");
    SavePngRgba("alpha.png", 2, 1, {0x80FF0000, 0xFF00FF00});
    int blended = LoadImageFile("alpha.png");
    // Loading may allocate, so it is done before this reading. The counter covers the whole
    // process, so nothing in the loop may allocate, the test's own code included.
    long long before = AllocationCount();
    for (int i = 0; i < 100; ++i) {
        ClearDrawTarget();
        // At x = 29 the 4-pixel strip passes the right edge of the 32-pixel screen, so the clipped
        // path is covered as well.
        DrawImage(i % 30, i % 20, keyed, true);
        DrawImage(i % 30, 3, blended, true);
        DrawFilledBox(0, 0, 5, 5, 0x00FF00);
        DrawLineSegment(0, 0, 31, 23, 0xFFFFFF);
        PresentBackBuffer();
    }
    EXPECT_EQ(AllocationCount(), before);
}

TEST_F(ImageTest, RecordsDrawsWithTheirSources) {
    SaveBmp("strip.bmp", 4, 1, strip);
    int h = LoadImageFile("strip.bmp");
    std::vector<KitDrawOp> seen;
    // The hook has to copy the list, because it is emptied once the hook returns.
    HeadlessSetFrameHook([&seen](int) { seen = KitFrameDraws(); });
    KitRecordDraws(true);
    ClearDrawTarget();
    DrawImage(3, 4, h, true);
    // A draw with a bad handle puts nothing on the screen but is still recorded, without a source.
    DrawImage(5, 6, -1, true);
    DrawFilledBox(7, 8, 1, 2, MakeColor(1, 2, 3));
    DrawLineSegment(1, 1, 9, 9, MakeColor(4, 5, 6));
    PresentBackBuffer();
    EXPECT_TRUE(KitFrameDraws().empty()) << "the list starts over after the frame hook";
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(seen[0].kind, KitDrawOp::Clear);
    EXPECT_EQ(seen[1].kind, KitDrawOp::Image);
    EXPECT_TRUE(seen[1].hasSrc);
    EXPECT_EQ(seen[1].src, "strip.bmp");
    EXPECT_EQ(seen[1].x1, 3);
    EXPECT_EQ(seen[1].y1, 4);
    EXPECT_FALSE(seen[2].hasSrc);
    EXPECT_EQ(seen[3].kind, KitDrawOp::Box);
    // The corners are recorded as passed, not sorted, even though the second lies above and to the
    // left of the first.
    EXPECT_EQ(std::make_tuple(seen[3].x1, seen[3].y1, seen[3].x2, seen[3].y2), std::make_tuple(7, 8, 1, 2));
    EXPECT_EQ(std::make_tuple(seen[3].r, seen[3].g, seen[3].b), std::make_tuple(1, 2, 3));
    EXPECT_EQ(seen[4].kind, KitDrawOp::Line);
    EXPECT_EQ(seen[4].b, 6);
}

TEST_F(ImageTest, ScreenshotIsAnRgbPngOfTheScreen) {
    DrawFilledBox(0, 0, 3, 2, MakeColor(10, 20, 30));
    PresentBackBuffer();
    ASSERT_TRUE(KitSaveScreenshot("shot.png"));
    SDL_Surface* s = IMG_Load("shot.png");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->w, 32);
    EXPECT_EQ(s->h, 24);
    EXPECT_EQ(s->format->Amask, 0u) << "no alpha channel";
    std::string bytes = ReadFile("shot.png");
    // Byte 25 follows 8 bytes of signature, 8 of chunk length and type, 4 each of width and
    // height, and 1 of bit depth.
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(bytes[25], 2) << "PNG colour type 2: RGB";
    // Converts to a known 32-bit layout, so that the pixels can be read as whole numbers whatever
    // format the loader chose. The top byte carries no colour and is masked off below.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB888, 0);
    auto* row0 = static_cast<Uint32*>(rgb->pixels);
    EXPECT_EQ(row0[0] & 0xFFFFFF, 0x0A141Eu);
    // The box runs from x = 0 to 3 without its right edge, so pixel 3 is still background.
    EXPECT_EQ(row0[3] & 0xFFFFFF, Back);
    SDL_FreeSurface(rgb);
    // The conversion made a second surface, so both have to be freed.
    SDL_FreeSurface(s);
}

}  // namespace

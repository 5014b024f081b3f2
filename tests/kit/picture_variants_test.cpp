// Pictures as players' editors save them: each variant is made by ImageMagick at test time, loaded
// by the game itself as its title picture and as its tile sheet, and compared pixel by pixel with
// ImageMagick's own decoding of the same file.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/run.h"
#include "common/temp_dir.h"
#include "game.h"
#include "kit_control.h"

namespace fs = std::filesystem;

namespace {

constexpr int Width = 320, Height = 128;  // exactly the game's tile sheet
constexpr std::uint32_t Key = 0x28BE28;   // the game's colour key, (40, 190, 40)
constexpr std::uint32_t Backdrop = 0x3050A0;
constexpr int SheetLeft = 40, SheetTop = 300;

using Args = std::vector<std::string>;
using common::ReadFile;
using common::WriteFile;

// ImageMagick's convert, run in `folder`.
void Convert(Args args, const fs::path& folder) {
    args.insert(args.begin(), "convert");
    common::RunResult run = common::RunProgram(args, folder);
    ASSERT_EQ(run.exitCode, 0) << run;
}

std::uint32_t Le32(const std::string& b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
           static_cast<std::uint8_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}
void Put32(std::string& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

// ImageMagick writes bottom-up BMPs only: turn one into a top-down file (negative height, rows
// in reading order).
void MakeTopDown(const fs::path& path) {
    std::string b = ReadFile(path);
    std::uint32_t offset = Le32(b, 10), bits = static_cast<std::uint8_t>(b[28]);
    std::int32_t h = static_cast<std::int32_t>(Le32(b, 22));
    std::size_t stride = (Le32(b, 18) * bits + 31) / 32 * 4;
    std::string rows = b.substr(offset, stride * h), flipped;
    for (int y = h - 1; y >= 0; --y) flipped += rows.substr(stride * y, stride);
    b.replace(offset, stride * h, flipped);
    Put32(b, 22, static_cast<std::uint32_t>(-h));
    WriteFile(path, b);
}

// A 32-bit BMP with colour masks but no alpha mask: the fourth byte of each pixel is padding.
void DropAlphaMask(const fs::path& path) {
    std::string b = ReadFile(path);
    Put32(b, 14 + 40 + 12, 0);
    WriteFile(path, b);
}

enum Patch { NoPatch, TopDown, NoAlphaMask };

struct Variant {
    const char* name;
    const char* source;   // one of the pictures made in SetUpTestSuite
    const char* options;  // ImageMagick options and the output format prefix
    bool alpha;           // the file declares an alpha channel
    bool lossy;
    Patch patch = NoPatch;
};

void PrintTo(const Variant& v, std::ostream* os) {
    *os << v.name << " (" << v.source << " through '" << v.options << "')";
}

const Variant Variants[] = {
    {"Bmp1BitPalette", "two.png", "-type Palette BMP3:", false, false},
    {"Bmp4BitPalette", "few.png", "-type Palette -compress None BMP3:", false, false},
    {"Bmp8BitPalette", "many.png", "-type Palette -compress None BMP3:", false, false},
    {"Bmp8BitRle", "many.png", "-type Palette -compress RLE BMP3:", false, false},
    {"Bmp16Bit565", "full.png", "-define bmp:subtype=RGB565 BMP:", false, false},
    {"Bmp16Bit555", "full.png", "-define bmp:subtype=RGB555 BMP:", false, false},
    {"Bmp24Bit", "full.png", "-type TrueColor BMP3:", false, false},
    {"Bmp24BitTopDown", "full.png", "-type TrueColor BMP3:", false, false, TopDown},
    {"Bmp32BitAlpha", "alpha.png", "-type TrueColorAlpha BMP:", true, false},
    {"Bmp32BitAlphaTopDown", "alpha.png", "-type TrueColorAlpha BMP:", true, false, TopDown},
    // The fourth byte holds the alpha.png's alpha, which these headers do not declare.
    {"Bmp32BitNoAlphaV3", "alpha.png", "-define bmp3:alpha=true BMP3:", false, false},
    {"Bmp32BitNoAlphaMask", "alpha.png", "-type TrueColorAlpha BMP:", false, false, NoAlphaMask},
    {"PngPalette", "few.png", "-define png:color-type=3 PNG:", false, false},
    {"PngPaletteTrns", "binary.png", "-define png:color-type=3 PNG8:", true, false},
    {"PngPaletteTrnsBlended", "alpha.png", "-colors 200 -define png:color-type=3 PNG8:", true, false},
    {"PngGrey", "full.png", "-colorspace Gray -define png:color-type=0 PNG:", false, false},
    {"PngGreyAlpha", "alpha.png", "-colorspace Gray -define png:color-type=4 PNG:", true, false},
    {"PngRgb", "full.png", "-define png:color-type=2 PNG:", false, false},
    {"PngRgbTrns", "few.png", "-transparent white -define png:color-type=2 PNG:", true, false},
    {"PngRgba", "alpha.png", "-define png:color-type=6 PNG:", true, false},
    {"PngRgb16", "deep.png", "-define png:color-type=2 -define png:bit-depth=16 PNG48:", false, false},
    {"PngRgba16", "deepalpha.png", "-define png:color-type=6 -define png:bit-depth=16 PNG64:", true, false},
    {"PngInterlaced", "alpha.png", "-interlace PNG -define png:color-type=6 PNG:", true, false},
    {"JpegBaseline", "full.png", "-quality 92 JPEG:", false, true},
    {"JpegProgressive", "full.png", "-quality 92 -interlace JPEG JPEG:", false, true},
    {"JpegGrey", "full.png", "-colorspace Gray -quality 92 JPEG:", false, true},
};

class PictureVariants : public ::testing::TestWithParam<Variant> {
protected:
    static void SetUpTestSuite() {
        if (!common::ProgramInstalled("convert")) return;  // each test skips
        temp_ = std::make_unique<common::TempDir>("picture-variants");
        fs::create_directories(*temp_ / "graphic");
        const std::string size = std::to_string(Width) + "x" + std::to_string(Height);
        const std::string key = "rgb(40,190,40)", nearKey = "rgb(40,190,41)";
        // Two colours; a few; a few dozen; a smooth blend; each with key and near-key areas.
        const Args sources[] = {
            {"-size", size, "xc:white", "+antialias", "-fill", key, "-draw", "rectangle 0,0 100,60", "-draw",
             "circle 200,64 230,64", "two.png"},
            {"-size",     size,
             "xc:" + key, "+antialias",
             "-fill",     nearKey,
             "-draw",     "rectangle 0,0 31,31",
             "-fill",     "red",
             "-draw",     "rectangle 32,0 70,40",
             "-fill",     "rgb(0,0,128)",
             "-draw",     "rectangle 100,0 130,127",
             "-fill",     "rgb(250,240,10)",
             "-draw",     "rectangle 140,40 200,90",
             "-fill",     "white",
             "-draw",     "rectangle 210,100 319,127",
             "-fill",     "black",
             "-draw",     "circle 260,40 290,40",
             "few.png"},
            {"-size",
             size,
             "gradient:rgb(10,20,200)-rgb(250,180,0)",
             "+antialias",
             "-fill",
             key,
             "-draw",
             "rectangle 10,10 60,50",
             "-draw",
             "rectangle 150,70 170,127",
             "-fill",
             nearKey,
             "-draw",
             "rectangle 70,10 90,50",
             "-fill",
             "rgb(40,191,40)",
             "-draw",
             "rectangle 100,10 110,50",
             "-depth",
             "8",
             "full.png"},
            {"full.png", "-posterize", "8", "+antialias", "-fill", key, "-draw", "rectangle 10,10 60,50",
             "many.png"},
            // Alpha from opaque to clear across the picture, a clear patch and an opaque key patch.
            {"full.png",
             "(",
             "-size",
             "128x320",
             "gradient:white-black",
             "-rotate",
             "90",
             ")",
             "-alpha",
             "off",
             "-compose",
             "CopyOpacity",
             "-composite",
             "-compose",
             "Over",
             "-region",
             "41x41+200+20",
             "-alpha",
             "transparent",
             "+region",
             "+antialias",
             "-fill",
             "rgba(40,190,40,1)",
             "-draw",
             "rectangle 250,20 300,60",
             "-depth",
             "8",
             "alpha.png"},
            {"few.png", "-alpha", "set", "-region", "80x31+240+0", "-alpha", "transparent", "+region",
             "binary.png"},
            // 16 bits per sample, most of them not an exact 8-bit value.
            {"-depth", "16", "-size", size, "gradient:rgb(3%,41%,77%)-rgb(93%,12%,29%)", "deep.png"},
            {"deep.png", "(", "-depth", "16", "-size", size, "gradient:white-rgb(10,10,10)", ")", "-alpha",
             "off", "-compose", "CopyOpacity", "-composite", "deepalpha.png"},
        };
        for (const Args& source : sources) Convert(source, temp_->Path());
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(), ec);
        temp_.reset();
    }
    void SetUp() override {
        if (!temp_) GTEST_SKIP() << "ImageMagick's convert is not installed";
        fs::current_path(temp_->Path());
    }
    void TearDown() override {
        std::error_code ec;
        fs::current_path(home_, ec);
    }

    // ImageMagick's decoding: 8-bit RGBA, row by row.
    static std::vector<std::uint32_t> Reference(const std::string& file) {
        std::string raw = "reference.rgba";
        Convert({file, "-depth", "8", "RGBA:" + raw}, temp_->Path());
        std::string b = ReadFile(raw);
        EXPECT_EQ(b.size(), std::size_t{Width} * Height * 4);
        std::vector<std::uint32_t> argb(b.size() / 4);
        for (std::size_t i = 0; i < argb.size(); ++i) {
            auto c = [&](int k) {
                return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[4 * i + k]));
            };
            argb[i] = c(3) << 24 | c(0) << 16 | c(1) << 8 | c(2);
        }
        return argb;
    }

    static std::unique_ptr<common::TempDir> temp_;
    fs::path home_ = fs::current_path();
};
std::unique_ptr<common::TempDir> PictureVariants::temp_;

// What a pixel of the picture shows over `behind`, as the game is to draw it.
std::uint32_t Over(std::uint32_t argb, std::uint32_t behind, bool alpha) {
    if (!alpha) return (argb & 0xFFFFFF) == Key ? behind : argb & 0xFFFFFF;
    std::uint32_t a = argb >> 24, out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        std::uint32_t s = argb >> shift & 0xFF, d = behind >> shift & 0xFF;
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Compares a screen area with the expected pixels: every pixel exact, or for a lossy file the
// mean difference per sample.
void Compare(const char* what, const Variant& v, const std::vector<std::uint32_t>& screen, int screenWidth,
             int left, int top, const std::vector<std::uint32_t>& expected,
             const std::vector<bool>& covered) {
    long long wrong = 0, sum = 0, samples = 0;
    std::string first;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; ++x) {
            std::size_t i = static_cast<std::size_t>(y) * Width + x;
            if (!covered[i]) continue;
            std::uint32_t got = screen[static_cast<std::size_t>(top + y) * screenWidth + left + x];
            std::uint32_t want = expected[i];
            for (int shift = 0; shift <= 16; shift += 8)
                sum +=
                    std::abs(static_cast<int>(got >> shift & 0xFF) - static_cast<int>(want >> shift & 0xFF));
            samples += 3;
            if (got != want && wrong++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %06X where %06X was expected", x, y, got, want);
                first = text;
            }
        }
    }
    if (v.lossy) {
        EXPECT_LT(static_cast<double>(sum) / samples, 1.5) << what;
    } else {
        EXPECT_EQ(wrong, 0) << what << ": " << wrong << " pixels differ, the first at " << first;
    }
}

TEST_P(PictureVariants, TitleAndTileSheetShowWhatTheFileHolds) {
    const Variant& v = GetParam();
    std::string file = std::string(v.name) + ".picture";
    // The options, then the output format's prefix on the file name.
    Args args = {v.source};
    std::istringstream words(v.options);
    for (std::string word; words >> word;) args.push_back(word);
    args.back() += file;
    Convert(args, temp_->Path());
    ASSERT_FALSE(HasFatalFailure());
    if (v.patch == TopDown) MakeTopDown(file);
    if (v.patch == NoAlphaMask) DropAlphaMask(file);
    std::vector<std::uint32_t> reference = Reference(file);
    ASSERT_EQ(reference.size(), std::size_t{Width} * Height);
    // The game recognises pictures by their contents, whatever their names say.
    fs::copy_file(file, "graphic/タイトル.bmp", fs::copy_options::overwrite_existing);
    fs::copy_file(file, "graphic/マップ.bmp", fs::copy_options::overwrite_existing);

    // Frame 1 loads the pictures, frame 2 shows the title; then the tiles the game cut are laid
    // out in their places on a coloured backdrop.
    std::vector<std::uint32_t> title, sheet;
    int screenWidth = 0;
    KitReset();
    KitSelectBackend(KitBackend::Headless);
    HeadlessSetFrameLimit(2);
    HeadlessSetFrameHook([&](int frame) {
        if (frame != 2) return;
        int w = 0, h = 0;
        const std::uint32_t* px = nullptr;
        KitScreen(&w, &h, &px);
        screenWidth = w;
        title.assign(px, px + static_cast<std::size_t>(w) * h);
        DrawFilledBox(0, 0, w, h, MakeColor(Backdrop >> 16, Backdrop >> 8 & 0xFF, Backdrop & 0xFF));
        for (int i = 0; i < TileCount; ++i)
            DrawImage(SheetLeft + i % 10 * 32, SheetTop + i / 10 * 32, game.tileImages[i], true);
        KitScreen(&w, &h, &px);
        sheet.assign(px, px + static_cast<std::size_t>(w) * h);
    });
    game = GameState{};
    EXPECT_EQ(GameMain(), 0);
    KitReset();
    ASSERT_EQ(screenWidth, 800);
    ASSERT_EQ(title.size(), 800u * 600);

    std::vector<std::uint32_t> onBlack(reference.size()), onBackdrop(reference.size());
    std::vector<bool> all(reference.size(), true), tiles(reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        onBlack[i] = Over(reference[i], 0, v.alpha);
        onBackdrop[i] = Over(reference[i], Backdrop, v.alpha);
        tiles[i] = static_cast<int>(i % Width) / 32 + static_cast<int>(i / Width) / 32 * 10 < TileCount;
    }
    Compare("title", v, title, screenWidth, 0, 0, onBlack, all);
    Compare("tile sheet", v, sheet, screenWidth, SheetLeft, SheetTop, onBackdrop, tiles);
}

INSTANTIATE_TEST_SUITE_P(Files, PictureVariants, ::testing::ValuesIn(Variants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.name; });

}  // namespace

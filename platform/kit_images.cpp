// Pictures: decoded by content with SDL_image, turned at load into our own 0x00RRGGBB
// pixels plus an alpha plane, and drawn into the framebuffer by plain loops.
#include <SDL.h>
#include <SDL_image.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit_internal.h"

namespace kit {

namespace {

// Refused before anything is allocated for them: no picture of this game comes near.
constexpr long long MaxSide = 16384;
// Together the two limits shape what passes: a picture 16384 wide may be at most 1024 high,
// because 16384 * 1024 is exactly 4096 * 4096.
constexpr long long MaxPixels = 4096LL * 4096;
constexpr long MaxFileBytes = 64L << 20;

// The alpha plane runs parallel to rgb, one byte per pixel at the same index. Keyed means that it
// holds only 0 and 255, so drawing can skip or copy without blending.
struct Picture {
    std::string src;
    int width = 0;
    int height = 0;
    enum Kind { Opaque, Keyed, Blended } kind = Opaque;
    PixelVector rgb;                  // 0x00RRGGBB
    std::vector<std::uint8_t> alpha;  // empty when Opaque
};

// A picture's handle is firstHandle plus its index here. Pictures are never removed singly, as
// that would shift the handles of those behind it.
std::vector<Picture> pictures;
int firstHandle = 1;  // handles below this were discarded by a screen-mode change
// Applied while a picture is decoded, not while it is drawn, so a change affects later loads only.
// Compared with the low 24 bits of a pixel.
KitColor transparentColor = 0;

// Rows follow each other without padding: pixel (x, y) is argb[y * width + x], with its alpha in
// the top byte.
struct Decoded {
    int width = 0;
    int height = 0;
    PixelVector argb;
};

// These readers put values together byte by byte, so p needs no alignment and the machine's own
// byte order plays no part. The caller checks that the bytes exist.
std::uint32_t Le16(const std::uint8_t* p) {
    return p[0] | p[1] << 8;
}
std::uint32_t Le32(const std::uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint32_t Be16(const std::uint8_t* p) {
    return p[0] << 8 | p[1];
}
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// The size a picture file says it has, read from its header alone. Only the formats we can
// vet this way are decoded at all.
bool DeclaredSize(const std::uint8_t* p, std::size_t n, long long* w, long long* h, const char** why) {
    static const std::uint8_t pngSig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (n >= 2 && p[0] == 'B' && p[1] == 'M') {
        // The 4-byte height at offset 22 ends at byte 26, the furthest this branch reads.
        if (n < 26) return *why = "truncated BMP header", false;
        // The old 12-byte header stores 16-bit sizes; the later ones store signed 32-bit sizes.
        if (Le32(p + 14) == 12) {
            *w = Le16(p + 18);
            *h = Le16(p + 20);
        } else {
            *w = static_cast<std::int32_t>(Le32(p + 18));
            *h = static_cast<std::int32_t>(Le32(p + 22));
            // A negative height marks a picture stored top row first. In 64 bits even -2147483648
            // can be negated, and the caller's limits then refuse it.
            if (*h < 0) *h = -*h;
        }
        return true;
    }
    if (n >= 8 && std::memcmp(p, pngSig, 8) == 0) {
        // Signature (8), chunk length (4), chunk type (4), then width and height (4 each) make the
        // 24 bytes needed.
        if (n < 24 || std::memcmp(p + 12, "IHDR", 4) != 0) return *why = "truncated PNG header", false;
        *w = Be32(p + 16);
        *h = Be32(p + 20);
        return true;
    }
    if (n >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) {
        // Walks the segments from just after the start marker until one gives the frame size. The
        // loop condition keeps both the marker and the length behind it readable.
        std::size_t i = 2;
        while (i + 4 <= n) {
            if (p[i] != 0xFF) return *why = "damaged JPEG header", false;
            std::uint8_t m = p[i + 1];
            // A marker may be preceded by any number of 0xFF fill bytes; stepping by one lands on
            // the last of them.
            if (m == 0xFF) {
                ++i;
                continue;
            }
            // These markers stand alone. Reading a length after them would take the next marker
            // for one.
            if (m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {
                i += 2;
                continue;
            }
            // The picture's end or the start of its scan data: a frame header has to come before
            // either.
            if (m == 0xD9 || m == 0xDA) break;
            std::size_t len = Be16(p + i + 2);
            // C0 to CF are the frame headers, except C4 (Huffman tables), C8 (reserved) and CC
            // (arithmetic coding conditions), which carry no size.
            if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
                if (i + 9 > n) break;
                *h = Be16(p + i + 5);
                *w = Be16(p + i + 7);
                return true;
            }
            // The length counts its own two bytes but not the marker's. A segment at offset 2 with
            // length 16 therefore puts the next marker at 2 + 2 + 16 = 20.
            if (len < 2) break;
            i += 2 + len;
        }
        return *why = "JPEG without a frame header", false;
    }
    return *why = "not a BMP, PNG or JPEG picture", false;
}

// A BMP has an alpha channel only when its header gives one a mask. SDL takes the fourth byte of
// every 32-bit pixel for alpha, even where the file leaves it unused (compression BI_RGB).
bool BmpDeclaresAlpha(const std::uint8_t* p, std::size_t n) {
    if (n < 34 || p[0] != 'B' || p[1] != 'M') return false;
    std::uint32_t header = Le32(p + 14), compression = Le32(p + 30);
    bool bitfields = compression == 3 || compression == 6;  // BI_BITFIELDS, BI_ALPHABITFIELDS
    // Headers of 56 bytes or more contain the alpha mask; a 40-byte one has it right behind, if
    // the compression says so. Both put it at the same place: 14 bytes of file header + 40 + three
    // colour masks of 4 = 66.
    bool hasAlphaMask = header >= 56 || (header == 40 && compression == 6);
    return bitfields && hasAlphaMask && n >= 70 && Le32(p + 66) != 0;
}

// Pixels of a decoded surface as 0xAARRGGBB, written straight into `out`. SDL_ConvertPixels
// needs no surface of its own; palettes and colour keys need the full surface conversion.
bool ToArgb(SDL_Surface* surface, std::uint32_t* out) {
    int pitch = surface->w * 4;
    // Three bytes a pixel, as every BMP of the game has: SDL's general conversion takes pixel by
    // pixel apart by masks, several times slower (most of the page's start-up).
    const Uint32 format = surface->format->format;
    if ((format == SDL_PIXELFORMAT_BGR24 || format == SDL_PIXELFORMAT_RGB24) && !SDL_HasColorKey(surface)) {
        // Offsets of red and blue within a pixel; green is in the middle either way. In BGR24 the
        // bytes 10 20 30 (hex) become 0xFF302010.
        const int r = format == SDL_PIXELFORMAT_RGB24 ? 0 : 2, b = 2 - r;
        for (int y = 0; y < surface->h; ++y) {
            // Source rows are stepped by the surface's pitch, which may include padding, while
            // rows in out are packed.
            const auto* row = static_cast<const std::uint8_t*>(surface->pixels) +
                              static_cast<std::size_t>(y) * surface->pitch;
            std::uint32_t* dst = out + static_cast<std::size_t>(y) * surface->w;
            for (int x = 0; x < surface->w; ++x, row += 3)
                dst[x] = 0xFF000000u | std::uint32_t{row[r]} << 16 | std::uint32_t{row[1]} << 8 | row[b];
        }
        return true;
    }
    if (!SDL_ISPIXELFORMAT_INDEXED(surface->format->format) && !SDL_HasColorKey(surface) &&
        SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_ARGB8888, out, pitch) == 0)
        return true;
    // Also reached when the direct conversion above fails. The full conversion looks up palette
    // colours and turns colour-keyed pixels into alpha 0.
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return false;
    // Copied row by row, since the surface's pitch need not equal the packed row size.
    for (int y = 0; y < argb->h; ++y)
        std::memcpy(
            out + static_cast<std::size_t>(y) * argb->w,
            static_cast<const std::uint8_t*>(argb->pixels) + static_cast<std::size_t>(y) * argb->pitch,
            pitch);
    SDL_FreeSurface(argb);
    return true;
}

// A picture without an alpha channel of its own takes the colour key; any alpha the decoder made
// up for it is dropped.
void ApplyKey(Decoded* d, bool ownAlpha) {
    // With key 0xFF00FF, 0x80FF00FF becomes 0x00FF00FF and every other colour gets alpha 255. The
    // key's colour bits stay, because a draw without transparency still shows them.
    if (!ownAlpha)
        for (std::uint32_t& p : d->argb)
            p = (p & 0xFFFFFF) == transparentColor ? p & 0xFFFFFF : p | 0xFF000000;
}

// PNGs of 16 bits per sample, scaled to 8 bits as ImageMagick shows them: colour v * 255 / 65535
// rounded down, alpha rounded up (it scales the opacity). SDL_image keeps the high byte alone, a
// step off for about half of all values.
struct PngReader {
    // Both advance with each read, so left is always what remains from p on.
    const std::uint8_t* p;
    std::size_t left;
};

// All of the reading, out of the frame that calls setjmp: libpng's errors jump back over it.
void ReadDeepPng(png_structp png, png_infop info, std::vector<std::uint16_t>* deep,
                 std::vector<png_bytep>* rows, std::size_t* w, std::size_t* h, bool* ownAlpha) {
    png_read_info(png, info);
    // Asked before the transformations below, which give every picture a fourth sample and would
    // hide whether the file had transparency itself.
    int type = png_get_color_type(png, info);
    *ownAlpha = (type & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, info, PNG_INFO_tRNS);
    // The next three calls bring every colour type to four samples a pixel: transparency entries
    // become alpha, gray becomes RGB, and a picture still without alpha gets an opaque 0xFFFF.
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    png_set_swap(png);  // samples in the machine's byte order
    png_set_interlace_handling(png);
    // Makes the transformations count for the row layout, so it has to follow all of them and
    // precede the reading.
    png_read_update_info(png, info);
    *w = png_get_image_width(png, info);
    *h = png_get_image_height(png, info);
    deep->resize(*w * *h * 4);
    rows->resize(*h);
    // The rows point into deep, which must not be resized from here until the picture is read.
    for (std::size_t y = 0; y < *h; ++y) (*rows)[y] = reinterpret_cast<png_bytep>(deep->data() + y * *w * 4);
    png_read_image(png, rows->data());
}

// Declares the buffers before setjmp, so that they belong to this frame and are released by its
// normal return after a libpng error too.
bool DecodeDeepPng(const std::uint8_t* bytes, std::size_t size, Decoded* out, bool* ownAlpha) {
    PngReader reader{bytes, size};
    std::vector<std::uint16_t> deep;
    std::vector<png_bytep> rows;
    std::size_t w = 0, h = 0;
    png_structp png = png_create_read_struct(
        PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
        [](png_structp, png_const_charp) {});  // the log says why a picture failed, not libpng
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A failed creation leaves info null and the test stops before png_jmpbuf is touched. Later
    // errors land here a second time; png and info have not changed since setjmp, so their values
    // still hold for the clean-up.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep data, png_size_t n) {
        auto* r = static_cast<PngReader*>(png_get_io_ptr(p));
        // png_error does not return, so the copy below never reads past the end of the file.
        if (n > r->left) png_error(p, "truncated");
        std::memcpy(data, r->p, n);
        r->p += n;
        r->left -= n;
    });
    ReadDeepPng(png, info, &deep, &rows, &w, &h, ownAlpha);
    png_destroy_read_struct(&png, &info, nullptr);
    out->width = static_cast<int>(w);
    out->height = static_cast<int>(h);
    out->argb.resize(w * h);
    for (std::size_t i = 0; i < w * h; ++i) {
        // 65535 is 255 * 257, so v * 255 / 65535 is v / 257: 0x1200 (4608) gives 17, where the
        // high byte would be 18. Alpha is rounded up by rounding its complement down: 1 gives 255
        // - 65534 / 257 = 1, so only a true 0 vanishes.
        const std::uint16_t* s = &deep[4 * i];
        out->argb[i] = static_cast<std::uint32_t>(255 - (65535 - s[3]) / 257) << 24 |
                       static_cast<std::uint32_t>(s[0] / 257) << 16 |
                       static_cast<std::uint32_t>(s[1] / 257) << 8 | s[2] / 257;
    }
    return true;
}

// Vets the header first, then decodes by libpng (16-bit PNG) or SDL_image (the rest) and applies
// the colour key. Each failure is logged once here, so callers only pass it on.
bool Decode(const char* path, Decoded* out) {
    const char* why = nullptr;
    MappedFile file;
    long long w = 0, h = 0;
    if (!path) {
        why = "no path";
    } else if (file.Open(path, MaxFileBytes, &why) && DeclaredSize(file.Bytes(), file.Size(), &w, &h, &why)) {
        // The sides are tested before the product, which therefore cannot overflow. This also
        // catches a zero size, such as a JPEG frame header with height 0.
        if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide || w * h > MaxPixels)
            why = "declared size refused";
    }
    if (why) {
        Log("picture \"%s\" not loaded: %s", path ? path : "", why);
        return false;
    }
    bool ownAlpha = false;
    // Among the accepted formats only PNG starts with 0x89. Byte 24, right after the height, is
    // its bit depth.
    if (file.Bytes()[0] == 0x89 && file.Size() > 24 && file.Bytes()[24] == 16) {
        if (!DecodeDeepPng(file.Bytes(), file.Size(), out, &ownAlpha)) {
            Log("picture \"%s\" not loaded: damaged PNG", path);
            return false;
        }
        ApplyKey(out, ownAlpha);
        return true;
    }
    // Reads the mapped file in place, so file has to stay open during the load. MaxFileBytes keeps
    // the size within an int. The 1 below makes SDL_image close the stream, on failure too.
    SDL_RWops* rw = SDL_RWFromConstMem(file.Bytes(), static_cast<int>(file.Size()));
    SDL_Surface* surface = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!surface) {
        Log("picture \"%s\" not loaded: %s", path, IMG_GetError());
        return false;
    }
    bool bmp = file.Bytes()[0] == 'B';  // the formats accepted differ in their first byte
    // Must be settled before the conversion, after which every pixel has an alpha byte whatever
    // its source. A colour key on the surface counts as transparency of the file's own.
    ownAlpha = bmp ? BmpDeclaresAlpha(file.Bytes(), file.Size())
                   : surface->format->Amask != 0 || SDL_HasColorKey(surface);
    out->width = surface->w;
    out->height = surface->h;
    out->argb.resize(static_cast<std::size_t>(surface->w) * surface->h);
    bool converted = ToArgb(surface, out->argb.data());
    SDL_FreeSurface(surface);
    if (!converted) {
        Log("picture \"%s\" not loaded: %s", path, SDL_GetError());
        return false;
    }
    ApplyKey(out, ownAlpha);
    return true;
}

// Copies one rectangle out of a sheet. It checks no bounds: the caller must keep the rectangle
// within d.
Picture Cut(const Decoded& d, int left, int top, int width, int height, std::string src) {
    Picture pic;
    pic.src = std::move(src);
    pic.width = width;
    pic.height = height;
    pic.rgb.resize(static_cast<std::size_t>(width) * height);
    std::vector<std::uint8_t> alpha(pic.rgb.size());
    bool allOpaque = true, allBinary = true;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint32_t p = d.argb[static_cast<std::size_t>(top + y) * d.width + left + x];
            std::size_t i = static_cast<std::size_t>(y) * width + x;
            pic.rgb[i] = p & 0xFFFFFF;
            auto a = static_cast<std::uint8_t>(p >> 24);
            alpha[i] = a;
            allOpaque = allOpaque && a == 255;
            allBinary = allBinary && (a == 0 || a == 255);
        }
    }
    if (allOpaque) {
        pic.kind = Picture::Opaque;
    } else {
        // One alpha other than 0 and 255 is enough to make the whole picture Blended.
        pic.kind = allBinary ? Picture::Keyed : Picture::Blended;
        pic.alpha = std::move(alpha);
    }
    return pic;
}

// A whole picture takes the decoded pixels over, stripped of their alpha in place; only a
// picture with see-through pixels gets an alpha plane.
Picture Adopt(Decoded&& d, std::string src) {
    Picture pic;
    pic.src = std::move(src);
    pic.width = d.width;
    pic.height = d.height;
    bool allOpaque = true, allBinary = true;
    for (std::uint32_t p : d.argb) {
        std::uint32_t a = p >> 24;
        allOpaque = allOpaque && a == 255;
        allBinary = allBinary && (a == 0 || a == 255);
    }
    // The alpha plane has to be filled before the loop below wipes the top bytes.
    if (!allOpaque) {
        pic.kind = allBinary ? Picture::Keyed : Picture::Blended;
        pic.alpha.resize(d.argb.size());
        for (std::size_t i = 0; i < d.argb.size(); ++i)
            pic.alpha[i] = static_cast<std::uint8_t>(d.argb[i] >> 24);
    }
    for (std::uint32_t& p : d.argb) p &= 0xFFFFFF;
    pic.rgb = std::move(d.argb);
    return pic;
}

int AddPicture(Picture&& pic) {
    pictures.push_back(std::move(pic));
    // With firstHandle 1, the first picture gets 1 + 1 - 1 = 1.
    return firstHandle + static_cast<int>(pictures.size()) - 1;
}

// Null for anything that names no current picture, including the -1 of a failed load, as
// firstHandle is at least 1. The pointer holds only until the list changes, since adding a picture
// may move them all.
const Picture* Lookup(int handle) {
    if (handle < firstHandle) return nullptr;
    long long index = static_cast<long long>(handle) - firstHandle;
    if (index >= static_cast<long long>(pictures.size())) return nullptr;
    return &pictures[static_cast<std::size_t>(index)];
}

}  // namespace

void DiscardPictures() {
    // Queued draws hold handles, not pixels, so they must reach the screen while the pictures
    // still exist.
    DrawSourcesChanging();
    // Needs the old count, so it comes before the clear. After three pictures from handle 1, the
    // next one gets 4 and handles 1 to 3 stay dead.
    firstHandle += static_cast<int>(pictures.size());
    pictures.clear();
    pictures.shrink_to_fit();
}

void ResetPictures() {
    DrawSourcesChanging();
    pictures.clear();
    pictures.shrink_to_fit();
    // Numbering starts over, so an old handle may name a new picture. The last drawn frame was
    // forgotten above, so equal calls are not taken for a repeat.
    firstHandle = 1;
    transparentColor = 0;
}

void ResetTransparentColor() {
    transparentColor = 0;
}

}  // namespace kit

using kit::Picture;

int SetTransparentColor(int r, int g, int b) {
    kit::transparentColor = MakeColor(r, g, b);
    return 0;
}

int LoadImageFile(const char* path) {
    kit::Decoded d;
    if (!kit::Decode(path, &d)) return -1;
    // path is not null here, as Decode refuses a null one.
    return kit::AddPicture(kit::Adopt(std::move(d), path));
}

// All or nothing: the tiles are gathered locally and get handles only once every one has been cut.
// On failure no picture is added and all the handles are -1.
int LoadTileSheet(const char* path, int total, int across, int down, int width, int height, int* handles) {
    bool sane = total >= 0 && across > 0 && down > 0 && width > 0 && height > 0 && (handles || total == 0);
    // Done before the layout is judged, so that a refused call leaves no stale handles either.
    if (handles)
        for (int i = 0; i < total; ++i) handles[i] = -1;
    if (!sane) {
        kit::Log("tile sheet \"%s\" not loaded: bad tile layout", path ? path : "");
        return -1;
    }
    kit::Decoded d;
    if (!kit::Decode(path, &d)) return -1;
    std::vector<Picture> tiles;
    for (int i = 0; i < total; ++i) {
        // Tiles are numbered row by row. With 4 across and 32 x 32 tiles, tile 6 starts at left
        // 64, top 32.
        long long left = static_cast<long long>(i % across) * width;
        long long top = static_cast<long long>(i / across) * height;
        if (left >= d.width || top >= d.height) {
            kit::Log("tile sheet \"%s\" not loaded: tile %d lies outside the %d x %d sheet", path, i, d.width,
                     d.height);
            return -1;
        }
        // A tile that starts inside the sheet but runs over its edge is cut short: at left 96 in a
        // sheet 100 wide, a 32-wide tile becomes 4 wide.
        int w = static_cast<int>(std::min<long long>(width, d.width - left));
        int h = static_cast<int>(std::min<long long>(height, d.height - top));
        tiles.push_back(kit::Cut(d, static_cast<int>(left), static_cast<int>(top), w, h,
                                 std::string(path) + "#" + std::to_string(i)));
    }
    for (int i = 0; i < total; ++i) handles[i] = kit::AddPicture(std::move(tiles[i]));
    return 0;
}

// src may be null when only the handle's validity is asked for.
bool KitImageSource(int handle, std::string* src) {
    const Picture* pic = kit::Lookup(handle);
    if (!pic) return false;
    if (src) *src = pic->src;
    return true;
}

int DrawImage(int x, int y, int handle, bool transparent) {
    const Picture* pic = kit::Lookup(handle);
    // Recorded even when the handle names nothing; such an entry has no source, and the call still
    // returns -1.
    if (kit::RecordingDraws()) {
        KitDrawOp op = kit::MakeOp(KitDrawOp::Image, x, y);
        if (pic) {
            op.hasSrc = true;
            op.src = pic->src;
        }
        kit::RecordDraw(std::move(op));
    }
    if (!pic) return -1;
    // Only the handle is queued; the picture is looked up again when the queue is drawn.
    kit::QueueDraw({.kind = kit::QueuedDraw::Image,
                    .transparent = transparent,
                    .x1 = x,
                    .y1 = y,
                    .value = static_cast<std::uint32_t>(handle)});
    return 0;
}

kit::PixelRect kit::ImageArea(const Framebuffer& s, const QueuedDraw& draw) {
    const Picture* pic = kit::Lookup(static_cast<int>(draw.value));
    if (!pic) return {};
    // Widened to 64 bits because x plus the width may exceed an int. On a 640-wide screen, a
    // 32-wide picture at x -10 covers columns 0 to 22, and one at x 700 gives left = right = 640,
    // which is empty.
    const long long x = draw.x1, y = draw.y1;
    return {static_cast<int>(std::clamp<long long>(x, 0, s.width)),
            static_cast<int>(std::clamp<long long>(y, 0, s.height)),
            static_cast<int>(std::clamp<long long>(x + pic->width, 0, s.width)),
            static_cast<int>(std::clamp<long long>(y + pic->height, 0, s.height))};
}

void kit::DrawImageNow(Framebuffer& s, const QueuedDraw& draw, const PixelRect& clip) {
    const Picture* pic = kit::Lookup(static_cast<int>(draw.value));
    if (!pic) return;
    const int x = draw.x1, y = draw.y1;
    const bool transparent = draw.transparent;
    long long left = std::max<long long>(clip.left, x),
              right = std::min<long long>(clip.right, 0LL + x + pic->width);
    long long top = std::max<long long>(clip.top, y),
              bottom = std::min<long long>(clip.bottom, 0LL + y + pic->height);
    if (left >= right || top >= bottom) return;
    // sx is the number of picture columns cut off at the left: at x -10 with a clip from 0,
    // copying starts at column 10.
    int sx = static_cast<int>(left - x), count = static_cast<int>(right - left);
    // Without transparency, see-through pixels are drawn in their stored colour as well.
    Picture::Kind kind = transparent ? pic->kind : Picture::Opaque;
    for (long long row = top; row < bottom; ++row) {
        std::size_t srcIndex = static_cast<std::size_t>(row - y) * pic->width + sx;
        const std::uint32_t* src = pic->rgb.data() + srcIndex;
        // Stays within the screen's pixels only because clip does.
        std::uint32_t* dst = s.pixels.data() + static_cast<std::size_t>(row) * s.width + left;
        if (kind == Picture::Opaque) {
            std::memcpy(dst, src, sizeof(std::uint32_t) * count);
        } else if (kind == Picture::Keyed) {
            const std::uint8_t* a = pic->alpha.data() + srcIndex;
            for (int i = 0; i < count; ++i)
                if (a[i]) dst[i] = src[i];
        } else {
            const std::uint8_t* a = pic->alpha.data() + srcIndex;
            for (int i = 0; i < count; ++i) {
                std::uint32_t sa = a[i];
                if (sa == 0) continue;
                if (sa == 255) {
                    dst[i] = src[i];
                    continue;
                }
                std::uint32_t out = 0;
                // Blends blue, green and red in turn; the added 127 rounds to the nearest value.
                // Source 200 over 100 at alpha 128 gives (25600 + 12700 + 127) / 255 = 150. The
                // result is at most 255, so no channel spills into the next.
                for (int shift = 0; shift <= 16; shift += 8) {
                    std::uint32_t sc = src[i] >> shift & 0xFF, dc = dst[i] >> shift & 0xFF;
                    out |= ((sc * sa + dc * (255 - sa) + 127) / 255) << shift;
                }
                dst[i] = out;
            }
        }
    }
    return;
}

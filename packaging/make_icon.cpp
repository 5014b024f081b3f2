// Turns the text pixel map of the game's icon into a PNG, scaled by whole pixels.
//   brakmoor-make-icon MAP SCALE OUT.png
//   brakmoor-make-icon MAP SCALE OUT.ico    a Windows icon: every scale 1, 2, 4 ... up to SCALE
// The map: "legend C RRGGBB" (or "legend C none" for a clear pixel) lines, then "map" and
// one line per pixel row, one character a pixel; "#" starts a comment line.
// The PNG writer is self-contained (stored deflate blocks) so the build needs no image library.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// EncodePng writes the four fields one by one, so the layout of this struct never reaches the
// file.
struct Rgba {
    std::uint8_t r, g, b, a;
};

// PNG's CRC-32, one table lookup a byte. The value is inverted on entry and again on return, so an
// earlier result passed as `crc` continues that checksum over further bytes.
std::uint32_t Crc32(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// PNG lengths and checksums, and zlib's closing checksum, go most significant byte first:
// 0x01020304 becomes 01 02 03 04.
void PutBE32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}

// The length counts the data alone, while the CRC covers type and data, hence the joined `body`.
// Exactly four characters of `type` are read.
void PutChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    PutBE32(out, static_cast<std::uint32_t>(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, Crc32(body.data(), body.size()));
}

// Expects width * height pixels, row after row from the top. The rows become one zlib stream of
// uncompressed blocks, which a single IDAT chunk carries.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<Rgba>& pixels) {
    std::vector<std::uint8_t> raw;  // filter byte 0, then RGBA per row
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const Rgba& p = pixels[static_cast<std::size_t>(y) * width + x];
            raw.insert(raw.end(), {p.r, p.g, p.b, p.a});
        }
    }
    // The zlib header must be a multiple of 31 when read as one big-endian number: 0x7801 = 30721
    // = 31 * 991.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        // A stored block's length has 16 bits, so longer data is split. A 200 x 200 image has 200
        // * 801 = 160200 raw bytes: blocks of 65535, 65535 and 29130.
        const std::size_t n = std::min<std::size_t>(raw.size() - pos, 65535);
        z.push_back(pos + n == raw.size() ? 1 : 0);
        // Length, then its complement, both low byte first: 29130 = 0x71CA gives CA 71 35 8E.
        z.insert(z.end(), {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                           static_cast<std::uint8_t>(~n), static_cast<std::uint8_t>(~n >> 8)});
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 is taken over the raw bytes, not the blocks. Reducing at each step keeps both sums
    // within 16 bits, so they pack into one word.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    PutBE32(ihdr, static_cast<std::uint32_t>(width));
    PutBE32(ihdr, static_cast<std::uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, no interlace
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", {});
    return png;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::cerr << "brakmoor-make-icon: " << where << ": " << what << "\n";
    std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: brakmoor-make-icon MAP SCALE OUT.png|OUT.ico\n";
        return 2;
    }
    const std::string mapPath = argv[1];
    const int scale = std::atoi(argv[2]);
    // atoi gives 0 for text that starts with no number, which this range refuses too.
    if (scale < 1 || scale > 64) Fail(argv[2], "scale must be 1 to 64");

    std::ifstream in(mapPath);
    if (!in) Fail(mapPath, "cannot open");
    std::map<char, Rgba> legend;
    std::vector<std::string> rows;
    bool inMap = false;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // The CR of a CR LF file would otherwise count as one more pixel in a map row.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string where = mapPath + ":" + std::to_string(number);
        // After "map" nothing is parsed as legend or comment, so every symbol must be defined
        // before it, and a row may begin with "#".
        if (inMap) {
            if (line.empty()) continue;
            for (char c : line)
                if (!legend.count(c)) Fail(where, std::string("no legend for '") + c + "'");
            rows.push_back(line);
            continue;
        }
        if (line.empty() || line[0] == '#') continue;
        if (line == "map") {
            inMap = true;
            continue;
        }
        std::istringstream words(line);
        std::string keyword, symbol, colour;
        if (!(words >> keyword >> symbol >> colour) || keyword != "legend" || symbol.size() != 1)
            Fail(where, "expected: legend C RRGGBB|none");
        if (colour == "none") {
            legend[symbol[0]] = {0, 0, 0, 0};
        } else {
            char* end = nullptr;
            const unsigned long v = std::strtoul(colour.c_str(), &end, 16);
            if (colour.size() != 6 || *end) Fail(where, "colour must be RRGGBB");
            // The casts keep the low byte of each shift: FF8000 gives 255, 128, 0.
            legend[symbol[0]] = {static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v), 255};
        }
    }
    if (rows.empty()) Fail(mapPath, "no map rows");
    const int w = static_cast<int>(rows[0].size());
    // `scaled` indexes every row by the first one's width, so a shorter row would be read past its
    // end.
    for (const auto& r : rows)
        if (static_cast<int>(r.size()) != w) Fail(mapPath, "map rows differ in length");
    const int h = static_cast<int>(rows.size());

    // Integer division repeats each map pixel in a by * by block: at 4, output columns 0 to 3 show
    // map column 0. The lookup finds every symbol because reading the rows checked them.
    auto scaled = [&](int by) {
        std::vector<Rgba> pixels(static_cast<std::size_t>(w) * by * h * by);
        for (int y = 0; y < h * by; ++y)
            for (int x = 0; x < w * by; ++x)
                pixels[static_cast<std::size_t>(y) * w * by + x] = legend[rows[y / by][x / by]];
        return EncodePng(w * by, h * by, pixels);
    };
    const std::string outPath = argv[3];
    std::vector<std::uint8_t> file;
    if (outPath.size() > 4 && outPath.compare(outPath.size() - 4, 4, ".ico") == 0) {
        // An icon directory whose entries are PNGs, as Windows reads them since Vista; a side of
        // 256 is written as 0.
        std::vector<std::vector<std::uint8_t>> images;
        std::vector<int> sides;
        // A 16 x 16 map at scale 20 gets scales 1, 2, 4, 8 and 16, thus sides from 16 to 256.
        for (int by = 1; by <= scale && w * by <= 256 && h * by <= 256; by *= 2) {
            images.push_back(scaled(by));
            sides.push_back(by);
        }
        // Icon fields go low byte first, the reverse of PutBE32.
        auto put = [&](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) file.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        };
        put(0, 2), put(1, 2), put(static_cast<std::uint32_t>(images.size()), 2);
        // Image data starts after the 6-byte header and 16 bytes an entry: with five images, at
        // 86.
        std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(images.size());
        for (std::size_t i = 0; i < images.size(); ++i) {
            // `sides` holds scales, so the map's size multiplies them; 256 % 256 gives the 0 that
            // stands for 256.
            put(static_cast<std::uint32_t>(w * sides[i] % 256), 1),
                put(static_cast<std::uint32_t>(h * sides[i] % 256), 1);
            put(0, 1), put(0, 1), put(1, 2), put(32, 2);
            put(static_cast<std::uint32_t>(images[i].size()), 4), put(offset, 4);
            offset += static_cast<std::uint32_t>(images[i].size());
        }
        // The images must follow in directory order, since each offset was summed from the sizes
        // before it.
        for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    } else {
        file = scaled(scale);
    }
    // Binary mode keeps Windows from turning each 0x0A byte into CR LF.
    std::ofstream out(outPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();  // a full disk may show only here
    if (!out) Fail(argv[3], "cannot write");
    return 0;
}

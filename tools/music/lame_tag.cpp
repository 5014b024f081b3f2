/*
 * Reads a whole MP3 into memory, finds the LAME block inside the Xing or Info header of its first
 * frame, raises the two counts kept there and writes the file back. The checks go from the outside
 * in, and a failed one returns before the write, so the file on disk stays as it was. The checksum
 * is computed last because it covers the counts.
 */
#include "lame_tag.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "kit_system.h"

namespace music {
namespace {

// CRC-16 as LAME seals its tag with (polynomial 0x8005, reflected, start 0).
unsigned Crc16(const unsigned char* data, size_t size) {
    unsigned crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
    }
    return crc & 0xFFFF;
}

}  // namespace

bool AddGaplessTrim(const std::string& path, int before, int after, std::string* error) {
    std::vector<unsigned char> b;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) return *error = "cannot read the file", false;
        b.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The mask drops the version and protection bits, so MPEG-1 and MPEG-2 both pass as long as
    // the layer bits say III.
    if (b.size() < 4 || b[0] != 0xFF || (b[1] & 0xE6) != 0xE2)
        return *error = "does not start with an MPEG audio layer III frame", false;
    bool mpeg1 = (b[1] & 0x08) != 0, mono = (b[3] >> 6) == 3;
    // The header follows 4 bytes of frame header and the side information: for MPEG-1 stereo 4 +
    // 32 = 36.
    size_t xing = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (b.size() < xing + 8 ||
        (std::memcmp(&b[xing], "Xing", 4) != 0 && std::memcmp(&b[xing], "Info", 4) != 0))
        return *error = "no Xing/Info header", false;
    unsigned flags = b[xing + 7];
    // Each flag bit announces an optional field before the LAME block; with all four set it starts
    // 120 bytes after xing.
    size_t lame = xing + 8 + ((flags & 1) ? 4 : 0) + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                  ((flags & 8) ? 4 : 0);
    if (b.size() < lame + 36 || std::memcmp(&b[lame], "LAME", 4) != 0) return *error = "no LAME tag", false;
    unsigned char* p = &b[lame + 21];  // 12 bits of delay, 12 bits of padding
    // Bytes 24 05 00 hex give delay 0x240 = 576 and padding 0x500 = 1280.
    int delay = (p[0] << 4) | (p[1] >> 4);
    int padding = ((p[1] & 0x0F) << 8) | p[2];
    delay += before;
    padding += after;
    if (before < 0 || after < 0 || delay > 0xFFF || padding > 0xFFF)
        return *error = "the trim does not fit in the tag", false;
    p[0] = static_cast<unsigned char>(delay >> 4);
    p[1] = static_cast<unsigned char>((delay & 0x0F) << 4 | padding >> 8);
    p[2] = static_cast<unsigned char>(padding & 0xFF);
    unsigned crc = Crc16(b.data(), lame + 34);
    b[lame + 34] = static_cast<unsigned char>(crc >> 8);
    b[lame + 35] = static_cast<unsigned char>(crc & 0xFF);
    // Rewritten beside itself and renamed over: a full disk leaves the MP3 as it was.
    std::string reason;
    if (!KitWriteWholeFile(path, std::string_view(reinterpret_cast<const char*>(b.data()), b.size()),
                           &reason))
        return *error = "cannot write the file: " + reason, false;
    return true;
}

}  // namespace music

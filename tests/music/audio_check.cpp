/*
 * Steers SDL's sound into a file, loads audio from raw, WAV and MP3 files, and measures it. The
 * loaders turn their bytes into one interleaved Pcm through ToSamples, and the measures read such
 * a Pcm and keep no state. UseDiskAudio changes the environment and working folder of the whole
 * process, so it has to come before SDL opens its audio. DecodeMp3 overrides that driver choice
 * while it runs and closes its device again, so playback can follow it.
 */
#include "audio_check.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace audiocheck {

const std::vector<Piece> kPieces = {
    {"タイトル", true, 30, 90},    {"水底の牢獄", false, 60, 80},
    {"怪様侵蒼水", false, 60, 80}, {"水底より昇りくる脅威", false, 60, 80},
    {"Final_Loop", true, 30, 90},  {"藁をも掴めぬ者", false, 5, 20},
};

namespace {

// n must be from 1 to 31, since a shift by 32 is undefined; the calls below use 2 to 25. Rotr(1,
// 2) is 0x40000000.
std::uint32_t Rotr(std::uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

}  // namespace

void UseDiskAudio(const std::string& raw, const std::string& folder) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    // A relative `raw` would be resolved against this new folder, because SDL opens the file only
    // later.
    std::filesystem::current_path(folder);
}

// Removes the variables rather than restoring earlier values. XDG_RUNTIME_DIR and the working
// folder stay as UseDiskAudio set them.
void ForgetDiskAudio() {
    for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIODELAY", "SDL_VIDEODRIVER"})
        unsetenv(name);
}

std::string Sha256Hex(const std::vector<unsigned char>& bytes) {
    static const std::uint32_t k[64] = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                          0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::vector<unsigned char> msg = bytes;
    std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    // Padding fills whole 64-byte blocks: a 1 bit, zeros up to 56 bytes modulo 64, then 8 bytes of
    // length. Three bytes become 3 + 1 + 52 + 8 = 64, while 56 bytes need a second block and
    // become 128.
    msg.push_back(0x80);
    while (msg.size() % 64 != 56) msg.push_back(0);
    for (int i = 7; i >= 0; --i) msg.push_back(static_cast<unsigned char>(bits >> (8 * i)));
    for (size_t block = 0; block < msg.size(); block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = std::uint32_t{msg[block + 4 * i]} << 24 | std::uint32_t{msg[block + 4 * i + 1]} << 16 |
                   std::uint32_t{msg[block + 4 * i + 2]} << 8 | msg[block + 4 * i + 3];
        for (int i = 16; i < 64; ++i) {
            std::uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            std::uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
        for (int i = 0; i < 64; ++i) {
            std::uint32_t t1 =
                hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + k[i] + w[i];
            std::uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The values move down from the last to the first, so each is copied before it is
            // overwritten; t1 and t2 had to be taken from the old ones first.
            hh = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        std::uint32_t add[8] = {a, b, c, d, e, f, g, hh};
        for (int i = 0; i < 8; ++i) h[i] += add[i];
    }
    std::string hex;
    char buf[9];
    for (std::uint32_t v : h) {
        std::snprintf(buf, sizeof buf, "%08x", v);
        hex += buf;
    }
    return hex;
}

bool ReadFile(const std::string& path, std::vector<unsigned char>* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

namespace {

void ToSamples(const unsigned char* data, size_t bytes, Pcm* pcm) {
    // Whole frames only: 10 bytes give 2 frames, or 4 samples, and the last 2 bytes are dropped.
    pcm->samples.resize(bytes / 4 * 2);
    for (size_t i = 0; i < pcm->samples.size(); ++i)
        pcm->samples[i] = static_cast<std::int16_t>(data[2 * i] | data[2 * i + 1] << 8);
}

std::uint32_t Le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t{p[3]} << 24;
}
std::uint16_t Le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool ReadWav(const std::string& path, Pcm* pcm, std::string* error) {
    std::vector<unsigned char> b;
    if (!ReadFile(path, &b)) return *error = "cannot read " + path, false;
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return *error = path + " is not a WAV file", false;
    bool formatOk = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = Le32(&b[at + 4]);
        const unsigned char* body = &b[at + 8];
        // A chunk that claims more bytes than the file holds ends the walk, so a cut-off file
        // reports no PCM data.
        if (at + 8 + size > b.size()) break;
        if (std::memcmp(&b[at], "fmt ", 4) == 0 && size >= 16)
            formatOk =
                Le16(body) == 1 && Le16(body + 2) == 2 && Le32(body + 4) == 44100 && Le16(body + 14) == 16;
        if (std::memcmp(&b[at], "data", 4) == 0) {
            if (!formatOk) return *error = path + " is not 44.1 kHz 16-bit stereo PCM", false;
            ToSamples(body, size, pcm);
            return true;
        }
        // Chunks are padded to an even length that the size leaves out: 5 bytes take 8 + 5 + 1 =
        // 14.
        at += 8 + size + (size & 1);
    }
    return *error = path + " has no PCM data", false;
}

bool ReadRaw(const std::string& path, Pcm* pcm) {
    std::vector<unsigned char> b;
    if (!ReadFile(path, &b)) return false;
    ToSamples(b.data(), b.size(), pcm);
    return true;
}

bool DecodeMp3(const std::string& path, Pcm* pcm, std::string* error) {
    SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);  // over SDL_AUDIODRIVER too
    bool ok = false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = SDL_GetError();
    } else {
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 1024) != 0) {
            *error = Mix_GetError();
        } else {
            int rate = 0, channels = 0;
            Uint16 format = 0;
            // SDL_mixer converts what it loads to the device's format, so the samples are taken
            // only if the device really opened as asked.
            Mix_QuerySpec(&rate, &format, &channels);
            Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
            if (!chunk) {
                *error = Mix_GetError();
            } else if (rate != 44100 || format != AUDIO_S16LSB || channels != 2) {
                *error = "the audio device is not 44.1 kHz 16-bit stereo";
            } else {
                ToSamples(chunk->abuf, chunk->alen, pcm);
                ok = true;
            }
            if (chunk) Mix_FreeChunk(chunk);
            Mix_CloseAudio();
        }
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Otherwise the override would go on beating SDL_AUDIODRIVER, and playback after UseDiskAudio
    // would get the dummy driver.
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    if (!ok) *error = path + ": " + *error;
    return ok;
}

double RmsDbfs(const Pcm& pcm) {
    double sum = 0;
    for (std::int16_t s : pcm.samples) sum += static_cast<double>(s) * s;
    // A steady 16384 gives about -6 dB. Silence and an empty signal give minus infinity; the max
    // only avoids 0 / 0.
    return 20 * std::log10(std::sqrt(sum / std::max<size_t>(1, pcm.samples.size())) / 32768);
}

double PeakDbfs(const Pcm& pcm) {
    // Starting at 1 keeps the logarithm finite: silence reads about -90.3 dB, and a sample of
    // -32768 exactly 0.
    int peak = 1;
    for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return 20 * std::log10(peak / 32768.0);
}

double SeamJumpRatio(const Pcm& pcm, size_t at) {
    const long n = static_cast<long>(pcm.Frames());
    // Wraps both ways, as % keeps the sign of a negative index: with n = 10, -1 becomes (-1 + 10)
    // % 10 = 9. So `at` may be 0 or the last frame.
    auto x = [&](long i, int side) {
        return static_cast<double>(pcm.At(static_cast<size_t>(((i % n) + n) % n), side));
    };
    double worst = 0;
    for (int side = 0; side < 2; ++side) {
        std::vector<double> d1, d2;
        d1.reserve(n);
        d2.reserve(n);
        for (long i = 2; i < n; ++i) {
            d1.push_back(std::fabs(x(i, side) - x(i - 1, side)));
            d2.push_back(std::fabs(x(i, side) - 2 * x(i - 1, side) + x(i - 2, side)));
        }
        auto high = [](std::vector<double>& v) {
            // Of 2000 differences this picks index 1998, the second largest. The signal needs at
            // least three frames, or there is nothing to pick from. The floor of 1 below avoids a
            // division by zero in silence.
            auto mid = v.begin() + static_cast<long>(v.size() * 999 / 1000);
            std::nth_element(v.begin(), mid, v.end());
            return std::max(1.0, *mid);
        };
        double limit1 = high(d1), limit2 = high(d2);
        long a = static_cast<long>(at);
        double step = std::fabs(x(a, side) - x(a - 1, side));
        double bend = std::max(std::fabs(x(a, side) - 2 * x(a - 1, side) + x(a - 2, side)),
                               std::fabs(x(a + 1, side) - 2 * x(a, side) + x(a - 1, side)));
        worst = std::max({worst, step / limit1, bend / limit2});
    }
    return worst;
}

size_t LongestSilence(const Pcm& pcm, size_t from, size_t to, int threshold) {
    size_t longest = 0, run = 0;
    // `to` may lie past the end, and a `from` at or past it gives 0. The count is in frames, so
    // 441 is 10 ms at 44.1 kHz.
    for (size_t i = from; i < std::min(to, pcm.Frames()); ++i) {
        bool quiet = std::abs(pcm.At(i, 0)) <= threshold && std::abs(pcm.At(i, 1)) <= threshold;
        run = quiet ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

double Correlation(const Pcm& a, const Pcm& b) {
    size_t n = std::min(a.Frames(), b.Frames());
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        double x = a.At(i, 0) + a.At(i, 1), y = b.At(i, 0) + b.At(i, 1);
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    // Scale cancels out: sums 1, 2 against 2, 4 give 10 / sqrt(5 * 20) = 1, and an inverted copy
    // gives -1. A silent or empty signal gives 0. Frames are paired by index, with no search for a
    // shift.
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

}  // namespace audiocheck

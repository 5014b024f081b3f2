// Reading and measuring 16-bit stereo audio for the music tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audiocheck {

struct Pcm {
    std::vector<std::int16_t> samples;  // interleaved left, right
    size_t Frames() const { return samples.size() / 2; }
    int At(size_t frame, int side) const { return samples[2 * frame + side]; }
};

struct Piece {
    const char* name;  // file name without extension
    bool loop;
    double minSeconds, maxSeconds;
};

// The six pieces the game plays and how it plays them.
extern const std::vector<Piece> kPieces;

std::string Sha256Hex(const std::vector<unsigned char>& bytes);
bool ReadFile(const std::string& path, std::vector<unsigned char>* bytes);
// 44.1 kHz 16-bit stereo PCM WAV only.
bool ReadWav(const std::string& path, Pcm* pcm, std::string* error);
// Raw little-endian 16-bit stereo, as SDL's disk audio driver writes it.
bool ReadRaw(const std::string& path, Pcm* pcm);
// Decodes an MP3 with SDL_mixer (through its dummy audio driver) to 44.1 kHz 16-bit stereo,
// honouring the encoder's delay and padding as the game's playback does.
bool DecodeMp3(const std::string& path, Pcm* pcm, std::string* error);

// The real window's sound into the file `raw` through SDL's disk driver, as fast as the mixer
// can make it, with no display; `folder` becomes the working folder (the kit's log goes there)
// and the lock folder, so that a game running beside the tests does not refuse us.
void UseDiskAudio(const std::string& raw, const std::string& folder);
// Forgets the drivers chosen by UseDiskAudio.
void ForgetDiskAudio();

double RmsDbfs(const Pcm& pcm);
double PeakDbfs(const Pcm& pcm);

// How much the step into frame `at` (from the frame before it, wrapping round at the start)
// stands out: its first and second differences against the largest 1-in-1000 of the
// signal's own, per side; the worst of these ratios. A smooth seam stays at or below 1.
double SeamJumpRatio(const Pcm& pcm, size_t at);

// Longest run of frames, from `from` to `to`, in which both sides stay within +-threshold.
size_t LongestSilence(const Pcm& pcm, size_t from, size_t to, int threshold);

// Correlation of the two signals' mono sums over their common length (1 = identical shape).
double Correlation(const Pcm& a, const Pcm& b);

}  // namespace audiocheck

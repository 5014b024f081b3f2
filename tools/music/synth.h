// Renders a score to 44.1 kHz 16-bit stereo PCM. Only + - * / and exact library calls are used on
// the way from score to samples, so every machine renders the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "score.h"

namespace music {

constexpr int kSampleRate = 44100;

struct Audio {
    std::vector<std::int16_t> samples;  // interleaved left, right
    size_t Frames() const { return samples.size() / 2; }
};

// Every piece is brought to the same loudness (RMS), unless that would push its peak above
// kPeakLimit; then the peak decides.
constexpr double kTargetRms = 0.126;  // about -18 dBFS
constexpr double kPeakLimit = 0.79;   // about -2 dBFS, leaving room for the MP3 encoder

Audio Render(const Score& score);
bool WriteWav(const std::string& path, const Audio& audio);

// Exposed for tests of the building blocks.
double Pow2(double x);
double Sin2Pi(double phase);

}  // namespace music

// brakmoor-music SCORE_OR_FOLDER... OUT_FOLDER
//   Renders every score (a folder means its *.score files) to OUT_FOLDER/<title>.wav. A looping
//   piece also gets <title>.wrap.wav: the loop with its own end before it and its own start after
//   it, kWrapFrames each, so that the MP3 encoder sees what surrounds the seam.
// brakmoor-music --unwrap-mp3 FILE.mp3
//   For an MP3 encoded from a .wrap.wav: tells players that honour LAME's gapless tag to skip the
//   wrapped frames at both ends, so that it plays exactly the loop.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "lame_tag.h"
#include "score.h"
#include "synth.h"

namespace fs = std::filesystem;

namespace {

constexpr long kWrapFrames = 2048;

music::Audio Wrap(const music::Audio& loop) {
    music::Audio out;
    long n = static_cast<long>(loop.Frames());
    for (long i = -kWrapFrames; i < n + kWrapFrames; ++i) {
        long at = ((i % n) + n) % n;
        out.samples.push_back(loop.samples[2 * at]);
        out.samples.push_back(loop.samples[2 * at + 1]);
    }
    return out;
}

int UnwrapMp3(const char* path) {
    std::string error;
    if (!music::AddGaplessTrim(path, kWrapFrames, kWrapFrames, &error)) {
        std::fprintf(stderr, "%s: %s\n", path, error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--unwrap-mp3") return UnwrapMp3(argv[2]);
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s SCORE_OR_FOLDER... OUT_FOLDER\n"
                     "       %s --unwrap-mp3 FILE.mp3\n",
                     argv[0], argv[0]);
        return 2;
    }
    std::vector<fs::path> scores;
    for (int i = 1; i < argc - 1; ++i) {
        fs::path p = fs::u8path(argv[i]);
        if (fs::is_directory(p)) {
            for (const auto& entry : fs::directory_iterator(p))
                if (entry.path().extension() == ".score") scores.push_back(entry.path());
        } else {
            scores.push_back(p);
        }
    }
    std::sort(scores.begin(), scores.end());
    fs::path out = fs::u8path(argv[argc - 1]);
    std::error_code ec;
    fs::create_directories(out, ec);

    int failures = 0;
    for (const fs::path& path : scores) {
        music::Score score;
        std::string error;
        if (!music::LoadScore(path.string(), &score, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            ++failures;
            continue;
        }
        music::Audio audio = music::Render(score);
        fs::path wav = out / fs::u8path(score.title + ".wav");
        if (!music::WriteWav(wav.string(), audio)) {
            std::fprintf(stderr, "cannot write %s\n", wav.string().c_str());
            ++failures;
            continue;
        }
        if (score.loop) {
            fs::path wrap = out / fs::u8path(score.title + ".wrap.wav");
            if (!music::WriteWav(wrap.string(), Wrap(audio))) {
                std::fprintf(stderr, "cannot write %s\n", wrap.string().c_str());
                ++failures;
            }
        }
        double sum = 0;
        int peak = 0;
        for (std::int16_t s : audio.samples) {
            sum += static_cast<double>(s) * s;
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        double rms = std::sqrt(sum / std::max<size_t>(1, audio.samples.size())) / 32768;
        std::printf("%-40s %6.2f s  RMS %6.2f dBFS  peak %6.2f dBFS%s\n", wav.string().c_str(),
                    static_cast<double>(audio.Frames()) / music::kSampleRate, 20 * std::log10(rms),
                    20 * std::log10(peak / 32768.0), score.loop ? "  (loop)" : "");
    }
    return failures == 0 ? 0 : 1;
}

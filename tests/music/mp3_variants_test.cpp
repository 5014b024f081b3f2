// MP3s as common encoders write them, made by lame and sox at test time. For each, the replay
// runner's playlist must move on at the frame that mpg123's decoded samples imply, and the window
// (the real backend, heard through SDL's disk audio driver) must end the piece at that frame too.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_check.h"
#include "common/json.h"
#include "common/run.h"
#include "common/temp_dir.h"
#include "kit.h"
#include "kit_control.h"

namespace fs = std::filesystem;

namespace {

constexpr long OutputRate = 44100;  // what the window's mixer runs at

struct Variant {
    const char* name;
    std::vector<std::string> encoder;
    bool mono = false;    // made from a mono source
    bool bigTag = false;  // a 300 kB ID3v2 tag put in front afterwards
};

const Variant Variants[] = {
    {"CbrLameTag", {"lame", "--quiet", "-b", "128"}},
    {"CbrNoTag", {"lame", "--quiet", "-b", "128", "-t"}},
    {"VbrXing", {"lame", "--quiet", "-V", "2"}},
    {"VbrNoXing", {"lame", "--quiet", "-V", "2", "-t"}},
    {"AbrXing", {"lame", "--quiet", "--abr", "96"}},
    {"AbrNoXing", {"lame", "--quiet", "--abr", "96", "-t"}},
    {"Id3v1", {"lame", "--quiet", "-b", "128", "--id3v1-only", "--tt", "Deck", "--ta", "Brakmoor"}},
    {"Id3v2", {"lame", "--quiet", "-V", "4", "--id3v2-only", "--tt", "Deck", "--ta", "Brakmoor"}},
    {"Id3v2LargeVbrNoXing", {"lame", "--quiet", "-V", "2", "-t"}, false, true},
    {"Id3v2LargeCbr", {"lame", "--quiet", "-b", "128"}, false, true},
    {"Mpeg1Mono44k", {"lame", "--quiet", "-b", "64"}, true},
    {"Mpeg1Stereo48k", {"lame", "--quiet", "-b", "192", "--resample", "48"}},
    {"Mpeg1Stereo32kNoXing", {"lame", "--quiet", "-V", "3", "--resample", "32", "-t"}},
    {"Mpeg2Mono22k", {"lame", "--quiet", "-V", "4", "--resample", "22.05"}, true},
    {"Mpeg2Stereo24k", {"lame", "--quiet", "-b", "64", "--resample", "24"}},
    {"Mpeg2Mono16kNoXing", {"lame", "--quiet", "-b", "32", "--resample", "16", "-t"}, true},
    {"Mpeg25Mono8k", {"lame", "--quiet", "-b", "16", "--resample", "8"}, true},
    {"Mpeg25Stereo11kNoXing", {"lame", "--quiet", "-V", "6", "--resample", "11.025", "-t"}},
    {"Mpeg25Stereo12k", {"lame", "--quiet", "-b", "32", "--resample", "12"}},
    {"SoxCbr", {"sox", "-C", "128"}},
    {"SoxVbr", {"sox", "-C", "-4.2"}},
};

struct Pcm {
    long rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples;
    long long Frames() const { return channels ? static_cast<long long>(samples.size()) / channels : 0; }
    // First and last frame with any sample other than zero; {-1, -1} for silence.
    std::pair<long long, long long> Sounding() const {
        long long first = -1, last = -1;
        for (long long f = 0; f < Frames(); ++f)
            for (int c = 0; c < channels; ++c)
                if (samples[f * channels + c] != 0) {
                    if (first < 0) first = f;
                    last = f;
                }
        return {first, last};
    }
};

std::uint32_t Le(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<std::uint8_t>(b[at + i]);
    return v;
}

// A 16-bit PCM WAV as mpg123 writes it.
bool ReadWav(const fs::path& path, Pcm* pcm) {
    std::string b = common::ReadFile(path);
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::uint32_t size = Le(b, at + 4, 4);
        std::string id = b.substr(at, 4);
        if (id == "fmt ") {
            pcm->channels = static_cast<int>(Le(b, at + 10, 2));
            pcm->rate = static_cast<long>(Le(b, at + 12, 4));
        } else if (id == "data") {
            size = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(b.size() - at - 8));
            pcm->samples.resize(size / 2);
            for (std::size_t i = 0; i < pcm->samples.size(); ++i)
                pcm->samples[i] = static_cast<std::int16_t>(Le(b, at + 8 + 2 * i, 2));
            return pcm->channels > 0 && pcm->rate > 0;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// An ID3v2.3 tag holding one 300 kB private frame, as a large embedded cover picture would.
std::string BigId3v2Tag() {
    std::string body = "brakmoor.test";
    body += '\0';
    body += std::string(300000, '\x5A');
    std::string frame = "PRIV";
    for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>(body.size() >> shift & 0xFF);
    frame += std::string(2, '\0') + body;
    std::string tag = "ID3\x03";
    tag += std::string(2, '\0');
    for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>(frame.size() >> shift & 0x7F);
    return tag + frame;
}

// Frames of a 60-per-second clock over which `frames` samples at `rate` sound.
long long FramesFor(long long frames, long rate) {
    return (frames * 60 + rate - 1) / rate;
}

class Mp3Variants : public ::testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        for (const char* tool : {"lame", "sox", "mpg123"})
            if (!common::ProgramInstalled(tool)) GTEST_SKIP() << tool << " is not installed";
    }
    void TearDown() override {
        audiocheck::ForgetDiskAudio();
        std::error_code ec;
        fs::current_path(home_, ec);
    }

    // The variant as music/水底の牢獄.mp3, the first piece of the stage playlist.
    fs::path Make(const Variant& v) {
        fs::path wav = dir_ / "source.wav", mp3 = dir_ / "music" / "水底の牢獄.mp3";
        fs::create_directories(mp3.parent_path());
        fs::create_directories(dir_ / "data");  // a game folder, though without stages
        // Noise up to the last sample, so the end of the piece can be heard.
        common::RunResult made =
            common::RunProgram({"sox", "-R", "-n", "-r", "44100", "-c", v.mono ? "1" : "2", wav.string(),
                                "synth", "3", "pinknoise", "vol", "0.5"});
        EXPECT_EQ(made.exitCode, 0) << made;
        // lame [options] in out; sox in [output options] out
        std::vector<std::string> encode = v.encoder;
        encode.insert(encode.begin() + (encode[0] == "sox" ? 1 : static_cast<long>(encode.size())),
                      wav.string());
        encode.push_back(mp3.string());
        common::RunResult encoded = common::RunProgram(encode);
        EXPECT_EQ(encoded.exitCode, 0) << encoded;
        if (v.bigTag) common::WriteFile(mp3, BigId3v2Tag() + common::ReadFile(mp3));
        return mp3;
    }

    // The frame (counted from the one that started the piece) on which the runner's playlist
    // starts the next piece.
    long long RunnerMovesOnAfter() {
        common::WriteFile(dir_ / "input.txt", "2 keys R\n3 keys\n");
        common::RunResult run = common::RunProgram(
            {BRAKMOOR_REPLAY, "--frames", "600", "--input", "input.txt", "--trace", "trace.jsonl"}, dir_);
        EXPECT_EQ(run.exitCode, 0) << run;
        long long started = -1;
        for (const common::Json& frame : common::ParseJsonLines(common::ReadFile(dir_ / "trace.jsonl"))) {
            int track = frame["musicTrack"].Int();
            if (started < 0 && track == 1) started = frame["frame"].Int();
            if (track == 2) return started < 0 ? -1 : frame["frame"].Int() - started;
        }
        return -1;
    }

    // What the window played, from the start of the device's output to well past the piece.
    Pcm WindowPlays(const fs::path& mp3) {
        fs::path raw = dir_ / "played.raw";
        audiocheck::UseDiskAudio(raw, dir_);
        KitReset();
        KitSelectBackend(KitBackend::Sdl);
        ChangeWindowMode(true);
        Pcm played;
        if (InitKit() != 0) {
            ADD_FAILURE() << "the window did not start";
            return played;
        }
        EXPECT_EQ(PlayMusicFile(mp3.c_str(), MusicOnce), 0);
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (IsMusicPlaying() == 1 && std::chrono::steady_clock::now() < deadline) WaitMilliseconds(5);
        EXPECT_EQ(IsMusicPlaying(), 0) << "the piece never ended";
        WaitMilliseconds(50);
        StopMusicPlayback();
        EndKit();
        KitReset();
        audiocheck::Pcm device;
        EXPECT_TRUE(audiocheck::ReadRaw(raw.string(), &device)) << "nothing was played into " << raw;
        played.rate = OutputRate;
        played.channels = 2;
        played.samples = std::move(device.samples);
        return played;
    }

    common::TempDir temp_{"mp3-variants"};
    fs::path dir_ = temp_.Path();
    fs::path home_ = fs::current_path();
};

TEST_P(Mp3Variants, RunnerAndWindowEndThePieceWhereItsDecodedSamplesEnd) {
    const Variant& v = GetParam();
    fs::path mp3 = Make(v);
    ASSERT_FALSE(HasFailure());

    Pcm decoded;
    common::RunResult ran =
        common::RunProgram({"mpg123", "-q", "-w", (dir_ / "decoded.wav").string(), mp3.string()});
    ASSERT_EQ(ran.exitCode, 0) << ran;
    ASSERT_TRUE(ReadWav(dir_ / "decoded.wav", &decoded));
    const long long expected = FramesFor(decoded.Frames(), decoded.rate);
    ASSERT_GT(expected, 120) << decoded.Frames() << " samples at " << decoded.rate << " Hz";

    EXPECT_EQ(RunnerMovesOnAfter(), expected)
        << decoded.Frames() << " samples at " << decoded.rate << " Hz, " << decoded.channels << " channels";

    // The window: where the sound it played begins and ends, widened by the silent lead-in and
    // tail that the decoded piece itself has (an encoder's delay and padding where no tag names them).
    Pcm played = WindowPlays(mp3);
    auto [first, last] = played.Sounding();
    auto [decodedFirst, decodedLast] = decoded.Sounding();
    ASSERT_GE(first, 0) << "the window played nothing";
    long long silentEdges = decodedFirst + (decoded.Frames() - 1 - decodedLast);
    long long heard = last - first + 1 + silentEdges * OutputRate / decoded.rate;
    EXPECT_NEAR(FramesFor(heard, OutputRate), expected, 1)
        << "the window played " << heard << " samples at " << OutputRate << " Hz for " << decoded.Frames()
        << " at " << decoded.rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Encoders, Mp3Variants, ::testing::ValuesIn(Variants),
                         [](const ::testing::TestParamInfo<Variant>& info) { return info.param.name; });

}  // namespace

namespace {

// Frames the headless kit counts from starting the piece once to the frame it no longer plays.
int HeadlessFramesOf(const fs::path& mp3) {
    if (PlayMusicFile(mp3.c_str(), MusicOnce) != 0) return -1;
    int frames = 0;
    while (IsMusicPlaying() == 1 && frames < 10000) {
        PresentBackBuffer();
        ++frames;
    }
    return frames;
}

// Lengths are kept by file identity, not by name alone: a piece replaced under the same name is
// timed anew, and the same file is timed the same each time.
TEST(Mp3Lengths, APieceReplacedUnderTheSameNameIsTimedAnew) {
    if (!common::ProgramInstalled("lame") || !common::ProgramInstalled("sox"))
        GTEST_SKIP() << "lame and sox are needed";
    common::TempDir temp("mp3-lengths");
    fs::path mp3 = temp / "piece.mp3";
    auto encode = [&](const char* seconds) {
        fs::path wav = temp / "tone.wav";
        ASSERT_EQ(common::RunProgram({"sox", "-n", "-r", "44100", "-c", "2", wav.string(), "synth", seconds,
                                      "sine", "440", "vol", "0.5"})
                      .exitCode,
                  0);
        ASSERT_EQ(
            common::RunProgram({"lame", "--quiet", "-V", "2", "-t", wav.string(), mp3.string()}).exitCode, 0);
    };
    KitReset();
    KitSelectBackend(KitBackend::Headless);
    ASSERT_EQ(InitKit(), 0);
    ASSERT_NO_FATAL_FAILURE(encode("1"));
    int first = HeadlessFramesOf(mp3);
    EXPECT_EQ(HeadlessFramesOf(mp3), first);
    ASSERT_NO_FATAL_FAILURE(encode("2"));
    int second = HeadlessFramesOf(mp3);
    EndKit();
    KitReset();
    // 1 s and 2 s of sound, each with up to two MP3 frames of the encoder's delay and padding.
    EXPECT_NEAR(first, 60, 4);
    EXPECT_NEAR(second, 120, 4);
}

}  // namespace

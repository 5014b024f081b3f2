// The music's volume, heard through SDL's disk audio driver on the real backend: at 50 the level is
// half that at 100, muted or at 0 nothing is heard, and a piece played silent still ends where it
// would have, so the playlist moves on as it does at full volume.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "audio_check.h"
#include "common/temp_dir.h"
#include "kit.h"
#include "kit_control.h"
#include "kit_present.h"

namespace fs = std::filesystem;
using namespace audiocheck;

namespace {

const std::string kRoot = BRAKMOOR_ROOT;
constexpr long kRate = 44100;
constexpr long kBuffer = 1024;  // the kit's mixer buffer, in frames

struct Volume {
    int music;
    bool muted;
};

std::string Describe(const Volume& v) {
    return "music " + std::to_string(v.music) + (v.muted ? ", muted" : "");
}

long long FileFrames(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? st.st_size / 4 : 0;
}

class MusicVolume : public ::testing::Test {
protected:
    void TearDown() override {
        ForgetDiskAudio();
        unsetenv("SDL_DISKAUDIODELAY");
        KitSetPresentation({});
        std::error_code ec;
        fs::current_path(home_, ec);
    }

    // The window's kit at that volume, its sound going into a fresh file, each mixer buffer
    // written `delayMs` after the last one.
    std::string Start(const Volume& v, const char* name, int delayMs) {
        const std::string raw = dir_ + "/" + name + ".raw";
        UseDiskAudio(raw, dir_);
        setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
        KitReset();
        KitSelectBackend(KitBackend::Sdl);
        KitPresentation p;
        p.music = v.music;
        p.muted = v.muted;
        KitSetPresentation(p);
        ChangeWindowMode(true);
        EXPECT_EQ(InitKit(), 0);
        return raw;
    }
    void Stop() {
        StopMusicPlayback();
        EndKit();
        KitReset();
    }

    // The looping title piece for `seconds` of output, from its first sample on.
    Pcm Played(const Volume& v, double seconds) {
        const std::string raw = Start(v, "loop", 0);
        const std::string path = kRoot + "/music/タイトル.mp3";
        EXPECT_EQ(PlayMusicFile(path.c_str(), MusicLoop), 0);
        // Without a delay the driver writes as fast as the mixer mixes; silence came before the
        // piece started.
        const long long start = FileFrames(raw);
        const long long wanted = start + static_cast<long long>(seconds * kRate) + 4 * kBuffer;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (FileFrames(raw) < wanted && std::chrono::steady_clock::now() < deadline) {
            EXPECT_EQ(IsMusicPlaying(), 1) << "the piece stopped at " << Describe(v);
            WaitMilliseconds(10);
        }
        Stop();
        Pcm all, piece;
        EXPECT_TRUE(ReadRaw(raw, &all));
        const std::size_t from = static_cast<std::size_t>(std::min<long long>(start, all.Frames())) * 2;
        const std::size_t count =
            std::min(all.samples.size() - from, static_cast<std::size_t>(seconds * kRate) * 2);
        piece.samples.assign(all.samples.begin() + static_cast<long>(from),
                             all.samples.begin() + static_cast<long>(from + count));
        return piece;
    }

    common::TempDir temp_{"volume"};
    std::string dir_ = temp_.Path().string();
    fs::path home_ = fs::current_path();
};

double Rms(const Pcm& pcm) {
    double sum = 0;
    for (std::int16_t s : pcm.samples) sum += static_cast<double>(s) * s;
    return pcm.samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(pcm.samples.size()));
}

int Peak(const Pcm& pcm) {
    int peak = 0;
    for (std::int16_t s : pcm.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

// The same three seconds of the title piece at each volume: half the level at 50, none at all
// muted or at 0.
TEST_F(MusicVolume, HalfAtFiftyAndSilentMutedOrAtZero) {
    const Pcm full = Played({100, false}, 3.0);
    const Pcm half = Played({50, false}, 3.0);
    ASSERT_GT(Rms(full), 1000) << "the title piece is hardly heard at full volume";
    const double ratio = Rms(half) / Rms(full);
    std::printf("RMS at 50 over RMS at 100: %.4f\n", ratio);
    EXPECT_NEAR(ratio, 0.5, 0.5 * 0.05) << "RMS " << Rms(half) << " at 50, " << Rms(full) << " at 100";
    for (const Volume v : {Volume{100, true}, Volume{0, false}, Volume{50, true}}) {
        const Pcm quiet = Played(v, 3.0);
        EXPECT_EQ(quiet.samples.size(), full.samples.size()) << Describe(v);
        EXPECT_EQ(Peak(quiet), 0) << Describe(v);
    }
}

// The time-out piece played once, its end taken where IsMusicPlaying first says 0: in the device's
// output it comes at the same place silent as at full volume, within a mixer buffer or two.
TEST_F(MusicVolume, APiecePlayedSilentEndsWhereItWould) {
    auto endOf = [&](const Volume& v, long long* lastSounding) {
        // A few times faster than real time, yet slow enough for the polling below to see each
        // buffer come.
        const std::string raw = Start(v, "once", 4);
        const std::string path = kRoot + "/music/藁をも掴めぬ者.mp3";
        EXPECT_EQ(PlayMusicFile(path.c_str(), MusicOnce), 0);
        const long long start = FileFrames(raw);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (IsMusicPlaying() == 1 && std::chrono::steady_clock::now() < deadline) WaitMilliseconds(1);
        const long long end = FileFrames(raw) - start;
        EXPECT_EQ(IsMusicPlaying(), 0) << "the piece never ended at " << Describe(v);
        Stop();
        Pcm all;
        EXPECT_TRUE(ReadRaw(raw, &all));
        *lastSounding = -1;
        for (long long f = 0; f < static_cast<long long>(all.Frames()); ++f)
            if (all.At(static_cast<std::size_t>(f), 0) != 0 || all.At(static_cast<std::size_t>(f), 1) != 0)
                *lastSounding = f - start;
        return end;
    };
    long long heardEnd = 0, silentEnd = 0;
    const long long full = endOf({100, false}, &heardEnd);
    ASSERT_GT(heardEnd, 5 * kRate) << "the time-out piece was not heard";
    // The measure itself: at full volume the end is seen just after the last sound.
    EXPECT_GE(full, heardEnd - kBuffer);
    EXPECT_LE(full, heardEnd + 3 * kBuffer);
    for (const Volume v : {Volume{0, false}, Volume{100, true}}) {
        const long long end = endOf(v, &silentEnd);
        EXPECT_EQ(silentEnd, -1) << "something was heard at " << Describe(v);
        std::printf("%s: ended after %lld frames of output, at full volume after %lld\n", Describe(v).c_str(),
                    end, full);
        EXPECT_NEAR(static_cast<double>(end), static_cast<double>(full), 2 * kBuffer)
            << Describe(v) << ": the piece ended after " << end << " frames of output, at full volume after "
            << full;
    }
}

}  // namespace

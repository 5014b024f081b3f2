// The kit's looping, heard through SDL's disk audio driver: a looping piece runs on past its end
// straight into its start, with no gap and no jump at the seam.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "audio_check.h"
#include "common/temp_dir.h"
#include "kit.h"
#include "kit_control.h"

namespace fs = std::filesystem;
using namespace audiocheck;

namespace {

const std::string kRoot = BRAKMOOR_ROOT;
constexpr size_t kRate = 44100;

// Where the decoded piece begins in what the device played, or npos.
size_t FindStart(const Pcm& played, const Pcm& piece) {
    const size_t probe = 4096;
    for (size_t at = 0; at + probe <= played.Frames(); ++at) {
        size_t i = 0;
        while (i < probe && std::abs(played.At(at + i, 0) - piece.At(i, 0)) <= 2 &&
               std::abs(played.At(at + i, 1) - piece.At(i, 1)) <= 2)
            ++i;
        if (i == probe) return at;
    }
    return std::string::npos;
}

class LoopPlayback : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { home_ = fs::current_path(); }
    void TearDown() override {
        audiocheck::ForgetDiskAudio();
        std::error_code ec;
        fs::current_path(home_, ec);
    }
    common::TempDir temp_{"loop"};
    std::string dir_ = temp_.Path().string();
    fs::path home_;
};

TEST_P(LoopPlayback, CrossesTheLoopPointWithoutAGapOrAJump) {
    std::string path = kRoot + "/music/" + GetParam() + ".mp3";
    Pcm piece;
    std::string error;
    ASSERT_TRUE(DecodeMp3(path, &piece, &error)) << error;
    ASSERT_GT(piece.Frames(), kRate);

    // The real SDL backend, its sound going to a file.
    std::string raw = dir_ + "/played.raw";
    audiocheck::UseDiskAudio(raw, dir_);

    KitSelectBackend(KitBackend::Sdl);
    ChangeWindowMode(true);
    ASSERT_EQ(InitKit(), 0);
    ASSERT_EQ(PlayMusicFile(path.c_str(), MusicLoop), 0);
    const size_t after = 3 * kRate;  // heard past the seam
    // With no delay the driver writes silence as fast as it can until the piece starts, so
    // count from what it had written by then.
    struct stat st {};
    const size_t before = stat(raw.c_str(), &st) == 0 ? static_cast<size_t>(st.st_size) : 0;
    const size_t wanted = before + (piece.Frames() + after + 5 * kRate) * 4;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
    while ((stat(raw.c_str(), &st) != 0 || static_cast<size_t>(st.st_size) < wanted) &&
           std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(IsMusicPlaying(), 1);
        WaitMilliseconds(20);
    }
    StopMusicPlayback();
    EndKit();
    KitReset();

    Pcm played;
    ASSERT_TRUE(ReadRaw(raw, &played));
    size_t start = FindStart(played, piece);
    ASSERT_NE(start, std::string::npos) << "the piece never started in what was played";
    ASSERT_GE(played.Frames(), start + piece.Frames() + after) << "did not play long enough";

    // Sample for sample the piece, then the piece again from its first frame.
    size_t wrong = 0, firstWrong = 0;
    for (size_t i = 0; i < piece.Frames() + after; ++i) {
        size_t j = i % piece.Frames();
        bool same = std::abs(played.At(start + i, 0) - piece.At(j, 0)) <= 2 &&
                    std::abs(played.At(start + i, 1) - piece.At(j, 1)) <= 2;
        if (!same && wrong++ == 0) firstWrong = i;
    }
    EXPECT_EQ(wrong, 0u) << "first difference " << firstWrong << " frames in (the seam is at "
                         << piece.Frames() << ")";

    Pcm heard;
    heard.samples.assign(played.samples.begin() + 2 * start,
                         played.samples.begin() + 2 * (start + piece.Frames() + after));
    EXPECT_LE(LongestSilence(heard, 0, heard.Frames(), 16), kRate / 100) << "a gap longer than 10 ms";
    EXPECT_LE(SeamJumpRatio(heard, piece.Frames()), 1.0) << "a jump at the seam";
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopPlayback, ::testing::Values("タイトル", "Final_Loop"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Title" : "FinalLoop");
                         });

}  // namespace

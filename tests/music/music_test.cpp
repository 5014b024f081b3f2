// The music: the scores still render to the committed PCM, the shipped MP3s are encodings of
// that PCM, the six pieces have their lengths and levels, and the loops join without a jump.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "audio_check.h"
#include "common/run.h"
#include "common/temp_dir.h"
#include "score.h"
#include "synth.h"

namespace fs = std::filesystem;
using namespace audiocheck;

namespace {

// Checks the music at two stages, the WAVs the renderer writes from the scores and the MP3s in the
// music folder, and then the score parser by itself. The fixture runs the renderer before its
// first test; later tests share the outcome through static members and two caches of decoded PCM,
// one for each stage. The digest test hashes WAV bytes straight from disk, while the length,
// level, correlation and seam tests work on the cached samples. The seam measure and score
// language tests build their own input and need neither stage.
const std::string kRoot = BRAKMOOR_ROOT;

// Renders every score once per process into a temporary folder and decodes the shipped MP3s.
class Music : public ::testing::Test {
protected:
    // The renderer's exit code is only stored here; SetUp asserts it, so a failed run fails each
    // test of the fixture with the renderer's output. The folder has to exist before the renderer
    // is given its path.
    static void SetUpTestSuite() {
        temp_ = std::make_unique<common::TempDir>("music");
        dir_ = temp_->Path().string();
        render_ = common::RunProgram({BRAKMOOR_MUSIC_RENDERER, kRoot + "/tools/music/scores", dir_});
    }
    static void TearDownTestSuite() { temp_.reset(); }

    static std::string Rendered(const std::string& name) { return dir_ + "/" + name + ".wav"; }
    static std::string Shipped(const std::string& name) { return kRoot + "/music/" + name + ".mp3"; }

    // The entry is created before the file is read, so a failed read is reported once and later
    // calls return whatever that read left. References into a std::map survive later insertions,
    // so a caller may hold one piece while asking for the next.
    static const Pcm& RenderedPcm(const std::string& name) {
        static std::map<std::string, Pcm> cache;
        if (!cache.count(name)) {
            std::string error;
            EXPECT_TRUE(ReadWav(Rendered(name), &cache[name], &error)) << error;
        }
        return cache[name];
    }
    static const Pcm& ShippedPcm(const std::string& name) {
        static std::map<std::string, Pcm> cache;
        if (!cache.count(name)) {
            std::string error;
            EXPECT_TRUE(DecodeMp3(Shipped(name), &cache[name], &error)) << error;
        }
        return cache[name];
    }

    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to read
    // WAVs that a failed render did not write.
    void SetUp() override { ASSERT_EQ(render_.exitCode, 0) << "brakmoor-music failed: " << render_; }

    static std::unique_ptr<common::TempDir> temp_;
    static std::string dir_;
    static common::RunResult render_;
};
std::unique_ptr<common::TempDir> Music::temp_;
std::string Music::dir_;
common::RunResult Music::render_;

// Takes 44100 Hz for granted and does not look at the rate of the PCM; a piece at 22050 Hz would
// come out at half its real length.
double Seconds(const Pcm& pcm) {
    return static_cast<double>(pcm.Frames()) / 44100;
}

TEST_F(Music, ScoresRenderToTheCommittedDigests) {
    std::ifstream list(kRoot + "/tools/music/pcm.sha256");
    ASSERT_TRUE(list) << "tools/music/pcm.sha256 missing";
    std::map<std::string, std::string> expected;
    std::string digest, name;
    while (list >> digest >> name) expected[name] = digest;

    std::set<std::string> rendered;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        std::string file = entry.path().filename().string();
        // The suffix is nine characters long, and the size test keeps the subtraction from
        // wrapping round on shorter names. Files ending this way carry no digest in the list.
        if (file.size() > 9 && file.compare(file.size() - 9, 9, ".wrap.wav") == 0) continue;
        rendered.insert(file);
    }
    std::set<std::string> listed;
    for (const auto& [file, hex] : expected) listed.insert(file);
    // Comparing whole sets catches both a score without a digest and a digest whose score is gone;
    // the loop below walks only the listed names.
    EXPECT_EQ(rendered, listed) << "the scores and tools/music/pcm.sha256 name different pieces";

    for (const auto& [file, hex] : expected) {
        std::vector<unsigned char> bytes;
        if (!ReadFile(dir_ + "/" + file, &bytes)) continue;  // reported above
        // The hash covers the entire WAV file, so a changed header counts as a difference as much
        // as a changed sample.
        EXPECT_EQ(Sha256Hex(bytes), hex) << file << " renders differently from the committed digest; if the "
                                         << "change is meant, run tools/music/render.sh";
    }
}

TEST_F(Music, EveryPieceIsThereWithItsLength) {
    double stages = 0;
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(piece.name);
        const Pcm& pcm = RenderedPcm(piece.name);
        EXPECT_GE(Seconds(pcm), piece.minSeconds);
        EXPECT_LE(Seconds(pcm), piece.maxSeconds);
        struct stat st;
        // Fatal, because st holds nothing usable if stat fails. It also ends the whole test, so
        // the total of the stage pieces is then not checked.
        ASSERT_EQ(stat(Shipped(piece.name).c_str(), &st), 0) << "missing " << Shipped(piece.name);
        EXPECT_LT(st.st_size, 2 * 1024 * 1024);
        std::string n = piece.name;
        if (n != "タイトル" && n != "Final_Loop" && n != "藁をも掴めぬ者") stages += Seconds(pcm);
    }
    // The three stage pieces carry a good run through the first nine stages; the final loop the rest.
    EXPECT_GE(stages, 180);
    EXPECT_LE(stages, 210);
}

TEST_F(Music, ShippedMp3sAreEncodingsOfTheCurrentScores) {
    for (const Piece& piece : kPieces) {
        SCOPED_TRACE(piece.name);
        const Pcm& rendered = RenderedPcm(piece.name);
        const Pcm& shipped = ShippedPcm(piece.name);
        // Same length to the frame: the encoder's delay and padding are skipped on playback.
        EXPECT_EQ(shipped.Frames(), rendered.Frames())
            << "stale MP3 or no gapless tag; run tools/music/render.sh";
        // Equal length alone would let a different tune of the same duration pass, so the samples
        // themselves are compared too.
        EXPECT_GT(Correlation(rendered, shipped), 0.97) << "the MP3 does not sound like the score";
    }
}

TEST_F(Music, LevelsAgreeAndPeaksStayBelowMinusOneDbfs) {
    for (bool mp3 : {false, true}) {
        SCOPED_TRACE(mp3 ? "shipped MP3" : "rendered PCM");
        // Both start beyond the expected range, so the first piece replaces them. With pieces at
        // -18 and -20.5 dBFS the spread is 2.5, which passes. They are reset for each stage, so
        // rendered levels are never compared with MP3 levels.
        double low = 0, high = -200;
        for (const Piece& piece : kPieces) {
            const Pcm& pcm = mp3 ? ShippedPcm(piece.name) : RenderedPcm(piece.name);
            double rms = RmsDbfs(pcm);
            low = std::min(low, rms);
            high = std::max(high, rms);
            EXPECT_LE(PeakDbfs(pcm), -1.0) << piece.name;
            EXPECT_GT(rms, -30.0) << piece.name << " is hardly there";
        }
        EXPECT_LE(high - low, 3.0) << "RMS levels spread from " << low << " to " << high << " dBFS";
    }
}

TEST_F(Music, LoopsLeadFromTheirEndBackIntoTheirStart) {
    for (const Piece& piece : kPieces) {
        if (!piece.loop) continue;
        SCOPED_TRACE(piece.name);
        for (const Pcm* pcm : {&RenderedPcm(piece.name), &ShippedPcm(piece.name)}) {
            ASSERT_GT(pcm->Frames(), 44100u);
            // The address tells the two stages apart, which works because the cache hands out the
            // same object on every call.
            EXPECT_LE(SeamJumpRatio(*pcm, 0), 1.0) << (pcm == &RenderedPcm(piece.name) ? "rendered" : "MP3");
            // 441 frames are 10 ms at 44100 Hz.
            EXPECT_LE(LongestSilence(*pcm, 0, pcm->Frames(), 16), 441u) << "a loop must not fall silent";
        }
    }
}

// The seam measure itself: a tone cut at a whole number of periods joins, one cut mid-period clicks.
TEST(SeamMeasure, TellsAWholeCycleFromACutOne) {
    // The two sines have periods of 100 and 25 frames, so their sum repeats every 100. The
    // amplitudes add up to at most 11000, well inside 16 bits, so nothing clips.
    auto tone = [](size_t frames) {
        Pcm pcm;
        for (size_t i = 0; i < frames; ++i) {
            double v = 8000 * music::Sin2Pi(static_cast<double>(i) / 100) + 3000 * music::Sin2Pi(i / 25.0);
            auto s = static_cast<std::int16_t>(std::lround(v));
            pcm.samples.push_back(s);
            pcm.samples.push_back(s);
        }
        return pcm;
    };
    EXPECT_LE(SeamJumpRatio(tone(44100), 0), 1.0);
    // 44100 frames are 441 whole periods, but 44130 stop 30 frames into one: the last sample is
    // near 10300 and the first is 0. The 70-frame cut below ends near -10400, so a jump from the
    // negative side is tried as well.
    EXPECT_GT(SeamJumpRatio(tone(44130), 0), 1.0);
    EXPECT_GT(SeamJumpRatio(tone(44100 + 70), 0), 1.0);
}

// --- The score language: what the scores above are written in ---

struct Expected {
    // Both are counted in quarter-note beats, and gate is how long the note sounds, not the room
    // it takes: after q4 the half note d2 takes two beats but has a gate of 1. Pitches are
    // semitone numbers with the c of o4 at 60.
    double beat, gate;
    int pitch;
};

TEST(ScoreLanguage, NotesFallWhereTheTextPutsThem) {
    // Rests move time on without adding a note: under l8, (c r)2 d puts c at 0 and 1 and d at 2.
    // Notes in square brackets share one beat, and a tie adds up, so e4^8 lasts 1.5 beats.
    struct Case {
        const char* mml;
        std::vector<Expected> notes;
    } cases[] = {
        {"o4 c4 d8 e8.", {{0, 1, 60}, {1, 0.5, 62}, {1.5, 0.75, 64}}},
        {"o4 c+ d- e4^8", {{0, 1, 61}, {1, 1, 61}, {2, 1.5, 64}}},
        {"o5 c < b > > c", {{0, 1, 72}, {1, 1, 71}, {2, 1, 84}}},
        {"l8 o4 (c r)2 d", {{0, 0.5, 60}, {1, 0.5, 60}, {2, 0.5, 62}}},
        {"o4 [c e g]2 a", {{0, 2, 60}, {0, 2, 64}, {0, 2, 67}, {2, 1, 69}}},
        {"o4 k-2 c k0 c q4 d2", {{0, 1, 58}, {1, 1, 60}, {2, 1, 62}}},
        {"o4 $two c", {{0, 1, 60}, {1, 1, 62}, {2, 1, 60}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mml);
        music::Score score;
        std::string error;
        // The same header serves each case: it supplies the voice the notes belong to and the
        // define that $two expands.
        std::string text = std::string("title t\ninst i\ndefine two c d\nvoice v i\n  ") + c.mml + "\n";
        ASSERT_TRUE(music::ParseScore(text, &score, &error)) << error;
        // Must be fatal, since the loop indexes both lists by the expected count.
        ASSERT_EQ(score.notes.size(), c.notes.size());
        for (size_t i = 0; i < c.notes.size(); ++i) {
            EXPECT_DOUBLE_EQ(score.notes[i].beat, c.notes[i].beat) << "note " << i;
            EXPECT_DOUBLE_EQ(score.notes[i].gate, c.notes[i].gate) << "note " << i;
            EXPECT_EQ(score.notes[i].pitch, c.notes[i].pitch) << "note " << i;
        }
    }
}

TEST(ScoreLanguage, MistakesAreReportedNotRendered) {
    // Each text holds one mistake, paired with a fragment of the message it must cause. In the
    // first, the bars hold 3 and 1.5 beats; in the `bars 1` case, two whole notes are written for
    // a single bar.
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {"title t\ninst i\nvoice v i\n  c4 c4 c4 | c8 c8 c8 |\n", "bar line"},
        {"title t\ninst i\nvoice v i\n  (c d\n", "without ')'"},
        {"title t\ninst i\nvoice v i\n  c x\n", "unexpected 'x'"},
        {"title t\ninst i\nvoice v j\n", "no instrument j"},
        {"title t\ninst i wave=flute\n", "unknown wave"},
        {"title t\ninst i\nvoice v i\n  $nothing\n", "unknown define"},
        {"title t\nloop\ninst i\nvoice v i\n  c1\n", "needs `bars`"},
        {"title t\nbars 1\nloop\ninst i\nvoice v i\n  c1 c1\n", "past the end"},
        {"inst i\n", "no title"},
    };
    for (const Case& c : cases) {
        music::Score score;
        std::string error;
        EXPECT_FALSE(music::ParseScore(c.text, &score, &error)) << c.text;
        // Failing is not enough: the message has to name the intended mistake, or a text rejected
        // for some other reason would pass.
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " gave: " << error;
    }
}

}  // namespace

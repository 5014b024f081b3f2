// The live verdict is the checker's: what the editor reads from brakmoor-stages' report for a
// board equals what the checker's own functions find for the same files, in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "checker.h"
#include "common/temp_dir.h"
#include "json_read.h"
#include "kit_control.h"
#include "verdict.h"

namespace fs = std::filesystem;

namespace {

// One board to compare: `name` becomes the test's name, `dir` is the folder the stage is opened
// from, and `stage` counts from 1.
struct Source {
    const char* name;
    std::string dir;
    int stage;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
// instead of the struct's raw bytes.
void PrintTo(const Source& s, std::ostream* os) {
    *os << s.name;
}

class VerdictIsTheCheckers : public testing::TestWithParam<Source> {};

// Takes one board down two paths, the checker run as a separate process with its report parsed,
// and the checker's functions called here, then compares the results field by field.
TEST_P(VerdictIsTheCheckers, ForTheSameBoard) {
    KitSelectBackend(KitBackend::Headless);
    const Source& source = GetParam();
    // The board as the editor opens it, written plainly where the checker reads it.
    const StageDoc doc = OpenStage(source.dir, source.stage);
    // Both paths read this temporary copy, so they see identical files and the source folder is
    // not written to.
    common::TempDir temp("verdict");
    std::string error;
    ASSERT_TRUE(WriteStageFiles(doc.board, source.stage, temp.Path().string(), &error)) << error;
    std::string out;
    int code = -1;
    // The run count of 20 must match the one given to ExploreStages below, or the play statistics
    // would come from different sets of runs.
    ASSERT_TRUE(
        RunForOutput(CheckerArguments(BRAKMOOR_STAGES, source.stage, temp.Path().string(), 20), &out, &code));
    // Exit code 1 is accepted as well as 0, since the report is still parsed and compared then; a
    // higher code ends the test and shows the output.
    ASSERT_LE(code, 1) << out;
    StageVerdict v;
    ASSERT_TRUE(ParseVerdict(out, source.stage, &v, &error)) << error;

    // The checker's functions on the same files.
    const StageCheck check = CheckStage(temp.Path().string(), source.stage);
    EXPECT_EQ(v.sound, check.verdict.sound);
    EXPECT_EQ(v.lines, check.verdict.lines);
    EXPECT_EQ(v.timeAdded, StageTableRow(source.stage).timeAdded);
    EXPECT_EQ(v.moves, check.withoutKey.moves);
    // Equal lengths must be established first, because the loop indexes both routes by the same
    // `i`.
    ASSERT_EQ(v.route.size(), check.withoutKey.route.size());
    for (std::size_t i = 0; i < v.route.size(); ++i) {
        const RouteStep& s = check.withoutKey.route[i];
        const RouteMove& m = v.route[i];
        EXPECT_EQ(std::tie(m.fromX, m.fromY, m.dirX, m.dirY, m.toX, m.toY),
                  std::tie(s.fromX, s.fromY, s.dirX, s.dirY, s.toX, s.toY))
            << "press " << i;
    }
    EXPECT_EQ(v.trapWithoutKey, check.analysis.trapWithoutKey);
    EXPECT_EQ(v.trapWithKey, check.analysis.trapWithKey);
    ASSERT_EQ(v.backWarps.size(), check.analysis.backWarps.size());
    for (std::size_t i = 0; i < v.backWarps.size(); ++i)
        EXPECT_EQ(v.backWarps[i],
                  std::make_pair(check.analysis.backWarps[i].x, check.analysis.backWarps[i].y));

    ExploreReport report;
    ASSERT_TRUE(ExploreStages(temp.Path().string(), source.stage, 20, &report));
    ASSERT_EQ(report.tapping.size(), 20u);
    EXPECT_EQ(v.runs, 20);
    std::vector<int> moves;
    int inTime = 0;
    for (const GameRun& run : report.tapping) {
        const ExploreRun& r = run.stages[source.stage - 1];
        if (!r.cleared) continue;
        moves.push_back(r.moves);
        // A run that takes exactly the added time still counts: 30 moves at 10 frames each are 300
        // frames, in time when `timeAdded` is 300 but not when it is 299.
        inTime += r.moves * run.framesPerMove <= v.timeAdded ? 1 : 0;
    }
    std::sort(moves.begin(), moves.end());
    EXPECT_EQ(v.cleared, static_cast<int>(moves.size()));
    EXPECT_EQ(v.clearedInTime, inTime);
    // With no cleared run, front() and back() would be undefined, so the three move figures are
    // compared only when there is at least one.
    if (!moves.empty()) {
        EXPECT_EQ(v.minMoves, moves.front());
        EXPECT_EQ(v.maxMoves, moves.back());
        // The lower middle value is taken for an even count: 4 sorted runs give index 1, and 5
        // give index 2.
        EXPECT_EQ(v.medianMoves, moves[(moves.size() - 1) / 2]);
    }
}

// The folder macros must expand to string literals, as they are joined to the subfolder names at
// compile time.
INSTANTIATE_TEST_SUITE_P(Table, VerdictIsTheCheckers,
                         testing::Values(Source{"ShippedStage3", BRAKMOOR_ROOT_DIR, 3},
                                         Source{"ShippedStage12", BRAKMOOR_ROOT_DIR, 12},
                                         Source{"KeyFixture", STAGES_FIXTURES "/key_good", 11},
                                         Source{"LfOnlyFixture", STAGES_FIXTURES "/lf_only", 3},
                                         Source{"NoFiles", STAGES_FIXTURES "/no_such_folder", 7}),
                         [](const testing::TestParamInfo<Source>& info) {
                             // GoogleTest accepts only letters, digits and underscores here, and
                             // the names must be unique within the suite.
                             return std::string(info.param.name);
                         });

// A report that is not the checker's, or lacks the stage, is refused with a reason.
TEST(ParseVerdict, RefusesWhatIsNotTheStagesReport) {
    StageVerdict v;
    std::string error;
    // The inputs fail at different depths: no JSON at all, an unclosed object, the wrong top-level
    // type, no entry for stage 4, an entry without its fields, and text after the closing brace.
    for (const char* text : {"", "{", "[]", "{\"stages\":[]}", "{\"stages\":[{\"stage\":4}]}",
                             "{\"stages\":[{\"stage\":4,\"sound\":true}]} trailing"}) {
        // Emptied each time so that a reason left from the previous input cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(ParseVerdict(text, 4, &v, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(JsonRead, ReadsWhatTheCheckerWrites) {
    JsonValue v;
    ASSERT_TRUE(ParseJsonText(R"({"a":[1,-2.5,true,false,null],"s":"x\"\\\u0001y","o":{}})", &v));
    ASSERT_NE(v.Find("a"), nullptr);
    EXPECT_EQ(v.Find("a")->items.size(), 5u);
    EXPECT_EQ(v.Find("a")->items[1].number, -2.5);
    EXPECT_EQ(v.Find("s")->text, std::string("x\"\\\x01y"));
    EXPECT_EQ(v.Find("missing"), nullptr);
    // In order: a trailing comma, a missing colon, an unclosed string, a cut-off literal, unclosed
    // arrays, and a second value after the first.
    for (const char* bad : {"[1,]", "{\"a\" 1}", "\"open", "tru", "[[[[", "1 2"})
        EXPECT_FALSE(ParseJsonText(bad, &v)) << bad;
}

}  // namespace

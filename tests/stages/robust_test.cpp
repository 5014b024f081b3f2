// The checker on damaged stage files: it must never crash, its file verdict must agree with the
// format, and every route it reports must be a route the game's rules allow.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "checker.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// The layer format, read straight from its description: 18 lines, each 18 times optional
// spaces, optional "-", digits and a comma, then at most 7 characters and CR LF.
bool FollowsFormat(const std::string& bytes, LayerKind kind, int cells[18][18]) {
    // Start of the current line; bytes left over after the eighteenth line are not looked at.
    std::size_t pos = 0;
    for (int y = 0; y < 18; ++y) {
        std::size_t nl = bytes.find('\n', pos);
        // An empty line is refused before the byte ahead of the LF is read, which at position 0
        // would lie outside the string.
        if (nl == std::string::npos || nl == pos || bytes[nl - 1] != '\r') {
            return false;
        }
        std::string line = bytes.substr(pos, nl - 1 - pos);
        std::size_t p = 0;
        for (int x = 0; x < 18; ++x) {
            while (p < line.size() && line[p] == ' ') {
                ++p;
            }
            bool negative = p < line.size() && line[p] == '-';
            p += negative ? 1 : 0;
            // Digits must follow the sign directly. The cast is needed because isdigit is
            // undefined for negative char values.
            if (p >= line.size() || !std::isdigit(static_cast<unsigned char>(line[p]))) {
                return false;
            }
            long long v = 0;
            while (p < line.size() && std::isdigit(static_cast<unsigned char>(line[p]))) {
                // Capped at 2^40 so that a long run of digits cannot overflow. The cap lies beyond
                // the int range, so the clamp below still turns such a value into INT_MAX, or
                // INT_MIN with a minus sign.
                v = std::min(v * 10 + (line[p] - '0'), 1LL << 40);
                ++p;
            }
            if (p >= line.size() || line[p] != ',') {
                return false;
            }
            ++p;
            v = negative ? -v : v;
            cells[y][x] = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
            // A well-formed number with an unknown code also fails. The cells are then only partly
            // filled, so a caller may use them only after a true result.
            if (kind == LayerKind::Map ? !KnownTerrain(cells[y][x]) : !KnownItem(cells[y][x])) {
                return false;
            }
        }
        // A stray CR inside the line counts towards these characters, as only the one before the
        // LF was cut off.
        if (line.size() - p > 7) {
            return false;
        }
        pos = nl + 1;
    }
    return true;
}

// Makes one to three random edits on its own copy. Taking the generator by reference carries the
// sequence on from call to call, and the fixed seeds in the tests make a failing case repeatable.
std::string Mutate(std::string s, std::mt19937& rng) {
    // Repeated characters are drawn more often, which favours digits, commas and line ends.
    static const std::string alphabet = "0123456789012345,,,,  \r\r\n\n-\t+x";
    int edits = 1 + static_cast<int>(rng() % 3);
    // A cut at position 0 can empty the string, and a remainder by a size of 0 would be undefined,
    // so the edits stop there.
    for (int i = 0; i < edits && !s.empty(); ++i) {
        std::size_t at = rng() % s.size();
        char c = alphabet[rng() % alphabet.size()];
        switch (rng() % 5) {
        case 0:
            s[at] = c;
            break;
        case 1:
            s.erase(at, 1);
            break;
        case 2:
            s.insert(at, 1, c);
            break;
        case 3:
            s.resize(at);
            break;
        default:
            // Doubles a piece of up to 39 characters in place; substr shortens it at the end of
            // the string.
            s.insert(at, s.substr(at, rng() % 40));
            break;
        }
    }
    return s;
}

// Damages copies of the stage 11 files: the originals are read from the repository and the damaged
// versions go into a temporary folder.
class DamagedFiles : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "data");
        map_ = common::ReadFile(fs::path(BRAKMOOR_ROOT_DIR) / "data" / "stage11.csv");
        script_ = common::ReadFile(fs::path(BRAKMOOR_ROOT_DIR) / "data" / "script11.csv");
        ASSERT_FALSE(map_.empty());
        ASSERT_FALSE(script_.empty());
    }

    common::TempDir temp_{"stages-robust"};
    // Refers into temp_, which must therefore be declared first.
    const fs::path& dir_ = temp_.Path();
    std::string map_, script_;
};

// Compares two independent readers, the checker's InspectLayer and FollowsFormat above, on 600
// damaged files, maps and scripts in turn. They must agree on whether a file is sound and, if it
// is, on the value of each cell.
TEST_F(DamagedFiles, FileVerdictAgreesWithTheFormat) {
    std::mt19937 rng(20261213);
    int clean = 0, damaged = 0;
    for (int i = 0; i < 600; ++i) {
        bool isMap = i % 2 == 0;
        std::string bytes = Mutate(isMap ? map_ : script_, rng);
        fs::path file = dir_ / "data" / (isMap ? "stage11.csv" : "script11.csv");
        common::WriteFile(file, bytes);
        LayerKind kind = isMap ? LayerKind::Map : LayerKind::Items;
        LayerReport report = InspectLayer(file.string(), kind);
        int expected[18][18] = {};
        bool follows = FollowsFormat(bytes, kind, expected);
        SCOPED_TRACE(testing::Message() << "case " << i << ": " << testing::PrintToString(bytes));
        ASSERT_TRUE(report.found);
        EXPECT_EQ(report.problems.empty(), follows)
            << (report.problems.empty() ? std::string("no problems") : report.problems.front());
        if (follows) {
            ++clean;
            for (int y = 0; y < 18; ++y) {
                for (int x = 0; x < 18; ++x) {
                    // The report is indexed by column first, the expected cells by row first.
                    ASSERT_EQ(report.cells[x][y], expected[y][x]) << "cell (" << x << ", " << y << ")";
                }
            }
        } else {
            ++damaged;
        }
    }
    // Both kinds of outcome must occur, or the mutations prove nothing.
    EXPECT_GT(clean, 10);
    EXPECT_GT(damaged, 100);
}

TEST_F(DamagedFiles, ReportedRoutesAreRoutes) {
    std::mt19937 rng(7);
    int solved = 0;
    for (int i = 0; i < 150; ++i) {
        common::WriteFile(dir_ / "data" / "stage11.csv", Mutate(map_, rng));
        // Two cases in three write the script undamaged, so that damage to the map is also tried
        // alone.
        common::WriteFile(dir_ / "data" / "script11.csv", i % 3 == 0 ? Mutate(script_, rng) : script_);
        StageCheck check = CheckStage(dir_.string(), 11);
        SCOPED_TRACE(testing::Message() << "case " << i);
        const SolveResult& r = check.withoutKey;
        // The verdict must say something even when no route was found.
        ASSERT_FALSE(check.verdict.lines.empty());
        if (!r.exitReached) {
            continue;
        }
        ++solved;
        ASSERT_EQ(static_cast<int>(r.route.size()), r.moves);
        // An empty route has no first or last step to look at.
        if (r.moves == 0) {
            continue;
        }
        EXPECT_EQ(r.route.front().fromX, r.restX);
        EXPECT_EQ(r.route.front().fromY, r.restY);
        // Each step must start where the one before ended, so the route has no gaps.
        for (std::size_t k = 1; k < r.route.size(); ++k) {
            EXPECT_EQ(r.route[k].fromX, r.route[k - 1].toX);
            EXPECT_EQ(r.route[k].fromY, r.route[k - 1].toY);
        }
        const RouteStep& last = r.route.back();
        // Checked with ASSERT because the next line uses both values as indices.
        ASSERT_TRUE(last.toX >= 0 && last.toX < 18 && last.toY >= 0 && last.toY < 18);
        EXPECT_EQ(check.input.map[last.toX][last.toY], TerrainExit);
    }
    EXPECT_GT(solved, 20);
}

}  // namespace

namespace {

// A search that runs out of room says so instead of calling the exit unreachable.
TEST(SolveLimit, StopsAndSaysSo) {
    SolveInput in;
    for (int x = 0; x < BoardCells; ++x) {
        for (int y = 0; y < BoardCells; ++y) {
            in.map[x][y] = TerrainFloor;
        }
    }
    in.map[17][0] = TerrainExit;
    in.x = 0;
    in.y = 16;
    in.dx = 1;
    // The low limit ends the search early. Both flags matter: exitReached alone would look the
    // same for an exit that is walled off.
    SolveResult small = Solve(in, 40);
    EXPECT_TRUE(small.gaveUp);
    EXPECT_FALSE(small.exitReached);
    SolveResult full = Solve(in);
    EXPECT_FALSE(full.gaveUp);
    EXPECT_TRUE(full.exitReached);
    // On an open board the shortest route is the column distance plus the row distance, from (0,
    // 16) to (17, 0): 33 moves.
    EXPECT_EQ(full.moves, 17 + 16);
}

}  // namespace

// The editor's logic without a window: reading stage files as the game does, editing with keys
// and the mouse, undo and redo, warps, and saving the plain form through a renamed temporary.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "common/temp_dir.h"
#include "editor.h"
#include "kit_control.h"

namespace fs = std::filesystem;

namespace {

// A plain layer: every cell `fill`, with the listed cells set.
std::string Layer(int fill, std::initializer_list<std::tuple<int, int, int>> cells = {}) {
    int layer[BoardCells][BoardCells];
    for (auto& column : layer)
        for (int& c : column) c = fill;
    for (auto [x, y, code] : cells) layer[x][y] = code;
    return PlainLayerText(layer);
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) names.insert(entry.path().string());
    return names;
}

KitKeyPress Key(int code, bool ctrl = false, bool shift = false) {
    return {code, ctrl, shift};
}

void Type(Editor* e, std::initializer_list<int> codes) {
    for (int code : codes) HandleKey(e, Key(code));
}

class EditTest : public testing::Test {
protected:
    void SetUp() override { KitSelectBackend(KitBackend::Headless); }
    fs::path Data(const std::string& name) const { return dir_ / "data" / name; }
    common::TempDir dir_{"edit"};
};

TEST(PlainLayerText, EighteenValuesEachWithItsCommaAndCrLf) {
    int layer[BoardCells][BoardCells] = {};
    layer[17][0] = 12;
    layer[0][1] = -3;
    const std::string text = PlainLayerText(layer);
    const std::string zeros17 = "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,";
    EXPECT_EQ(text.substr(0, zeros17.size() + 5), zeros17 + "12,\r\n");
    EXPECT_EQ(text.substr(zeros17.size() + 5, 6), "-3,0,0");
    EXPECT_EQ(text.size(), 18 * 38 + 2u);  // 18 lines of 18 "0," and CR LF; "12" and "-3" one longer each
}

struct Quirk {
    const char* name;
    std::string text;
    int row;             // a row whose cells the game reads from the file (x = 0 .. 2 checked)
    int cells[3];        // what it reads there
    const char* notice;  // part of the notice, naming the line
};

void PrintTo(const Quirk& q, std::ostream* os) {
    *os << q.name;
}

std::string Rows(const std::string& line, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += line;
    return out;
}

const std::string Ones = "1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,";

class Quirks : public EditTest, public testing::WithParamInterface<Quirk> {};

// A file the game reads with its quirks opens as the game reads it, with a notice naming the line;
// saving writes the plain form of what was shown, and nothing else in the folder changes.
TEST_P(Quirks, OpenAsTheGameReadsWithANoticeAndSavePlainly) {
    const Quirk& q = GetParam();
    common::WriteFile(Data("stage3.csv"), q.text);
    common::WriteFile(Data("stage4.csv"), "left alone");
    common::WriteFile(dir_ / "notes.txt", "mine");
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 3);
    ASSERT_EQ(e.doc.notices.size(), 1u);
    EXPECT_NE(e.doc.notices[0].find(q.notice), std::string::npos) << e.doc.notices[0];
    EXPECT_EQ(e.message, e.doc.notices[0]);
    for (int x = 0; x < 3; ++x) EXPECT_EQ(e.doc.board.map[x][q.row], q.cells[x]) << "x " << x;
    EXPECT_FALSE(Unsaved(e.doc));  // what is shown is what the game plays

    const std::set<std::string> before = Listing(dir_.Path());
    HandleKey(&e, Key(KeyS, true));
    EXPECT_EQ(e.message, "Saved.");
    EXPECT_EQ(Listing(dir_.Path()), before);
    int cells[BoardCells][BoardCells];
    for (int x = 0; x < BoardCells; ++x)
        for (int y = 0; y < BoardCells; ++y) cells[x][y] = e.doc.board.map[x][y];
    EXPECT_EQ(common::ReadFile(Data("stage3.csv")), PlainLayerText(cells));
    EXPECT_EQ(common::ReadFile(Data("stage4.csv")), "left alone");
    EXPECT_EQ(common::ReadFile(dir_ / "notes.txt"), "mine");
    // Read again, the plain file shows the same board with no notice.
    Editor again;
    OpenInEditor(&again, dir_.Path().string(), 3);
    EXPECT_TRUE(again.doc.notices.empty()) << again.doc.notices[0];
    EXPECT_EQ(again.doc.board, e.doc.board);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Quirks,
    testing::Values(
        // LF ends: the line read takes the next line's start, so row 1 is read from the third
        // character of the second line on.
        Quirk{"LfEnds",
              Rows(Ones.substr(0, Ones.size()) + "\n", 18),
              0,
              {1, 1, 1},
              "line 1 (row y=0) ends with LF"},
        // A short line: its row takes the next line's values.
        Quirk{"ShortLine",
              "7,7,\r\n" + Rows(Ones + "\r\n", 17),
              0,
              {7, 7, 1},
              "line 1 (row y=0) has only 2 values"},
        // A remainder the line read swallows: read rightly, but not the plain form.
        Quirk{"ShortRemainder",
              Rows(Ones + "\r\n", 4) + Ones + "9,\r\n" + Rows(Ones + "\r\n", 13),
              4,
              {1, 1, 1},
              "line 5 is not in the plain form"},
        // Spaces before values: read alike.
        Quirk{"Spaces",
              " 6,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,\r\n" + Rows(Ones + "\r\n", 17),
              0,
              {6, 1, 1},
              "line 1 is not in the plain form"},
        // Cut short and damaged: cells the reader cannot fill are 0, and nothing crashes.
        Quirk{"Damaged", "1,1,x\x01\xff", 0, {1, 1, 0}, "the file has only 1 lines"},
        Quirk{"Empty", "", 0, {0, 0, 0}, "the file has only 0 lines"}),
    [](const testing::TestParamInfo<Quirk>& info) { return std::string(info.param.name); });

TEST_F(EditTest, AFolderWithoutStageFilesOpensAnEmptyBoardAndSavesWhenAsked) {
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 11);
    EXPECT_TRUE(e.doc.hasScript);
    ASSERT_EQ(e.doc.notices.size(), 2u);
    EXPECT_NE(e.doc.notices[0].find("data/stage11.csv is missing"), std::string::npos);
    EXPECT_NE(e.doc.notices[1].find("data/script11.csv is missing"), std::string::npos);
    EXPECT_EQ(e.doc.board, Board{});
    EXPECT_FALSE(fs::exists(dir_ / "data"));  // nothing written before it is asked
    HandleKey(&e, Key(KeyS, true));
    EXPECT_EQ(common::ReadFile(Data("stage11.csv")), Layer(0));
    EXPECT_EQ(common::ReadFile(Data("script11.csv")), Layer(0));
    struct stat st {};
    ASSERT_EQ(stat(Data("stage11.csv").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

// Keys paint at the cursor, which starts on the top-left cell; undo goes back to the file as
// opened and no further; redo comes forward again; a save writes only the file that changed.
TEST_F(EditTest, KeysPaintUndoToTheOpeningAndRedo) {
    common::WriteFile(Data("stage11.csv"), Layer(1));
    common::WriteFile(Data("script11.csv"), Layer(0));
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 11);
    EXPECT_TRUE(e.doc.notices.empty());
    const Board opened = e.doc.board;
    Type(&e, {0x0B /* 0 */, KeyRight, KeyRight, KeyDown, 0x07 /* 6 */, KeyK, KeyLeft, KeyD});
    EXPECT_EQ(e.doc.board.map[0][0], 0);
    EXPECT_EQ(e.doc.board.map[2][1], 6);
    EXPECT_EQ(e.doc.board.items[2][1], ItemKey);
    EXPECT_EQ(e.doc.board.items[1][1], ItemDoor);
    EXPECT_EQ(e.brush, (Brush{true, ItemDoor}));  // the palette follows the last key
    EXPECT_TRUE(Unsaved(e.doc));
    EXPECT_EQ(Caption(e), "*stage11.csv - stage 11 - brakmoor-edit");
    HandleKey(&e, Key(0x0B));  // terrain 0 under the door
    const Board painted = e.doc.board;

    for (int i = 0; i < 10; ++i) HandleKey(&e, Key(KeyZ, true));
    EXPECT_EQ(e.doc.board, opened);
    EXPECT_FALSE(Unsaved(e.doc));
    HandleKey(&e, Key(KeyY, true));
    EXPECT_EQ(e.doc.board.map[0][0], 0);
    HandleKey(&e, Key(KeyZ, true, true));  // Ctrl+Shift+Z redoes too
    EXPECT_EQ(e.doc.board.map[2][1], 6);
    for (int i = 0; i < 10; ++i) HandleKey(&e, Key(KeyY, true));
    EXPECT_EQ(e.doc.board, painted);

    // Arrow keys stop at the edges.
    Type(&e, {KeyUp, KeyUp, KeyLeft, KeyLeft, KeyLeft});
    EXPECT_EQ(e.cursorX, 0);
    EXPECT_EQ(e.cursorY, 0);

    // Undone to the opening, a save leaves both files as they were.
    for (int i = 0; i < 10; ++i) HandleKey(&e, Key(KeyZ, true));
    const auto mapTime = fs::last_write_time(Data("stage11.csv"));
    HandleKey(&e, Key(KeyS, true));
    EXPECT_EQ(common::ReadFile(Data("stage11.csv")), Layer(1));
    EXPECT_EQ(fs::last_write_time(Data("stage11.csv")), mapTime);
    // A new edit after an undo drops what could be redone.
    Type(&e, {0x03 /* 2 */});
    HandleKey(&e, Key(KeyY, true));
    EXPECT_EQ(e.doc.board.map[2][1], 1);
    HandleKey(&e, Key(KeyS, true));
    EXPECT_EQ(common::ReadFile(Data("stage11.csv")), Layer(1, {{0, 0, 2}}));
    EXPECT_EQ(common::ReadFile(Data("script11.csv")), Layer(0));
    EXPECT_EQ(Caption(e), "stage11.csv - stage 11 - brakmoor-edit");
}

// W, a number and Enter place a warp of that code; it lands where the warp table says.
TEST_F(EditTest, WarpsTypedByNumberLandOnTheirTableCell) {
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 12);
    Type(&e, {KeyDown, KeyW, 0x02 /* 1 */, 0x03 /* 2 */, KeyEnter});
    EXPECT_EQ(e.doc.board.items[0][1], 12);
    EXPECT_EQ(e.brush, (Brush{true, 12}));
    int x = 0, y = 0;
    ASSERT_TRUE(WarpDestination(12, &x, &y));
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 7);
    // Out of the table: refused with a word, and typing goes on until Enter takes a good one.
    Type(&e, {KeyRight, KeyW, 0x04 /* 3 */, 0x02 /* 1 */, KeyEnter});
    EXPECT_TRUE(e.typingWarp);
    EXPECT_EQ(e.doc.board.items[1][1], 0);
    EXPECT_NE(e.message.find("1 to 30"), std::string::npos);
    Type(&e, {KeyBackspace, KeyEnter});
    EXPECT_FALSE(e.typingWarp);
    EXPECT_EQ(e.doc.board.items[1][1], 3);
    // Escape gives up; Delete clears the item.
    Type(&e, {KeyW, 0x05, KeyEscape, KeyDelete});
    EXPECT_EQ(e.doc.board.items[1][1], 0);
    EXPECT_EQ(e.brush, (Brush{true, ItemNone}));
}

TEST_F(EditTest, StagesWithoutAnItemFileTakeNoItems) {
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 5);
    Type(&e, {KeyK, KeyD, KeyW, 0x02, KeyEnter});
    EXPECT_EQ(e.doc.board, Board{});
    EXPECT_TRUE(e.doc.undo.empty());
    EXPECT_NE(e.message.find("no item file"), std::string::npos);
}

KitPointer At(int x, int y, unsigned held, unsigned pressed) {
    KitPointer p;
    p.inside = true;
    p.x = x;
    p.y = y;
    p.held = held;
    p.pressed = pressed;
    p.pressX = x;
    p.pressY = y;
    return p;
}

int Px(int cell) {
    return 12 + 32 * cell + 16;
}

// A left drag paints every cell on its way as one undo step; a right click picks a cell; the
// palette is clicked where it is drawn.
TEST_F(EditTest, MouseDragsPaintInOneStepAndRightClickPicks) {
    common::WriteFile(Data("stage12.csv"), Layer(1));
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 12);
    int sx = 0, sy = 0;
    PaletteSlot(3, &sx, &sy);
    HandlePointer(&e, At(sx + 5, sy + 5, 1, 1));
    HandlePointer(&e, At(sx + 5, sy + 5, 0, 0));
    EXPECT_EQ(e.brush, (Brush{false, 3}));
    // Down on (2, 5), through a jump of the mouse to (6, 5), up there.
    HandlePointer(&e, At(Px(2), Px(5), 1, 1));
    HandlePointer(&e, At(Px(6), Px(5), 1, 0));
    HandlePointer(&e, At(Px(6), Px(5), 0, 0));
    for (int x = 0; x < BoardCells; ++x) EXPECT_EQ(e.doc.board.map[x][5], x >= 2 && x <= 6 ? 3 : 1) << x;
    EXPECT_EQ(e.doc.undo.size(), 1u);
    EXPECT_EQ(e.cursorX, 6);
    // Moving without the button paints nothing.
    HandlePointer(&e, At(Px(9), Px(9), 0, 0));
    EXPECT_EQ(e.doc.board.map[9][9], 1);
    // The cell's edges: the first and last pixel of cell (0, 0) and of cell (17, 17).
    int x = -1, y = -1;
    EXPECT_TRUE(CellAt(12, 12, &x, &y));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(CellAt(587, 587, &x, &y));
    EXPECT_EQ(x, 17);
    EXPECT_FALSE(CellAt(11, 40, &x, &y));
    EXPECT_FALSE(CellAt(588, 40, &x, &y));
    // A right click picks the cell's terrain, or its item where it has one.
    HandlePointer(&e, At(Px(0), Px(0), 2, 2));
    EXPECT_EQ(e.brush, (Brush{false, 1}));
    e.doc.board.items[4][4] = 21;
    HandlePointer(&e, At(Px(4), Px(4), 2, 2));
    EXPECT_EQ(e.brush, (Brush{true, 21}));
    EXPECT_EQ(PaletteBrush(e, 10), (Brush{true, 21}));  // the palette's warp follows
    HandleKey(&e, Key(KeyZ, true));
    EXPECT_EQ(e.doc.board.map[4][5], 1);
}

// Closing or leaving the stage with unsaved changes asks first: Escape keeps editing, N drops
// the changes, S saves them.
TEST_F(EditTest, UnsavedChangesAreAskedAboutBeforeClosingOrLeaving) {
    common::WriteFile(Data("stage2.csv"), Layer(1));
    common::WriteFile(Data("stage3.csv"), Layer(7));
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 2);
    RequestClose(&e);
    EXPECT_TRUE(e.quit);  // nothing to lose

    OpenInEditor(&e, dir_.Path().string(), 2);
    e.quit = false;
    Type(&e, {0x07});
    RequestClose(&e);
    EXPECT_FALSE(e.quit);
    EXPECT_EQ(e.asking, Pending::Close);
    Type(&e, {0x07 /* ignored while asking */, KeyEscape});
    EXPECT_EQ(e.asking, Pending::None);
    HandleKey(&e, Key(KeyPageDown));
    EXPECT_EQ(e.asking, Pending::NextStage);
    HandleKey(&e, Key(KeyS));
    EXPECT_EQ(e.doc.stage, 3);
    EXPECT_EQ(e.doc.board.map[0][0], 7);
    EXPECT_EQ(common::ReadFile(Data("stage2.csv")), Layer(1, {{0, 0, 6}}));
    Type(&e, {0x02});
    HandleKey(&e, Key(KeyPageUp));
    HandleKey(&e, Key(KeyN));
    EXPECT_EQ(e.doc.stage, 2);
    EXPECT_EQ(common::ReadFile(Data("stage3.csv")), Layer(7));
    HandleKey(&e, Key(KeyPageUp));
    EXPECT_EQ(e.doc.stage, 1);
    HandleKey(&e, Key(KeyPageUp));
    EXPECT_EQ(e.doc.stage, 1);
    // Flood levels 0 to 4 and no further.
    Type(&e, {KeyRightBracket, KeyRightBracket, KeyRightBracket, KeyRightBracket, KeyRightBracket});
    EXPECT_EQ(e.flood, 4);
    Type(&e, {KeyLeftBracket});
    EXPECT_EQ(e.flood, 3);
}

TEST_F(EditTest, ASaveThatCannotBeWrittenKeepsTheOldFileAndTheChanges) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    common::WriteFile(Data("stage1.csv"), Layer(1));
    Editor e;
    OpenInEditor(&e, dir_.Path().string(), 1);
    Type(&e, {0x07});
    fs::permissions(dir_ / "data", fs::perms::owner_write, fs::perm_options::remove);
    HandleKey(&e, Key(KeyS, true));
    fs::permissions(dir_ / "data", fs::perms::owner_write, fs::perm_options::add);
    EXPECT_NE(e.message.find("cannot write"), std::string::npos) << e.message;
    EXPECT_TRUE(Unsaved(e.doc));
    EXPECT_EQ(common::ReadFile(Data("stage1.csv")), Layer(1));
    EXPECT_EQ(Listing(dir_ / "data").size(), 1u);
}

}  // namespace

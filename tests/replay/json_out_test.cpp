/*
 * Checks the JSON text written for strings, trace lines, state dumps and draw lists. Small
 * builders make KitDrawOp values, and a fixture fills one game state, its frame facts and a draw
 * list that the trace and state tests share. Some tests compare the output byte for byte, which
 * pins field order, spacing and line ends; others parse it back with ParseJson and look at values
 * and types. The state test does both, holding the state's opening bytes against the trace line
 * for the same frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_out.h"
#include "common/json.h"

namespace {

using common::Json;
using common::ParseJson;

std::string Quoted(std::string_view text) {
    std::string out;
    AppendJsonString(&out, text);
    return out;
}

TEST(JsonString, EscapesAndKeepsUtf8) {
    struct Case {
        std::string in, out;
    };
    const std::vector<Case> cases = {
        {"abc", R"("abc")"},
        {"a\"b\\c/", R"("a\"b\\c/")"},
        {"\n\t\r\b\f\x01\x1f\x7f", "\"\\n\\t\\r\\b\\f\\u0001\\u001f\x7f\""},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"ステージ1", "\"ステージ1\""},
        {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},  // four-byte character
        // Ill-formed UTF-8 never reaches the file as it is.
        {"\xFF", R"("\ufffd")"},
        {"\xE3\x81"
         "A",
         R"("\ufffdA")"},                                       // cut short by another character
        {"x\xE3\x81", R"("x\ufffd")"},                          // cut short by the end
        {"\xC0\xAF", R"("\ufffd\ufffd")"},                      // overlong '/'
        {"\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},            // overlong, three bytes
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},            // surrogate
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},  // past U+10FFFF
        {"\x81"
         "b",
         R"("\ufffdb")"},                               // lone continuation byte
        {"\x82\xB5\x83X", R"("\ufffd\ufffd\ufffdX")"},  // Shift-JIS bytes
    };
    for (const Case& c : cases) {
        std::string got = Quoted(c.in);
        EXPECT_EQ(got, c.out);
        EXPECT_NO_THROW(ParseJson(got)) << got;
    }
    // Round trip: newline and quotes are escaped on the way out and must come back as the same
    // text.
    EXPECT_EQ(ParseJson(Quoted("船が転覆\n\"急いで\"")).Str(), "船が転覆\n\"急いで\"");
}

// Starts from a value-initialised op, so fields a kind doesn't use don't hold leftover data.
KitDrawOp Op(KitDrawOp::Kind kind, int x1, int y1, int x2 = 0, int y2 = 0) {
    KitDrawOp op{};
    op.kind = kind;
    op.x1 = x1, op.y1 = y1, op.x2 = x2, op.y2 = y2;
    return op;
}
KitDrawOp Colored(KitDrawOp op, int r, int g, int b) {
    op.r = static_cast<std::uint8_t>(r);
    op.g = static_cast<std::uint8_t>(g);
    op.b = static_cast<std::uint8_t>(b);
    return op;
}
KitDrawOp Text(int x, int y, int r, int g, int b, std::string text) {
    KitDrawOp op = Colored(Op(KitDrawOp::Text, x, y), r, g, b);
    op.text = std::move(text);
    return op;
}
// A null src leaves hasSrc false and skips the assignment; DrawsJson is expected to write
// "src":null for such an op.
KitDrawOp Image(int x, int y, const char* src) {
    KitDrawOp op = Op(KitDrawOp::Image, x, y);
    op.hasSrc = src != nullptr;
    if (src) op.src = src;
    return op;
}

class FrameJson : public ::testing::Test {
protected:
    // Runs before each test on a new fixture, so a test may change g, facts or draws freely.
    // moveDY, onTrigger, endingFrames and titleStarted stay at their defaults and are expected as
    // 0 or false.
    void SetUp() override {
        g = GameState{};
        g.scene = ScenePlay;
        g.stage = 2;
        g.playerX = 4;
        g.playerY = 17;
        g.moveDX = -1;
        g.holdCounter[HoldDown] = 5;
        g.holdCounter[HoldRight] = 12;
        g.hasKey = true;
        g.goalReached = true;
        g.timeLimit = 4800;
        g.totalFrames = 3601;
        g.stageFrames = 1;
        g.timeLeft = true;
        g.endDelay = 60;
        g.floodLevel = 4;
        g.introFrames = 60;
        g.musicTrack = 3;
        facts.frame = 7;
        facts.hasPlayerSprite = true;
        facts.playerSprite = "graphic/操作キャラ左.bmp";
        facts.music.current = true;
        facts.music.path = "music/track1.mp3";
        facts.music.playing = 1;
        // Text ops are mixed with other kinds, so the trace test also shows that "texts" takes
        // just the Text ops and keeps their call order.
        draws = {Op(KitDrawOp::Clear, 0, 0), Colored(Op(KitDrawOp::Box, 600, 20, 580, 10), 1, 2, 3),
                 Text(350, 150, 255, 255, 255, "ステージ2"), Image(12, 44, "graphic/マップ.bmp#3"),
                 Text(12, 590, 24, 113, 177, "残り \"1:00\"\n")};
    }
    GameState g;
    FrameFacts facts;
    std::vector<KitDrawOp> draws;
};

// Compares the whole line, including the closing newline that ends each trace record. Adding,
// renaming or moving a field means changing this string too.
TEST_F(FrameJson, TraceLineHasEveryFieldInOrder) {
    EXPECT_EQ(TraceLineJson(facts, g, draws),
              "{\"frame\":7,\"scene\":3,\"stage\":2,\"playerX\":4,\"playerY\":17,\"moveDX\":-1,"
              "\"moveDY\":0,\"holdCounter\":[0,5,0,12],\"hasKey\":true,\"onTrigger\":false,"
              "\"goalReached\":true,\"timeLimit\":4800,\"totalFrames\":3601,\"stageFrames\":1,"
              "\"timeLeft\":true,\"endDelay\":60,\"floodLevel\":4,\"introFrames\":60,"
              "\"endingFrames\":0,\"titleStarted\":false,\"musicTrack\":3,"
              "\"playerSprite\":\"graphic/操作キャラ左.bmp\","
              "\"music\":{\"path\":\"music/track1.mp3\",\"loop\":false,\"playing\":true},"
              "\"texts\":[{\"x\":350,\"y\":150,\"rgb\":[255,255,255],\"text\":\"ステージ2\"},"
              "{\"x\":12,\"y\":590,\"rgb\":[24,113,177],\"text\":\"残り \\\"1:00\\\"\\n\"}]}\n");
}

TEST_F(FrameJson, NothingCurrentIsNull) {
    // playerSprite still holds the path from SetUp, so the null must come from the flag and not
    // from an empty string.
    facts.hasPlayerSprite = false;
    facts.music = KitMusicInfo{};
    std::string line = TraceLineJson(facts, g, {Op(KitDrawOp::Clear, 0, 0)});
    Json v = ParseJson(line);
    EXPECT_TRUE(v["playerSprite"].IsNull());
    EXPECT_TRUE(v["music"].IsNull());
    // With no Text op the field is an empty array, not null and not left out.
    EXPECT_TRUE(v["texts"].IsArray());
    EXPECT_TRUE(v["texts"].Items().empty());

    // No sound device: IsMusicPlaying answers -1, which the game takes as playing.
    facts.music = KitMusicInfo{true, "music/タイトル.mp3", true, -1};
    v = ParseJson(TraceLineJson(facts, g, {}));
    EXPECT_EQ(v["music"]["path"].Str(), "music/タイトル.mp3");
    EXPECT_TRUE(v["music"]["loop"].Bool());
    EXPECT_TRUE(v["music"]["playing"].Bool());
    facts.music.playing = 0;
    v = ParseJson(TraceLineJson(facts, g, {}));
    // The type is checked first, so an int 0 written as a number would fail here.
    EXPECT_TRUE(v["music"]["playing"].IsBool());
    EXPECT_FALSE(v["music"]["playing"].Bool());
}

// The layers are indexed [x][y] in memory but written as rows, so JSON reads [y][x]:
// mapLayer[3][1] = 7 comes out as state["mapLayer"][1][3].
TEST_F(FrameJson, StateHasTraceFieldsAndLayersRowByRow) {
    g.mapLayer[3][1] = 7;     // x = 3, y = 1
    g.itemLayer[17][0] = 31;  // x = 17, y = 0
    g.mapLayer[0][17] = -2;
    g.mapLayer[18][0] = 99;  // outside the board: never written
    g.itemLayer[0][18] = 99;
    std::string text = StateJson(facts, g);
    // Searching the raw text works because no other value set in the fixture contains the digits
    // 99. Keep it so when changing SetUp.
    EXPECT_EQ(text.find("99"), std::string::npos);
    Json state = ParseJson(text);
    Json trace = ParseJson(TraceLineJson(facts, g, draws));

    // The trace's fields, same names, order and values, without the texts.
    EXPECT_EQ(state.Find("texts"), nullptr);
    // State drops "texts" and adds two layers, hence one member more than the trace. The loop
    // below stops before the trace's last member, which is "texts".
    ASSERT_EQ(state.Members().size(), trace.Members().size() + 1);
    for (std::size_t i = 0; i + 1 < trace.Members().size(); ++i)
        EXPECT_EQ(state.Members()[i].first, trace.Members()[i].first);
    std::string traceLine = TraceLineJson(facts, g, draws);
    // Cuts the trace line just before ",\"texts\":", leaving the part that both outputs must share
    // byte for byte.
    std::string shared = traceLine.substr(0, traceLine.find(",\"texts\":"));
    EXPECT_EQ(text.substr(0, shared.size()), shared);
    EXPECT_EQ(state["stage"].Int(), 2);
    EXPECT_EQ(state["music"]["path"].Str(), "music/track1.mp3");

    for (const char* name : {"mapLayer", "itemLayer"}) {
        const Json& layer = state[name];
        ASSERT_EQ(layer.Size(), 18u) << name;
        for (const Json& row : layer.Items()) ASSERT_EQ(row.Size(), 18u) << name;
    }
    EXPECT_EQ(state["mapLayer"][1][3].Int(), 7);
    // The mirrored cell must be 0; a writer that swapped x and y would put the 7 here.
    EXPECT_EQ(state["mapLayer"][3][1].Int(), 0);
    EXPECT_EQ(state["mapLayer"][17][0].Int(), -2);
    EXPECT_EQ(state["itemLayer"][0][17].Int(), 31);
    EXPECT_EQ(state["itemLayer"][17][0].Int(), 0);
}

// Coordinates go out as given, negative or with the corners reversed. Image and text use x and y,
// while box and line use x1 to y2. Each op has its own line, with the comma at its end.
TEST(DrawsJson, EveryKindOfCall) {
    std::vector<KitDrawOp> draws = {
        Op(KitDrawOp::Clear, 0, 0),
        Image(-5, 12, "graphic/マップ.bmp#33"),
        Image(0, 0, nullptr),
        Colored(Op(KitDrawOp::Box, 620, 600, 12, -3), 24, 113, 177),
        Colored(Op(KitDrawOp::Line, 12, 12, 588, 12), 255, 0, 128),
        Text(100, 100, 255, 255, 255, "船が\n\tA"),
    };
    EXPECT_EQ(DrawsJson(draws),
              "[\n"
              "{\"op\":\"clear\"},\n"
              "{\"op\":\"image\",\"x\":-5,\"y\":12,\"src\":\"graphic/マップ.bmp#33\"},\n"
              "{\"op\":\"image\",\"x\":0,\"y\":0,\"src\":null},\n"
              "{\"op\":\"box\",\"x1\":620,\"y1\":600,\"x2\":12,\"y2\":-3,\"rgb\":[24,113,177]},\n"
              "{\"op\":\"line\",\"x1\":12,\"y1\":12,\"x2\":588,\"y2\":12,\"rgb\":[255,0,128]},\n"
              "{\"op\":\"text\",\"x\":100,\"y\":100,\"rgb\":[255,255,255],\"text\":\"船が\\n\\tA\"}\n"
              "]\n");
    EXPECT_EQ(DrawsJson({}), "[]\n");
}

}  // namespace

// The file reader that stage files go through: "%d," scanning, line reading and handles.
#include <climits>

#include "kit_test_util.h"

namespace {

using FileReadTest = KitTest;

// No case expects this number from a file, so finding it after a call means that nothing was
// stored.
constexpr int Untouched = 777;

// The result is 1 when a number was stored, 0 when a character that can't start one stopped the
// call, and -1 when the file ended first.
struct ScanCall {
    int result;
    int value;  // Untouched when nothing may be stored
};

// The calls share one handle, so each starts where the one before it stopped.
struct ScanCase {
    const char* name;
    std::string bytes;
    std::vector<ScanCall> calls;  // repeated "%d," calls and what each must give
};

TEST_F(FileReadTest, ScanNumberAndComma) {
    // The NUL cases give an explicit length because a plain C string would end at the NUL. The
    // literal is split after \0 since "\01" would be read as a single octal escape.
    const std::vector<ScanCase> cases = {
        {"plain row with CR LF", "1,2,3\r\n", {{1, 1}, {1, 2}, {1, 3}, {-1, Untouched}}},
        {"spaces and line feeds skipped", " -12,\n\n  7,", {{1, -12}, {1, 7}, {-1, Untouched}}},
        {"tab is not skipped and stays", "\t5,", {{0, Untouched}, {0, Untouched}}},
        {"literal consumes a mismatch", "1;2x3,", {{1, 1}, {1, 2}, {1, 3}, {-1, Untouched}}},
        {"letter ends the call and stays", "a,", {{0, Untouched}, {0, Untouched}}},
        {"minus without digits", "-,4,", {{0, Untouched}, {0, Untouched}}},
        {"empty file", "", {{-1, Untouched}}},
        {"only line ends", "\r\n\r\n", {{-1, Untouched}}},
        {"number at the very end", "5", {{1, 5}, {-1, Untouched}}},
        {"minus at the very end", "-", {{-1, Untouched}}},
        {"largest int", "2147483647,", {{1, INT_MAX}}},
        {"smallest int", "-2147483648,", {{1, INT_MIN}}},
        {"beyond int clamps high", "2147483648,99999999999999999999999,", {{1, INT_MAX}, {1, INT_MAX}}},
        {"beyond int clamps low", "-2147483649,", {{1, INT_MIN}}},
        {"leading zeros", "007,-00,", {{1, 7}, {1, 0}}},
        {"plus sign is not a number", "+3,", {{0, Untouched}}},
        {"NUL byte is an ordinary character",
         std::string("\0"
                     "1,",
                     3),
         {{0, Untouched}}},
        {"NUL byte as the literal",
         std::string("8\0"
                     "9,",
                     4),
         {{1, 8}, {1, 9}}},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("case.csv", c.bytes);
        int h = FileRead_open("case.csv");
        ASSERT_GT(h, 0);
        for (std::size_t i = 0; i < c.calls.size(); ++i) {
            SCOPED_TRACE("call " + std::to_string(i + 1));
            // Reset for each call, or a number left from the call before could pass for a new one.
            int value = Untouched;
            // The comma in the format takes whatever character follows the number: "1;2x3," gives
            // 1, 2 and 3. A number that ends the file still counts without it.
            EXPECT_EQ(FileRead_scanFormatted(h, "%d,", &value), c.calls[i].result);
            EXPECT_EQ(value, c.calls[i].value);
        }
        FileRead_closeFile(h);
    }
}

// The return value counts the numbers stored before the scan stopped. Scans and line reads share
// one file position, so each picks up where the other left off.
TEST_F(FileReadTest, ScanSeveralValuesStopsAtFirstNonNumber) {
    WriteFile("row.csv", "1,2,3,4\r\n10,x,30\r\nrest");
    int h = FileRead_open("row.csv");
    int a = Untouched, b = Untouched, c = Untouched;
    EXPECT_EQ(FileRead_scanFormatted(h, "%d,%d,%d,", &a, &b, &c), 3);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 3);
    char line[64];
    // The format's last comma was consumed with "1,2,3,", which leaves only "4" on the line.
    EXPECT_EQ(FileRead_readLine(line, sizeof line, h), 1);
    EXPECT_STREQ(line, "4");
    a = b = c = Untouched;
    // 10 is stored and its comma consumed, then "x" stops the scan, so b and c keep their old
    // values.
    EXPECT_EQ(FileRead_scanFormatted(h, "%d,%d,%d", &a, &b, &c), 1);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, Untouched);
    // The "x" was put back for whoever reads next.
    EXPECT_EQ(FileRead_readLine(line, sizeof line, h), 4);
    EXPECT_STREQ(line, "x,30");
    EXPECT_EQ(FileRead_readLine(line, sizeof line, h), 4);
    EXPECT_STREQ(line, "rest");
    FileRead_closeFile(h);
}

// The size is what the reader is told, and must not exceed the 64 bytes of the buffer in the test.
struct LineCase {
    const char* name;
    std::string bytes;
    int size;
    std::vector<std::pair<int, std::string>> reads;  // result and text, until -1
};

// Only a CR LF pair ends a line, and it must fit in the size - 1 bytes a call may take. With size
// 4, "ab\r\ncd" splits into "ab\r" and "\ncd"; with size 5 the pair is seen whole and dropped. An
// empty line gives 0 and the end of the file -1.
TEST_F(FileReadTest, ReadLine) {
    const std::vector<LineCase> cases = {
        {"CR LF lines", "ab\r\ncd\r\n", 64, {{2, "ab"}, {2, "cd"}, {-1, ""}}},
        {"no line end", "abc", 64, {{3, "abc"}, {-1, ""}}},
        {"lone LF and CR are text", "a\nb\rc\r\n", 64, {{5, "a\nb\rc"}, {-1, ""}}},
        {"at most size - 1 bytes", "abcdef\r\n", 4, {{3, "abc"}, {3, "def"}, {0, ""}, {-1, ""}}},
        {"pair split by the limit", "ab\r\ncd", 4, {{3, "ab\r"}, {3, "\ncd"}, {-1, ""}}},
        {"pair just inside the limit", "ab\r\ncd", 5, {{2, "ab"}, {2, "cd"}, {-1, ""}}},
        {"empty lines", "\r\n\r\n", 64, {{0, ""}, {0, ""}, {-1, ""}}},
        {"NUL bytes count", std::string("a\0b\r\n", 5), 64, {{3, std::string("a\0b", 3)}, {-1, ""}}},
        {"size one reads nothing", "ab", 1, {{0, ""}, {0, ""}}},
        {"empty file", "", 64, {{-1, ""}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile("lines.txt", c.bytes);
        int h = FileRead_open("lines.txt");
        ASSERT_GT(h, 0);
        for (const auto& [result, text] : c.reads) {
            char buffer[64];
            // The filler shows whether the reader wrote a terminator, or anything at all.
            std::fill(std::begin(buffer), std::end(buffer), '#');
            int got = FileRead_readLine(buffer, c.size, h);
            EXPECT_EQ(got, result);
            if (result >= 0) {
                // The string is built from the count because the text may contain NUL bytes. The
                // max keeps an unexpected -1 from turning into a huge length.
                EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max(got, 0))), text);
                EXPECT_EQ(buffer[std::max(got, 0)], '\0');
            } else {
                EXPECT_EQ(buffer[0], '#') << "buffer must stay untouched at the end of the file";
            }
        }
        FileRead_closeFile(h);
    }
}

TEST_F(FileReadTest, HandlesThatNameNoFile) {
    EXPECT_EQ(FileRead_open("missing.csv"), 0);
    std::filesystem::create_directory("folder.csv");
    EXPECT_EQ(FileRead_open("folder.csv"), 0);

    // 0 and -1 are what a failed open returns, so passing them on unchecked must do no harm; the
    // other two are numbers that no open in this test gave out.
    for (int bad : {0, -1, 5, 100000}) {
        SCOPED_TRACE(bad);
        int value = Untouched;
        EXPECT_EQ(FileRead_scanFormatted(bad, "%d,", &value), -1);
        EXPECT_EQ(value, Untouched);
        char buffer[8] = "keep";
        EXPECT_EQ(FileRead_readLine(buffer, sizeof buffer, bad), -1);
        EXPECT_STREQ(buffer, "keep");
        FileRead_closeFile(bad);  // ignored
    }

    WriteFile("a.csv", "1,");
    int h = FileRead_open("a.csv");
    ASSERT_GT(h, 0);
    FileRead_closeFile(h);
    int value = Untouched;
    EXPECT_EQ(FileRead_scanFormatted(h, "%d,", &value), -1) << "a closed handle names nothing";
    EXPECT_EQ(value, Untouched);
}

// Opening fails in two ways: 0 for a file that can't be opened, a negative number when no handle
// is left. The file exists here, so 0 would be an error.
TEST_F(FileReadTest, RunningOutOfHandlesGivesMinusOne) {
    WriteFile("a.csv", "1,");
    std::vector<int> handles;
    for (;;) {
        int h = FileRead_open("a.csv");
        ASSERT_NE(h, 0);
        if (h < 0) break;
        handles.push_back(h);
        // Stops the test if the reader never runs out.
        ASSERT_LT(handles.size(), 10000u);
    }
    EXPECT_GE(handles.size(), 16u);
    FileRead_closeFile(handles.back());
    EXPECT_GT(FileRead_open("a.csv"), 0) << "a closed handle's place can be used again";
}

// The number is far longer than any int, so the scan must read all its digits, not just those that
// fit, to find the -4 behind it.
TEST_F(FileReadTest, HugeSingleLine) {
    // Ten million digits on one line: clamped, read through, and the next value still found.
    std::string bytes(10'000'000, '9');
    bytes += ",-4,";
    WriteFile("huge.csv", bytes);
    int h = FileRead_open("huge.csv");
    int value = Untouched;
    EXPECT_EQ(FileRead_scanFormatted(h, "%d,", &value), 1);
    EXPECT_EQ(value, INT_MAX);
    EXPECT_EQ(FileRead_scanFormatted(h, "%d,", &value), 1);
    EXPECT_EQ(value, -4);
    FileRead_closeFile(h);

    h = FileRead_open("huge.csv");
    // Each read takes at most 4095 bytes, so the 10,000,004 bytes come back in 2443 pieces, the
    // last one 14 bytes long.
    std::vector<char> line(4096);
    int total = 0, got;
    while ((got = FileRead_readLine(line.data(), static_cast<int>(line.size()), h)) > 0) total += got;
    // The loop would also stop at 0, so -1 shows that it reached the end of the file and not an
    // empty read.
    EXPECT_EQ(got, -1);
    EXPECT_EQ(total, static_cast<int>(bytes.size()));
    FileRead_closeFile(h);
}

}  // namespace

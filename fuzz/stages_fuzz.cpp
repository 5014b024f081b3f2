// The stage checker on a game folder holding stage files of any bytes. Each input is
//   byte 0    the stage (0..11 -> 1..12)
//   byte 1    0x80 map file missing, 0x40 script missing; exactly 0x20: also draw the map picture
//   the rest  the map file, then "|script|" and the item script (stages 11 and 12)
// The checker inspects and solves the stage, writes its report and checks the files alone.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "checker.h"
#include "fuzz_util.h"

namespace {

std::string folder;

// Each key or door doubles the states the solver may visit (up to a million, some seconds
// each): fine for the tool, too slow for fuzzing. Scripts with many of them are checked
// file by file and solved with a small state limit instead.
constexpr int FullCheckRemovables = 8;

int CountRemovables(std::string_view text) {
    int count = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        long long value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value < 1000 ? value * 10 + (text[i] - '0') : value;
            ++i;
        }
        count += value == ItemKey || value == ItemDoor ? 1 : 0;
    }
    return count;
}

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "stages_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    folder = EnterWorkFolder("stages");
    MakeFolder("data");
    // Only the pictures the map draws: loading the big scene pictures would dominate each run.
    MakeFolder("graphic");
    for (const char* name :
         {"graphic/マップ.bmp", "graphic/鍵.bmp", "graphic/扉.bmp", "graphic/背景(仮）.png"})
        LinkRepositoryFile(name);
    // The reports go to standard output; only a crash is of interest here.
    Check(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence the reports");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    int stage = in.Byte() % StageCount + 1;
    int flags = in.Byte();
    std::string_view map, script;
    SplitAt(in.Rest(), "|script|", &map, &script);

    const StageInfo& row = StageTableRow(stage);
    std::string mapPath = folder + "/" + row.mapFile;
    if (flags & 0x80)
        RemoveFile(mapPath);
    else
        WriteFileBytes(mapPath, map);
    std::string scriptPath = row.scriptFile ? folder + "/" + row.scriptFile : "";
    if (row.scriptFile) {
        if (flags & 0x40)
            RemoveFile(scriptPath);
        else
            WriteFileBytes(scriptPath, script);
    }

    if (row.scriptFile && !(flags & 0x40) && CountRemovables(script) > FullCheckRemovables) {
        SolveInput in;
        if (!LoadStageInput(folder, stage, &in)) return 0;
        in.hasKey = flags & 1;
        SolveResult r = Solve(in, 5000);
        Check(!r.exitReached || r.moves == static_cast<int>(r.route.size()),
              "the route's length differs from its move count");
        return 0;
    }

    StageCheck check = CheckStage(folder, stage);
    PrintStage(check);
    Check(check.map.found == !(flags & 0x80), "the map file's presence misreported");
    Check(check.verdict.sound || !check.verdict.lines.empty(), "a stage found unsound without a reason");
    if (check.withoutKey.exitReached) {
        Check(check.withoutKey.moves == static_cast<int>(check.withoutKey.route.size()),
              "the route's length differs from its move count");
    }

    if (!(flags & 0x80)) PrintLayerFile(mapPath, CheckLayerFile(mapPath));
    if (row.scriptFile && !(flags & 0x40)) PrintLayerFile(scriptPath, CheckLayerFile(scriptPath));

    if (flags == 0x20) {
        std::string error;
        DrawStageMap(check, folder, folder + "/map.png", &error);
    }
    return 0;
}

// brakmoor-bench: the cost of the game's frames on the headless kit, which draws with the same
// software rasteriser as the window. Run from the repository root (it reads data/, graphic/
// and music/ by relative path, like the game).
//
//   brakmoor-bench [Google Benchmark options]
//   brakmoor-bench --whole-game-script FILE   writes an input script that plays the whole game
//   brakmoor-bench --startup T0               runs the game headless until the first title frame
//                                             is presented and prints the time since T0
//                                             (microseconds of CLOCK_REALTIME, taken by the caller
//                                             just before starting this process) and the CPU used
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/resource.h>
#include <time.h>

#include "game.h"
#include "kit_control.h"

int WriteWholeGameScript(const char* path);  // whole_game.cpp

// Every heap allocation made through operator new in this process.
namespace {
std::atomic<long long> allocations{0};
}

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

bool kitUp = false;

// The kit headless, as brakmoor-replay runs it, with every picture loaded.
void StartKit() {
    if (kitUp) return;
    KitSelectBackend(KitBackend::Headless);
    ChangeWindowMode(true);
    if (InitKit() != 0) {
        std::fprintf(stderr, "brakmoor-bench: the kit could not start\n");
        std::exit(1);
    }
    SetWindowTitle("Brakmoor");
    ProcessFrameMessages();
    ClearDrawTarget();
    LoadAssets();
    PresentBackBuffer();
    if (game.backgroundImage <= 0 || game.tileImages[1] <= 0) {
        std::fprintf(stderr,
                     "brakmoor-bench: no pictures under graphic/ (run it from the repository root)\n");
        std::exit(1);
    }
    kitUp = true;
}

// One iteration of the game's frame loop, as GameMain runs it.
void Frame(void (*handler)()) {
    ProcessFrameMessages();
    ClearDrawTarget();
    handler();
    PresentBackBuffer();
}

// remaining = timeLimit - totalFrames for each flood level (0 to 4).
constexpr int RemainingFor[5] = {5000, 2500, 1200, 400, -30};

// Places the game in the middle of stage `stage`: board read, play started, a looping piece
// of music already playing (the playlist's last row), clocks where `level` puts the flood.
void EnterPlay(int stage) {
    StartKit();
    game.stage = stage;
    game.introFrames = 0;
    game.scene = SceneStageIntro;
    Frame(RunStageIntro);
    game.scene = ScenePlay;
    game.goalReached = false;
    game.timeLeft = true;
    game.endDelay = 0;
    game.musicTrack = 3;
    Frame(RunPlay);  // starts the music
}

// `tick` moves both clocks on as play does, so the panel's times and the frame change while the
// time left, and with it the flood, stays put.
void SetClocks(int level, int tick = 0) {
    game.totalFrames = 4000 + tick;
    game.stageFrames = 1234 + tick;
    game.timeLimit = game.totalFrames + RemainingFor[level];
    // At level 4 the time is out: the "time out" text shows and the delay runs (held short
    // of its end so the scene stays in play, and past its start so the time-out piece is not
    // started again every frame).
    game.timeLeft = level < 4;
    game.endDelay = level < 4 ? 0 : 30;
    game.scene = ScenePlay;
}

// A steady play frame: no key held, music playing, the whole picture drawn and presented.
void BM_PlayFrame(benchmark::State& st) {
    int level = static_cast<int>(st.range(0));
    EnterPlay(12);
    SetClocks(level);
    Frame(RunPlay);
    long long before = allocations.load();
    int tick = 0;
    for (auto _ : st) {
        SetClocks(level, ++tick % 3600);
        Frame(RunPlay);
    }
    long long made = allocations.load() - before;
    if (game.floodLevel != level || game.scene != ScenePlay)
        st.SkipWithError("the frame left the intended state");
    st.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(made), benchmark::Counter::kAvgIterations);
    st.counters["flood_level"] = game.floodLevel;
}
BENCHMARK(BM_PlayFrame)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// A play frame in which the player has just stepped to the next cell, so the sprite, the light
// and the darkness around it move (holding a key, one frame in 20 does). Steps back and forth
// between two open cells side by side.
void BM_PlayStep(benchmark::State& st) {
    EnterPlay(12);
    SetClocks(0);
    int cellX = -1, cellY = -1;
    for (int y = 0; y < BoardCells && cellX < 0; ++y)
        for (int x = 0; x + 1 < BoardCells && cellX < 0; ++x)
            if (game.mapLayer[x][y] == TerrainFloor && game.mapLayer[x + 1][y] == TerrainFloor &&
                game.itemLayer[x][y] == ItemNone && game.itemLayer[x + 1][y] == ItemNone)
                cellX = x, cellY = y;
    if (cellX < 0) {
        st.SkipWithError("no two open cells side by side");
        return;
    }
    game.playerX = cellX;
    game.playerY = cellY;
    Frame(RunPlay);
    long long before = allocations.load();
    int tick = 0;
    for (auto _ : st) {
        SetClocks(0, ++tick % 3600);
        game.moveDX = tick % 2 ? 1 : -1;
        game.moveDY = 0;
        game.playerX = cellX + (tick % 2);
        Frame(RunPlay);
    }
    if (game.scene != ScenePlay || game.playerY != cellY)
        st.SkipWithError("the frame left the intended state");
    st.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayStep)->Unit(benchmark::kMicrosecond);

// A title frame: the music already playing, no key down, the title picture presented. It is the
// same picture from frame to frame, so the kit draws it only once.
void BM_TitleFrame(benchmark::State& st) {
    StartKit();
    game.scene = SceneTitle;
    game.titleStarted = false;
    Frame(RunTitle);
    long long before = allocations.load();
    for (auto _ : st) Frame(RunTitle);
    if (game.scene != SceneTitle) st.SkipWithError("the title was left");
    st.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond);

// The five texts of a play frame, as DrawPlayScene writes them.
void BM_PlayTexts(benchmark::State& st) {
    EnterPlay(12);
    long long before = allocations.load();
    int total = 4000, stageTime = 1234;
    for (auto _ : st) {
        DrawFormattedText(590, 302, MakeColor(0, 0, 0), "総合経過時間　　 %d:%02d:%02d", total / 3600,
                          (total / 60) % 60, total % 60);
        DrawFormattedText(590, 324, MakeColor(10, 10, 10), "ステージ経過時間 %d:%02d:%02d", stageTime / 3600,
                          (stageTime / 60) % 60, stageTime % 60);
        DrawFormattedText(590, 280, MakeColor(160, 240, 250), "現在のステージ：%d", 12);
        DrawFormattedText(590, 346, MakeColor(100, 20, 20), "時間切れ");
        DrawFormattedText(590, 368, MakeColor(170, 40, 40), "%s", "浸水状況：YOU ARE DIED");
        KitScreen(nullptr, nullptr, nullptr);  // draws what was queued
        ++total;
        ++stageTime;
    }
    st.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocations.load() - before),
                                                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PlayTexts)->Unit(benchmark::kMicrosecond);

// The first frame: screen mode, colours, the tile sheet and every picture, read and decoded.
void BM_FirstFrame(benchmark::State& st) {
    StartKit();
    for (auto _ : st) {
        game.scene = SceneLoadAssets;
        Frame(LoadAssets);
    }
    if (game.scene != SceneTitle || game.spotlightImage <= 0) st.SkipWithError("pictures did not load");
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond);

// A stage's first intro frame: the stage table, the map file (and the item script on 11, 12).
void BM_StagePreparation(benchmark::State& st) {
    StartKit();
    int stage = static_cast<int>(st.range(0));
    for (auto _ : st) {
        game.stage = stage;
        game.introFrames = 0;
        game.scene = SceneStageIntro;
        Frame(RunStageIntro);
    }
}
BENCHMARK(BM_StagePreparation)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

// Frame 1 loads the pictures; frame 2 is the first title frame.
int Startup(const char* t0Text) {
    long long t0 = std::atoll(t0Text);
    double wallMs = 0, cpuMs = 0;
    KitSelectBackend(KitBackend::Headless);
    HeadlessSetFrameLimit(2);
    HeadlessSetFrameHook([&](int frame) {
        if (frame != 2) return;
        timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        wallMs = (static_cast<double>(now.tv_sec) * 1e6 + now.tv_nsec / 1e3 - static_cast<double>(t0)) / 1e3;
        rusage ru;
        getrusage(RUSAGE_SELF, &ru);
        cpuMs = (ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) * 1e3 +
                (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e3;
    });
    int result = GameMain();
    if (result != 0 || wallMs <= 0 || game.scene != SceneTitle) {
        std::fprintf(stderr, "brakmoor-bench: the title was not reached\n");
        return 1;
    }
    std::printf("%.2f %.2f\n", wallMs, cpuMs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--whole-game-script") == 0) return WriteWholeGameScript(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--startup") == 0) return Startup(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (kitUp) EndKit();
    return 0;
}

// Plays the whole game on the headless kit, along the stage checker's shortest routes, and
// writes the keys it pressed as a brakmoor-replay input script: title, all twelve stages,
// the ending, back to the title, then a second game left to run out of time, the game-over
// picture and the title again, where the window is closed. The script lets a measurement
// (peak memory, say) run the real replay runner through every scene, picture and piece of music.
#include <cstdio>
#include <string>
#include <vector>

#include "checker.h"
#include "game.h"
#include "kit_control.h"

namespace {

struct Driver {
    std::vector<RouteStep> routes[StageCount + 1];
    std::vector<RouteStep> stage12WithKey;
    std::string script;
    std::string keysDown;  // as last written
    int stage = 0;
    const std::vector<RouteStep>* route = nullptr;
    std::size_t step = 0;
    int quietFrames = 0;
    int gamesStarted = 0;
    bool endingSeen = false, gameOverSeen = false;
    bool lost = false;
    std::string error;

    void Keys(int frame, const std::string& names) {
        if (names == keysDown) return;
        keysDown = names;
        script += std::to_string(frame) + " keys" + (names.empty() ? "" : " " + names) + "\n";
    }

    // Decides the keys held in frame `next`, from the state after the frame before it.
    void Next(int next) {
        std::string keys;
        switch (game.scene) {
        case SceneTitle:
            if (endingSeen && gameOverSeen) {
                script += std::to_string(next) + " close\n";
                HeadlessSetFrameLimit(next - 1);
                return;
            }
            if (keysDown.empty()) keys = "R";
            if (!keys.empty()) ++gamesStarted;
            break;
        case ScenePlay:
            if (gamesStarted == 2) break;  // the second game waits for the water
            if (game.stage != stage) {
                stage = game.stage;
                // Stage 12 keeps a key carried over from stage 11; its route depends on it.
                route = stage == 12 && game.hasKey ? &stage12WithKey : &routes[stage];
                step = 0;
                quietFrames = 0;
            }
            if (!keysDown.empty() || ++quietFrames < 10) break;
            {
                if (step >= route->size()) break;
                const RouteStep& s = (*route)[step];
                if (s.fromX != game.playerX || s.fromY != game.playerY) {
                    if (error.empty())
                        error = "stage " + std::to_string(stage) + ": off the route at step " +
                                std::to_string(step);
                    break;
                }
                keys = s.dirX < 0 ? "Left" : s.dirX > 0 ? "Right" : s.dirY < 0 ? "Up" : "Down";
                ++step;
                quietFrames = 0;
            }
            break;
        case SceneEnding:
            endingSeen = true;
            if (game.endingFrames >= 390 && keysDown.empty()) keys = "Z";
            break;
        case SceneGameOver:
            gameOverSeen = true;
            if (keysDown.empty()) keys = "Z";
            break;
        default:
            break;
        }
        HeadlessSetKeyDown(KeyR, keys == "R");
        HeadlessSetKeyDown(KeyZ, keys == "Z");
        HeadlessSetKeyDown(KeyLeft, keys == "Left");
        HeadlessSetKeyDown(KeyRight, keys == "Right");
        HeadlessSetKeyDown(KeyUp, keys == "Up");
        HeadlessSetKeyDown(KeyDown, keys == "Down");
        Keys(next, keys);
    }
};

}  // namespace

int WriteWholeGameScript(const char* path) {
    Driver d;
    for (int stage = 1; stage <= StageCount; ++stage) {
        StageCheck check = CheckStage(".", stage);
        if (!check.withoutKey.exitReached && !(stage == 12 && check.withKey.exitReached)) {
            std::fprintf(stderr, "brakmoor-bench: stage %d has no route to its exit\n", stage);
            return 1;
        }
        d.routes[stage] = check.withoutKey.route;
        if (stage == 12) d.stage12WithKey = check.withKey.route;
    }
    // The checker ran the game's rules on the state record; the game starts from a clean one.
    game = GameState{};
    KitReset();

    KitSelectBackend(KitBackend::Headless);
    HeadlessSetFrameLimit(200000);
    HeadlessSetFrameHook([&d](int frame) { d.Next(frame + 1); });
    int result = GameMain();
    HeadlessSetFrameHook(nullptr);
    if (result != 0 || !d.error.empty() || !d.endingSeen || !d.gameOverSeen) {
        std::fprintf(stderr, "brakmoor-bench: the whole game did not play through%s%s\n",
                     d.error.empty() ? "" : ": ", d.error.c_str());
        return 1;
    }
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "brakmoor-bench: cannot write %s\n", path);
        return 1;
    }
    std::fputs("# The whole game along the shortest routes, then a game lost to the water.\n", f);
    std::fputs(d.script.c_str(), f);
    return std::fclose(f) == 0 ? 0 : 1;
}

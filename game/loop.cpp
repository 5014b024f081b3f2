// Program entry and the frame loop: one scene handler per frame.
#include "game.h"

GameState game;

int GameMain() {
    ChangeWindowMode(true);
    if (InitKit() == -1) {
        return -1;
    }
    SetWindowTitle("Brakmoor");
    game.scene = SceneLoadAssets;

    while (ProcessFrameMessages() == 0) {
        ClearDrawTarget();
        switch (game.scene) {
        case SceneLoadAssets:
            LoadAssets();
            break;
        case SceneTitle:
            RunTitle();
            break;
        case SceneStageIntro:
            RunStageIntro();
            break;
        case ScenePlay:
            RunPlay();
            break;
        case SceneEnding:
            RunEnding();
            break;
        case SceneGameOver:
            RunGameOverStep();
            break;
        default:
            break;
        }
        PresentBackBuffer();
    }

    EndKit();
    return 0;
}

// Program entry and the frame loop: one scene handler per frame.
#include "game.h"

GameState game;

// The scene is read once per call, so a handler that changes game.scene hands over on the next
// frame; an unknown value runs no handler.
void RunScene() {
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
}

int GameMain() {
    ChangeWindowMode(true);
    if (InitKit() == -1) {
        return -1;
    }
    SetWindowTitle("Brakmoor");
    // Loading runs as the first frame's scene, after InitKit has succeeded; LoadAssets then
    // chooses the title or a stage.
    game.scene = SceneLoadAssets;

    while (ProcessFrameMessages() == 0) {
        ClearDrawTarget();
        RunScene();
        PresentBackBuffer();
    }

    EndKit();
    return 0;
}

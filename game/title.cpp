// The title: looping music once per visit, R starts a new game.
#include "game.h"

void RunTitle() {
    if (!game.titleStarted) {
        StopMusicPlayback();
        game.titleStarted = true;
        PlayMusicFile("music/タイトル.mp3", MusicLoop);
    }

    if (IsKeyDown(KeyR) == 0) {
        DrawImage(0, 0, game.titleImage, true);
        return;
    }

    // The rest of a new game (start cell, time, clocks, playlist, layers) comes from
    // stage 1's preparation.
    game.scene = SceneStageIntro;
    game.titleStarted = false;
    StopMusicPlayback();
    game.stage = 1;
    game.playerX = 0;
    game.playerY = 0;
    game.moveDX = 0;
    game.moveDY = 1;
    game.endingFrames = 0;
    WaitMilliseconds(1000);
}

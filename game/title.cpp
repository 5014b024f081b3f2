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

    game.titleStarted = false;
    StopMusicPlayback();
    BeginGame(1);
    WaitMilliseconds(1000);
}

// The rest of a new game (start cell, time, clocks, playlist, layers) comes from the stage's
// preparation: started past stage 1, the time limit is that stage's added time alone.
void BeginGame(int stage) {
    game.scene = SceneStageIntro;
    game.stage = stage;
    game.playerX = 0;
    game.playerY = 0;
    game.moveDX = 0;
    game.moveDY = 1;
    game.endingFrames = 0;
}

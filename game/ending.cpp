// The ending slideshow and the game-over picture; both go back to the title on Z.
#include "game.h"

void RunEnding() {
    if (game.endingFrames == 0) {
        StopMusicPlayback();
    }

    int picture;
    if (game.endingFrames < 120) {
        picture = game.endingImages[0];
    } else if (game.endingFrames < 270) {
        picture = game.endingImages[1];
    } else if (game.endingFrames < 390) {
        picture = game.endingImages[2];
    } else {
        picture = game.endingImages[3];
    }
    DrawImage(0, 0, picture, true);

    if (game.endingFrames >= 390 && IsKeyDown(KeyZ) != 0) {
        game.scene = SceneTitle;
        game.introFrames = 0;
    }
    // The last picture may wait for days; the count stays at its ceiling.
    game.endingFrames = AddClamped(game.endingFrames, 1);
}

void RunGameOverStep() {
    if (IsKeyDown(KeyZ) != 0) {
        game.scene = SceneTitle;
        game.introFrames = 0;
        return;
    }
    DrawImage(0, 0, game.gameOverImage, true);
}

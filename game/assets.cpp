// Every picture is loaded once, in the first frame, after the screen mode is set
// (a mode change discards loaded pictures and resets the colour key).
#include "game.h"

void LoadAssets() {
    SetScreenMode(800, 600, 16, 60);
    SelectBackBuffer();
    SetClearColor(0, 0, 0);
    SetTransparentColor(40, 190, 40);

    LoadTileSheet("graphic/マップ.bmp", TileCount, 10, 4, 32, 32, game.tileImages);
    game.keyImage = LoadImageFile("graphic/鍵.bmp");
    game.doorImage = LoadImageFile("graphic/扉.bmp");
    game.titleImage = LoadImageFile("graphic/タイトル.bmp");
    game.backgroundImage = LoadImageFile("graphic/背景(仮）.png");
    game.playerImages[0] = LoadImageFile("graphic/操作キャラ後.bmp");
    game.playerImages[1] = LoadImageFile("graphic/操作キャラ右.bmp");
    game.playerImages[2] = LoadImageFile("graphic/操作キャラ前.bmp");
    game.playerImages[3] = LoadImageFile("graphic/操作キャラ左.bmp");
    game.gameOverImage = LoadImageFile("graphic/GAME OVER画面.bmp");
    game.endingImages[0] = LoadImageFile("graphic/ED1.bmp");
    game.endingImages[1] = LoadImageFile("graphic/ED2.bmp");
    game.endingImages[2] = LoadImageFile("graphic/ED3.bmp");
    game.endingImages[3] = LoadImageFile("graphic/ED4.bmp");
    game.spotlightImage = LoadImageFile("graphic/穴抜き.bmp");

    if (game.startStage >= 1 && game.startStage <= StageCount) {
        BeginGame(game.startStage);
    } else {
        game.scene = SceneTitle;
    }
}

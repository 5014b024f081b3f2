// The play frame: player, music, drawing, clocks, and the two ways a stage ends.
#include "game.h"

namespace {

struct PlaylistRow {
    const char* path;
    int mode;
    int next;
};

// The playlist runs across stages; only a new game starts it again from the top.
const PlaylistRow Playlist[4] = {
    {"music/水底の牢獄.mp3", MusicOnce, 1},
    {"music/怪様侵蒼水.mp3", MusicOnce, 2},
    {"music/水底より昇りくる脅威.mp3", MusicOnce, 3},
    {"music/Final_Loop.mp3", MusicLoop, 3},
};

constexpr const char* TimeOutTrack = "music/藁をも掴めぬ者.mp3";
constexpr int EndDelayFrames = 60;

}  // namespace

void RunPlay() {
    UpdatePlayer();

    // A piece that fails to start leaves no music, so the next row is tried next frame.
    if (IsMusicPlaying() == 0 && game.musicTrack >= 0 && game.musicTrack <= 3) {
        const PlaylistRow& row = Playlist[game.musicTrack];
        PlayMusicFile(row.path, row.mode);
        game.musicTrack = row.next;
    }

    if (!game.timeLeft && game.endDelay == 1) {
        StopMusicPlayback();
        PlayMusicFile(TimeOutTrack, MusicOnce);
    }

    DrawPlayScene();

    if (!game.goalReached) {
        game.totalFrames = AddClamped(game.totalFrames, 1);
        game.stageFrames = AddClamped(game.stageFrames, 1);
    }

    if (static_cast<long long>(game.timeLimit) - game.totalFrames == 0) {
        game.timeLeft = false;
    }
    if (!game.timeLeft) {
        if (game.endDelay < EndDelayFrames) {
            ++game.endDelay;
        } else {
            game.scene = SceneGameOver;
        }
    }

    if (game.goalReached) {
        if (game.endDelay < EndDelayFrames) {
            ++game.endDelay;
            return;
        }
        if (game.stage < StageCount) {
            ++game.stage;
            game.introFrames = 0;
            game.scene = SceneStageIntro;
        } else {
            game.scene = SceneEnding;
        }
    }
}

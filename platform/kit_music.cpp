// Music: one piece at a time, read whole into memory and decoded by SDL_mixer. The backend plays
// it: the SDL one on the sound device, the headless one on its simulated clock.
#include <SDL.h>
#include <SDL_mixer.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "kit_backend.h"
#include "kit_internal.h"
#include "kit_system.h"
#include "present.h"

namespace kit {

namespace {

// Plays one piece of music from a copy of its file held in memory. MusicOpen readies the device
// and mixer; PlayMusicFile then stops the old piece, reads and decodes the new one, and hands it
// to the backend. The state below records what was started, and StopMusicPlayback clears it for
// both a new piece and MusicClose. Without a device, playing and asking both return -1 and the
// program carries on silently.
constexpr long MaxMusicBytes = 64L << 20;

bool audioOpen = false;
bool driverChosen = false;
Mix_Music* music = nullptr;
std::vector<std::uint8_t> musicBytes;  // SDL_mixer streams from this while the piece plays
// Stays true after a piece has run out, until it is stopped or replaced; whether it still sounds
// is the backend's answer.
bool current = false;
std::string currentPath;
bool currentLoop = false;

// On failure `why` points to a fixed text; on success it is left untouched, which PlayMusicFile
// relies on.
bool ReadMusicFile(const char* path, std::vector<std::uint8_t>* out, const char** why) {
    std::FILE* f = KitOpenFile(path, "rb");
    if (!f) return *why = "cannot open the file", false;
    struct stat st;
    bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) *why = "not a regular file";
    // Checked before the buffer is sized. The limit also keeps the length within the int that
    // SDL_RWFromConstMem takes.
    if (ok && st.st_size > MaxMusicBytes) ok = false, *why = "file too large";
    if (ok) {
        out->resize(static_cast<std::size_t>(st.st_size));
        std::size_t got = out->empty() ? 0 : std::fread(out->data(), 1, out->size(), f);
        out->resize(got);
        if (got == 0) ok = false, *why = "empty file";
    }
    std::fclose(f);
    return ok;
}

}  // namespace

void MusicOpen() {
    MusicClose();
    // The hint has to be set before the audio subsystem starts, since SDL picks its driver then.
    if (const char* driver = Current().audioDriver) {
        SDL_SetHint(SDL_HINT_AUDIODRIVER, driver);
        driverChosen = true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log("no sound device: %s", SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // The mixer runs at 44.1 kHz whatever the device's own rate (SDL converts the mixed stream),
    // so pieces at that rate reach it unconverted.
    if (Mix_OpenAudioDevice(44100, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        Log("no sound device: %s", Mix_GetError());
        // Undone here because MusicClose skips these steps while audioOpen is false.
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    audioOpen = true;
    Log("sound device: %s, 44100 Hz, 1024-sample buffer", SDL_GetCurrentAudioDriver());
    // Must follow audioOpen = true, or the call would return without setting anything.
    ApplyMusicVolume();
    const KitPresentation& p = Presentation();
    if (p.music != KitMaxVolume || p.muted) Log("music volume %d%s", p.music, p.muted ? ", muted" : "");
}

void MusicClose() {
    StopMusicPlayback();
    if (audioOpen) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    audioOpen = false;
    // Outside the audioOpen check, because the hint is set even when the device then fails to
    // open.
    if (driverChosen) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    driverChosen = false;
}

void ApplyMusicVolume() {
    if (!audioOpen) return;
    const KitPresentation& p = Presentation();
    // Muting leaves the stored level alone. Adding half the divisor below rounds to the nearest
    // mixer step.
    const int volume = p.muted ? 0 : std::clamp(p.music, 0, KitMaxVolume);
    // 50 is exactly half of the mixer's full 128.
    Mix_VolumeMusic((volume * MIX_MAX_VOLUME + KitMaxVolume / 2) / KitMaxVolume);
}

void MusicPause(bool paused) {
    if (!music) return;
    if (paused)
        Mix_PauseMusic();
    else
        Mix_ResumeMusic();
}

}  // namespace kit

int PlayMusicFile(const char* path, int mode) {
    // The old piece stops even if the new one turns out to be unplayable.
    StopMusicPlayback();
    if (!kit::audioOpen) return -1;
    const char* why = nullptr;
    std::vector<std::uint8_t> bytes;
    if (path && kit::Current().awaitFile) kit::Current().awaitFile(path);
    if (!path) {
        why = "no path";
    } else if (kit::ReadMusicFile(path, &bytes, &why)) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
        // The 1 makes SDL_mixer close `rw`, but the bytes remain ours and must outlive the music.
        Mix_Music* m = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
        bool loop = mode == MusicLoop;
        if (!m) {
            why = Mix_GetError();
        } else if (!kit::Current().startMusic(m, path, bytes, loop)) {
            why = Mix_GetError();
            Mix_FreeMusic(m);
        } else {
            kit::music = m;
            // Moving the vector keeps its buffer at the same address, so the pointer the decoder
            // holds stays valid; a copy would break it.
            kit::musicBytes = std::move(bytes);
        }
        if (!why) {
            kit::current = true;
            kit::currentPath = path;
            kit::currentLoop = loop;
            return 0;
        }
    }
    kit::Log("music \"%s\" not played: %s", path ? path : "", why);
    return -1;
}

int IsMusicPlaying() {
    if (!kit::audioOpen) return -1;
    if (!kit::current) return 0;
    return kit::Current().musicPlaying(kit::currentLoop) ? 1 : 0;
}

// The order matters: the backend stops, the music is freed, and only then go the bytes it streams
// from. Calling it with nothing loaded is harmless.
int StopMusicPlayback() {
    if (kit::music) {
        kit::Current().stopMusic();
        Mix_FreeMusic(kit::music);
        kit::music = nullptr;
    }
    kit::musicBytes.clear();
    kit::musicBytes.shrink_to_fit();
    kit::current = false;
    kit::currentPath.clear();
    kit::currentLoop = false;
    return 0;
}

KitMusicInfo KitMusicState() {
    KitMusicInfo info;
    info.current = kit::current;
    info.path = kit::currentPath;
    info.loop = kit::currentLoop;
    info.playing = IsMusicPlaying();
    return info;
}

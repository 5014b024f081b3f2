// The game in a real window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "game_folder.h"
#include "json_out.h"
#include "kit_control.h"
#include "kit_lang.h"
#include "kit_present.h"
#include "kit_system.h"
#include "options.h"
#include "record.h"
#include "recording.h"
#include "settings.h"

namespace {

// The window as the player last left it, with the command line's choices over it; written back
// whenever the player changes it. The file cannot stop the game: a broken one gives the defaults,
// one that cannot be written is not written.
void SetUpPresentation(const AppOptions& options) {
    static const std::string path = SettingsPath();
    static KitPresentation onDisk;
    const std::vector<std::string> notes = LoadSettings(path, &onDisk);
    for (const std::string& note : notes) KitLogLine(note.c_str());
    if (notes.empty() && !path.empty()) KitLogLine(("settings file " + path).c_str());
    KitPresentation chosen = onDisk;
    if (options.fullscreen) chosen.fullscreen = *options.fullscreen;
    if (options.scale) {
        chosen.scale = *options.scale;
        chosen.windowWidth = chosen.windowHeight = 0;  // a scale asked for beats the size last left
    }
    if (options.scaling) chosen.scaling = *options.scaling;
    if (options.volume) {
        chosen.music = *options.volume;
        chosen.muted = false;  // a volume asked for is one to hear
    }
    if (options.mute) chosen.muted = true;
    KitSetPresentation(chosen);
    KitUsePlayerKeys(true);
    KitOnPresentationChange([](const KitPresentation& now) {
        static bool told = false;
        if (now == onDisk) return;
        std::string error;
        if (SaveSettings(path, now, &error)) {
            onDisk = now;
        } else if (!told) {
            KitLogLine(error.c_str());
            told = true;
        }
    });
}

// --play: the recorded run, checked whole before any frame; false after saying why on stderr.
// A run recorded from a stage's intro starts there again; its language comes back in `lang` ("" when
// the recording does not say).
bool SetUpPlayback(const std::string& path, const std::string& digest, int* stage, std::string* lang) {
    std::string text, reason;
    if (!ReadScriptFile(path, &text, &reason)) {
        std::fprintf(stderr, "brakmoor: --play: cannot read %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    ScriptError error;
    if (!ParseRecording(text, &events, &header, &error)) {
        std::fprintf(stderr, "brakmoor: %s:%d: %s\n", path.c_str(), error.line, error.message.c_str());
        return false;
    }
    if (header.stage != 0 && *stage != 0 && header.stage != *stage) {
        std::fprintf(stderr, "brakmoor: --play: %s starts at stage %d, not at --stage %d\n", path.c_str(),
                     header.stage, *stage);
        return false;
    }
    if (header.stage != 0) *stage = header.stage;
    if (const std::string warning = OtherFilesWarning(path, header, digest); !warning.empty()) {
        std::fprintf(stderr, "brakmoor: %s\n", warning.c_str());
        KitLogLine(warning.c_str());
    }
    KitLogLine(("watching the recorded run " + path).c_str());
    KitPlayInput(std::move(events));
    *lang = header.lang;
    return true;
}

// --trace: the replay runner's per-frame lines, from the window, written as the frames go so that
// they can be followed; a write that fails makes the exit status 1.
bool SetUpTrace(const std::string& path, std::FILE** file) {
    *file = KitOpenFile(path, "wb");
    if (!*file) {
        std::fprintf(stderr, "brakmoor: --trace: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    KitRecordDraws(true);  // the trace carries each frame's texts
    HeadlessSetFrameHook([file = *file](int frame) {
        const std::string line = TraceLineJson(GatherFrameFacts(frame), game, KitFrameDraws());
        std::fwrite(line.data(), 1, line.size(), file);
    });
    return true;
}

// --help and --version into a full disk: an error, not a cut text and success.
int StdoutWritten() {
    std::string reason;
    if (KitStdoutWritten(&reason)) return 0;
    std::fprintf(stderr, "brakmoor: cannot write the standard output: %s\n", reason.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    AppOptions options;
    std::string error;
    const std::vector<std::string> arguments = KitArguments(argc, argv);
    if (!ParseAppOptions(
            std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
            &options, &error)) {
        std::fprintf(stderr, "brakmoor: %s\n", error.c_str());
        return 2;
    }
    if (options.version) {
        std::puts("brakmoor " BRAKMOOR_VERSION);
        return StdoutWritten();
    }
    if (options.help) {
        std::fputs(AppUsage(), stdout);
        std::puts(
            "\n"
            "Keys: R starts a game, the arrow keys or W, A, S, D move, Z returns to the title;\n"
            "P or Pause pauses and resumes; M mutes the music and - and = turn it down and up\n"
            "by 10; close the window to quit. F11 or Alt+Enter: fullscreen on and off.\n"
            "Gamepad: D-pad or left stick moves, A or Start starts a game or returns to the\n"
            "title, B or Back returns to the title, Guide pauses and resumes.\n"
            "Files: data/, graphic/ and music/ in the working directory or, when it has none of them,\n"
            "in ../share/brakmoor from the program's own folder: /usr/share/brakmoor for the\n"
            "installed /usr/games/brakmoor (a build run from its build tree uses its checkout's).\n"
            "Log.txt is written where the game runs. The window's mode, size and scaling and the\n"
            "music's volume (music = 0 to 100, muted = yes or no) are remembered in\n"
            "$XDG_CONFIG_HOME/brakmoor/settings.ini (~/.config/brakmoor/ when unset). Its [keys]\n"
            "section gives each key setting one or more keys by SDL's key names, read by their\n"
            "place on the keyboard; the defaults:\n"
            "  up = Up W, down = Down S, left = Left A, right = Right D, start = R, back = Z,\n"
            "  pause = P Pause, mute = M, volume_down = -, volume_up = =");
        return StdoutWritten();
    }
    std::string lookedIn;
    if (!EnterGameFolder(&lookedIn)) {
        std::fprintf(stderr, "Brakmoor: no game files (data/, graphic/, music/) in %s.\n", lookedIn.c_str());
        return -1;
    }
    KitSelectBackend(KitBackend::Sdl);
    SetUpPresentation(options);

    const bool recording = !options.noRecord;
    const std::string digest = recording || !options.playPath.empty() ? GameFilesDigest() : "";
    int stage = options.stage;
    std::string playedLang;
    if (!options.playPath.empty() && !SetUpPlayback(options.playPath, digest, &stage, &playedLang)) return 2;
    game.startStage = stage;
    // --lang names one; otherwise a recorded run's own, so it shows the texts its player saw;
    // otherwise the desktop's (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), from the catalogues beside
    // the program.
    const std::string& lang = !options.lang.empty() ? options.lang : playedLang;
    const std::string catalogue = KitChooseLanguage(lang.empty() ? nullptr : lang.c_str(), KitLocaleFolder());
    std::FILE* trace = nullptr;
    if (!options.tracePath.empty() && !SetUpTrace(options.tracePath, &trace)) return 2;
    std::unique_ptr<RunRecorder> recorder;
    // The game's own texts are Japanese.
    if (recording)
        recorder = StartRecording(options.recordPath, BRAKMOOR_VERSION, digest, stage,
                                  catalogue.empty() ? "ja" : catalogue);

    const int result = GameMain();
    if (recorder) recorder->Finish();
    if (trace) {
        // A write that failed on the way (a full disk) shows in the error flag, or at the close.
        errno = 0;
        const bool failed = std::ferror(trace) != 0;
        if (std::fclose(trace) != 0 || failed) {
            std::fprintf(stderr, "brakmoor: --trace: cannot write %s: %s\n", options.tracePath.c_str(),
                         std::strerror(errno ? errno : EIO));
            if (result == 0) return 1;
        }
    }
    return result;
}

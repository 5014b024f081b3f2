// The game in the browser's page: the window's program entry with the page's differences. The
// page (web/page.js) turns its parameters into the window's options, keeps the settings and runs
// folders in the browser's storage, and shows the one-line messages this entry sends it.
#include <emscripten.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "game.h"
#include "json_out.h"
#include "kit_control.h"
#include "kit_lang.h"
#include "kit_present.h"
#include "kit_system.h"
#include "options.h"
#include "record.h"
#include "recording.h"
#include "settings.h"

EM_JS(void, PageMessage, (const char* text), { Module.page.message(UTF8ToString(text)); });
EM_JS(void, PageStorageChanged, (), { Module.page.storageChanged(); });

namespace {

// The digest of the site's game files, written by the build: the music is still on its way
// when the game starts, so the page cannot read all of them at once.
constexpr const char* DigestFile = "/site/files-digest.txt";

void Message(const std::string& text) {
    KitLogLine(text.c_str());
    PageMessage(text.c_str());
}

// Each page parameter arrives as its own option; one that is not understood is told and left
// out, and the game plays with the others.
AppOptions ParseEach(const std::vector<std::string>& args) {
    std::vector<std::string> taken;
    AppOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::vector<std::string> group{args[i]};
        const bool takesValue = args[i] == "--lang" || args[i] == "--play" || args[i] == "--trace";
        if (takesValue && i + 1 < args.size()) group.push_back(args[++i]);
        std::vector<std::string> trial = taken;
        trial.insert(trial.end(), group.begin(), group.end());
        AppOptions parsed;
        std::string error;
        if (ParseAppOptions(trial, &parsed, &error)) {
            taken = trial;
            options = parsed;
        } else {
            Message("brakmoor: " + error);
        }
    }
    return options;
}

// Settings as in the window, in the page's storage: only the scaling is the player's to choose.
void SetUpPresentation() {
    static const std::string path = SettingsPath();
    static KitPresentation onDisk;
    for (const std::string& note : LoadSettings(path, &onDisk)) KitLogLine(note.c_str());
    KitSetPresentation(onDisk);
    KitOnPresentationChange([](const KitPresentation& now) {
        static bool told = false;
        if (now == onDisk) return;
        std::string error;
        if (SaveSettings(path, now, &error)) {
            onDisk = now;
            PageStorageChanged();
        } else if (!told) {
            Message("brakmoor: the scaling cannot be remembered: " + error);
            told = true;
        }
    });
}

// ?play=URL: the page has fetched the recording to `path`. A run recorded from a stage's intro
// starts there again; its language comes back in `lang` ("" when the recording does not say).
bool SetUpPlayback(const std::string& path, const std::string& digest, std::string* lang) {
    std::string text, reason;
    if (!ReadScriptFile(path, &text, &reason)) {
        Message("brakmoor: the recording cannot be read: " + reason);
        return false;
    }
    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    ScriptError error;
    if (!ParseRecording(text, &events, &header, &error)) {
        Message("brakmoor: the recording is not one (line " + std::to_string(error.line) + ": " +
                error.message + ")");
        return false;
    }
    if (const std::string warning = OtherFilesWarning("the recording", header, digest); !warning.empty())
        Message("brakmoor: " + warning);
    game.startStage = header.stage;
    *lang = header.lang;
    KitLogLine(("watching the recorded run " + path).c_str());
    KitPlayInput(std::move(events));
    return true;
}

// The replay runner's trace lines, each on the console after a prefix the tests look for.
void SetUpTrace() {
    KitRecordDraws(true);
    HeadlessSetFrameHook([](int frame) {
        std::string line = TraceLineJson(GatherFrameFacts(frame), game, KitFrameDraws());
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::printf("brakmoor-trace %s\n", line.c_str());
        std::fflush(stdout);
    });
}

std::string SiteDigest() {
    std::string text, reason;
    if (!ReadScriptFile(DigestFile, &text, &reason)) return "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const AppOptions options = ParseEach(std::vector<std::string>(argv + 1, argv + argc));
    KitSelectBackend(KitBackend::Web);
    SetUpPresentation();

    const std::string digest = SiteDigest();
    std::string playedLang;
    if (!options.playPath.empty()) SetUpPlayback(options.playPath, digest, &playedLang);
    // ?lang names one; otherwise a watched run's own; otherwise the browser's languages, which the
    // page puts in LANGUAGE.
    const std::string& lang = !options.lang.empty() ? options.lang : playedLang;
    const std::string catalogue = KitChooseLanguage(lang.empty() ? nullptr : lang.c_str(), "/site/locale");
    if (!options.tracePath.empty()) SetUpTrace();
    std::unique_ptr<RunRecorder> recorder;
    // The game's own texts are Japanese.
    if (!options.noRecord)
        recorder = StartRecording("", BRAKMOOR_VERSION, digest, game.startStage,
                                  catalogue.empty() ? "ja" : catalogue);
    const int result = GameMain();
    if (recorder) recorder->Finish();
    return result;
}

// brakmoor-replay: runs the game on the headless kit from an input script and records
// what it did, frame by frame.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game.h"
#include "json_out.h"
#include "kit_control.h"
#include "kit_lang.h"
#include "kit_system.h"
#include "options.h"
#include "recording.h"
#include "script.h"

namespace {

constexpr int kExitWriteFailed = 1;
constexpr int kExitBadArguments = 2;

void Complain(const std::string& message) {
    std::fprintf(stderr, "brakmoor-replay: %s\n", message.c_str());
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
    std::FILE* file = KitOpenFile(path, "wb");
    if (!file) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    ReplayOptions options;
    std::string error;
    const std::vector<std::string> arguments = KitArguments(argc, argv);
    if (!ParseReplayOptions(
            std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
            &options, &error)) {
        Complain(error);
        return kExitBadArguments;
    }
    if (options.help) {
        std::fputs(ReplayUsage(), stdout);
        return 0;
    }
    // Without --lang the environment is not read: traces and pictures are the same everywhere.
    if (!options.language.empty()) {
        const std::string folder = KitLocaleFolder();
        if (KitChooseLanguage(options.language.c_str(), folder).empty() &&
            !KitLanguageNames(options.language.c_str()).empty()) {
            Complain("--lang: no translation for '" + options.language + "' " +
                     (folder.empty() ? "(no locale folder beside the program)" : "in " + folder));
            return kExitBadArguments;
        }
    }

    std::vector<HeadlessEvent> events;
    if (!options.input.empty()) {
        std::string text, reason;
        if (!ReadScriptFile(options.input, &text, &reason)) {
            Complain("--input: cannot read " + options.input + ": " + reason);
            return kExitBadArguments;
        }
        ScriptError scriptError;
        RecordingHeader header;
        if (!ParseRecording(text, &events, &header, &scriptError)) {
            Complain(options.input + ":" + std::to_string(scriptError.line) + ": " + scriptError.message);
            return kExitBadArguments;
        }
        if (header.stage != 0 && options.stage != 0 && header.stage != options.stage) {
            Complain("--stage: " + options.input + " starts at stage " + std::to_string(header.stage) +
                     ", not at stage " + std::to_string(options.stage));
            return kExitBadArguments;
        }
        if (header.stage != 0) options.stage = header.stage;
        if (header.present) {
            const std::string warning = OtherFilesWarning(options.input, header, GameFilesDigest());
            if (!warning.empty()) Complain(warning);
        }
    }

    std::FILE* trace = nullptr;
    if (!options.trace.empty()) {
        trace = KitOpenFile(options.trace, "wb");
        if (!trace) {
            Complain("--trace: cannot write " + options.trace + ": " + std::strerror(errno));
            return kExitBadArguments;
        }
    }

    bool traceFailed = false;
    std::vector<std::string> failures;
    int lastFrame = 0;
    auto hook = [&](int frame) {
        lastFrame = frame;
        bool wantState = false;
        for (const FrameFile& f : options.states) wantState |= f.frame == frame;
        if (!trace && !wantState && options.draws.empty() && options.screenshots.empty()) return;

        FrameFacts facts = GatherFrameFacts(frame);
        if (trace && !traceFailed) {
            std::string line = TraceLineJson(facts, game, KitFrameDraws());
            traceFailed = std::fwrite(line.data(), 1, line.size(), trace) != line.size();
        }
        for (const FrameFile& f : options.states) {
            if (f.frame == frame && !WriteWholeFile(f.path, StateJson(facts, game)))
                failures.push_back("--state: cannot write " + f.path);
        }
        for (const FrameFile& f : options.draws) {
            if (f.frame == frame && !WriteWholeFile(f.path, DrawsJson(KitFrameDraws())))
                failures.push_back("--draws: cannot write " + f.path);
        }
        for (const FrameFile& f : options.screenshots) {
            if (f.frame == frame && !KitSaveScreenshot(f.path.c_str()))
                failures.push_back("--screenshot: cannot write " + f.path);
        }
    };

    KitSelectBackend(KitBackend::Headless);
    HeadlessSetScript(std::move(events));
    HeadlessSetFrameLimit(options.frames);
    // Trace lines carry the frame's texts, so a trace needs recording as well.
    KitRecordDraws(trace != nullptr || !options.draws.empty());
    HeadlessSetFrameHook(hook);

    game.startStage = options.stage;
    int result = GameMain();

    if (trace) {
        if (std::fclose(trace) != 0) traceFailed = true;
        if (traceFailed) failures.push_back("--trace: cannot write " + options.trace);
    }
    if (result != 0) {
        Complain("the kit could not start (exit code " + std::to_string(result) + ")");
        return kExitWriteFailed;
    }
    // The script may close the window before a requested frame.
    const std::pair<const char*, const std::vector<FrameFile>*> lists[] = {
        {"--state", &options.states}, {"--draws", &options.draws}, {"--screenshot", &options.screenshots}};
    for (const auto& [name, list] : lists) {
        for (const FrameFile& f : *list) {
            if (f.frame > lastFrame)
                Complain(std::string("note: ") + name + " " + std::to_string(f.frame) + ":" + f.path +
                         " not written: the window was closed after frame " + std::to_string(lastFrame));
        }
    }
    for (const std::string& failure : failures) Complain(failure);
    return failures.empty() ? 0 : kExitWriteFailed;
}

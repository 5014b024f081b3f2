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

// Exit status 1 covers a game that did not start and output that failed; 2 covers whatever is
// refused before the game runs.
constexpr int kExitWriteFailed = 1;
constexpr int kExitBadArguments = 2;

void Complain(const std::string& message) {
    std::fprintf(stderr, "brakmoor-replay: %s\n", message.c_str());
}

}  // namespace

// Everything that can end with status 2 is settled before GameMain is called: options, input
// script, language, then the trace file. GameMain then plays the whole run and the frame hook
// records it. Output failures are gathered on the way and reported once the game has returned.
int main(int argc, char** argv) {
    ReplayOptions options;
    std::string error;
    const std::vector<std::string> arguments = KitArguments(argc, argv);
    // The program name is dropped here. The empty test matters because begin() + 1 on an empty
    // vector is undefined behaviour.
    if (!ParseReplayOptions(
            std::vector<std::string>(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end()),
            &options, &error)) {
        Complain(error);
        return kExitBadArguments;
    }
    if (options.help) {
        std::fputs(ReplayUsage(), stdout);
        if (std::string reason; !KitStdoutWritten(&reason)) {
            Complain("cannot write the standard output: " + reason);
            return kExitWriteFailed;
        }
        return 0;
    }
    std::vector<HeadlessEvent> events;
    RecordingHeader header;
    if (!options.input.empty()) {
        std::string text, reason;
        if (!ReadScriptFile(options.input, &text, &reason)) {
            Complain("--input: cannot read " + options.input + ": " + reason);
            return kExitBadArguments;
        }
        ScriptError scriptError;
        if (!ParseRecording(text, &events, &header, &scriptError)) {
            Complain(options.input + ":" + std::to_string(scriptError.line) + ": " + scriptError.message);
            return kExitBadArguments;
        }
        // Zero means no stage was named, so only two different non-zero stages clash. A recording
        // from stage 5 runs with --stage 5 or without the option, but --stage 7 ends with status
        // 2.
        if (header.stage != 0 && options.stage != 0 && header.stage != options.stage) {
            Complain("--stage: " + options.input + " starts at stage " + std::to_string(header.stage) +
                     ", not at stage " + std::to_string(options.stage));
            return kExitBadArguments;
        }
        if (header.stage != 0) options.stage = header.stage;
        if (header.present) {
            // Different game files bring only a warning, and the replay still runs.
            const std::string warning = OtherFilesWarning(options.input, header, GameFilesDigest());
            if (!warning.empty()) Complain(warning);
        }
    }
    // Without --lang the environment is not read: traces and pictures are the same everywhere.
    // A recording is drawn in the language it was played in.
    if (!options.language.empty()) {
        const std::string folder = KitLocaleFolder();
        // A language is refused when the choice comes back empty although KitLanguageNames lists
        // something for it. A name with nothing listed passes, and the run goes on.
        if (KitChooseLanguage(options.language.c_str(), folder).empty() &&
            !KitLanguageNames(options.language.c_str()).empty()) {
            Complain("--lang: no translation for '" + options.language + "' " +
                     (folder.empty() ? "(no locale folder beside the program)" : "in " + folder));
            return kExitBadArguments;
        }
    } else if (!header.lang.empty()) {
        // Reached only without --lang, so the option wins over the recording. The test is the
        // same, but a missing translation is a warning here and not an error.
        if (KitChooseLanguage(header.lang.c_str(), KitLocaleFolder()).empty() &&
            !KitLanguageNames(header.lang.c_str()).empty())
            Complain("warning: " + options.input + " was played in '" + header.lang +
                     "', which has no translation here: the game's own texts are drawn");
    }

    // Written beside its place and put there at the end: a run cut short by a full disk leaves
    // the old trace, never a shorter one.
    KitOutputFile traceFile;
    // Null means no trace was asked for; the hook, the draw recording and the final commit all go
    // by this pointer.
    KitOutputFile* trace = nullptr;
    if (!options.trace.empty()) {
        if (!traceFile.Open(options.trace)) {
            Complain("--trace: cannot write " + options.trace + ": " + traceFile.Reason());
            return kExitBadArguments;
        }
        trace = &traceFile;
    }

    std::vector<std::string> failures;
    int lastFrame = 0;
    // The hook holds main's locals by reference, so it may be called only while main is still
    // running. A failed write is noted in failures and neither stops the game nor the other files.
    auto hook = [&](int frame) {
        lastFrame = frame;
        bool wantState = false;
        // The same frame may be listed several times with different paths, so the whole list is
        // searched here and in the loops below.
        for (const FrameFile& f : options.states) wantState |= f.frame == frame;
        if (!trace && !wantState && options.draws.empty() && options.screenshots.empty()) return;

        FrameFacts facts = GatherFrameFacts(frame);
        if (trace) trace->Write(TraceLineJson(facts, game, KitFrameDraws()));
        std::string reason;
        for (const FrameFile& f : options.states) {
            if (f.frame == frame && !KitWriteWholeFile(f.path, StateJson(facts, game), &reason))
                failures.push_back("--state: cannot write " + f.path + ": " + reason);
        }
        for (const FrameFile& f : options.draws) {
            if (f.frame == frame && !KitWriteWholeFile(f.path, DrawsJson(KitFrameDraws()), &reason))
                failures.push_back("--draws: cannot write " + f.path + ": " + reason);
        }
        for (const FrameFile& f : options.screenshots) {
            if (f.frame == frame && !KitSaveScreenshot(f.path.c_str(), &reason))
                failures.push_back("--screenshot: cannot write " + f.path + ": " + reason);
        }
    };

    KitSelectBackend(KitBackend::Headless);
    // The kit is set up before GameMain because that call does not return until the run is over.
    // Without --input the script is simply empty.
    HeadlessSetScript(std::move(events));
    HeadlessSetFrameLimit(options.frames);
    // Trace lines carry the frame's texts, so a trace needs recording as well.
    KitRecordDraws(trace != nullptr || !options.draws.empty());
    HeadlessSetFrameHook(hook);

    game.startStage = options.stage;
    int result = GameMain();

    // The hook looks at no result after writing a trace line, so this is the first place where a
    // trace failure is noticed.
    if (trace && !trace->Commit())
        failures.push_back("--trace: cannot write " + options.trace + ": " + trace->Reason());
    if (result != 0) {
        Complain("the kit could not start (exit code " + std::to_string(result) + ")");
        return kExitWriteFailed;
    }
    // The script may close the window before a requested frame.
    const std::pair<const char*, const std::vector<FrameFile>*> lists[] = {
        {"--state", &options.states}, {"--draws", &options.draws}, {"--screenshot", &options.screenshots}};
    // The parser has already refused frames beyond --frames, so what is left here comes from a run
    // that ended early. With lastFrame 900, --state 1000:s.json gets a note, and the exit status
    // stays as it is.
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

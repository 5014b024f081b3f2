/*
 * Turns the argument list into a ReplayOptions, or into one line of error text that names the
 * option at fault. Each option is first sorted by the kind of value it takes, then its value is
 * checked and stored in a local copy. Checks that compare options with each other wait until the
 * whole list has been read, so the order of arguments does not matter. The caller's options are
 * replaced only after everything has passed. The help text is kept here too, beside the rules it
 * describes.
 */
#include "options.h"

#include <climits>
#include <cstdint>
#include <string_view>

namespace {

// Accepts plain decimal digits only: no sign, no spaces, nothing after the number. Leading zeros
// pass, so "007" gives 7. On failure the value is left as it was.
bool ParseFrame(std::string_view text, int* value) {
    // Ten characters are enough for INT_MAX, and ten digits cannot overflow the 64-bit sum, so the
    // range can be checked once after the loop. 9999999999 is summed correctly and then refused.
    if (text.empty() || text.size() > 10) return false;
    std::int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > INT_MAX) return false;
    *value = static_cast<int>(v);
    return true;
}

// Built during static initialisation, so ParseReplayOptions must not be called from another file's
// static initialiser, which could run before this string exists.
const std::string kFrameRange = "a frame number from 1 to " + std::to_string(INT_MAX);

}  // namespace

// A string literal, so the caller must not free it. The default of 36000 frames, the stage range
// and the exit statuses are typed in by hand and have to be changed together with the code that
// sets them.
const char* ReplayUsage() {
    return "Usage: brakmoor-replay [options]\n"
           "Runs the game headless in the current directory on a simulated clock.\n"
           "\n"
           "  --frames N           stop after frame N (default 36000)\n"
           "  --input FILE         input script: lines 'F keys [K...]', 'F pad [B...]',\n"
           "                       'F stick X Y', 'F inactive MS', 'F close';\n"
           "                       keys R Z Up Down Left Right Escape; pad buttons A B\n"
           "                       Start Back DpadUp DpadDown DpadLeft DpadRight; stick\n"
           "                       axes -32768 to 32767, Y negative is up\n"
           "  --trace FILE         one JSON object per frame (JSON Lines)\n"
           "  --state N:FILE       the game state after frame N, as JSON\n"
           "  --draws N:FILE       the drawing calls of frame N, as a JSON array\n"
           "  --screenshot N:FILE  the picture presented at the end of frame N, as PNG\n"
           "  --lang LANG          draw the game's texts in LANG (en; ja, the game's own,\n"
           "                       is the default whatever the environment says, unless\n"
           "                       a recording names its own)\n"
           "  --stage N            start at stage N's intro (1 to 12) with that stage's\n"
           "                       added time alone and no key, as brakmoor --stage does;\n"
           "                       a recording made so starts there by itself\n"
           "  --help               show this text\n"
           "\n"
           "--state, --draws and --screenshot may be given more than once.\n"
           "Exit status: 0 after a run; 1 if the kit could not start or an output\n"
           "could not be written during the run (each is put in place only when whole);\n"
           "2 for bad arguments, a bad input script or a trace file that cannot be\n"
           "created before the run.\n";
}

// Works on a local copy, so a false return leaves the caller's options untouched and sets only the
// error.
bool ParseReplayOptions(const std::vector<std::string>& args, ReplayOptions* options, std::string* error) {
    ReplayOptions parsed;
    // The frame count starts at 36000, so its value cannot show whether the option was given. The
    // stage and the single strings need no such flag: 0 or empty means not given yet.
    bool framesSeen = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        // Parsing goes on after --help, so a bad argument later in the list still fails.
        if (option == "--help") {
            parsed.help = true;
            continue;
        }
        // At most one of these two pointers is set, and it serves both as the kind of option and
        // as the place to store its value. Both stay null for --frames and --stage, which hold
        // numbers.
        std::vector<FrameFile>* perFrame = option == "--state"        ? &parsed.states
                                           : option == "--draws"      ? &parsed.draws
                                           : option == "--screenshot" ? &parsed.screenshots
                                                                      : nullptr;
        std::string* single = option == "--input"   ? &parsed.input
                              : option == "--trace" ? &parsed.trace
                              : option == "--lang"  ? &parsed.language
                                                    : nullptr;
        if (!perFrame && !single && option != "--frames" && option != "--stage") {
            *error = (option.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + option +
                     "' (see --help)";
            return false;
        }
        // Only the end of the list counts as a missing value. In "--trace --help" the second word
        // is taken as the file name.
        if (i + 1 == args.size()) {
            *error = option + ": missing " +
                     (option == "--frames" || option == "--stage" ? "N"
                      : perFrame                                  ? "N:FILE"
                      : option == "--lang"                        ? "LANG"
                                                                  : "FILE");
            return false;
        }
        const std::string& value = args[++i];
        if (option == "--frames") {
            if (framesSeen) {
                *error = "--frames: given more than once";
                return false;
            }
            framesSeen = true;
            if (!ParseFrame(value, &parsed.frames)) {
                *error = "--frames: expected " + kFrameRange + ", found '" + value + "'";
                return false;
            }
        } else if (option == "--stage") {
            if (parsed.stage != 0) {
                *error = "--stage: given more than once";
                return false;
            }
            // ParseFrame refuses 0, so a stored stage is never mistaken for one not given. The
            // upper limit is checked after storing, so 13 is written first and then reset.
            if (!ParseFrame(value, &parsed.stage) || parsed.stage > 12) {
                parsed.stage = 0;
                *error = "--stage: expected a stage from 1 to 12, found '" + value + "'";
                return false;
            }
        } else if (single) {
            if (!single->empty()) {
                *error = option + ": given more than once";
                return false;
            }
            // An empty string stands for "not given" in ReplayOptions, so accepting one would make
            // the option vanish without a word.
            if (value.empty()) {
                *error =
                    option + (single == &parsed.language ? ": empty language name" : ": empty file name");
                return false;
            }
            *single = value;
        } else {
            // The first colon splits the value, so the path may hold more of them:
            // "120:out:a.json" means frame 120 and the file "out:a.json".
            std::size_t colon = value.find(':');
            FrameFile entry;
            if (colon == std::string::npos) {
                *error = option + ": expected N:FILE, found '" + value + "'";
                return false;
            }
            // A value such as ":a.json" gives an empty number here and is refused too.
            if (!ParseFrame(std::string_view(value).substr(0, colon), &entry.frame)) {
                *error = option + ": expected " + kFrameRange + " before ':', found '" + value + "'";
                return false;
            }
            entry.path = value.substr(colon + 1);
            if (entry.path.empty()) {
                *error = option + ": empty file name in '" + value + "'";
                return false;
            }
            perFrame->push_back(std::move(entry));
        }
    }
    // A frame past the end of the run would silently never be written.
    const std::pair<const char*, const std::vector<FrameFile>*> lists[] = {
        {"--state", &parsed.states}, {"--draws", &parsed.draws}, {"--screenshot", &parsed.screenshots}};
    // This has to wait for the end of the list because --frames may follow. "--state 50000:s.json
    // --frames 60000" passes, while without --frames the limit of 36000 refuses it. The last frame
    // itself is allowed.
    for (const auto& [name, list] : lists) {
        for (const FrameFile& entry : *list) {
            if (entry.frame > parsed.frames) {
                *error = std::string(name) + " " + std::to_string(entry.frame) + ":" + entry.path +
                         ": frame " + std::to_string(entry.frame) +
                         " is after the last frame of the run (--frames " + std::to_string(parsed.frames) +
                         ")";
                return false;
            }
        }
    }
    *options = std::move(parsed);
    return true;
}

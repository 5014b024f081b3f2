/*
 * Turns the program's arguments into an AppOptions in one pass from left to right, and holds the
 * help text that describes them. ParseAppOptions works on a local copy and hands it over only once
 * the whole list is accepted, so a refused command line leaves the caller's options as they were.
 * Its numeric options go through ParseWholeNumber, which likewise writes its result only on
 * success.
 */
#include "options.h"

#include <cstdint>

bool ParseWholeNumber(const std::string& text, int low, int high, std::size_t maxDigits, int* value) {
    // The length is checked before any arithmetic: with a 32-bit int, up to nine digits cannot
    // overflow v, so a caller must not pass a larger maxDigits. Leading zeros count as digits:
    // with a limit of 3, "007" gives 7 and "0007" is refused.
    if (text.empty() || text.size() > maxDigits) return false;
    int v = 0;
    for (char c : text) {
        // Signs, spaces and decimal points end here too, so "-5" and "+5" are both refused.
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    *value = v;
    return true;
}

// The ranges in this text are typed by hand, while the parser takes its upper limits for scale and
// volume from KitMaxScale and KitMaxVolume; a change there has to be repeated here.
const char* AppUsage() {
    return "Usage: brakmoor [options]\n"
           "Climb a capsizing ship to its deck before the flood takes it.\n"
           "\n"
           "  --lang ja|en          the language of the game's texts (default: from LANGUAGE,\n"
           "                        LC_ALL, LC_MESSAGES and LANG)\n"
           "  --fullscreen          start in fullscreen\n"
           "  --window              start in a window\n"
           "  --scale N             start the window at N times 800x600 (1 to 16)\n"
           "  --scaling MODE        integer (whole multiples, black borders), fit (as large as\n"
           "                        fits, sharp pixels) or smooth (as large as fits, smoothed)\n"
           "  --volume N            the music's volume, 0 to 100 (default 100)\n"
           "  --mute                start with the music muted\n"
           "  --record FILE         record this run to FILE instead of the runs folder\n"
           "  --no-record           do not record this run\n"
           "  --play FILE           watch a recorded run; at its end, play on from there\n"
           "  --trace FILE          write one JSON object per frame, as brakmoor-replay does\n"
           "  --stage N             for stage designers: start at stage N's intro (1 to 12)\n"
           "                        with that stage's added time alone and no key\n"
           "  --help                show this text\n"
           "  --version             show the version\n";
}

bool ParseAppOptions(const std::vector<std::string>& args, AppOptions* options, std::string* error) {
    AppOptions parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option == "--help") {
            // Parsing goes on after this, so "--help" followed by an unknown option is still an
            // error.
            parsed.help = true;
        } else if (option == "--version") {
            parsed.version = true;
        } else if (option == "--fullscreen") {
            parsed.fullscreen = true;
        } else if (option == "--window") {
            // Stores false instead of leaving the field unset, which lets it override a fullscreen
            // setting from the settings file. With both options given, the later one wins.
            parsed.fullscreen = false;
        } else if (option == "--mute") {
            parsed.mute = true;
        } else if (option == "--no-record") {
            parsed.noRecord = true;
        } else if (option == "--lang" || option == "--scale" || option == "--scaling" ||
                   option == "--volume" || option == "--record" || option == "--play" ||
                   option == "--trace" || option == "--stage") {
            if (i + 1 >= args.size()) {
                *error = "option '" + option + "' needs a value";
                return false;
            }
            // The next argument is consumed whatever it looks like: "--record --mute" records to a
            // file named "--mute" and mutes nothing.
            const std::string& value = args[++i];
            if (option == "--lang") {
                if (value != "ja" && value != "en") {
                    *error = "--lang takes ja or en, not '" + value + "'";
                    return false;
                }
                parsed.lang = value;
            } else if (option == "--scale") {
                int scale = 0;
                if (!ParseWholeNumber(value, 1, KitMaxScale, 2, &scale)) {
                    *error = "--scale takes a whole number from 1 to " + std::to_string(KitMaxScale) +
                             ", not '" + value + "'";
                    return false;
                }
                parsed.scale = scale;
            } else if (option == "--volume") {
                int volume = 0;
                if (!ParseWholeNumber(value, 0, KitMaxVolume, 3, &volume)) {
                    *error = "--volume takes a whole number from 0 to " + std::to_string(KitMaxVolume) +
                             ", not '" + value + "'";
                    return false;
                }
                parsed.volume = volume;
            } else if (option == "--scaling") {
                KitScaling scaling;
                if (!KitParseScaling(value, &scaling)) {
                    *error = "--scaling takes integer, fit or smooth, not '" + value + "'";
                    return false;
                }
                parsed.scaling = scaling;
            } else if (option == "--stage") {
                // Zero is refused because the field's default of 0 already means starting at the
                // title.
                if (!ParseWholeNumber(value, 1, 12, 2, &parsed.stage)) {
                    *error = "--stage takes a stage from 1 to 12, not '" + value + "'";
                    return false;
                }
            } else if (value.empty()) {
                *error = "option '" + option + "' needs a file name";
                // An empty path in AppOptions means the option was not given, so accepting one
                // would silently drop the request.
                return false;
            } else if (option == "--record") {
                parsed.recordPath = value;
            } else if (option == "--play") {
                parsed.playPath = value;
            } else {
                // Only --trace is left at this point. A new option added to the list of those
                // taking a value needs its own branch above, or its value lands here.
                parsed.tracePath = value;
            }
        } else {
            *error = (option.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + option +
                     "' (see --help)";
            return false;
        }
    }
    // Checked after the loop so that the order of the two options does not matter.
    if (parsed.noRecord && !parsed.recordPath.empty()) {
        *error = "--record and --no-record cannot be given together";
        return false;
    }
    *options = parsed;
    return true;
}

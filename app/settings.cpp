/*
 * Turns the settings text into a KitPresentation and back. LoadSettings starts from defaults,
 * sends window and music lines through ApplyLine into a scratch copy, and collects [keys] lines
 * through ParseKeys into one optional entry per action; ResolveKeys then fills the gaps from the
 * default keys. Trouble while reading comes back as lines for the log, and loading goes on with
 * defaults. FormatSettings writes the same syntax the loader reads, so a key or value added to one
 * side needs its match on the other. SaveSettings writes that text out.
 */
#include "settings.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "kit_control.h"
#include "kit_system.h"
#include "options.h"

namespace fs = std::filesystem;

namespace {

constexpr int MaxSide = 16384;

// Dropping "\r" matters because the file is opened in binary and getline removes only the "\n", so
// a file with Windows line endings would otherwise end each value in "\r". Text that is all blanks
// gives "".
std::string Trim(const std::string& s) {
    const char* space = " \t\r";
    std::size_t a = s.find_first_not_of(space);
    if (a == std::string::npos) return "";
    std::size_t b = s.find_last_not_of(space);
    return s.substr(a, b - a + 1);
}

bool ParseNumber(const std::string& text, int low, int high, int* value) {
    return ParseWholeNumber(text, low, high, 6, value);
}

// One "key = value" line of the window's and the music's part; false when the key is unknown or
// the value is not one of its own.
bool ApplyLine(const std::string& key, const std::string& value, KitPresentation* s) {
    if (key == "mode") {
        if (value != "window" && value != "fullscreen") return false;
        s->fullscreen = value == "fullscreen";
    } else if (key == "scale") {
        // 0 stands for auto, outside the range a number may have here; FormatSettings turns it
        // back into "auto".
        if (value == "auto") {
            s->scale = 0;
            return true;
        }
        return ParseNumber(value, 1, KitMaxScale, &s->scale);
    } else if (key == "scaling") {
        return KitParseScaling(value, &s->scaling);
    } else if (key == "window") {
        std::size_t x = value.find('x');
        if (x == std::string::npos) return false;
        // "1600x1200" is cut at the first x into "1600" and "1200". The width is parsed into *s
        // before the height is looked at, so a false return can leave *s half changed;
        // LoadSettings copes by passing a scratch copy that it drops after a failure.
        return ParseNumber(value.substr(0, x), 1, MaxSide, &s->windowWidth) &&
               ParseNumber(value.substr(x + 1), 1, MaxSide, &s->windowHeight);
    } else if (key == "music") {
        return ParseNumber(value, 0, KitMaxVolume, &s->music);
    } else if (key == "muted") {
        if (value != "yes" && value != "no") return false;
        s->muted = value == "yes";
    } else {
        return false;
    }
    return true;
}

// Joined by single spaces, the form ParseKeys reads back; an empty list gives "".
std::string KeyNames(const std::vector<int>& keys) {
    std::string names;
    for (int key : keys) names += (names.empty() ? "" : " ") + KitKeyName(key);
    return names;
}

// The keys of one [keys] line, by SDL's names; a name may hold spaces ("Left Shift"), so the
// longest run of words that names a key is taken first. "" when they all parse, else the fault.
std::string ParseKeys(const std::string& value, std::vector<int>* keys) {
    std::vector<std::string> words;
    std::istringstream in(value);
    for (std::string w; in >> w;) words.push_back(w);
    keys->clear();
    for (std::size_t i = 0; i < words.size();) {
        int key = -1;
        std::size_t used = 0;
        std::string name;
        // For "Left Shift W" the runs tried are "Left Shift W", then "Left Shift", which names a
        // key, so used is 2 and the next round starts at "W". Trying short runs first would take
        // "Left" for the arrow key. The length is kept in used because n has already gone down by
        // one when the loop ends.
        for (std::size_t n = words.size() - i; n >= 1 && key < 0; --n) {
            name = words[i];
            for (std::size_t j = 1; j < n; ++j) name += " " + words[i + j];
            key = KitKeyFromName(name);
            used = n;
        }
        // On a fault *keys may still hold the keys parsed before it, so the caller must look at
        // the returned text first.
        if (key < 0) return "no key is named \"" + words[i] + "\"";
        if (!KitKeyFree(key)) return KitKeyName(key) + " is the fullscreen key";
        if (std::find(keys->begin(), keys->end(), key) != keys->end())
            return KitKeyName(key) + " is named twice";
        keys->push_back(key);
        i += used;
    }
    return "";
}

// One accepted [keys] line; the number is its place in the file, kept so that ResolveKeys can name
// the line if it has to drop it later.
struct KeyLine {
    int number = 0;
    std::vector<int> keys;
};

// The [keys] lines given, each action's keys: the player's where they were read, otherwise the
// defaults less any key the player gave to another action. Where that leaves one of the game's
// six with no key, the lines that took them are dropped for their own defaults, until every one
// has a key.
KitKeyMap ResolveKeys(std::array<std::optional<KeyLine>, KitActionCount> given, const std::string& path,
                      std::vector<std::string>* notes) {
    const KitKeyMap defaults = KitDefaultKeys();
    // Each pass either returns or drops at least one line: an action ends up empty only because
    // given lines hold its default keys, and those lines are found below. This relies on each of
    // the game's six having a default key. Say up defaults to Up and W, and the file has only
    // "down = Up W": up is left empty, the down line is dropped, and the second pass gives both
    // their defaults.
    for (;;) {
        KitKeyMap keys;
        // Gathered anew in each pass, since a dropped line gives its keys back.
        std::vector<int> taken;
        for (int a = 0; a < KitActionCount; ++a)
            if (given[a]) taken.insert(taken.end(), given[a]->keys.begin(), given[a]->keys.end());
        auto isTaken = [&](int key) { return std::find(taken.begin(), taken.end(), key) != taken.end(); };
        int empty = -1;
        for (int a = 0; a < KitActionCount; ++a) {
            if (given[a]) {
                keys[a] = given[a]->keys;
                continue;
            }
            for (int key : defaults[a])
                if (!isTaken(key)) keys[a].push_back(key);
            // Only the first empty action is dealt with in a pass, as dropping lines for it may
            // help the others too. Actions past the game's six may stay without a key.
            if (keys[a].empty() && a < KitGameActions && empty < 0) empty = a;
        }
        if (empty < 0) return keys;
        const char* lost = KitActionName(static_cast<KitAction>(empty));
        for (int a = 0; a < KitActionCount; ++a) {
            if (!given[a]) continue;
            // One shared key is enough for a line to go, and it goes whole, with its other keys
            // too.
            const bool takes = std::any_of(defaults[empty].begin(), defaults[empty].end(), [&](int key) {
                return std::find(given[a]->keys.begin(), given[a]->keys.end(), key) != given[a]->keys.end();
            });
            if (!takes) continue;
            const char* name = KitActionName(static_cast<KitAction>(a));
            notes->push_back("settings file " + path + " line " + std::to_string(given[a]->number) + ": " +
                             name + " takes the last key of " + lost + ": " + name + " = " +
                             KeyNames(defaults[a]) + " used");
            given[a].reset();
        }
    }
}

}  // namespace

std::string SettingsPath() {
    const std::string folder = KitConfigFolder();
    // The empty folder is passed on as it is; adding the file name would give "/settings.ini" and
    // hide the case that LoadSettings and SaveSettings test for.
    return folder.empty() ? folder : folder + "/settings.ini";
}

std::vector<std::string> LoadSettings(const std::string& path, KitPresentation* settings) {
    *settings = KitPresentation{};
    std::error_code ec;
    // A missing file is silent only when the check itself went well. If exists() reports an error,
    // the code goes on to the open below, so that the trouble reaches the log.
    if (path.empty() || (!fs::exists(KitPath(path), ec) && !ec)) return {};
    if (fs::is_directory(KitPath(path), ec)) return {"settings file " + path + " is a folder: defaults used"};
    // Cleared so that an old error is not reported as the reason; EIO stands in when the open sets
    // none.
    errno = 0;
    std::ifstream in(KitPath(path), std::ios::binary);
    if (!in)
        return {"settings file " + path + " cannot be read (" + std::strerror(errno ? errno : EIO) +
                "): defaults used"};
    std::vector<std::string> notes;
    // The window and music values gather here and reach *settings together or not at all.
    KitPresentation read;
    // Once false, later lines of the window and music part are skipped without a note, so that
    // part gives one note at most.
    bool readOk = true;
    // Lines before the first header belong to the window and music part, and a header other than
    // [keys] leads back to it.
    bool inKeys = false;
    std::array<std::optional<KeyLine>, KitActionCount> given;
    // Kept apart from given, which is emptied on a fault: an action counts as set even when its
    // line was refused.
    std::array<bool, KitActionCount> seen{};
    const KitKeyMap defaults = KitDefaultKeys();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        // A single character cannot pass both tests, so the size is at least 2 and the subtraction
        // below cannot wrap.
        if (text.front() == '[' && text.back() == ']') {
            inKeys = Trim(text.substr(1, text.size() - 2)) == "keys";
            continue;
        }
        const std::string where = "settings file " + path + " line " + std::to_string(number);
        std::size_t eq = text.find('=');
        if (!inKeys) {
            if (readOk && (eq == std::string::npos ||
                           !ApplyLine(Trim(text.substr(0, eq)), Trim(text.substr(eq + 1)), &read))) {
                notes.push_back(where + " not understood (\"" + text + "\"): defaults used");
                readOk = false;
            }
            continue;
        }
        // A fault in the [keys] section costs that entry only: it keeps its defaults.
        const std::string name = eq == std::string::npos ? "" : Trim(text.substr(0, eq));
        int action = 0;
        while (action < KitActionCount && name != KitActionName(static_cast<KitAction>(action))) ++action;
        if (action == KitActionCount) {
            notes.push_back(where + " not understood (\"" + text + "\"): no such key setting");
            continue;
        }
        std::vector<int> keys;
        std::string fault = ParseKeys(Trim(text.substr(eq + 1)), &keys);
        // The checks run in order and the first fault is the one reported. For an action past the
        // game's six, an empty list is accepted and means no key.
        if (fault.empty() && seen[action]) fault = name + " is set twice";
        if (fault.empty() && keys.empty() && action < KitGameActions) fault = "no key given";
        // The earlier line wins: after "up = W", a line "down = W" is refused, and down gets its
        // defaults less W.
        for (int a = 0; a < KitActionCount && fault.empty(); ++a) {
            if (!given[a] || a == action) continue;
            for (int key : keys)
                if (std::find(given[a]->keys.begin(), given[a]->keys.end(), key) != given[a]->keys.end())
                    fault = KitKeyName(key) + " is already " + KitActionName(static_cast<KitAction>(a));
        }
        seen[action] = true;
        if (!fault.empty()) {
            notes.push_back(where + ": " + fault + ": " + name + " = " + KeyNames(defaults[action]) +
                            " used");
            // For an action set twice this drops the first line as well, so neither stands and the
            // action goes back to its defaults.
            given[action].reset();
            continue;
        }
        given[action] = KeyLine{number, keys};
    }
    // bad() rather than fail(), because reaching the end of the file sets the fail bit too. The
    // notes so far are dropped, and *settings still holds its initial values.
    if (in.bad()) return {"settings file " + path + " cannot be read: defaults used"};
    if (readOk) {
        // A size without its other half is no size.
        if ((read.windowWidth == 0) != (read.windowHeight == 0)) read.windowWidth = read.windowHeight = 0;
        *settings = read;
    }
    // Must follow the copy of read, which would overwrite the keys. It runs even when readOk is
    // false, so a bad window line does not cost the player's keys.
    settings->keys = ResolveKeys(given, path, &notes);
    return notes;
}

std::string FormatSettings(const KitPresentation& s) {
    std::ostringstream out;
    out << "# Brakmoor's window and music as they were last left; the game rewrites this file when\n"
           "# they change. music is 0 to 100.\n";
    out << "mode = " << (s.fullscreen ? "fullscreen" : "window") << '\n';
    out << "scale = " << (s.scale > 0 ? std::to_string(s.scale) : std::string("auto")) << '\n';
    out << "scaling = " << KitScalingName(s.scaling) << '\n';
    // Left out unless both sides are known; when read back, the absent line leaves both at 0.
    if (s.windowWidth > 0 && s.windowHeight > 0)
        out << "window = " << s.windowWidth << 'x' << s.windowHeight << '\n';
    out << "music = " << s.music << '\n';
    out << "muted = " << (s.muted ? "yes" : "no") << '\n';
    out << "\n# The keys, by SDL's key names, several to a line; read by their place on the keyboard, as\n"
           "# on a US one. A key may serve one line only. F11 and Alt+Enter stay the fullscreen keys.\n"
           "# The defaults:";
    const KitKeyMap defaults = KitDefaultKeys();
    // Four actions to a line, each line opened with "#" so that the loader skips the list.
    for (int a = 0; a < KitActionCount; ++a)
        out << (a % 4 == 0 ? "\n#  " : ",") << ' ' << KitActionName(static_cast<KitAction>(a)) << " = "
            << KeyNames(defaults[a]);
    out << "\n[keys]\n";
    for (int a = 0; a < KitActionCount; ++a) {
        const std::string names = KeyNames(s.keys[a]);
        out << KitActionName(static_cast<KitAction>(a)) << " =" << (names.empty() ? "" : " ") << names
            << '\n';
    }
    return out.str();
}

bool SaveSettings(const std::string& path, const KitPresentation& settings, std::string* error) {
    if (path.empty()) {
        *error = "settings not saved: neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    std::error_code ec;
    // The result is not tested here: if the folder is still missing, the write below fails and
    // reports it.
    fs::create_directories(KitPath(path).parent_path(), ec);
    // Whole or not at all: a crash never leaves half a file.
    if (!KitReplaceFile(path, FormatSettings(settings))) {
        *error = "settings not saved to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

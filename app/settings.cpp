#include "settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit_control.h"
#include "kit_system.h"
#include "options.h"

namespace fs = std::filesystem;

namespace {

constexpr int MaxSide = 16384;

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

// One "key = value" line; false when the key is unknown or the value is not one of its own.
bool ApplyLine(const std::string& key, const std::string& value, KitPresentation* s) {
    if (key == "mode") {
        if (value != "window" && value != "fullscreen") return false;
        s->fullscreen = value == "fullscreen";
    } else if (key == "scale") {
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
        return ParseNumber(value.substr(0, x), 1, MaxSide, &s->windowWidth) &&
               ParseNumber(value.substr(x + 1), 1, MaxSide, &s->windowHeight);
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::string SettingsPath() {
    const std::string folder = KitConfigFolder();
    return folder.empty() ? folder : folder + "/settings.ini";
}

std::string LoadSettings(const std::string& path, KitPresentation* settings) {
    *settings = KitPresentation{};
    std::error_code ec;
    if (path.empty() || (!fs::exists(KitPath(path), ec) && !ec)) return "";
    if (fs::is_directory(KitPath(path), ec)) return "settings file " + path + " is a folder: defaults used";
    errno = 0;
    std::ifstream in(KitPath(path), std::ios::binary);
    if (!in)
        return "settings file " + path + " cannot be read (" + std::strerror(errno ? errno : EIO) +
               "): defaults used";
    KitPresentation read;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::string text = Trim(line);
        if (text.empty() || text[0] == '#' || text[0] == ';') continue;
        if (text.front() == '[' && text.back() == ']') continue;  // a section header says nothing here
        std::size_t eq = text.find('=');
        if (eq == std::string::npos || !ApplyLine(Trim(text.substr(0, eq)), Trim(text.substr(eq + 1)), &read))
            return "settings file " + path + " line " + std::to_string(number) + " not understood (\"" +
                   text + "\"): defaults used";
    }
    if (in.bad()) return "settings file " + path + " cannot be read: defaults used";
    // A size without its other half is no size.
    if ((read.windowWidth == 0) != (read.windowHeight == 0)) read.windowWidth = read.windowHeight = 0;
    *settings = read;
    return "";
}

std::string FormatSettings(const KitPresentation& s) {
    std::ostringstream out;
    out << "# Brakmoor's window as it was last left; the game rewrites this file when it changes.\n";
    out << "mode = " << (s.fullscreen ? "fullscreen" : "window") << '\n';
    out << "scale = " << (s.scale > 0 ? std::to_string(s.scale) : std::string("auto")) << '\n';
    out << "scaling = " << KitScalingName(s.scaling) << '\n';
    if (s.windowWidth > 0 && s.windowHeight > 0)
        out << "window = " << s.windowWidth << 'x' << s.windowHeight << '\n';
    return out.str();
}

bool SaveSettings(const std::string& path, const KitPresentation& settings, std::string* error) {
    if (path.empty()) {
        *error = "settings not saved: neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    std::error_code ec;
    fs::create_directories(KitPath(path).parent_path(), ec);
    // Whole or not at all: a crash never leaves half a file.
    if (!KitReplaceFile(path, FormatSettings(settings))) {
        *error = "settings not saved to " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

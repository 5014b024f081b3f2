// The kit's own "Log.txt": recreated at every start; a folder that cannot be written
// simply gets no log.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit_internal.h"
#include "kit_present.h"

namespace kit {

namespace {
std::FILE* logFile = nullptr;

// Makes the folder and its parents, as mkdir -p does.
bool MakeFolders(const std::string& path) {
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> earlyLines;  // KitLogLine before the log was open
}  // namespace

void LogOpen(bool stateFallback) {
    LogClose();
    logFile = std::fopen("Log.txt", "w");
    if (!logFile && stateFallback) {
        // An installed game reads its files from a folder its player cannot write: the log
        // goes where the recorded runs go, so a fault report can still carry it.
        const std::string folder = KitStateFolder();
        if (!folder.empty() && MakeFolders(folder)) logFile = std::fopen((folder + "/Log.txt").c_str(), "w");
    }
    for (const std::string& line : earlyLines) Log("%s", line.c_str());
    earlyLines.clear();
}

void LogClose() {
    if (logFile) {
        std::fclose(logFile);
        logFile = nullptr;
    }
}

void Log(const char* format, ...) {
    if (!logFile) return;
    std::fprintf(logFile, "[%10.3f] ", ElapsedMs() / 1000.0);
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}

}  // namespace kit

std::string KitStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/brakmoor";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/brakmoor";
    return "";
}

std::string KitConfigFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/brakmoor";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/brakmoor";
    return "";
}

bool KitMakeFolders(const std::string& path) {
    return kit::MakeFolders(path);
}

void KitLogLine(const char* line) {
    if (kit::logFile)
        kit::Log("%s", line);
    else
        kit::earlyLines.emplace_back(line);
}

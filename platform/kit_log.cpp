// The kit's own "Log.txt": recreated at every start; a folder that cannot be written
// simply gets no log, and one that fills up keeps the whole lines it took.
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit_internal.h"
#include "kit_present.h"
#include "kit_system.h"

namespace kit {

namespace {
std::FILE* logFile = nullptr;
long logWhole = 0;     // bytes of whole lines in the log
bool logLost = false;  // a write failed: the log ends there

std::vector<std::string> earlyLines;  // KitLogLine before the log was open
}  // namespace

void LogOpen(bool stateFallback) {
    LogClose();
    logWhole = 0;
    logLost = false;
    logFile = KitOpenFile("Log.txt", "w");
    if (!logFile && stateFallback) {
        // An installed game reads its files from a folder its player cannot write: the log
        // goes where the recorded runs go, so a fault report can still carry it.
        const std::string folder = KitStateFolder();
        if (!folder.empty() && KitMakeFolders(folder)) logFile = KitOpenFile(folder + "/Log.txt", "w");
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
    char line[1024];
    int n = std::snprintf(line, sizeof line, "[%10.3f] ", ElapsedMs() / 1000.0);
    va_list args;
    va_start(args, format);
    std::string text(line, static_cast<std::size_t>(n));
    n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (n >= static_cast<int>(sizeof line)) {
        std::string longer(static_cast<std::size_t>(n) + 1, '\0');
        va_start(args, format);
        std::vsnprintf(longer.data(), longer.size(), format, args);
        va_end(args);
        text += longer.c_str();
    } else if (n > 0) {
        text += line;
    }
    text += '\n';
    if (std::fwrite(text.data(), 1, text.size(), logFile) == text.size() && std::fflush(logFile) == 0) {
        logWhole += static_cast<long>(text.size());
        return;
    }
    // A full disk: the log keeps its whole lines and takes no more, rather than a flood of halves.
    KitCutFile(fileno(logFile), logWhole);
    std::fclose(logFile);
    logFile = nullptr;
    logLost = true;
}

}  // namespace kit

void KitLogLine(const char* line) {
    if (kit::logFile)
        kit::Log("%s", line);
    else if (!kit::logLost)
        kit::earlyLines.emplace_back(line);
}

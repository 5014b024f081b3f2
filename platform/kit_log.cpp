// The kit's own "Log.txt": recreated at every start; a folder that cannot be written
// simply gets no log.
#include <cerrno>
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

std::vector<std::string> earlyLines;  // KitLogLine before the log was open
}  // namespace

void LogOpen(bool stateFallback) {
    LogClose();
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
    std::fprintf(logFile, "[%10.3f] ", ElapsedMs() / 1000.0);
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
    std::fputc('\n', logFile);
    std::fflush(logFile);
}

}  // namespace kit

void KitLogLine(const char* line) {
    if (kit::logFile)
        kit::Log("%s", line);
    else
        kit::earlyLines.emplace_back(line);
}

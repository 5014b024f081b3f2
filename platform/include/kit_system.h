// What the programs need of the operating system beyond SDL, in one form for Linux
// (system_posix.cpp) and one for Windows (system_windows.cpp). Paths are UTF-8 everywhere in the
// programs; only these functions turn them into what the system wants (wide on Windows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

// The program's arguments in UTF-8. On Windows they come from the wide command line, whatever
// the code page, and standard output and error are switched to write bytes as they are.
std::vector<std::string> KitArguments(int argc, char** argv);

// A UTF-8 path as a filesystem path, and a filesystem path as UTF-8 with '/' between folders.
std::filesystem::path KitPath(const std::string& utf8);
std::string KitPathText(const std::filesystem::path& path);

// std::fopen for a UTF-8 path.
std::FILE* KitOpenFile(const std::string& path, const char* mode);

struct KitFileFacts {
    bool exists = false;
    bool regular = false;
    bool folder = false;
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0;
    // Tell two files apart where the system can (0 where it cannot).
    std::uint64_t device = 0, inode = 0;
};
// What stat() says of the path; exists is false when nothing is there (or it cannot be seen).
KitFileFacts KitFileFactsOf(const std::string& path);

// Files written so that what was written reaches the disk: a descriptor, or -1 with errno set.
// exclusive: fail with EEXIST when the file is there already; otherwise it is emptied.
int KitCreateFile(const std::string& path, bool exclusive);
// Every byte, or false with errno set.
bool KitWriteAll(int fd, const void* data, std::size_t size);
// What was written is on the disk when this returns true.
bool KitSyncFile(int fd);
bool KitCloseFile(int fd);
bool KitRemoveFile(const std::string& path);
// The file holds `text` afterwards, or is as it was: a temporary file beside it, written and
// synced, renamed over it. False with errno set.
bool KitReplaceFile(const std::string& path, const std::string& text);
// The names of a folder's entries (not "." or ".."); empty when it cannot be read.
std::vector<std::string> KitFolderEntries(const std::string& folder);

// Calendar time in UTC of seconds since 1970.
std::tm KitUtcTime(std::int64_t unixSeconds);
// Nanoseconds on a clock that never goes back.
std::int64_t KitMonotonicNs();

// The folder holding the running program itself (not the one it was started from), even when
// it was started through a link or found on PATH; "" when the system does not say.
std::string KitProgramFolder();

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
#include <string_view>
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
// Every byte, or false with errno set (ENOSPC for a write that takes nothing).
bool KitWriteAll(int fd, const void* data, std::size_t size);
// What was written is on the disk when this returns true.
bool KitSyncFile(int fd);
bool KitCloseFile(int fd);
bool KitRemoveFile(const std::string& path);
// Cuts the open file back to `size` bytes; false with errno set.
bool KitCutFile(int fd, std::int64_t size);
// Whether the open file is a regular file that `path` still names: not one put in its place
// since, nor a pipe or a device.
bool KitSameFile(int fd, const std::string& path);
// What the system says of an open file, as KitFileFactsOf does of a path.
KitFileFacts KitOpenFileFacts(int fd);
// Where the next write to the open file goes; -1 where it cannot seek.
std::int64_t KitFilePosition(int fd);
// A new file beside the one `path` names, to be moved over it by KitMoveOver: a descriptor with
// `temp` named, or -1 with errno set. `target` is the file to replace (for a link, the file it
// points at, so that the link stays); an existing file's permissions carry over.
int KitCreateBeside(const std::string& path, std::string* temp, std::string* target);
// Renames `from` over `to` in one step; with `sync`, the rename is on the disk when it returns.
bool KitMoveOver(const std::string& from, const std::string& to, bool sync);

// An output file written whole or not at all: into a file beside it, moved over it by Commit().
// A full disk or a failed write leaves what the path held before (or nothing) and a reason,
// never a cut file that looks finished. A path that names something other than a regular file
// (/dev/null, a pipe) is written directly, as there is nothing to replace.
class KitOutputFile {
public:
    KitOutputFile() = default;
    ~KitOutputFile();  // without a Commit(), the file beside goes and the old one stays
    KitOutputFile(const KitOutputFile&) = delete;
    KitOutputFile& operator=(const KitOutputFile&) = delete;

    // False with Reason() when the file cannot be made. With `sync`, Commit() returns once the
    // new file is on the disk.
    bool Open(const std::string& path, bool sync = false);
    // False once anything failed; later writes do nothing.
    bool Write(std::string_view bytes);
    // Puts the file in place; false with Reason() when any write, the close or the rename
    // failed, in which case the path holds what it held before.
    bool Commit();
    // The system's reason for the first failure, e.g. "No space left on device".
    const std::string& Reason() const { return reason_; }
    int Error() const { return error_; }  // its errno

private:
    bool Drain();
    void Fail(int error);
    void Abandon();

    std::string path_, temp_;  // temp_ empty when writing the path itself
    std::string buffer_, reason_;
    int fd_ = -1, error_ = 0;
    bool sync_ = false, failed_ = false;
};

// The whole of `bytes` to `path` through a KitOutputFile; false with the reason.
bool KitWriteWholeFile(const std::string& path, std::string_view bytes, std::string* reason);
// The file holds `text` afterwards, on the disk, or is as it was. False with errno set.
bool KitReplaceFile(const std::string& path, const std::string& text);

// Writes `bytes` to standard output in one piece. When that is a regular file and the write
// fails part way, the file is cut back to where this output began, so a redirection never holds
// half of it. False with the reason.
bool KitWriteStdoutWhole(std::string_view bytes, std::string* reason);
// Where standard output stands when it is a regular file (-1 otherwise), for KitStdoutWritten.
std::int64_t KitStdoutMark();
// Flushes standard output and tells whether everything written to it arrived; a program calls
// it before exiting, since a full disk behind a redirection shows only there. When it did not,
// a regular file is cut back to `mark` (KitStdoutMark() before the output began), so that it
// holds no half report.
bool KitStdoutWritten(std::string* reason, std::int64_t mark = -1);
// The names of a folder's entries (not "." or ".."); empty when it cannot be read.
std::vector<std::string> KitFolderEntries(const std::string& folder);

// Calendar time in UTC of seconds since 1970.
std::tm KitUtcTime(std::int64_t unixSeconds);
// Nanoseconds on a clock that never goes back.
std::int64_t KitMonotonicNs();

// The folder holding the running program itself (not the one it was started from), even when
// it was started through a link or found on PATH; "" when the system does not say.
std::string KitProgramFolder();
// The checkout a program still in its build tree was built from, as the build names it in
// brakmoor-checkout.txt beside the program; "" elsewhere (an installed copy has no such file).
std::string KitBuildCheckout();

// The system's side on Linux for every program: files by path, folders, clocks.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kit_control.h"
#include "kit_system.h"

std::vector<std::string> KitArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::filesystem::path KitPath(const std::string& utf8) {
    return std::filesystem::path(utf8);
}

std::string KitPathText(const std::filesystem::path& path) {
    return path.generic_string();
}

std::FILE* KitOpenFile(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

namespace {

KitFileFacts FactsOf(const struct stat& st) {
    KitFileFacts facts;
    facts.exists = true;
    facts.regular = S_ISREG(st.st_mode);
    facts.folder = S_ISDIR(st.st_mode);
    facts.size = st.st_size;
    facts.modifiedNs = std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
    facts.device = st.st_dev;
    facts.inode = st.st_ino;
    return facts;
}

}  // namespace

// Follows symbolic links, so the facts are those of the file linked to; when stat fails, a default
// KitFileFacts comes back.
KitFileFacts KitFileFactsOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? FactsOf(st) : KitFileFacts{};
}

KitFileFacts KitOpenFileFacts(int fd) {
    struct stat st;
    return fstat(fd, &st) == 0 ? FactsOf(st) : KitFileFacts{};
}

// With `exclusive` an existing file makes the call fail with EEXIST; without it the file is
// emptied.
int KitCreateFile(const std::string& path, bool exclusive) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (exclusive ? O_EXCL : O_TRUNC), 0644);
}

bool KitWriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    // write may take only part of what it is given: of 10,000 bytes it may take 4,096, and the
    // next round goes on from there with 5,904. A signal before anything was written just repeats
    // the call.
    for (std::size_t done = 0; done < size;) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;  // a write that takes nothing: the disk is full
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool KitSyncFile(int fd) {
    return fdatasync(fd) == 0;
}

bool KitCloseFile(int fd) {
    return close(fd) == 0;
}

bool KitRemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

bool KitCutFile(int fd, std::int64_t size) {
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool KitSameFile(int fd, const std::string& path) {
    struct stat opened, named;
    // Device and inode together name a file, so this holds through links and different spellings
    // of the path, and fails once another file has been moved over that name.
    return fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && stat(path.c_str(), &named) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Gives -1 where the descriptor can't seek, as with a pipe.
std::int64_t KitFilePosition(int fd) {
    return lseek(fd, 0, SEEK_CUR);
}

int KitCreateBeside(const std::string& path, std::string* temp, std::string* target) {
    *target = path;
    struct stat st;
    // A rename onto a symbolic link would replace the link itself, so the target becomes the file
    // it points to. If that can't be resolved, as with a dangling link, the target stays the path
    // as given.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            *target = real;
            std::free(real);
        }
    }
    // As any other file the player made, or as the file it replaces; mkostemp's 0600 would do too.
    const mode_t mode = stat(target->c_str(), &st) == 0 ? st.st_mode & 07777 : 0644;
    *temp = *target + ".XXXXXX";
    // mkostemp fills in the X's in place and creates the file under a name nobody else has. It
    // lies in the target's own folder, because rename can't cross file systems.
    int fd = mkostemp(temp->data(), O_CLOEXEC);
    if (fd < 0) {
        temp->clear();
        return -1;
    }
    // Set on the open file, because the umask, which would narrow a mode given to open, has no say
    // here.
    fchmod(fd, mode);
    return fd;
}

// rename swaps the name in one step: whoever opens `to` finds either the old file or the new one
// whole.
bool KitMoveOver(const std::string& from, const std::string& to, bool sync) {
    if (std::rename(from.c_str(), to.c_str()) != 0) return false;
    if (!sync) return true;
    // The rename itself reaches the disk with the folder's entry.
    const std::string parent = KitPath(to).parent_path().string();
    // A name without a folder part has an empty parent, which means the current folder. The move
    // is already done here, so the result is true whatever comes of this sync.
    int dir = open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// The names come in whatever order the file system gives them, without the folder in front. A
// folder that can't be opened gives an empty list, just like an empty one.
std::vector<std::string> KitFolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* entry = readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    closedir(dir);
    return names;
}

std::tm KitUtcTime(std::int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    return utc;
}

// Counts from an arbitrary start and isn't moved when the wall clock is set, so only differences
// between two readings mean anything.
std::int64_t KitMonotonicNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

std::string KitProgramFolder() {
    std::error_code ec;
    // /proc/self/exe names the program itself even when it was started through a symlink or
    // found on PATH, which argv[0] does not.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? "" : exe.parent_path().string();
}

// A relative or empty value is passed over, since the folder would then depend on where the
// program was started. With neither variable usable the result is "".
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

// Makes the folder and its parents, as mkdir -p does.
bool KitMakeFolders(const std::string& path) {
    // Each cut ends before a slash or at the end of the path: "/a/b" makes "/a" at 2 and "/a/b" at
    // 4. Starting at 1 keeps a leading slash from yielding an empty name.
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        // EEXIST is the usual case for the parents, but it also comes when a plain file has that
        // name, which is why the whole path is checked to be a folder afterwards.
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

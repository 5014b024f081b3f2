// The system's side on Windows for every program: files by path, folders, clocks. Paths arrive
// in UTF-8 and go to the system as UTF-16; nothing goes through the ANSI code page, which could
// not name the game's Japanese files on most machines.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

#include "kit_control.h"
#include "kit_system.h"

namespace {

// Converts in two calls, the first only counting the UTF-16 units, the second filling a string of
// that size. The length is passed in, so no terminating zero is counted; a failed conversion gives
// an empty string.
std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return L"";
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return "";
    // The last two arguments, a default character and a flag for its use, have to be null for
    // CP_UTF8, or the call fails.
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), out.data(), n, nullptr,
                            nullptr);
    return out;
}

// A variable's value in UTF-8, "" when unset.
std::string Variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? Utf8(value) : "";
}

// Wants a drive and a slash after it: "C:\Games" passes, while "C:Games" does not, being relative
// to the current folder of that drive. Network paths that begin with two backslashes do not pass
// either.
bool Absolute(const std::string& path) {
    return path.size() >= 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// %APPDATA% or %LOCALAPPDATA% as the environment gives it (so a test can move it), else as the
// shell knows it.
std::string KnownFolder(const wchar_t* variable, const KNOWNFOLDERID& id) {
    std::string path = Variable(variable);
    if (Absolute(path)) return path;
    PWSTR known = nullptr;
    path.clear();
    if (SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &known) == S_OK && known) path = Utf8(known);
    // The shell wants this called whether or not it found the folder; a null pointer is allowed.
    CoTaskMemFree(known);
    return Absolute(path) ? path : "";
}

}  // namespace

std::vector<std::string> KitArguments(int argc, char** argv) {
    std::vector<std::string> out;
    int count = 0;
    // argv has been through the ANSI code page and may have lost characters, so the arguments are
    // split anew from the UTF-16 command line. argv serves only if that fails.
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide) {
        for (int i = 0; i < count; ++i) out.push_back(Utf8(wide[i]));
        LocalFree(wide);
    } else {
        out.assign(argv, argv + argc);
    }
    // Bytes as they are, as on Linux: the same output files through a pipe, and UTF-8 text in a
    // console that is told so.
    _setmode(_fileno(stdout), _O_BINARY);
    // In text mode the C library would turn each "\n" into "\r\n".
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
    return out;
}

std::filesystem::path KitPath(const std::string& utf8) {
    return std::filesystem::path(Wide(utf8));
}

std::string KitPathText(const std::filesystem::path& path) {
    return Utf8(path.generic_wstring());
}

// `mode` goes through as given, so a caller who wants the bytes untouched has to ask for "b",
// which makes no difference on Linux.
std::FILE* KitOpenFile(const std::string& path, const char* mode) {
    return _wfopen(Wide(path).c_str(), Wide(mode).c_str());
}

namespace {

KitFileFacts FactsOf(const struct _stat64& st) {
    KitFileFacts facts;
    facts.exists = true;
    facts.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
    facts.folder = (st.st_mode & _S_IFMT) == _S_IFDIR;
    facts.size = st.st_size;
    // _stat64 tells whole seconds only, so two changes within one second look alike here, whereas
    // Linux gives the nanoseconds too.
    facts.modifiedNs = std::int64_t{st.st_mtime} * 1'000'000'000;
    facts.device = static_cast<std::uint64_t>(st.st_dev);
    facts.inode = 0;  // Windows has none in stat
    return facts;
}

}  // namespace

KitFileFacts KitFileFactsOf(const std::string& path) {
    struct _stat64 st;
    return _wstat64(Wide(path).c_str(), &st) == 0 ? FactsOf(st) : KitFileFacts{};
}

KitFileFacts KitOpenFileFacts(int fd) {
    struct _stat64 st;
    return _fstat64(fd, &st) == 0 ? FactsOf(st) : KitFileFacts{};
}

int KitCreateFile(const std::string& path, bool exclusive) {
    // _O_BINARY keeps line ends as written, and _O_NOINHERIT keeps the descriptor from child
    // processes, as O_CLOEXEC does on Linux.
    return _wopen(Wide(path).c_str(),
                  _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (exclusive ? _O_EXCL : _O_TRUNC),
                  _S_IREAD | _S_IWRITE);
}

bool KitWriteAll(int fd, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    for (std::size_t done = 0; done < size;) {
        // _write takes an unsigned count but returns an int, so a piece must stay below 2^31. At
        // 2^30 bytes at most, 3 GiB goes out in three pieces.
        const unsigned chunk = static_cast<unsigned>(std::min<std::size_t>(size - done, 1u << 30));
        int n = _write(fd, bytes + done, chunk);
        // As on Linux, a write that takes nothing counts as a full disk; on -1 the errno set by
        // _write stands.
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool KitSyncFile(int fd) {
    return _commit(fd) == 0;
}

bool KitCloseFile(int fd) {
    return _close(fd) == 0;
}

bool KitRemoveFile(const std::string& path) {
    return _wremove(Wide(path).c_str()) == 0;
}

bool KitCutFile(int fd, std::int64_t size) {
    // _chsize_s hands back its error code, which is put in errno so that callers find it in the
    // same place as on Linux.
    const errno_t error = _chsize_s(fd, size);
    if (error) errno = error;
    return error == 0;
}

bool KitSameFile(int fd, const std::string& path) {
    // The handle still belongs to fd, so it is not closed here, unlike `named`.
    const HANDLE opened = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    BY_HANDLE_FILE_INFORMATION a, b;
    if (opened == INVALID_HANDLE_VALUE || GetFileType(opened) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(opened, &a) || (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    // Opened for nothing but its facts, beside whoever holds it.
    const HANDLE named =
        CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    // The volume's serial number and the file index do the work of device and inode, which stat
    // can't supply here: FactsOf leaves the inode 0. The high and low halves of the index must
    // both match.
    const bool same = GetFileInformationByHandle(named, &b) &&
                      a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
                      a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
    CloseHandle(named);
    return same;
}

std::int64_t KitFilePosition(int fd) {
    return _lseeki64(fd, 0, SEEK_CUR);
}

// The target is the path as given, with no link followed. For "save.dat" in process 1234 the
// temporary file is "save.dat.1234.tmp", in the same folder as the target.
int KitCreateBeside(const std::string& path, std::string* temp, std::string* target) {
    *target = path;
    // A name of our own beside the file: the process id keeps two copies of the game apart.
    *temp = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    // Not exclusive: a file left under this name by an earlier process with the same id is emptied
    // and used again.
    int fd = KitCreateFile(*temp, false);
    if (fd < 0) temp->clear();
    return fd;
}

bool KitMoveOver(const std::string& from, const std::string& to, bool sync) {
    // MOVEFILE_WRITE_THROUGH returns once the rename is on the disk.
    if (MoveFileExW(Wide(from).c_str(), Wide(to).c_str(),
                    MOVEFILE_REPLACE_EXISTING | (sync ? MOVEFILE_WRITE_THROUGH : 0)))
        return true;
    // MoveFileExW reports through GetLastError and leaves errno alone, yet KitOutputFile::Commit
    // reads errno for the reason, so it is given one here.
    errno = EACCES;
    return false;
}

std::vector<std::string> KitFolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(Wide(folder + "\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileW has already delivered the first entry, so the body runs before the next one
    // is asked for.
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

std::tm KitUtcTime(std::int64_t unixSeconds) {
    const __time64_t t = unixSeconds;
    std::tm utc{};
    _gmtime64_s(&utc, &t);
    return utc;
}

std::int64_t KitMonotonicNs() {
    // The frequency is fixed while the system runs, so it is asked for once, on the first call.
    static const std::int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<std::int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // At 10,000,000 ticks a second, 25,000,000 ticks are 2 whole seconds and 5,000,000 left over,
    // giving 2,000,000,000 + 500,000,000 ns. Multiplying all the ticks by 1'000'000'000 first
    // would overflow 64 bits after about 15 minutes.
    const std::int64_t ticks = now.QuadPart;
    // Whole seconds and the rest apart, so that nothing overflows on a machine up for years.
    return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

std::string KitProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A path that doesn't fit is cut and the full buffer size returned, so only n below the
        // size means it is whole. Otherwise the buffer doubles, from 260 to 520 and so on.
        DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return "";
        if (n < path.size()) {
            // Drops the unused zeros, which would otherwise become part of the path.
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // KitPathText writes forward slashes, so callers can append "/name" as they do on Linux.
    return KitPathText(std::filesystem::path(path).parent_path());
}

// The local folder stays on this machine, while the roaming one used by KitConfigFolder can follow
// the user's profile to others. Both give "" when no absolute folder is found.
std::string KitStateFolder() {
    const std::string local = KnownFolder(L"LOCALAPPDATA", FOLDERID_LocalAppData);
    return local.empty() ? "" : local + "\\Brakmoor";
}

std::string KitConfigFolder() {
    const std::string roaming = KnownFolder(L"APPDATA", FOLDERID_RoamingAppData);
    return roaming.empty() ? "" : roaming + "\\Brakmoor";
}

bool KitMakeFolders(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder = KitPath(path);
    // The result is not looked at, because it is false also when the folder was there already; the
    // check below decides. Passing `ec` keeps both calls from throwing.
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

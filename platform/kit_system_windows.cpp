// The kit's side of the system on Windows: the frame clock, the instance lock, pixel pages,
// mapped pictures, the font shipped beside the program and the desktop's language.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdlib>
#include <filesystem>

#include "kit_internal.h"
#include "kit_lang.h"
#include "kit_system.h"

namespace kit {

namespace {

std::wstring Wide(const std::string& utf8) {
    return KitPath(utf8).wstring();
}

}  // namespace

std::int64_t MonotonicNs() {
    return KitMonotonicNs();
}

// Absolute deadlines: a late wake-up shifts one frame and is not carried into the next. Sleep
// counts whole milliseconds (SDL has asked for a 1 ms timer resolution), so the wait is rounded
// up rather than spun out.
void SleepUntilNs(std::int64_t ns) {
    for (std::int64_t now = MonotonicNs(); now < ns; now = MonotonicNs())
        Sleep(static_cast<DWORD>((ns - now + 999'999) / 1'000'000));
}

// Binary: text mode would turn the stage files' CR LF into LF.
int OpenRegularFile(const char* path) {
    int fd = _wopen(Wide(path).c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
    if (fd < 0) return -1;
    struct _stat64 st;
    if (_fstat64(fd, &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
        _close(fd);
        return -1;
    }
    return fd;
}

namespace {
HANDLE instanceMutex = nullptr;
}  // namespace

// A named mutex in the player's session: the system closes its handle when the process ends,
// however it ends, and the name is gone with the last handle.
bool TakeInstanceLock() {
    HANDLE h = CreateMutexW(nullptr, FALSE, L"Local\\io.github.brakmoor.brakmoor");
    if (!h) return true;  // nothing to lock with: better to run than to refuse
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(h);
        return false;
    }
    instanceMutex = h;
    return true;
}

void ReleaseInstanceLock() {
    if (instanceMutex) CloseHandle(instanceMutex);
    instanceMutex = nullptr;
}

void* AllocatePages(std::size_t size) {
    // Committed pages read as zero; large pages need a privilege players do not have.
    return VirtualAlloc(nullptr, size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void FreePages(void* p, std::size_t) noexcept {
    VirtualFree(p, 0, MEM_RELEASE);
}

MappedFile::~MappedFile() {
    if (data_) UnmapViewOfFile(data_);
}

bool MappedFile::Open(const char* path, std::int64_t maxBytes, const char** why) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return *why = "cannot open the file", false;
    LARGE_INTEGER size{};
    bool ok = GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) != 0;
    BY_HANDLE_FILE_INFORMATION info{};
    ok = ok && GetFileInformationByHandle(file, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!ok) *why = "not a regular file";
    if (ok && size.QuadPart > maxBytes) ok = false, *why = "file too large";
    if (ok && size.QuadPart == 0) ok = false, *why = "empty file";
    if (ok) {
        HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
        void* p = mapping ? MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (mapping) CloseHandle(mapping);  // the view keeps the mapping alive
        if (!p) {
            ok = false, *why = "cannot read the file";
        } else {
            data_ = p;
            size_ = static_cast<std::size_t>(size.QuadPart);
        }
    }
    CloseHandle(file);
    return ok;
}

// The font ships with the game: font/ipag.ttf beside the program. The same file as the Linux
// build's (Debian's IPA Gothic) draws the same pixels.
bool FindTextFont(FontChoice* choice) {
    const std::string program = KitProgramFolder();
    if (program.empty()) return false;
    const std::string file = program + "/font/ipag.ttf";
    if (!KitFileFactsOf(file).regular) return false;
    choice->file = file;
    choice->index = 0;
    choice->family = "IPAGothic";
    return true;
}

// The variables gettext reads, as on Linux, where a player has set them; otherwise the language
// the player chose for Windows' own menus and messages.
std::vector<std::string> DesktopLanguages() {
    std::vector<std::string> names = KitLanguageCandidates(std::getenv("LANGUAGE"), std::getenv("LC_ALL"),
                                                           std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    if (!names.empty()) return names;
    wchar_t locale[LOCALE_NAME_MAX_LENGTH] = {};
    if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), locale, LOCALE_NAME_MAX_LENGTH,
                         0) <= 0)
        return names;
    // "en-GB" is gettext's "en_GB".
    std::string name;
    for (const wchar_t* c = locale; *c && *c < 0x80; ++c) name += *c == L'-' ? '_' : static_cast<char>(*c);
    return KitLanguageCandidates(nullptr, nullptr, nullptr, name.c_str());
}

}  // namespace kit

// The kit's side of the system on Linux: the frame clock, the instance lock, pixel pages, mapped
// pictures, the font through fontconfig and the desktop's language variables. The page's build
// uses it too, with the font it brings along.
#include <fcntl.h>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "kit_internal.h"
#include "kit_lang.h"
#include "kit_system.h"

namespace kit {

std::int64_t MonotonicNs() {
    return KitMonotonicNs();
}

// Absolute deadlines: a late wake-up shifts one frame and is not carried into the next.
void SleepUntilNs(std::int64_t ns) {
    timespec ts{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {}
}

int OpenRegularFile(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

namespace {
int lockFd = -1;
}  // namespace

// An flock that the system drops when the process ends, however it ends.
bool TakeInstanceLock() {
    char path[512];
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode))
        std::snprintf(path, sizeof path, "%s/brakmoor.lock", runtime);
    else
        std::snprintf(path, sizeof path, "/tmp/brakmoor-%u.lock", static_cast<unsigned>(getuid()));
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // nowhere to lock: better to run than to refuse
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        bool held = errno == EWOULDBLOCK;
        close(fd);
        return !held;
    }
    lockFd = fd;
    return true;
}

void ReleaseInstanceLock() {
    if (lockFd >= 0) close(lockFd);
    lockFd = -1;
}

void* AllocatePages(std::size_t size) {
    // Map one huge page more than needed and trim both ends to an aligned block.
    void* raw = mmap(nullptr, size + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    auto start = reinterpret_cast<std::uintptr_t>(raw);
    std::uintptr_t aligned = (start + HugePage - 1) / HugePage * HugePage;
    if (aligned > start) munmap(raw, aligned - start);
    std::size_t tail = start + size + HugePage - (aligned + size);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
    void* p = reinterpret_cast<void*>(aligned);
    madvise(p, size, MADV_HUGEPAGE);  // advice only: without it the pages are ordinary
#ifdef MADV_POPULATE_WRITE
    madvise(p, size, MADV_POPULATE_WRITE);
#endif
    return p;
}

void FreePages(void* p, std::size_t size) noexcept {
    munmap(p, size);
}

MappedFile::~MappedFile() {
    if (data_) munmap(data_, size_);
}

bool MappedFile::Open(const char* path, std::int64_t maxBytes, const char** why) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return *why = "cannot open the file", false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!ok) *why = "not a regular file";
    if (ok && st.st_size > maxBytes) ok = false, *why = "file too large";
    if (ok && st.st_size == 0) ok = false, *why = "empty file";
    if (ok) {
        void* p =
            mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p == MAP_FAILED) {
            ok = false, *why = "cannot read the file";
        } else {
            data_ = p;
            size_ = static_cast<std::size_t>(st.st_size);
        }
    }
    close(fd);
    return ok;
}

#ifdef __EMSCRIPTEN__

// The page brings its own copy of the face, cut down to the glyphs the game draws.
bool FindTextFont(FontChoice* choice) {
    *choice = {"/font/ipag.ttf", 0, "IPAGothic"};
    return true;
}

#else

namespace {

// The first face (by file name, for a stable choice) that fontconfig lists for the pattern.
bool ListFirst(const char* pattern, FontChoice* out) {
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!pat) return false;
    FcObjectSet* os = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(nullptr, pat, os);
    bool found = false;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            std::string name(reinterpret_cast<const char*>(file));
            if (found && name >= out->file) continue;
            int index = 0;
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &index);
            FcChar8* family = nullptr;
            FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family);
            out->file = name;
            out->index = index;
            out->family = family ? reinterpret_cast<const char*>(family) : "";
            found = true;
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
    return found;
}

}  // namespace

bool FindTextFont(FontChoice* choice) {
    bool found = ListFirst("IPAGothic", choice) || ListFirst(":lang=ja:spacing=mono", choice);
    FcFini();  // fontconfig is needed only to find the file
    return found;
}

#endif

std::vector<std::string> DesktopLanguages() {
    return KitLanguageCandidates(std::getenv("LANGUAGE"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                 std::getenv("LANG"));
}

}  // namespace kit

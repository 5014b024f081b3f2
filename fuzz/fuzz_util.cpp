/*
 * Gives a fuzz run a temporary folder of its own and small helpers to fill it. EnterWorkFolder
 * comes first, because it changes the current folder, and relative names given to the other
 * helpers resolve against that. Setup failures print a message and abort.
 */
#include "fuzz_util.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string workFolder;

// remove_all deletes symbolic links without following them, so the linked repository folders keep
// their contents.
void RemoveWorkFolder() {
    std::error_code ec;
    if (!workFolder.empty()) fs::remove_all(workFolder, ec);
}

}  // namespace

std::string EnterWorkFolder(const char* name) {
    std::string pattern =
        (fs::temp_directory_path() / (std::string("brakmoor-fuzz-") + name + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
        std::perror("fuzz: cannot make a working folder");
        std::abort();
    }
    workFolder = pattern;
    // Exit handlers do not run on abort(), so a run that aborts leaves its folder behind.
    std::atexit(RemoveWorkFolder);
    return workFolder;
}

void LinkRepositoryFolder(const char* name) {
    std::error_code ec;
    fs::create_directory_symlink(fs::path(BRAKMOOR_SOURCE_DIR) / name, name, ec);
    if (ec) {
        std::fprintf(stderr, "fuzz: cannot link %s: %s\n", name, ec.message().c_str());
        std::abort();
    }
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // fclose is tested too, since buffered bytes may fail only when flushed.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
        std::perror(("fuzz: cannot write " + path).c_str());
        std::abort();
    }
}

void RemoveFile(const std::string& path) {
    std::remove(path.c_str());
}

// Splits at the first marker, which lands in neither part. Both views point into text's memory, so
// that must outlive them.
void SplitAt(std::string_view text, std::string_view marker, std::string_view* first,
             std::string_view* second) {
    std::size_t at = text.find(marker);
    if (at == std::string_view::npos) {
        *first = text;
        *second = {};
        return;
    }
    *first = text.substr(0, at);
    *second = text.substr(at + marker.size());
}

void MakeFolder(const char* name) {
    std::error_code ec;
    // An existing folder is no error here, unlike an existing name in the link helpers.
    fs::create_directories(name, ec);
    if (ec) {
        std::fprintf(stderr, "fuzz: cannot make %s: %s\n", name, ec.message().c_str());
        std::abort();
    }
}

void LinkRepositoryFile(const char* path) {
    std::error_code ec;
    // The link's parent folder must already exist, so a nested path needs MakeFolder first.
    fs::create_symlink(fs::path(BRAKMOOR_SOURCE_DIR) / path, path, ec);
    if (ec) {
        std::fprintf(stderr, "fuzz: cannot link %s: %s\n", path, ec.message().c_str());
        std::abort();
    }
}

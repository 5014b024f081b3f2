/*
 * Makes uniquely named folders that go away with their TempDir, and reads, writes and splits text
 * for the tests. The constructor cleans the label and lets mkdtemp create the folder; the
 * destructor removes it, or only prints its path when KeepWanted says so. A failed removal is
 * reported on standard error, while ReadFile and WriteFile throw.
 */
#include "temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace common {

namespace {

bool KeepWanted() {
    const char* keep = std::getenv("BRAKMOOR_KEEP_TEMP");
    return keep && std::string(keep) == "1";
}

}  // namespace

TempDir::TempDir(std::string_view label) {
    std::string name = "brakmoor-";
    for (char c : label) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '_' || c == '.';
        name += plain ? c : '_';
    }
    std::string pattern = (fs::temp_directory_path() / (name + "-XXXXXX")).string();
    // mkdtemp replaces the X characters in place, so afterwards pattern holds the real path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder " + pattern);
    path_ = pattern;
}

TempDir::~TempDir() {
    if (KeepWanted()) {
        std::cerr << "BRAKMOOR_KEEP_TEMP: kept " << path_.string() << "\n";
        return;
    }
    // A test may have taken the write permission away from a folder inside.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // Permissions are added before the iterator steps into the folder. Links are left out
        // because the change would reach their target.
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    ec.clear();
    fs::remove_all(path_, ec);
    if (ec) std::cerr << "cannot remove " << path_.string() << ": " << ec.message() << "\n";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Opening a folder as a stream can succeed on Linux, hence the second test.
    if (!in || fs::is_directory(path)) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    // A bare file name has no parent to create.
    if (path.has_parent_path()) fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> Lines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(text.substr(start, end - start));
        // Steps over the '\n', so "a\n\nb\n" gives "a", "" and "b".
        start = end + 1;
    }
    return lines;
}

}  // namespace common

// The one way the tests make a temporary folder, and small file helpers that fail loudly.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace common {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes, unless BRAKMOOR_KEEP_TEMP=1 is set: then it stays and its path is printed.
class TempDir {
public:
    // The label goes into the folder's name (characters other than letters, digits, '-', '_'
    // and '.' become '_'), so a kept folder says which test made it.
    explicit TempDir(std::string_view label = "test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

// Throws std::runtime_error when the file cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// Creates the missing folders on the way; throws std::runtime_error when the file cannot be written.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
// The lines of a text, without their line ends; no empty last line for a final '\n'.
std::vector<std::string> Lines(std::string_view text);

}  // namespace common

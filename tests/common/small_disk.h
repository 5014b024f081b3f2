// A file system of its own, small enough to fill during a test: a size-limited tmpfs mounted on
// a temporary folder and taken away with it. Mounting needs root (CI runs as root); elsewhere
// Mounted() is false and Why() says so, for the test to skip with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/temp_dir.h"

namespace common {

class SmallDisk {
public:
    explicit SmallDisk(std::uint64_t bytes = 1 << 20);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return dir_ / relative; }

    // Bytes a file may still take.
    std::uint64_t Free() const;
    // Takes space with a file of its own until `free` bytes (a whole number of 4 KB pages) are
    // left; throws when it cannot.
    void Fill(std::uint64_t free);

private:
    TempDir dir_{"small-disk"};
    bool mounted_ = false;
    std::string why_;
    int fillers_ = 0;
};

}  // namespace common

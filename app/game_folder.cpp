#include "game_folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

bool EnterGameFolder() {
    std::error_code ec;
    if (fs::is_directory("data", ec)) return true;
    // /proc/self/exe names the program itself even when it was started through a symlink
    // or found on PATH, which argv[0] does not.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return false;
    const fs::path folder = exe.parent_path().parent_path() / "share" / "brakmoor";
    if (!fs::is_directory(folder / "data", ec)) return false;
    fs::current_path(folder, ec);
    return !ec;
}

#include "game_folder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool HoldsGameFiles(const fs::path& folder) {
    std::error_code ec;
    for (const char* name : {"data", "graphic", "music"})
        if (fs::is_directory(folder / name, ec)) return true;
    return false;
}

bool Enter(const fs::path& folder) {
    std::error_code ec;
    fs::current_path(folder, ec);
    return !ec;
}

}  // namespace

bool EnterGameFolder(std::string* lookedIn) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (HoldsGameFiles(".")) return true;
    std::string looked = ec ? std::string(".") : here.string();
    // /proc/self/exe names the program itself even when it was started through a symlink
    // or found on PATH, which argv[0] does not.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path share = exe.parent_path().parent_path() / "share" / "brakmoor";
        looked += ", " + share.string();
        if (fs::is_directory(share, ec)) return Enter(share);
#if defined(BRAKMOOR_BUILD_DIR) && defined(BRAKMOOR_SOURCE_DIR)
        // Only a program still in its own build tree may look into the checkout: an installed
        // copy must never reach into a path of the machine that built it.
        if (fs::equivalent(exe.parent_path(), BRAKMOOR_BUILD_DIR, ec)) {
            looked += std::string(", ") + BRAKMOOR_SOURCE_DIR;
            if (HoldsGameFiles(BRAKMOOR_SOURCE_DIR)) return Enter(BRAKMOOR_SOURCE_DIR);
        }
#endif
    }
    if (lookedIn) *lookedIn = looked;
    return false;
}

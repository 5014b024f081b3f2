#include "game_folder.h"

#include <filesystem>
#include <system_error>

#include "kit_system.h"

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

// Where an installed copy keeps its files, and whether they are there: beside the program on
// Windows (the unzipped folder), ../share/brakmoor from it elsewhere.
bool InstalledFiles(const fs::path& programFolder, fs::path* folder) {
#ifdef _WIN32
    *folder = programFolder;
    return HoldsGameFiles(*folder);
#else
    std::error_code ec;
    *folder = programFolder.parent_path() / "share" / "brakmoor";
    return fs::is_directory(*folder, ec);
#endif
}

}  // namespace

bool EnterGameFolder(std::string* lookedIn) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    if (HoldsGameFiles(".")) return true;
    std::string looked = ec ? std::string(".") : KitPathText(here);
    const std::string program = KitProgramFolder();
    if (!program.empty()) {
        fs::path share;
        const bool installed = InstalledFiles(KitPath(program), &share);
        looked += ", " + KitPathText(share);
        if (installed) return Enter(share);
        // Only a program still in its build tree may look into the checkout, which the build
        // names in a file beside it: nothing of the building machine is compiled into the
        // program, and an installed copy, with no such file, never reaches out.
        if (const std::string checkout = KitBuildCheckout(); !checkout.empty()) {
            looked += ", " + checkout;
            if (HoldsGameFiles(KitPath(checkout))) return Enter(KitPath(checkout));
        }
    }
    if (lookedIn) *lookedIn = looked;
    return false;
}

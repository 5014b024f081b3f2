// A program still in its build tree finds the checkout it was built from through a file the
// build writes beside it, so that no path of the building machine is compiled into a program.
#include <cstdio>

#include "kit_system.h"

std::string KitBuildCheckout() {
    const std::string folder = KitProgramFolder();
    if (folder.empty()) return "";
    std::FILE* file = KitOpenFile(folder + "/brakmoor-checkout.txt", "rb");
    if (!file) return "";
    char line[4096];
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    if (!read) return "";
    std::string checkout = line;
    while (!checkout.empty() && (checkout.back() == '\n' || checkout.back() == '\r')) checkout.pop_back();
    // An absolute path, or nothing: a relative one would depend on where the program was started.
    return KitPath(checkout).is_absolute() ? checkout : "";
}

/*
 * Mounts a size-limited tmpfs on its own temporary folder and fills it until a chosen number of
 * bytes is left. A failed mount does not throw: it leaves mounted_ false and the reason in why_,
 * which Fill repeats when called anyway. Fill measures with Free before and after writing, so it
 * either leaves exactly the requested space or throws.
 */
#include "common/small_disk.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace common {

SmallDisk::SmallDisk(std::uint64_t bytes) {
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("brakmoor-small", Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
        mounted_ = true;
    } else {
        why_ = std::string("cannot mount a small file system here (") + std::strerror(errno) +
               "): the full-disk tests need root, as CI has";
    }
}

SmallDisk::~SmallDisk() {
    // Detaching works even while files are open. This runs before dir_ is destroyed, so the folder
    // is no longer a mount point when it is removed.
    if (mounted_) umount2(Path().c_str(), MNT_DETACH);
}

std::uint64_t SmallDisk::Free() const {
    struct statvfs st;
    if (statvfs(Path().c_str(), &st) != 0) throw std::runtime_error("statvfs " + Path().string());
    return std::uint64_t{st.f_bavail} * st.f_frsize;
}

void SmallDisk::Fill(std::uint64_t free) {
    if (!mounted_) throw std::runtime_error("SmallDisk::Fill: " + why_);
    const std::uint64_t now = Free();
    if (free > now || free % 4096 != 0)
        throw std::runtime_error("SmallDisk::Fill: cannot leave " + std::to_string(free) + " of " +
                                 std::to_string(now) + " bytes");
    const std::string name = (Path() / (".filler" + std::to_string(++fillers_))).string();
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("SmallDisk::Fill: cannot make " + name);
    std::vector<char> block(4096, 'x');
    // With 1048576 bytes free and 8192 to leave, this writes 254 blocks of 4096.
    for (std::uint64_t left = now - free; left > 0; left -= block.size()) {
        if (write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) {
            close(fd);
            throw std::runtime_error("SmallDisk::Fill: the filler does not fit");
        }
    }
    close(fd);
    if (Free() != free)
        throw std::runtime_error("SmallDisk::Fill: " + std::to_string(Free()) + " bytes left, not " +
                                 std::to_string(free));
}

}  // namespace common

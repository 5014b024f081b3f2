// Output files written whole or not at all, and standard output checked before exit, on top of
// each system's own file calls (system_posix.cpp, system_windows.cpp).
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "kit_system.h"

namespace {

constexpr std::size_t BufferSize = 1 << 16;

std::string ReasonOf(int error) {
    return std::strerror(error ? error : EIO);
}

}  // namespace

// After a successful Commit nothing is open and no temporary name is left, so this does nothing;
// on any other path it discards the unfinished file.
KitOutputFile::~KitOutputFile() {
    Abandon();
}

// Drops whatever an earlier use left, then picks one of two ways to write. A regular or absent
// path goes through a temporary file that Commit moves into place, so the old content stays until
// then.
bool KitOutputFile::Open(const std::string& path, bool sync) {
    Abandon();
    failed_ = false;
    error_ = 0;
    sync_ = sync;
    reason_.clear();
    buffer_.clear();
    const KitFileFacts facts = KitFileFactsOf(path);
    // A pipe or device can't be replaced by a rename, so it is opened itself; temp_ stays empty,
    // which tells Commit to skip the sync, the move and the removal.
    if (facts.exists && !facts.regular) {
        path_ = path;
        fd_ = KitCreateFile(path, false);
    } else {
        fd_ = KitCreateBeside(path, &temp_, &path_);
    }
    if (fd_ < 0) {
        temp_.clear();
        Fail(errno);
        return false;
    }
    return true;
}

bool KitOutputFile::Write(std::string_view bytes) {
    if (fd_ < 0 || failed_) return false;
    // With 65,000 bytes waiting, 1,000 more would pass 65,536, so the waiting ones go out first.
    if (buffer_.size() + bytes.size() > BufferSize && !Drain()) return false;
    // A piece this large skips the buffer, which is empty by now: had it held anything, the sum
    // would have passed the limit and drained it. The byte order therefore holds.
    if (bytes.size() >= BufferSize) {
        if (KitWriteAll(fd_, bytes.data(), bytes.size())) return true;
        Fail(errno);
        return false;
    }
    buffer_.append(bytes);
    return true;
}

bool KitOutputFile::Drain() {
    if (!KitWriteAll(fd_, buffer_.data(), buffer_.size())) {
        Fail(errno);
        return false;
    }
    buffer_.clear();
    return true;
}

// Keeps the first error, since later ones tend to follow from it; an errno of 0 is told as EIO.
void KitOutputFile::Fail(int error) {
    if (!failed_) {
        error_ = error ? error : EIO;
        reason_ = ReasonOf(error_);
    }
    failed_ = true;
}

// The order matters: buffered bytes, sync, close, and only then the move, so the target's name
// never gets a file whose writing failed.
bool KitOutputFile::Commit() {
    if (fd_ < 0) {
        if (!failed_) Fail(EBADF);
        return false;
    }
    if (!failed_) Drain();
    if (!failed_ && sync_ && !temp_.empty() && !KitSyncFile(fd_)) Fail(errno);
    // Some file systems (NFS, quotas) only tell of a full disk at the close.
    if (!KitCloseFile(fd_)) Fail(errno);
    fd_ = -1;
    if (!failed_ && !temp_.empty() && !KitMoveOver(temp_, path_, sync_)) Fail(errno);
    if (failed_ && !temp_.empty()) KitRemoveFile(temp_);
    temp_.clear();
    return !failed_;
}

void KitOutputFile::Abandon() {
    if (fd_ >= 0) KitCloseFile(fd_);
    fd_ = -1;
    if (!temp_.empty()) KitRemoveFile(temp_);
    temp_.clear();
}

bool KitWriteWholeFile(const std::string& path, std::string_view bytes, std::string* reason) {
    KitOutputFile out;
    if (out.Open(path) && out.Write(bytes) && out.Commit()) return true;
    if (reason) *reason = out.Reason();
    return false;
}

bool KitReplaceFile(const std::string& path, const std::string& text) {
    KitOutputFile out;
    if (out.Open(path, true) && out.Write(text) && out.Commit()) return true;
    errno = out.Error();
    return false;
}

std::int64_t KitStdoutMark() {
    std::fflush(stdout);
    const int fd = fileno(stdout);
    // A pipe or terminal has no position to cut back to; -1 tells the callers not to try.
    if (!KitOpenFileFacts(fd).regular) return -1;
    return KitFilePosition(fd);
}

bool KitWriteStdoutWhole(std::string_view bytes, std::string* reason) {
    if (std::fflush(stdout) != 0) {
        if (reason) *reason = ReasonOf(errno);
        return false;
    }
    const std::int64_t start = KitStdoutMark();
    if (KitWriteAll(fileno(stdout), bytes.data(), bytes.size())) return true;
    // Kept at once, since cutting the file may overwrite errno.
    const int error = errno;
    if (start >= 0) KitCutFile(fileno(stdout), start);
    if (reason) *reason = ReasonOf(error);
    return false;
}

bool KitStdoutWritten(std::string* reason, std::int64_t mark) {
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) return true;
    // When the flush itself worked but the stream's error flag is set, an earlier write failed and
    // its errno is gone, so EIO stands in for it.
    if (reason) *reason = ReasonOf(flushed ? EIO : errno);
    if (mark >= 0) KitCutFile(fileno(stdout), mark);
    return false;
}

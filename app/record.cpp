#include "record.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "kit.h"
#include "kit_control.h"
#include "kit_present.h"

namespace {

// The keys a script can name, in the order their bits are kept.
constexpr int RecordedKeys[] = {KeyR, KeyZ, KeyUp, KeyDown, KeyLeft, KeyRight, KeyEscape};

std::int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

bool IsRunFileName(const std::string& name) {
    // YYYY-MM-DD_HHMMSSZ.txt, or with -N before .txt for a second run in the same second.
    const std::string shape = "dddd-dd-dd_ddddddZ";
    if (name.size() < shape.size() + 4 || name.compare(name.size() - 4, 4, ".txt") != 0) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
        char c = name[i];
        if (shape[i] == 'd' ? !(c >= '0' && c <= '9') : c != shape[i]) return false;
    }
    std::string rest = name.substr(shape.size(), name.size() - 4 - shape.size());
    if (rest.empty()) return true;
    return rest.size() >= 2 && rest[0] == '-' &&
           std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void LogLine(const std::string& line) {
    KitLogLine(line.c_str());
}

}  // namespace

std::string RunFileName(std::int64_t unixSeconds) {
    time_t t = static_cast<time_t>(unixSeconds);
    tm utc{};
    gmtime_r(&t, &utc);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d_%H%M%SZ.txt", &utc);
    return name;
}

void PruneRuns(const std::string& folder, int keep) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> runs;
    while (dirent* entry = readdir(dir)) {
        if (IsRunFileName(entry->d_name)) runs.emplace_back(entry->d_name);
    }
    closedir(dir);
    // Same-second runs carry -N: order them after the plain name, by N.
    std::sort(runs.begin(), runs.end(), [](const std::string& a, const std::string& b) {
        std::string ka = a.substr(0, 18), kb = b.substr(0, 18);
        if (ka != kb) return ka < kb;
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    for (std::size_t i = 0; i + keep < runs.size(); ++i) unlink((folder + "/" + runs[i]).c_str());
}

RunRecorder::RunRecorder(std::string path, std::string runsFolder, RecordingHeader header)
    : path_(std::move(path)), runsFolder_(std::move(runsFolder)), header_(std::move(header)) {}

RunRecorder::~RunRecorder() {
    Finish();
}

bool RunRecorder::Open() {
    if (fd_ >= 0) return true;
    if (failed_) return false;
    failed_ = true;  // until it works
    if (!path_.empty()) {
        fd_ = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            LogLine("no recording: cannot write " + path_ + ": " + std::strerror(errno));
            path_.clear();
            return false;
        }
    } else {
        if (runsFolder_.empty() || !KitMakeFolders(runsFolder_)) {
            LogLine("no recording: cannot make the runs folder " +
                    (runsFolder_.empty() ? std::string("(neither XDG_STATE_HOME nor HOME is set)")
                                         : runsFolder_));
            return false;
        }
        const std::string name = RunFileName(static_cast<std::int64_t>(time(nullptr)));
        for (int n = 1; n < 100 && fd_ < 0; ++n) {
            std::string candidate = runsFolder_ + "/" + name;
            if (n > 1) candidate.insert(candidate.size() - 4, "-" + std::to_string(n));
            fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd_ >= 0)
                path_ = candidate;
            else if (errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            LogLine("no recording: cannot write in " + runsFolder_ + ": " + std::strerror(errno));
            return false;
        }
        PruneRuns(runsFolder_, KeptRuns);
    }
    failed_ = false;
    LogLine("recording this run to " + path_);
    pending_ = FormatRecordingHeader(header_);
    Flush(true);
    return fd_ >= 0;
}

void RunRecorder::Line(const std::string& line) {
    if (!Open()) return;
    pending_ += line;
    pending_ += '\n';
    // Whole lines at least once a second: a crash loses the last second at most.
    if (NowNs() - lastFlushNs_ >= 1'000'000'000) Flush(true);
}

void RunRecorder::Flush(bool sync) {
    if (fd_ < 0 || pending_.empty()) return;
    std::size_t done = 0;
    while (done < pending_.size()) {
        ssize_t n = write(fd_, pending_.data() + done, pending_.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            LogLine("recording stopped: cannot write " + path_ + ": " + std::strerror(errno));
            close(fd_);
            fd_ = -1;
            failed_ = true;
            pending_.clear();
            return;
        }
        done += static_cast<std::size_t>(n);
    }
    pending_.clear();
    if (sync) fdatasync(fd_);
    lastFlushNs_ = NowNs();
}

void RunRecorder::Keys(int frame, const bool* keys) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < std::size(RecordedKeys); ++i)
        if (keys[RecordedKeys[i]]) bits |= 1u << i;
    if (anyKeys_ && bits == lastKeys_) {
        // Nothing new; what is pending still goes out within the second.
        if (!pending_.empty() && NowNs() - lastFlushNs_ >= 1'000'000'000) Flush(true);
        return;
    }
    if (!anyKeys_ && bits == 0) {
        Open();  // the run has started: its file holds at least the header
        anyKeys_ = true;
        lastKeys_ = 0;
        return;
    }
    anyKeys_ = true;
    lastKeys_ = bits;
    std::string line = std::to_string(frame) + " keys";
    for (std::size_t i = 0; i < std::size(RecordedKeys); ++i)
        if (bits & (1u << i)) (line += ' ') += ScriptKeyName(RecordedKeys[i]);
    Line(line);
}

void RunRecorder::Inactive(int frame, int ms) {
    Line(std::to_string(frame) + " inactive " + std::to_string(std::max(ms, 1)));
}

void RunRecorder::Closed(int frame) {
    Line(std::to_string(frame) + " close");
    Flush(true);
}

void RunRecorder::Finish() {
    Flush(true);
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
}

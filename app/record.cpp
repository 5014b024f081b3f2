#include "record.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "kit.h"
#include "kit_control.h"
#include "kit_present.h"
#include "kit_system.h"

namespace {

// The keys a script can name, in the order their bits are kept.
constexpr int RecordedKeys[] = {KeyR, KeyZ, KeyUp, KeyDown, KeyLeft, KeyRight, KeyEscape};

std::int64_t NowNs() {
    return KitMonotonicNs();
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
    const std::tm utc = KitUtcTime(unixSeconds);
    char name[64];
    std::strftime(name, sizeof name, "%Y-%m-%d_%H%M%SZ.txt", &utc);
    return name;
}

void PruneRuns(const std::string& folder, int keep) {
    std::vector<std::string> runs;
    for (std::string& name : KitFolderEntries(folder))
        if (IsRunFileName(name)) runs.push_back(std::move(name));
    // Same-second runs carry -N: order them after the plain name, by N.
    std::sort(runs.begin(), runs.end(), [](const std::string& a, const std::string& b) {
        std::string ka = a.substr(0, 18), kb = b.substr(0, 18);
        if (ka != kb) return ka < kb;
        if (a.size() != b.size()) return a.size() < b.size();
        return a < b;
    });
    for (std::size_t i = 0; i + keep < runs.size(); ++i) KitRemoveFile(folder + "/" + runs[i]);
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
        fd_ = KitCreateFile(path_, false);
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
            fd_ = KitCreateFile(candidate, true);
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
    pending_ = FormatRecordingHeader(header_);
    Flush(true);
    if (fd_ < 0) return false;
    LogLine("recording this run to " + path_);
    return true;
}

void RunRecorder::Line(int frame, const std::string& line) {
    if (!Open()) return;
    pending_ += line;
    pending_ += '\n';
    pendingFrame_ = frame;
    // Whole lines at least once a second: a crash loses the last second at most.
    if (NowNs() - lastFlushNs_ >= 1'000'000'000) Flush(true);
}

void RunRecorder::Flush(bool sync) {
    if (fd_ < 0 || pending_.empty()) return;
    int error = 0;
    if (!KitWriteAll(fd_, pending_.data(), pending_.size())) error = errno;
    // A pipe or a terminal cannot be synced (EINVAL); what it took is gone anyway.
    if (!error && sync && !KitSyncFile(fd_) && errno != EINVAL) error = errno;
    if (error) {
        Stop(error);
        return;
    }
    written_ += pending_.size();
    writtenFrame_ = pendingFrame_;
    pending_.clear();
    lastFlushNs_ = NowNs();
}

// A write failed (a full disk, a quota, an I/O error): the file goes back to the whole lines it
// held before, or away when not even the header is whole, and the game plays on unrecorded. Only
// the file this recorder made is cut or removed, never one that took its name since.
void RunRecorder::Stop(int error) {
    const bool ours = KitSameFile(fd_, path_);
    const std::string reason = std::strerror(error);
    if (written_ == 0) {
        if (ours) KitRemoveFile(path_);
        LogLine("no recording: cannot write " + path_ + ": " + reason);
        path_.clear();
    } else {
        if (ours && KitCutFile(fd_, static_cast<std::int64_t>(written_))) KitSyncFile(fd_);
        LogLine("recording stopped: cannot write " + path_ + ": " + reason +
                (writtenFrame_ > 0 ? "; it keeps the run to frame " + std::to_string(writtenFrame_)
                                   : "; it keeps its header only"));
    }
    KitCloseFile(fd_);
    fd_ = -1;
    failed_ = true;
    pending_.clear();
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
    Line(frame, line);
}

void RunRecorder::Inactive(int frame, int ms) {
    Line(frame, std::to_string(frame) + " inactive " + std::to_string(std::max(ms, 1)));
}

void RunRecorder::Closed(int frame) {
    Line(frame, std::to_string(frame) + " close");
    Flush(true);
}

void RunRecorder::Finish() {
    Flush(true);
    if (fd_ >= 0) {
        KitCloseFile(fd_);
        fd_ = -1;
    }
}

std::unique_ptr<RunRecorder> StartRecording(const std::string& path, const std::string& version,
                                            const std::string& digest, int stage, const std::string& lang) {
    RecordingHeader header;
    header.version = version;
    char date[32];
    const std::tm utc = KitUtcTime(std::time(nullptr));
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
    header.date = date;
    header.files = digest;
    header.stage = stage;
    header.lang = lang;
    const std::string folder = KitStateFolder();
    auto recorder = std::make_unique<RunRecorder>(path, folder.empty() ? "" : folder + "/runs", header);
    RunRecorder* r = recorder.get();
    KitObserveInput({[r](int frame, const bool* keys) { r->Keys(frame, keys); },
                     [r](int frame, int ms) { r->Inactive(frame, ms); },
                     [r](int frame) { r->Closed(frame); }});
    return recorder;
}

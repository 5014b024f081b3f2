// Every game played in the window is written down as the replay runner's input script, so a
// run can be watched again, shared, and replayed headless to the frame.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "recording.h"

// How many recordings the runs folder keeps; the oldest go first.
constexpr int KeptRuns = 20;

class RunRecorder {
public:
    // The file is made at the first sample (a game that never starts makes none). With an
    // empty path, a new file named by the start time in `runsFolder`, keeping the last KeptRuns.
    RunRecorder(std::string path, std::string runsFolder, RecordingHeader header);
    ~RunRecorder();

    void Keys(int frame, const bool* keys);
    void Inactive(int frame, int ms);
    void Closed(int frame);
    // Writes what is pending and closes the file.
    void Finish();

    // The file written, once made; "" before or when it could not be.
    const std::string& Path() const { return path_; }

private:
    bool Open();
    void Line(int frame, const std::string& line);
    void Flush(bool sync);
    void Stop(int error);

    std::string path_, runsFolder_;
    RecordingHeader header_;
    int fd_ = -1;
    bool failed_ = false;
    std::string pending_;                      // whole lines not yet written
    std::uint64_t written_ = 0;                // bytes on the disk, all whole lines
    int pendingFrame_ = 0, writtenFrame_ = 0;  // the frame of the last line pending, written
    std::int64_t lastFlushNs_ = 0;
    std::uint32_t lastKeys_ = 0;
    bool anyKeys_ = false;
};

// A name for a run started at `unixSeconds` (UTC): "2026-12-14_031502Z.txt".
std::string RunFileName(std::int64_t unixSeconds);
// Removes the oldest run files (by name, which sorts by time) so that at most `keep` remain.
// Only files named as RunFileName names them are touched.
void PruneRuns(const std::string& folder, int keep);

// The recording of the run about to be played, fed by the kit's input observer: its header names
// this build's `version`, the time now, the game files' `digest`, the `stage` it starts at (0: the
// title) and the `lang` its texts are drawn in. `path` as for RunRecorder; the runs folder is the
// state folder's.
std::unique_ptr<RunRecorder> StartRecording(const std::string& path, const std::string& version,
                                            const std::string& digest, int stage, const std::string& lang);

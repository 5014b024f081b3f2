// The one way the tests run a program: an argument vector (no shell, so nothing needs quoting),
// its exit code and both output streams, and a time limit that kills it.
#pragma once

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace common {

struct Command {
    // args[0] is the program: a path, or a name looked up in PATH.
    std::vector<std::string> args;
    // Where the program starts; empty: this process's folder.
    std::filesystem::path cwd;
    // Set for the program on top of this process's environment.
    std::vector<std::pair<std::string, std::string>> env;
    // Past it the program and everything it started are killed.
    std::chrono::milliseconds timeout = std::chrono::minutes(10);
    // Standard error into standard output, interleaved as written.
    bool stderrToStdout = false;
};

struct RunResult {
    int exitCode = -1;  // -1 when a signal ended the program
    int signal = 0;
    bool timedOut = false;
    std::string out, err;
    long peakKb = 0;  // the program's peak resident memory

    // "exit 2", "killed by signal 11", "timed out after 5 s", with the end of standard error.
    std::string Describe() const;
};

inline std::ostream& operator<<(std::ostream& os, const RunResult& r) {
    return os << r.Describe();
}

// Standard input is empty. Throws std::runtime_error when the program cannot be started (not
// found, not executable, the folder cannot be entered), so that is never mistaken for its exit.
RunResult RunProgram(const Command& command);

// Whether a program of that name is found in PATH (and may be run), as the shell would find it.
bool ProgramInstalled(const std::string& name);

inline RunResult RunProgram(std::vector<std::string> args, std::filesystem::path cwd = {}) {
    Command command;
    command.args = std::move(args);
    command.cwd = std::move(cwd);
    return RunProgram(command);
}

}  // namespace common

/*
 * Runs a program as a child process, gathers its output through pipes and turns its end into an
 * exit code, a signal or a timeout. RunProgram prepares the arguments, the environment and the
 * pipes before the fork; the child then only wires up descriptors and execs. A separate report
 * pipe carries a failure before or at the exec back to the parent. The parent reads that report
 * first, then polls the output pipes until both close or the deadline passes, and reaps the child
 * last. ProgramInstalled is a separate search of PATH.
 */
#include "run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace common {

namespace {

// Closes its descriptor on scope exit, also when RunProgram throws. The value -1 means none is
// held, so a second Close() does nothing.
struct Fd {
    int fd = -1;
    ~Fd() { Close(); }
    void Close() {
        if (fd >= 0) close(fd);
        fd = -1;
    }
};

void MakePipe(Fd* read, Fd* write) {
    int fds[2];
    // Close-on-exec keeps the pipe ends out of the new program, while the copies dup2 makes at 0,
    // 1 and 2 stay open. The report pipe relies on it: a successful exec closes its last write
    // end.
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    read->fd = fds[0];
    write->fd = fds[1];
}

// Only async-signal-safe calls between fork and exec: the test process may have threads.
[[noreturn]] void Child(const Command& command, char* const* argv, char* const* envp, int in, int out,
                        int err, int report) {
    setpgid(0, 0);  // its own group, so a timeout also ends what it started
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    int step = 0;
    if (!command.cwd.empty() && chdir(command.cwd.c_str()) != 0) {
        step = 1;
    } else if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) {
        step = 2;
    } else {
        // Returns only on failure, so step 3 is reported only when the exec did not happen.
        execvpe(argv[0], argv, envp);
        step = 3;
    }
    int failure[2] = {step, errno};
    ssize_t ignored = write(report, failure, sizeof failure);
    (void)ignored;
    // Unlike exit, this skips the exit handlers and stdio buffers copied from the test process.
    _exit(127);
}

std::string Tail(const std::string& text, std::size_t max) {
    return text.size() <= max ? text : "..." + text.substr(text.size() - max);
}

}  // namespace

std::string RunResult::Describe() const {
    // The timeout is asked about first, because a program killed for it also carries a signal.
    std::string what = timedOut        ? "timed out and killed"
                       : exitCode >= 0 ? "exit " + std::to_string(exitCode)
                                       : "killed by signal " + std::to_string(signal);
    if (!err.empty()) what += "; standard error:\n" + Tail(err, 4000);
    return what;
}

RunResult RunProgram(const Command& command) {
    if (command.args.empty()) throw std::runtime_error("RunProgram: no program given");

    std::vector<std::string> args = command.args;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        // An inherited variable that the command sets is left out here, so its name does not
        // appear twice with two values.
        for (const auto& [n, v] : command.env) replaced = replaced || n == name;
        if (!replaced) env.push_back(entry);
    }
    for (const auto& [name, value] : command.env) env.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    Fd in, outRead, outWrite, errRead, errWrite, reportRead, reportWrite;
    in.fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) throw std::runtime_error("cannot open /dev/null");
    MakePipe(&outRead, &outWrite);
    // Without this pipe both error ends stay at -1: the poll loop skips them and result.err stays
    // empty.
    if (!command.stderrToStdout) MakePipe(&errRead, &errWrite);
    MakePipe(&reportRead, &reportWrite);

    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0)
        Child(command, argv.data(), envp.data(), in.fd, outWrite.fd,
              command.stderrToStdout ? outWrite.fd : errWrite.fd, reportWrite.fd);
    setpgid(pid, pid);  // also from here, so the group exists before any kill below
    // The parent must drop its write ends, or the reads below would never see end of file.
    outWrite.Close();
    errWrite.Close();
    reportWrite.Close();

    int failure[2] = {0, 0};
    // Blocks until the child execs, which gives end of file and 0 bytes, or reports its step and
    // errno.
    if (read(reportRead.fd, failure, sizeof failure) == static_cast<ssize_t>(sizeof failure)) {
        waitpid(pid, nullptr, 0);
        std::string what = failure[0] == 1   ? "cannot enter " + command.cwd.string()
                           : failure[0] == 2 ? std::string("cannot redirect the output")
                                             : std::string("cannot run");
        throw std::runtime_error(what + " for " + command.args[0] + ": " + std::strerror(failure[1]));
    }

    RunResult result;
    auto deadline = start + command.timeout;
    std::string* sinks[2] = {&result.out, &result.err};
    Fd* sources[2] = {&outRead, &errRead};
    char buffer[65536];
    while (outRead.fd >= 0 || errRead.fd >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd fds[2];
        int count = 0;
        int which[2];
        for (int i = 0; i < 2; ++i) {
            if (sources[i]->fd < 0) continue;
            // Open pipes are packed to the front and `which` maps them back: with only standard
            // error open, count is 1 and which[0] is 1.
            fds[count] = {sources[i]->fd, POLLIN, 0};
            which[count++] = i;
        }
        int ready = poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            throw std::runtime_error(std::string("poll: ") + std::strerror(errno));
        for (int k = 0; k < count && ready > 0; ++k) {
            // A hang-up counts as well as data: the read then returns 0 and the pipe is closed.
            if (fds[k].revents == 0) continue;
            ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
            if (n > 0)
                sinks[which[k]]->append(buffer, static_cast<std::size_t>(n));
            else if (n == 0 || errno != EINTR)
                sources[which[k]]->Close();
        }
    }

    int status = 0;
    rusage usage{};
    // Closed pipes do not prove that the program ended, so the wait keeps to the same deadline.
    while (!result.timedOut) {
        pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error(std::string("wait4: ") + std::strerror(errno));
        if (std::chrono::steady_clock::now() >= deadline)
            result.timedOut = true;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (result.timedOut) {
        // The negative pid addresses the whole process group, which the child leads.
        kill(-pid, SIGKILL);
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {}
    }
    result.peakKb = usage.ru_maxrss;
    if (WIFEXITED(status) && !result.timedOut) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

bool ProgramInstalled(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (name.empty() || name.find('/') != std::string::npos || !path) return false;
    std::string_view rest = path;
    while (true) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        // An empty PATH entry stands for the current folder, as in "/bin::/usr/bin".
        if (dir.empty()) dir = ".";
        if (access((dir + "/" + name).c_str(), X_OK) == 0) return true;
        if (colon == std::string_view::npos) return false;
        rest.remove_prefix(colon + 1);
    }
}

}  // namespace common

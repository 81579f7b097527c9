// A program started by the harness: its own environment and arguments, its
// stdout and stderr captured apart (or passed through), waited for with a
// time limit, and the one way the harness and its tools end a process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace window_harness {

struct ExitStatus {
    bool exited = false;  // false: ended by a signal
    int code = 0;         // exit status, or the signal number
    bool succeeded() const { return exited && code == 0; }
    std::string describe() const;
};

// Where the child's stdout and stderr go.
enum class Output {
    captured,   // into files of their own, read with standardOutput/standardError
    inherited,  // this process's own, as the child writes them
};

class ChildProcess {
public:
    // Starts argv[0] (a path) with exactly the given "NAME=value" environment.
    // passFd, if set, is handed to the child as descriptor 3; every other
    // descriptor above 2 is closed in the child. The child is killed if the
    // test process dies first.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> env,
                 std::optional<int> passFd = std::nullopt, Output output = Output::captured);
    ~ChildProcess();  // stops the child if it still runs
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    pid_t pid() const { return pid_; }
    // When it was started: just before the fork.
    std::chrono::steady_clock::time_point started() const { return started_; }
    bool running();
    // Empty if the child still runs after the timeout.
    std::optional<ExitStatus> waitFor(std::chrono::milliseconds timeout);
    // SIGTERM, repeated, and SIGKILL if that is not enough within five
    // seconds; the status says which ended it.
    ExitStatus stop();
    // What the child wrote so far; empty when its output is inherited.
    std::string standardOutput() const { return readAll(stdoutFd_); }
    std::string standardError() const { return readAll(stderrFd_); }
    const std::string &commandLine() const { return commandLine_; }

private:
    bool reap(int options);
    static std::string readAll(int fd);

    pid_t pid_ = -1;
    int stdoutFd_ = -1, stderrFd_ = -1;  // memfds the child writes to, if captured
    std::optional<ExitStatus> status_;
    std::chrono::steady_clock::time_point started_;
    std::string commandLine_;
};

// The test process's environment without the named variables.
std::vector<std::string> environmentWithout(const std::vector<std::string> &names);
// Sets NAME=value in env, replacing an earlier entry.
void setVariable(std::vector<std::string> &env, const std::string &name, const std::string &value);
std::optional<std::string> variable(const std::vector<std::string> &env, const std::string &name);

}  // namespace window_harness

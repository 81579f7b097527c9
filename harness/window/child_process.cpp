// Starting, waiting for and stopping the programs and X servers under test.
#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char **environ;

namespace window_harness {

std::string ExitStatus::describe() const
{
    if (exited)
        return "exit status " + std::to_string(code);
    return std::string("signal ") + std::to_string(code) + " (" + strsignal(code) + ")";
}

ChildProcess::ChildProcess(std::vector<std::string> argv, std::vector<std::string> env,
                           std::optional<int> passFd, Output output)
{
    if (argv.empty())
        throw std::invalid_argument("ChildProcess: no program");
    for (const std::string &a : argv)
        commandLine_ += (commandLine_.empty() ? "" : " ") + a;

    if (output == Output::captured) {
        stdoutFd_ = memfd_create("child-stdout", MFD_CLOEXEC);
        stderrFd_ = memfd_create("child-stderr", MFD_CLOEXEC);
        if (stdoutFd_ < 0 || stderrFd_ < 0)
            throw std::runtime_error(std::string("ChildProcess: ") + std::strerror(errno));
    }
    const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (nullFd < 0)
        throw std::runtime_error(std::string("ChildProcess: ") + std::strerror(errno));

    // Everything the child needs is prepared before the fork: only
    // async-signal-safe calls, on what is prepared, happen between it and
    // exec. vfork, as posix_spawn does: a fork copies the page tables of a
    // process with a GL context (the benchmark's), which takes milliseconds
    // that a program's start-up time would count.
    std::vector<char *> args, vars;
    for (std::string &a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    for (std::string &v : env)
        vars.push_back(v.data());
    vars.push_back(nullptr);
    const pid_t parent = getpid();

    started_ = std::chrono::steady_clock::now();
    pid_ = vfork();
    if (pid_ < 0)
        throw std::runtime_error(std::string("vfork: ") + std::strerror(errno));
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(nullFd, 0);
        // Inherited output: the child's 1 and 2 are this process's own.
        dup2(stdoutFd_ >= 0 ? stdoutFd_ : 1, 1);
        dup2(stderrFd_ >= 0 ? stderrFd_ : 2, 2);
        unsigned int firstToClose = 3;
        if (passFd) {
            if (*passFd != 3)
                dup2(*passFd, 3);
            else
                fcntl(3, F_SETFD, 0);
            firstToClose = 4;
        }
        close_range(firstToClose, ~0U, 0);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(args[0], args.data(), vars.data());
        const char msg[] = "ChildProcess: execve failed\n";
        (void)!write(2, msg, sizeof msg - 1);
        _exit(127);
    }
    close(nullFd);
}

ChildProcess::~ChildProcess()
{
    if (pid_ > 0 && !status_)
        stop();
    for (int fd : {stdoutFd_, stderrFd_})
        if (fd >= 0)
            close(fd);
}

bool ChildProcess::reap(int options)
{
    if (status_)
        return true;
    int raw = 0;
    pid_t r;
    do
        r = waitpid(pid_, &raw, options);
    while (r < 0 && errno == EINTR);
    if (r != pid_)
        return false;
    if (WIFEXITED(raw))
        status_ = ExitStatus{true, WEXITSTATUS(raw)};
    else
        status_ = ExitStatus{false, WTERMSIG(raw)};
    return true;
}

bool ChildProcess::running()
{
    return !reap(WNOHANG);
}

std::optional<ExitStatus> ChildProcess::waitFor(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!reap(WNOHANG)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

ExitStatus ChildProcess::stop()
{
    // SIGTERM is sent again every 100 ms: an X server takes one that lands
    // just before it goes to sleep only when it next wakes, which with no
    // clients left is its screen saver's timer, minutes away. Five seconds
    // leave room for a server held by a debugger (x_server_stop_test.cpp).
    for (int tries = 0; tries < 50; ++tries) {
        if (reap(WNOHANG))
            return *status_;
        kill(pid_, SIGTERM);
        if (waitFor(std::chrono::milliseconds(100)))
            return *status_;
    }
    kill(pid_, SIGKILL);  // harmless if it ended since: it is not reaped yet
    reap(0);
    return *status_;
}

std::string ChildProcess::readAll(int fd)
{
    std::string text;
    if (fd < 0)
        return text;
    char buffer[4096];
    off_t offset = 0;
    for (;;) {
        const ssize_t n = pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        text.append(buffer, size_t(n));
        offset += n;
    }
    return text;
}

std::vector<std::string> environmentWithout(const std::vector<std::string> &names)
{
    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        bool dropped = false;
        for (const std::string &n : names)
            dropped = dropped || n == name;
        if (!dropped)
            env.push_back(entry);
    }
    return env;
}

void setVariable(std::vector<std::string> &env, const std::string &name, const std::string &value)
{
    const std::string prefix = name + "=";
    for (std::string &e : env) {
        if (e.compare(0, prefix.size(), prefix) == 0) {
            e = prefix + value;
            return;
        }
    }
    env.push_back(prefix + value);
}

std::optional<std::string> variable(const std::vector<std::string> &env, const std::string &name)
{
    const std::string prefix = name + "=";
    for (const std::string &e : env)
        if (e.compare(0, prefix.size(), prefix) == 0)
            return e.substr(prefix.size());
    return std::nullopt;
}

}  // namespace window_harness

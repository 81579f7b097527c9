// on_private_xvfb told to end, as ctest or a person's Ctrl-C tells it: the
// command and the server it started end with it, and nothing of them is left.
#include "child_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace window_harness;

// The processes pid started that still run or wait to be reaped.
std::vector<pid_t> children(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> found;
    for (pid_t child; file >> child;)
        found.push_back(child);
    return found;
}

struct Ending {
    int signal;
    const char *name;
};

class OnPrivateXvfbEnding : public testing::TestWithParam<Ending> {};

TEST_P(OnPrivateXvfbEnding, StopsTheCommandAndEndsTheServer)
{
    const int signal = GetParam().signal;
    ChildProcess tool({ON_PRIVATE_XVFB_PROGRAM, "320x240", "/bin/sh", "-c", "echo $$ $DISPLAY; exec sleep 600"},
                      environmentWithout({}));
    // The command's line comes through while it runs: its output is not
    // held back until it ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (tool.standardOutput().find('\n') == std::string::npos) {
        ASSERT_TRUE(tool.running()) << "on_private_xvfb ended first: " << tool.standardError();
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no line from the command in 20 s";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    pid_t command = 0;
    std::string display;
    std::istringstream(tool.standardOutput()) >> command >> display;
    ASSERT_EQ(display.rfind(':', 0), 0u) << "DISPLAY " << display;
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    struct stat info;
    ASSERT_EQ(stat(socket.c_str(), &info), 0) << socket << " of the running server";
    // The server and the command.
    const std::vector<pid_t> started = children(tool.pid());
    ASSERT_EQ(started.size(), 2u) << "processes started by on_private_xvfb";

    kill(tool.pid(), signal);
    const std::optional<ExitStatus> status = tool.waitFor(std::chrono::seconds(20));
    ASSERT_TRUE(status) << "on_private_xvfb still runs 20 s after " << GetParam().name;
    EXPECT_EQ(status->describe(), (ExitStatus{true, 128 + signal}).describe()) << tool.standardError();
    for (pid_t pid : started) {
        errno = 0;
        EXPECT_EQ(kill(pid, 0), -1) << "process " << pid << (pid == command ? " (the command)" : " (Xvfb)")
                                    << " still runs";
        EXPECT_EQ(errno, ESRCH);
    }
    // Another server may have taken the number since: a socket of its own,
    // made at another time (its inode number may be the old one's again).
    struct stat after;
    EXPECT_FALSE(stat(socket.c_str(), &after) == 0 && after.st_ino == info.st_ino &&
                 after.st_ctim.tv_sec == info.st_ctim.tv_sec && after.st_ctim.tv_nsec == info.st_ctim.tv_nsec)
        << socket << " is left";
}

INSTANTIATE_TEST_SUITE_P(Signals, OnPrivateXvfbEnding,
                         testing::Values(Ending{SIGTERM, "SIGTERM"}, Ending{SIGINT, "SIGINT"},
                                         Ending{SIGHUP, "SIGHUP"}),
                         [](const testing::TestParamInfo<Ending> &p) { return std::string(p.param.name); });

}  // namespace

// The one stop code (ChildProcess::stop, through PrivateXServer::end) ends a
// private Xvfb whose SIGTERM lands just before it goes to sleep. The server
// checks its exit flag and then sleeps until a client or a timer wakes it;
// with no client left, the next timer is its screen saver's, minutes away.
// gdb holds the server between the two, after its last client is closed
// down, until the stop's SIGTERM is pending, so the server takes it there and
// sleeps on: the stop must still end it with SIGTERM, not SIGKILL. A single
// SIGTERM leaves it asleep, and the stop then ends in SIGKILL.
#include "child_process.h"
#include "x_client.h"
#include "x_server.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

namespace window_harness {
namespace {

using namespace std::chrono_literals;

// Waits until the output so far holds text; false if the program ends or
// the time runs out first.
bool said(ChildProcess &program, const std::string &text, std::chrono::seconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (program.standardOutput().find(text) == std::string::npos) {
        if (!program.running() || std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(PrivateXServerStop, EndsWithSigtermAnXvfbThatSleptThroughOne)
{
    const std::string gdb = "/usr/bin/gdb";
    if (access(gdb.c_str(), X_OK) != 0)
        GTEST_SKIP() << "gdb is not installed (Debian package gdb)";

    PrivateXServer server(640, 480, Desktop::bare);
    const pid_t pid = server.serverProcess().pid();

    // Waits until a SIGTERM sent to the server is pending (bit 15 of the mask).
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("await-term-" + std::to_string(getpid()));
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n"
            << "for _ in $(seq 500); do\n"
            << "    mask=$(sed -n 's/^ShdPnd:[[:space:]]*//p' /proc/" << pid << "/status)\n"
            << "    [ $(( 0x$mask & 0x4000 )) -ne 0 ] && exit 0\n"
            << "    sleep 0.01\n"
            << "done\n"
            << "exit 1\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    struct Remove {
        std::filesystem::path path;
        ~Remove() { std::filesystem::remove(path); }
    } removeScript{script};

    ChildProcess debugger({gdb, "-p", std::to_string(pid), "-batch", "-ex", "break CloseDownClient", "-ex",
                           "continue", "-ex", "delete", "-ex", "break epoll_wait", "-ex", "continue", "-ex",
                           "delete", "-ex", "shell " + script.string(), "-ex",
                           "handle SIGTERM nostop noprint pass", "-ex", "detach"},
                          environmentWithout({}));
    if (!said(debugger, "Breakpoint 1 at", 30s))
        GTEST_SKIP() << "gdb could not attach to Xvfb: " << debugger.standardOutput()
                     << debugger.standardError();
    std::this_thread::sleep_for(500ms);  // from the breakpoint's message to the server running on
    { XClient client(server.displayName()); }  // its close-down is the breakpoint
    if (!said(debugger, "Breakpoint 2, ", 30s))
        GTEST_SKIP() << "gdb did not stop Xvfb before its sleep: " << debugger.standardOutput();

    const auto start = std::chrono::steady_clock::now();
    std::future<ExitStatus> ended = std::async(std::launch::async, [&] { return server.end(); });
    const std::optional<ExitStatus> gdbEnded = debugger.waitFor(60s);
    const ExitStatus status = ended.get();
    const double taken = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_TRUE(gdbEnded) << "gdb did not end";
    EXPECT_NE((debugger.standardOutput() + debugger.standardError()).find("detached"), std::string::npos)
        << "gdb did not hand Xvfb the signal: " << debugger.standardOutput();
    EXPECT_FALSE(!status.exited && status.code == SIGKILL)
        << "the stop did not end Xvfb with SIGTERM after one it slept through; it ended with "
        << status.describe() << " after " << taken << " s";
    std::cout << "Xvfb that slept through a SIGTERM ended with " << status.describe() << " in " << taken
              << " s\n";
}

}  // namespace
}  // namespace window_harness

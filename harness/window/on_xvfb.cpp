// on_private_xvfb: runs one command with DISPLAY set to a private Xvfb that
// the window harness starts and, once the command has ended, ends; for the
// programs that need a display and are not a viewer (Wine's prefix, made by
// windows/wine-run --prepare; Firefox and WebKit in the browser tests).
// usage: on_private_xvfb [--time-limit SECONDS] WIDTHxHEIGHT /PATH/OF/COMMAND [ARGUMENT...]
// The command writes to this program's own stdout and stderr as it runs.
// Exits with the command's status. Told to end (SIGTERM, SIGINT, SIGHUP), it
// stops the command and ends the server first, and exits with 128 + the
// signal's number; so it does when the time limit (660 s unless given: above
// the browser tests' longest ctest timeout, 600 s) runs out, with status 1.
#include "x_server.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: on_private_xvfb [--time-limit SECONDS] WIDTHxHEIGHT /PATH/OF/COMMAND "
                         "[ARGUMENT...]\n");
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace window_harness;
    int first = 1;
    int limitSeconds = 660;
    if (argc > 2 && std::strcmp(argv[1], "--time-limit") == 0) {
        char end = 0;
        if (std::sscanf(argv[2], "%6d%c", &limitSeconds, &end) != 1 || limitSeconds <= 0)
            return usage();
        first = 3;
    }
    int width = 0, height = 0;
    char end = 0;
    if (argc < first + 2 || std::sscanf(argv[first], "%5dx%5d%c", &width, &height, &end) != 2 ||
        width <= 0 || height <= 0 || argv[first + 1][0] != '/')
        return usage();

    // The signals that end this program wait, blocked, until the loop below
    // takes them, so that none ends it before the command and the server are
    // stopped; SIGCHLD wakes the loop when the command ends. The children
    // start with no signal blocked (ChildProcess).
    sigset_t watched;
    sigemptyset(&watched);
    for (int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&watched, s);
    sigprocmask(SIG_BLOCK, &watched, nullptr);
    try {
        PrivateXServer server(width, height, Desktop::bare);
        std::vector<std::string> env = environmentWithout({"DISPLAY"});
        setVariable(env, "DISPLAY", server.displayName());
        ChildProcess command(std::vector<std::string>(argv + first + 1, argv + argc), env, std::nullopt,
                             Output::inherited);
        // Bounded, as every wait of the harness is.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
        int told = 0;
        std::optional<ExitStatus> status;
        while (!(status = command.waitFor(std::chrono::milliseconds(0))) && told == 0) {
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                break;
            // At most a second at a time: SIGCHLD is the wake-up, not the only one.
            const auto wait = std::min<std::chrono::nanoseconds>(left, std::chrono::seconds(1));
            const timespec t{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
            const int s = sigtimedwait(&watched, nullptr, &t);
            if (s == SIGTERM || s == SIGINT || s == SIGHUP)
                told = s;
        }
        if (status)
            return status->exited ? status->code : 128 + status->code;
        const ExitStatus stopped = command.stop();
        server.end();
        if (told != 0) {
            std::fprintf(stderr, "on_private_xvfb: %s, stopped on %s (%s), and the server ended\n", argv[first + 1],
                         strsignal(told), stopped.describe().c_str());
            return 128 + told;
        }
        std::fprintf(stderr, "on_private_xvfb: %s ran for %d s and was stopped (%s)\n", argv[first + 1],
                     limitSeconds, stopped.describe().c_str());
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "on_private_xvfb: %s\n", e.what());
        return 1;
    }
}

// on_private_xvfb: runs one command with DISPLAY set to a private Xvfb that
// the window harness starts and, once the command has ended, ends; for the
// scripts that need a display for a program that is not a viewer (Wine's
// prefix, made by windows/wine-run --prepare).
// usage: on_private_xvfb WIDTHxHEIGHT COMMAND [ARGUMENT...]
// Exits with the command's status; its output follows once it has ended.
#include "x_server.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char **argv)
{
    using namespace wintest;
    int width = 0, height = 0;
    char end = 0;
    if (argc < 3 || std::sscanf(argv[1], "%5dx%5d%c", &width, &height, &end) != 2 || width <= 0 ||
        height <= 0 || argv[2][0] != '/') {
        std::fprintf(stderr, "usage: on_private_xvfb WIDTHxHEIGHT /PATH/OF/COMMAND [ARGUMENT...]\n");
        return 2;
    }
    try {
        PrivateXServer server(width, height, Desktop::bare);
        std::vector<std::string> env = environmentWithout({"DISPLAY"});
        setVariable(env, "DISPLAY", server.displayName());
        ChildProcess command(std::vector<std::string>(argv + 2, argv + argc), env);
        // Bounded, as every wait of the harness is.
        std::optional<ExitStatus> status = command.waitFor(std::chrono::minutes(10));
        const bool timedOut = !status;
        if (timedOut)
            status = command.stop();
        std::fputs(command.standardOutput().c_str(), stdout);
        std::fputs(command.standardError().c_str(), stderr);
        if (timedOut) {
            std::fprintf(stderr, "on_private_xvfb: %s ran for 10 minutes and was stopped\n", argv[2]);
            return 1;
        }
        return status->exited ? status->code : 128 + status->code;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "on_private_xvfb: %s\n", e.what());
        return 1;
    }
}

// Starts Xvfb with -displayfd, so parallel tests never race for a number.
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

namespace wintest {

namespace {

std::string findXvfb()
{
    // The first executable path wins, so /usr/bin comes before /usr/local/bin; PATH is not
    // searched.
    for (const char *path : {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"})
        if (access(path, X_OK) == 0)
            return path;
    throw std::runtime_error("Xvfb is not installed (Debian package xvfb)");
}

}  // namespace

PrivateXServer::PrivateXServer(int width, int height) : width_(width), height_(height)
{
    int fds[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile; a stray write end
    // there would hide the end of file.
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    // -noreset: the server must outlive its clients coming and going.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{findXvfb(), "-displayfd", "3", "-nolisten", "tcp", "-noreset",
                                 "-screen", "0", screen},
        environmentWithout({"DISPLAY"}), fds[1]);
    // Without this copy of the write end, an Xvfb that exits early makes read return 0, so the
    // loop ends before the deadline.
    close(fds[1]);

    // Xvfb writes the display number and a newline once it listens.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos) {
        // Recomputed on each pass, so the ten seconds bound the whole wait, not each poll.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        char buffer[16];
        // A read may bring only part of the line: "1" and then "2\n" must give 12, not display 1.
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        const std::string log = server_->standardError();
        server_->stop();
        throw std::runtime_error("Xvfb did not report a display number; its output:\n" + log);
    }
    // Cuts at the newline: "99\n" becomes ":99".
    display_ = ":" + number.substr(0, number.find('\n'));
}

}  // namespace wintest

// Starts Xvfb with -displayfd, and weston's Xwayland on the number weston
// reports, so parallel tests never race for a display number.
#include "x_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace window_harness {

namespace {

// Generous, for a two-core machine starting several desktops at once.
constexpr std::chrono::seconds readyTimeout{20};

constexpr const char *desktopVariable = "WINDOW_TEST_DESKTOP";
constexpr const char *waylandSocket = "wayland-0";  // inside the private runtime directory

std::string findProgram(const std::string &name, const std::string &package)
{
    for (const char *dir : {"/usr/bin/", "/usr/local/bin/"})
        if (access((dir + name).c_str(), X_OK) == 0)
            return dir + name;
    throw std::runtime_error(name + " is not installed (Debian package " + package + ")");
}

std::string makePrivateDirectory()
{
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/viewer-desktop-XXXXXX";
    // mkdtemp makes it with mode 0700, as XDG_RUNTIME_DIR must be.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp " + pattern + ": " + std::strerror(errno));
    return pattern;
}

// weston binds Xwayland's socket there but, unlike Xvfb, does not create
// the directory; X servers share it with mode 1777.
void ensureX11SocketDirectory()
{
    const char *dir = "/tmp/.X11-unix";
    if (mkdir(dir, 01777) == 0)
        chmod(dir, 01777);  // mkdir's mode passed through the umask
    else if (errno != EEXIST)
        throw std::runtime_error(std::string("mkdir ") + dir + ": " + std::strerror(errno));
}

bool elapsed(std::chrono::steady_clock::time_point deadline)
{
    return std::chrono::steady_clock::now() >= deadline;
}

}  // namespace

const char *desktopName(Desktop desktop)
{
    switch (desktop) {
    case Desktop::bare: return "xvfb";
    case Desktop::openbox: return "openbox";
    case Desktop::weston: return "weston";
    }
    return "?";
}

Desktop desktopFromEnvironment()
{
    const char *value = std::getenv(desktopVariable);
    if (value == nullptr || *value == '\0')
        return Desktop::bare;
    for (Desktop d : {Desktop::bare, Desktop::openbox, Desktop::weston})
        if (std::strcmp(value, desktopName(d)) == 0)
            return d;
    throw std::invalid_argument(std::string(desktopVariable) + "=" + value +
                                ": expected xvfb, openbox or weston");
}

PrivateXServer::PrivateXServer(int width, int height, Desktop desktop, WhenScreenTaken whenScreenTaken)
    : desktop_(desktop), whenScreenTaken_(std::move(whenScreenTaken)), width_(width), height_(height)
{
    try {
        if (desktop == Desktop::weston) {
            startWeston();
        } else {
            startXvfb();
            if (desktop == Desktop::openbox)
                startOpenbox();
        }
    } catch (...) {
        stop();
        throw;
    }
}

PrivateXServer::~PrivateXServer()
{
    stop();
}

std::optional<ExitStatus> PrivateXServer::stop()
{
    windowManager_.reset();
    std::optional<ExitStatus> status;
    if (server_)
        status = server_->stop();
    server_.reset();
    if (!privateDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(privateDir_, ignored);
        privateDir_.clear();
    }
    return status;
}

ExitStatus PrivateXServer::end()
{
    const std::optional<ExitStatus> status = stop();
    if (!status)
        throw std::logic_error("PrivateXServer::end: the server was ended before");
    return *status;
}

void PrivateXServer::startXvfb()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    // -noreset: the server must outlive its clients coming and going.
    const std::string screen = std::to_string(width_) + "x" + std::to_string(height_) + "x24";
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{findProgram("Xvfb", "xvfb"), "-displayfd", "3", "-nolisten", "tcp",
                                 "-noreset", "-screen", "0", screen},
        environmentWithout({"DISPLAY"}), fds[1]);
    close(fds[1]);

    // Xvfb writes the display number and a newline once it listens.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, int(left.count())) <= 0)
            break;
        char buffer[16];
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
    display_ = ":" + number.substr(0, number.find('\n'));
}

void PrivateXServer::startOpenbox()
{
    // A home of its own, so that no user's rc.xml or theme takes part:
    // openbox reads Debian's /etc/xdg/openbox/rc.xml.
    privateDir_ = makePrivateDirectory();
    std::vector<std::string> env = environmentWithout(
        {"DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_CACHE_HOME"});
    setVariable(env, "DISPLAY", display_);
    setVariable(env, "HOME", privateDir_);
    windowManager_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{findProgram("openbox", "openbox"), "--sm-disable"}, env);
    waitForWindowManager(*windowManager_);
}

void PrivateXServer::startWeston()
{
    ensureX11SocketDirectory();
    privateDir_ = makePrivateDirectory();
    std::vector<std::string> env =
        environmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR", "HOME",
                            "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"});
    setVariable(env, "XDG_RUNTIME_DIR", privateDir_);
    setVariable(env, "HOME", privateDir_);
    // --idle-time=0: the shell must not blank or lock the screen mid-test.
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{findProgram("weston", "weston"), "--backend=headless-backend.so",
                                 "--width=" + std::to_string(width_),
                                 "--height=" + std::to_string(height_), "--xwayland", "--no-config",
                                 "--idle-time=0", std::string("--socket=") + waylandSocket},
        env);

    // weston picks the first free X display number and logs it; Xwayland
    // itself starts when the first client connects.
    const std::string marker = "xserver listening on display :";
    const auto deadline = std::chrono::steady_clock::now() + readyTimeout;
    for (;;) {
        const std::string log = server_->standardError();
        const size_t at = log.find(marker);
        const size_t end = at == std::string::npos ? at : log.find('\n', at);
        if (end != std::string::npos) {
            display_ = ":" + log.substr(at + marker.size(), end - at - marker.size());
            break;
        }
        if (!server_->running() || elapsed(deadline)) {
            const std::string state =
                server_->running() ? "still running" : "ended with " + server_->stop().describe();
            throw std::runtime_error("weston (" + state + ") reported no Xwayland display; its output:\n" +
                                     server_->standardError());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    waitForWindowManager(*server_);
}

void PrivateXServer::waitForWindowManager(ChildProcess &manager)
{
    XClient x(display_);
    const auto deadline = std::chrono::steady_clock::now() + readyTimeout;
    while (!x.windowManagerRunning()) {
        if (!manager.running() || elapsed(deadline))
            throw std::runtime_error(std::string(desktopName(desktop_)) +
                                     " did not take over the screen of " + display_ +
                                     " (no _NET_SUPPORTING_WM_CHECK); output:\n" + log());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (whenScreenTaken_)
        whenScreenTaken_(manager);

    // openbox names itself on the root as it takes the screen, well before
    // its event loop runs, and loses a map request that comes in between:
    // that window is never shown, and a GLUT program waits for ever inside
    // glutCreateWindow. So the start ends only once the window manager has
    // taken in a window of the harness's own (given it a WM_STATE), mapped
    // again at each look: each map before the loop runs is lost, and one
    // after the window is taken in changes nothing. The window goes with
    // this connection, before any program starts.
    const XWindow probe = x.makeWindow();
    for (;;) {
        x.map(probe);
        if (x.wmState(probe))
            break;
        if (!manager.running() || elapsed(deadline))
            throw std::runtime_error(std::string(desktopName(desktop_)) + " named itself on the screen of " +
                                     display_ + " but took in no window mapped there within " +
                                     std::to_string(readyTimeout.count()) + " s; output:\n" + log());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string PrivateXServer::log() const
{
    std::string text = server_ ? server_->standardError() : std::string();
    if (windowManager_)
        text += windowManager_->standardError();
    return text;
}

std::vector<std::pair<std::string, std::string>> PrivateXServer::desktopVariables() const
{
    if (desktop_ != Desktop::weston)
        return {};
    return {{"XDG_RUNTIME_DIR", privateDir_}, {"WAYLAND_DISPLAY", waylandSocket}};
}

KeyboardFocus PrivateXServer::keyboardFocus() const
{
    return desktop_ == Desktop::weston ? KeyboardFocus::followsPointer : KeyboardFocus::setByTests;
}

void PrivateXServer::closeWindow(XClient &x, XWindow w) const
{
    switch (desktop_) {
    case Desktop::bare:
        x.sendDeleteWindow(w);
        break;
    case Desktop::openbox:
        x.requestClose(w);
        break;
    case Desktop::weston: {
        // weston's window manager has no _NET_CLOSE_WINDOW. Its title bar,
        // 27 pixels high above the window, ends on the right, flush with the
        // window's edge, in a close button 26 pixels square.
        // weston places the frame once, shortly after the first frame: aim
        // again if it moved while the pointer went to the button.
        for (;;) {
            const Geometry g = x.geometry(w);
            x.pointTo(g.x + g.width - 13, g.y - 13);
            const Geometry after = x.geometry(w);
            if (after.x == g.x && after.y == g.y)
                break;
        }
        x.click();
        break;
    }
    }
}

}  // namespace window_harness

// A private X server for one test or tool, bare or inside a desktop: Xvfb
// alone, Xvfb managed by openbox, or Xwayland under a headless weston. The
// only code that starts and ends one.
#pragma once

#include "child_process.h"
#include "x_client.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace window_harness {

enum class Desktop {
    bare,     // Xvfb, no window manager
    openbox,  // Xvfb with openbox, a reparenting window manager
    weston,   // weston's headless backend with Xwayland (its window manager reparents too)
};

// "xvfb", "openbox", "weston": the names WINDOW_TEST_DESKTOP takes.
const char *desktopName(Desktop desktop);
// The desktop WINDOW_TEST_DESKTOP names, bare Xvfb when it is unset or
// empty; throws on any other name.
Desktop desktopFromEnvironment();

// Called with the window manager's process (weston's, under weston) once it
// has named itself on the root and before the start checks that it takes in
// windows: where a test may hold it, as a loaded machine would.
using WhenScreenTaken = std::function<void(ChildProcess &windowManager)>;

class PrivateXServer {
public:
    // Starts the server, and the desktop around it, and waits until the
    // server accepts connections and the window manager, if any, takes in
    // a window mapped on the screen (throws if that does not happen within
    // twenty seconds).
    explicit PrivateXServer(int width = 1280, int height = 1024,
                            Desktop desktop = desktopFromEnvironment(),
                            WhenScreenTaken whenScreenTaken = {});
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer &) = delete;
    PrivateXServer &operator=(const PrivateXServer &) = delete;

    Desktop desktop() const { return desktop_; }
    const std::string &displayName() const { return display_; }  // ":N"
    int width() const { return width_; }
    int height() const { return height_; }
    // Output of the server and of the desktop's programs.
    std::string log() const;
    // What a program started on this desktop finds in its environment
    // besides DISPLAY: under weston, the Wayland socket and runtime directory.
    std::vector<std::pair<std::string, std::string>> desktopVariables() const;
    // How keys find the window: see KeyboardFocus.
    KeyboardFocus keyboardFocus() const;
    // The server's process (Xvfb, or weston, which runs Xwayland).
    ChildProcess &serverProcess() { return *server_; }
    // Ends the window manager and the server now, as the destructor would,
    // and says how the server ended.
    ExitStatus end();

    // Closes the window as the user does: with openbox through its
    // _NET_CLOSE_WINDOW request, under weston with a click on the title
    // bar's close button; each sends WM_DELETE_WINDOW to the program. With
    // no desktop, the test sends WM_DELETE_WINDOW itself.
    void closeWindow(XClient &x, XWindow w) const;

private:
    void startXvfb();
    void startOpenbox();
    void startWeston();
    void waitForWindowManager(ChildProcess &manager);
    // Ends the window manager and the server, removes the private directory.
    std::optional<ExitStatus> stop();

    Desktop desktop_;
    WhenScreenTaken whenScreenTaken_;
    int width_, height_;
    std::string display_;
    std::string privateDir_;  // weston's runtime directory, openbox's home; mode 0700
    std::unique_ptr<ChildProcess> server_;         // Xvfb, or weston (which runs Xwayland)
    std::unique_ptr<ChildProcess> windowManager_;  // openbox
};

}  // namespace window_harness

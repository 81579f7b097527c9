// One viewer running on a private X server with the probe preloaded: the
// window found, frames counted, keys typed and pictures grabbed, for the
// tests and for the tools built on the harness (snapshot, benchmark).
#pragma once

#include "child_process.h"
#include "viewer_facts.h"
#include "viewer_probe.h"
#include "x_client.h"
#include "x_server.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace window_harness {

// Generous, for a two-core machine running several of these at once under
// the sanitizers: a healthy program beats them by orders of magnitude.
inline constexpr std::chrono::seconds startTimeout{20};
inline constexpr std::chrono::seconds frameTimeout{20};

// The environment a viewer gets: the test's own, without any display, with
// Mesa's software renderer and leak checking off (the X and GL libraries'
// own leaks are not the viewers').
std::vector<std::string> viewerEnvironment();

// An argument that the run replaces with its server's display name.
inline constexpr const char *displayPlaceholder = "{display}";

struct LaunchOptions {
    std::vector<std::string> arguments;
    bool displayInEnvironment = true;  // false: DISPLAY unset
    int screenWidth = 1280, screenHeight = 1024;
    // Bare Xvfb, openbox or weston; WINDOW_TEST_DESKTOP chooses by default.
    Desktop desktop = desktopFromEnvironment();
    // Hold the orbit after this many idle calls from the start (0: never).
    std::uint64_t holdAfterIdles = 0;
    // false: no probe counts the program's frames (the facts name no probe
    // library), so nothing waits on them and the start waits only for the
    // window.
    bool countsFrames = true;
    // A server to run on instead of one of the run's own (the screen and
    // desktop options are then the server's); it must outlive the run.
    PrivateXServer *server = nullptr;
};

class ViewerRun {
public:
    // Starts the server and the program and waits for its window and its
    // first frame; throws with the program's output if either never comes.
    explicit ViewerRun(const ViewerFacts &facts, LaunchOptions options = {});
    ~ViewerRun();

    const ViewerFacts &facts() const { return facts_; }
    PrivateXServer &server() { return *server_; }
    XClient &x() { return *client_; }
    ChildProcess &process() { return *process_; }
    XWindow window() const { return window_; }
    const ProbeRecord &probe() const { return *record_; }

    std::uint64_t frames() const { return record_->frames.load(); }
    // Waits until count more frames have started; throws on timeout or if
    // the program ends.
    void waitFrames(std::uint64_t count);
    // Waits until the program has ended count frames in all (the preloaded
    // probe notes when each of the first timedFrames ended).
    void waitFramesEnded(std::uint64_t count);
    // Moves the window where it is wholly on the screen (at the top left by
    // default) and waits for it to be drawn there.
    void place(int x = 0, int y = 0);
    // A picture drawn wholly after this call.
    Image freshGrab();
    // Types each byte as a user would, then waits until the keyboard handler
    // has seen all of them and two more frames are drawn.
    void type(const std::string &keys);
    void typeStrokes(const std::vector<KeyStroke> &strokes, std::uint64_t handledKeys);
    // As type(), for a held orbit, which draws no frame: waits only until
    // the keyboard handler has seen every key (not at all when no probe
    // counts them).
    void typeHeld(const std::string &keys);
    void resize(int width, int height);

    // Idle calls the program's handler has made.
    std::uint64_t idles() const { return record_->idles.load(); }
    // From now on, no idle calls past the given total (0 releases the hold).
    void holdAfter(std::uint64_t idleCalls);
    // Waits until the hold has begun and the frame drawn after the last idle
    // call is complete: the picture and lastLookAt() then show the camera
    // after exactly idles() calls. Throws on timeout or if the program ends.
    void waitHeld();
    LookAt lastLookAt() const;
    // The window's picture once held.
    Image heldGrab();

    // Command line, exit state and output, for failure messages.
    std::string diagnostics();

private:
    // Taps the strokes into the window and waits until the keyboard handler
    // has seen handledKeys more keys.
    void tapUntilHandled(const std::vector<KeyStroke> &strokes, std::uint64_t handledKeys);

    const ViewerFacts &facts_;
    std::unique_ptr<PrivateXServer> ownServer_;
    PrivateXServer *server_ = nullptr;
    std::unique_ptr<XClient> client_;
    int probeFd_ = -1;
    ProbeRecord *record_ = nullptr;
    std::unique_ptr<ChildProcess> process_;
    XWindow window_ = 0;
    std::uint64_t hold_ = 0;  // the idle calls the probe holds after (0: none)
    bool countsFrames_ = true;
};

}  // namespace window_harness

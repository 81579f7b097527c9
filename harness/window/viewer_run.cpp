// Starting a viewer under observation and driving it.
#include "viewer_run.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

namespace window_harness {

// Starts a viewer on an X server, its own or a shared one, with a zeroed record in shared memory
// through which the probe inside the program reports frames, idle calls and keys. The driving
// methods send requests over a separate X connection, then poll that record until its counters
// show the program has caught up. Each wait gives up with an exception that carries the
// diagnostics when the program ends or the time runs out. While the orbit runs, progress is
// measured in frames; once it is held, in withheld idle calls, so the frame waits suit only a
// running orbit.
std::vector<std::string> viewerEnvironment()
{
    // An inherited DISPLAY would send the viewer to the caller's own screen; the constructor sets
    // the variable anew only when the options ask for it.
    std::vector<std::string> env = environmentWithout({"DISPLAY", "LD_PRELOAD", probeFdVariable});
    setVariable(env, "LIBGL_ALWAYS_SOFTWARE", "1");
    setVariable(env, "GALLIUM_DRIVER", "llvmpipe");
    // Later options win. The probe is preloaded ahead of the sanitizer
    // runtime, which is harmless since it replaces no allocator function.
    const std::string asan = variable(env, "ASAN_OPTIONS").value_or("");
    // With "a=1" inherited the value becomes "a=1:detect_leaks=0:verify_asan_link_order=0"; with
    // nothing inherited no colon leads it.
    setVariable(env, "ASAN_OPTIONS",
                asan + (asan.empty() ? "" : ":") + "detect_leaks=0:verify_asan_link_order=0");
    return env;
}

// The order matters: the server before the client that connects to it, and the record filled in
// before the program that maps it starts.
ViewerRun::ViewerRun(const ViewerFacts &facts, LaunchOptions options)
    : facts_(facts), server_(options.server), countsFrames_(options.countsFrames)
{
    // A server given in the options is borrowed and must outlive this run; one made here is owned
    // and ends with it.
    if (server_ == nullptr) {
        ownServer_ = std::make_unique<PrivateXServer>(options.screenWidth, options.screenHeight, options.desktop);
        server_ = ownServer_.get();
    }
    client_ = std::make_unique<XClient>(server_->displayName(), server_->keyboardFocus());

    probeFd_ = memfd_create("viewer-probe", MFD_CLOEXEC);
    // A new memfd is empty, and touching a mapping beyond the end of its file raises SIGBUS, so
    // the file gets its size first.
    if (probeFd_ < 0 || ftruncate(probeFd_, sizeof(ProbeRecord)) != 0)
        throw std::runtime_error(std::string("probe record: ") + std::strerror(errno));
    void *shared = mmap(nullptr, sizeof(ProbeRecord), PROT_READ | PROT_WRITE, MAP_SHARED, probeFd_, 0);
    if (shared == MAP_FAILED)
        throw std::runtime_error(std::string("probe record: ") + std::strerror(errno));
    record_ = new (shared) ProbeRecord{};
    hold_ = options.holdAfterIdles;
    // Stored before the program starts, so that the probe sees the limit at the very first idle
    // call and the orbit cannot run past it.
    record_->holdAfterIdles.store(options.holdAfterIdles);

    std::vector<std::string> env = viewerEnvironment();
    if (options.displayInEnvironment)
        setVariable(env, "DISPLAY", server_->displayName());
    for (const auto &[name, value] : server_->desktopVariables())
        setVariable(env, name, value);
    if (!facts.probeLibrary.empty())
        setVariable(env, "LD_PRELOAD", facts.probeLibrary);
    setVariable(env, probeFdVariable, "3");
    std::vector<std::string> argv = commandOf(facts);
    // Only an argument that equals the placeholder as a whole is replaced; one that merely
    // contains it is passed as it stands.
    for (const std::string &a : options.arguments)
        argv.push_back(a == displayPlaceholder ? server_->displayName() : a);
    process_ = std::make_unique<ChildProcess>(argv, env, probeFd_);

    const std::optional<XWindow> w =
        client_->findWindow(facts.title, std::chrono::duration_cast<std::chrono::milliseconds>(startTimeout));
    if (!w)
        throw std::runtime_error("no window titled \"" + facts.title + "\" appeared (title from " +
                                 facts.factsFile + ")\n" +
                                 diagnostics());
    window_ = *w;
    if (countsFrames_)
        waitFrames(1);
}

// The program ends first, while its display and record still exist, then the client's connection;
// an owned server goes after this body, with the members.
ViewerRun::~ViewerRun()
{
    process_.reset();
    client_.reset();
    if (record_ != nullptr)
        munmap(record_, sizeof(ProbeRecord));
    if (probeFd_ >= 0)
        close(probeFd_);
}

// Counts from now, not from the start: at 40 frames, a count of 2 waits for 42. The probe counts a
// frame at its gluLookAt, so the newest one counted may still be being drawn.
void ViewerRun::waitFrames(std::uint64_t count)
{
    if (!countsFrames_)
        throw std::logic_error("frames awaited from a program that no probe counts");
    const std::uint64_t target = frames() + count;
    const auto deadline = std::chrono::steady_clock::now() + frameTimeout;
    while (frames() < target) {
        if (!process_->running())
            throw std::runtime_error("the program ended while frames were awaited\n" + diagnostics());
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("only " + std::to_string(frames()) + " of " +
                                     std::to_string(target) + " frames drawn in " +
                                     std::to_string(frameTimeout.count()) + " s\n" +
                                     diagnostics());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// Unlike waitFrames, takes a total since the program started, and returns at once if that many
// frames have already ended.
void ViewerRun::waitFramesEnded(std::uint64_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + frameTimeout;
    while (record_->framesEnded.load() < count) {
        if (!process_->running())
            throw std::runtime_error("the program ended while frames were awaited\n" + diagnostics());
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("only " + std::to_string(record_->framesEnded.load()) + " of " +
                                     std::to_string(count) + " frames ended in " +
                                     std::to_string(frameTimeout.count()) + " s\n" + diagnostics());
        // The probe notes the times itself: the wait need not be quick, and
        // keeps the CPU for the program.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void ViewerRun::place(int x, int y)
{
    client_->move(window_, x, y);
    // Two frames at the new place; or, once the orbit is held and no idle
    // call asks for frames, two withheld calls after the move, by which GLUT
    // has handled its events and drawn whatever they exposed.
    const std::uint64_t target = frames() + 2, withheld = record_->withheldIdles.load() + 2;
    const auto deadline = std::chrono::steady_clock::now() + frameTimeout;
    // Either count is enough: from 50 frames and 7 withheld calls, the wait ends at 52 frames or
    // at 9 withheld calls.
    while (frames() < target && record_->withheldIdles.load() < withheld) {
        if (!process_->running())
            throw std::runtime_error("the program ended while it was placed\n" + diagnostics());
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("neither 2 frames nor a held orbit in time after the move (" +
                                     std::to_string(frames()) + " frames drawn)\n" + diagnostics());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// If frame 10 is under way at the call, frame 11 begins after it, and the count reaches 12 only
// once 11 has been drawn.
Image ViewerRun::freshGrab()
{
    // The frame under way may have begun before the caller's last change.
    waitFrames(2);
    return client_->grab(window_);
}

namespace {

// The whole string is converted before anything is typed, so a byte without a key throws with no
// key sent.
std::vector<KeyStroke> strokesFor(const std::string &keys)
{
    std::vector<KeyStroke> strokes;
    for (char c : keys) {
        const std::optional<KeyStroke> s = strokeForByte(static_cast<unsigned char>(c));
        if (!s)
            throw std::invalid_argument("no key types byte " + std::to_string(int(c)));
        strokes.push_back(*s);
    }
    return strokes;
}

}  // namespace

void ViewerRun::type(const std::string &keys)
{
    typeStrokes(strokesFor(keys), keys.size());
}

// For a held orbit: waits for the handler alone, as no idle call then asks for the two frames that
// type() awaits.
void ViewerRun::typeHeld(const std::string &keys)
{
    tapUntilHandled(strokesFor(keys), keys.size());
}

// handledKeys is the number of keyboard handler calls to await, given apart from the strokes
// because the two numbers need not agree.
void ViewerRun::typeStrokes(const std::vector<KeyStroke> &strokes, std::uint64_t handledKeys)
{
    tapUntilHandled(strokes, handledKeys);
    waitFrames(2);
}

void ViewerRun::tapUntilHandled(const std::vector<KeyStroke> &strokes, std::uint64_t handledKeys)
{
    // Read before the first tap; read later, it could include keys already handled and wait for
    // more than will come. With 5 handled so far and 3 to come, the target is 8.
    const std::uint64_t target = record_->keys.load() + handledKeys;
    client_->focus(window_);
    for (const KeyStroke &s : strokes)
        client_->tap(s);
    client_->sync();
    // With no probe counting, the wait ends here, and nothing shows whether the program has
    // handled the keys.
    if (!countsFrames_)
        return;
    const auto deadline = std::chrono::steady_clock::now() + frameTimeout;
    while (record_->keys.load() < target) {
        if (!process_->running())
            throw std::runtime_error("the program ended while keys were typed\n" + diagnostics());
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("the keyboard handler saw " +
                                     std::to_string(record_->keys.load() + handledKeys - target) +
                                     " of " + std::to_string(handledKeys) + " keys\n" + diagnostics());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void ViewerRun::resize(int width, int height)
{
    client_->resize(window_, width, height);
    waitFrames(2);
}

// The count is a total since the program started. If 120 calls are already made, holdAfter(100)
// withholds from the next one on; 0 lets the orbit run again.
void ViewerRun::holdAfter(std::uint64_t idleCalls)
{
    hold_ = idleCalls;
    record_->holdAfterIdles.store(idleCalls);
}

void ViewerRun::waitHeld()
{
    // A call withheld with the hold's count of idle calls made, so after the
    // frame that followed the last of them (GLUT calls idle only once that
    // frame's display handler has returned). A call withheld under an
    // earlier hold noted fewer.
    const auto held = [&] {
        // For a hold at 100, the look-at must also have been noted after 100 idle calls; one noted
        // after 99 belongs to the picture before the last step.
        return hold_ != 0 && record_->heldAtIdles.load() >= hold_ &&
               record_->lastLookAtIdles.load() == record_->idles.load();
    };
    // The time limit counts from the last idle call: an emulated program
    // may take longer than that for all of them.
    auto deadline = std::chrono::steady_clock::now() + frameTimeout;
    std::uint64_t idlesSeen = idles();
    while (!held()) {
        if (idles() != idlesSeen) {
            idlesSeen = idles();
            deadline = std::chrono::steady_clock::now() + frameTimeout;
        }
        if (!process_->running())
            throw std::runtime_error("the program ended while its hold was awaited\n" + diagnostics());
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("no hold after " + std::to_string(record_->holdAfterIdles.load()) +
                                     " idle calls in time (" + std::to_string(idles()) +
                                     " made)\n" + diagnostics());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

// The probe syncs with the server before it notes the hold, so this separate connection finds the
// held picture already there.
Image ViewerRun::heldGrab()
{
    waitHeld();
    return client_->grab(window_);
}

// The nine values are loaded one by one, so they surely belong to one frame only while the orbit
// is held.
LookAt ViewerRun::lastLookAt() const
{
    LookAt v{};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = record_->lastLookAt[i].load();
    return v;
}

// Reads the process, so it can be called only once the program has been started.
std::string ViewerRun::diagnostics()
{
    std::string text = "program: " + process_->commandLine() + "\n";
    if (process_->running())
        text += "state: running\n";
    else
        text += "state: ended with " + process_->stop().describe() + "\n";
    text += "frames drawn: " + std::to_string(frames()) + "\n";
    // With no frame, none made: the program never reached GLUT's loop.
    text += "idle calls made: " + std::to_string(idles()) + "\n";
    const std::string out = process_->standardOutput(), err = process_->standardError();
    text += out.empty() ? "stdout: (none)\n" : "stdout:\n" + out;
    text += err.empty() ? "stderr: (none)\n" : "stderr:\n" + err;
    if (server_->desktop() != Desktop::bare)
        text += std::string("desktop: ") + desktopName(server_->desktop()) + ", its output:\n" +
                server_->log();
    return text;
}

}  // namespace window_harness

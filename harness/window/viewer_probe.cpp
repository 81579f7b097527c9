// Preloaded into a viewer (LD_PRELOAD) to watch it without changing it: wraps
// gluLookAt, the GLUT keyboard and idle handlers and the flush or swap that
// ends a frame, passes every call on unchanged, and counts into the
// ProbeRecord the harness shares through a descriptor. On request it
// withholds idle calls after a given number, which holds the orbit still.
#include "viewer_probe.h"

#include "record_look_at.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using LookAt = void (*)(double, double, double, double, double, double, double, double, double);
using KeyHandler = void (*)(unsigned char, int, int);
using SetKeyHandler = void (*)(KeyHandler);
using IdleHandler = void (*)();
using SetIdleHandler = void (*)(IdleHandler);

window_harness::ProbeRecord *record = nullptr;
std::once_flag attached;

// Maps the harness's record, if the program was started with one.
void attach()
{
    const char *fd = std::getenv(window_harness::probeFdVariable);
    if (fd == nullptr)
        return;
    void *p = mmap(nullptr, sizeof(window_harness::ProbeRecord), PROT_READ | PROT_WRITE, MAP_SHARED,
                   std::atoi(fd), 0);
    if (p != MAP_FAILED)
        record = static_cast<window_harness::ProbeRecord *>(p);
}

window_harness::ProbeRecord *probe()
{
    std::call_once(attached, attach);
    return record;
}

template <typename F>
F next(const char *name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

KeyHandler programKeyHandler = nullptr;

void countingKeyHandler(unsigned char key, int x, int y)
{
    if (window_harness::ProbeRecord *r = probe()) {
        r->keyCounts[key].fetch_add(1);
        r->keys.fetch_add(1);
    }
    programKeyHandler(key, x, y);
}

IdleHandler programIdleHandler = nullptr;

// Waits until the X server has carried out every request the program sent,
// the last frame's picture among them: Xlib keeps requests in its buffer
// until GLUT next reads events, so without this a picture taken from another
// connection once an idle call is withheld could be the frame before.
void syncWithServer()
{
    using CurrentDisplay = void *(*)();
    using Sync = int (*)(void *, int);
    static const auto display = reinterpret_cast<CurrentDisplay>(dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay"));
    static const auto sync = reinterpret_cast<Sync>(dlsym(RTLD_DEFAULT, "XSync"));
    if (display == nullptr || sync == nullptr)
        return;
    if (void *d = display())
        sync(d, 0);
}

void countingIdleHandler()
{
    window_harness::ProbeRecord *r = probe();
    if (r != nullptr) {
        const std::uint64_t hold = r->holdAfterIdles.load();
        if (hold != 0 && r->idles.load() >= hold) {
            syncWithServer();
            r->heldAtIdles.store(r->idles.load());
            r->withheldIdles.fetch_add(1);
            // GLUT calls idle again at once; events are still handled.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return;
        }
    }
    programIdleHandler();
    if (r != nullptr)
        r->idles.fetch_add(1);
}

using Function = void (*)();
bool insideSwap = false;  // freeglut's swap may flush; its frame ends after the swap

void frameEnded()
{
    window_harness::ProbeRecord *r = probe();
    if (r == nullptr)
        return;
    const std::uint64_t n = r->framesEnded.load();
    if (n == 0) {
        static const Function finish = next<Function>("glFinish");
        if (finish != nullptr)
            finish();
    }
    if (n < window_harness::timedFrames) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        r->frameEndNs[n].store(std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
    }
    // Counted last, so a reader that sees the count also sees the time.
    r->framesEnded.fetch_add(1);
}

}  // namespace

extern "C" {

void glFlush()
{
    static const Function real = next<Function>("glFlush");
    real();
    if (!insideSwap)
        frameEnded();
}

void glutSwapBuffers()
{
    static const Function real = next<Function>("glutSwapBuffers");
    insideSwap = true;
    real();
    insideSwap = false;
    frameEnded();
}

void gluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
               double centerZ, double upX, double upY, double upZ)
{
    static const LookAt real = next<LookAt>("gluLookAt");
    if (window_harness::ProbeRecord *r = probe())
        window_harness::recordLookAt(*r, {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
    real(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void glutKeyboardFunc(KeyHandler handler)
{
    static const SetKeyHandler real = next<SetKeyHandler>("glutKeyboardFunc");
    programKeyHandler = handler;
    real(handler != nullptr ? countingKeyHandler : nullptr);
}

void glutIdleFunc(IdleHandler handler)
{
    static const SetIdleHandler real = next<SetIdleHandler>("glutIdleFunc");
    programIdleHandler = handler;
    real(handler != nullptr ? countingIdleHandler : nullptr);
}

}  // extern "C"

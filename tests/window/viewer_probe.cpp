// Preloaded into a viewer (LD_PRELOAD) to watch it without changing it: wraps
// gluLookAt and the GLUT keyboard handler, passes every call on unchanged,
// and counts into the ProbeRecord the test shares through a descriptor.
#include "viewer_probe.h"

#include "look_at.h"

#include <dlfcn.h>
#include <sys/mman.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

namespace {

using LookAt = void (*)(double, double, double, double, double, double, double, double, double);
using KeyHandler = void (*)(unsigned char, int, int);
using SetKeyHandler = void (*)(KeyHandler);

wintest::ProbeRecord *record = nullptr;
std::once_flag attached;

// Maps the test's record, if the program was started with one.
void attach()
{
    const char *fd = std::getenv(wintest::probeFdVariable);
    if (fd == nullptr)
        return;
    void *p = mmap(nullptr, sizeof(wintest::ProbeRecord), PROT_READ | PROT_WRITE, MAP_SHARED,
                   std::atoi(fd), 0);
    if (p != MAP_FAILED)
        record = static_cast<wintest::ProbeRecord *>(p);
}

wintest::ProbeRecord *probe()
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
    if (wintest::ProbeRecord *r = probe()) {
        r->keyCounts[key].fetch_add(1);
        r->keys.fetch_add(1);
    }
    programKeyHandler(key, x, y);
}

void recordLookAt(wintest::ProbeRecord &r, const double (&v)[9])
{
    double largest = r.largestMagnitude.load();
    for (double a : v) {
        if (std::isfinite(a) && std::fabs(a) > largest)
            largest = std::fabs(a);
    }
    r.largestMagnitude.store(largest);
    if (!lookAtIsDefined(v)) {
        if (r.badFrames.fetch_add(1) == 0)
            for (int i = 0; i < 9; ++i)
                r.firstBad[i].store(v[i]);
    }
    // Counted last, so a test that sees the count also sees the values.
    r.frames.fetch_add(1);
}

}  // namespace

extern "C" {

void gluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
               double centerZ, double upX, double upY, double upZ)
{
    static const LookAt real = next<LookAt>("gluLookAt");
    if (wintest::ProbeRecord *r = probe())
        recordLookAt(*r, {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
    real(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

void glutKeyboardFunc(KeyHandler handler)
{
    static const SetKeyHandler real = next<SetKeyHandler>("glutKeyboardFunc");
    programKeyHandler = handler;
    real(handler != nullptr ? countingKeyHandler : nullptr);
}

}  // extern "C"

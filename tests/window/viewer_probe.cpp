// Preloaded into a viewer (LD_PRELOAD) to watch it without changing it: wraps
// gluLookAt and the GLUT keyboard and idle handlers, passes every call on
// unchanged, and counts into the ProbeRecord the test shares through a
// descriptor or a file. On request it withholds idle calls after a given
// number, which holds the orbit still.
#include "viewer_probe.h"

#include "record_look_at.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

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

wintest::ProbeRecord *record = nullptr;
std::once_flag attached;

void map(int fd)
{
    void *p = mmap(nullptr, sizeof(wintest::ProbeRecord), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED)
        record = static_cast<wintest::ProbeRecord *>(p);
}

// Maps the test's record, if the program was started with one. A file is
// made here, zeroed, at the record's size.
void attach()
{
    if (const char *fd = std::getenv(wintest::probeFdVariable)) {
        map(std::atoi(fd));
    } else if (const char *path = std::getenv(wintest::probeFileVariable)) {
        const int file = open(path, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (file < 0)
            return;
        if (ftruncate(file, sizeof(wintest::ProbeRecord)) == 0)
            map(file);
        close(file);
    }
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

IdleHandler programIdleHandler = nullptr;

void countingIdleHandler()
{
    wintest::ProbeRecord *r = probe();
    if (r != nullptr) {
        const std::uint64_t hold = r->holdAfterIdles.load();
        if (hold != 0 && r->idles.load() >= hold) {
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

}  // namespace

extern "C" {

void gluLookAt(double eyeX, double eyeY, double eyeZ, double centerX, double centerY,
               double centerZ, double upX, double upY, double upZ)
{
    static const LookAt real = next<LookAt>("gluLookAt");
    if (wintest::ProbeRecord *r = probe())
        wintest::recordLookAt(*r, {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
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

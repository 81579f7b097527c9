// Preloaded into a viewer by the benchmark: reports when each of its first
// frames ends, so the program itself is timed without being changed.
//
// VIEWERS_PROBE_FD names a descriptor open for writing, VIEWERS_PROBE_FRAMES
// how many frames to report (default 1). For each, one 64-bit CLOCK_MONOTONIC
// time in nanoseconds is written; the first is taken after glFinish, so it
// marks the first picture complete.
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

namespace {

using Function = void (*)();

Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

int fd = -2;  // -2: not read from the environment yet; -1: no reporting
long remaining = 0;
long reported = 0;
bool insideSwap = false;  // glutSwapBuffers flushes; its frame ends after the swap

void frameEnded()
{
    if (fd == -2) {
        const char *f = std::getenv("VIEWERS_PROBE_FD");
        const char *n = std::getenv("VIEWERS_PROBE_FRAMES");
        fd = f != nullptr ? std::atoi(f) : -1;
        remaining = n != nullptr ? std::atol(n) : 1;
    }
    if (fd < 0 || remaining <= 0)
        return;
    if (reported == 0) {
        static const Function finish = next("glFinish");
        if (finish != nullptr)
            finish();
    }
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::int64_t ns = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (write(fd, &ns, sizeof ns) != sizeof ns)
        remaining = 0;  // the reader is gone
    ++reported;
    if (--remaining == 0)
        close(fd);
}

}  // namespace

extern "C" void glFlush()
{
    static const Function real = next("glFlush");
    real();
    if (!insideSwap)
        frameEnded();
}

extern "C" void glutSwapBuffers()
{
    static const Function real = next("glutSwapBuffers");
    insideSwap = true;
    real();
    insideSwap = false;
    frameEnded();
}

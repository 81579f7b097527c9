// Preloaded beside the probe by the soak's check of itself: leaks 256 bytes
// at every glClear, once a frame in both viewers, touching them so that they
// are resident. A healthy program with this loaded must fail the memory check.
//
// The blocks come from pages of the fixture's own, not from malloc: after
// the window's full-size excursions malloc's heap holds megabytes of freed,
// still resident memory, and a leak placed there showed in resident memory
// only once those holes were full, in lumps, in some runs in a single phase.
#include <GL/gl.h>

#include <dlfcn.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstring>

namespace {

constexpr std::size_t leakedBytes = 256;

struct Leaked {
    Leaked *next;
    char bytes[leakedBytes - sizeof(Leaked *)];
};
static_assert(sizeof(Leaked) == leakedBytes);

Leaked *leaked = nullptr;  // kept reachable, as a cache that is never emptied would be

// Address space for far more frames than a soak draws (28 MB of blocks in
// the viewer's plan); pages become resident as the blocks reach them.
constexpr std::size_t reserved = std::size_t{256} << 20;

Leaked *nextBlock()
{
    static void *const area = mmap(nullptr, reserved, PROT_READ | PROT_WRITE,
                                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    static std::size_t used = 0;
    if (area == MAP_FAILED || used + sizeof(Leaked) > reserved)
        return nullptr;
    auto *block = reinterpret_cast<Leaked *>(static_cast<char *>(area) + used);
    used += sizeof(Leaked);
    return block;
}

}  // namespace

extern "C" void glClear(GLbitfield mask)
{
    static const auto real = reinterpret_cast<void (*)(GLbitfield)>(dlsym(RTLD_NEXT, "glClear"));
    if (Leaked *block = nextBlock()) {
        std::memset(block->bytes, 0x5a, sizeof block->bytes);
        block->next = leaked;
        leaked = block;
    }
    real(mask);
}

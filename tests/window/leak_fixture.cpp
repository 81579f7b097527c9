// Preloaded beside the probe by the soak's check of itself: leaks 256 bytes
// at every glClear, once a frame in both viewers, touching them so that they
// are resident. A healthy program with this loaded must fail the memory check.
#include <GL/gl.h>

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t leakedBytes = 256;

struct Leaked {
    Leaked *next;
    char bytes[leakedBytes - sizeof(Leaked *)];
};
Leaked *leaked = nullptr;  // kept reachable, as a cache that is never emptied would be

}  // namespace

extern "C" void glClear(GLbitfield mask)
{
    static const auto real = reinterpret_cast<void (*)(GLbitfield)>(dlsym(RTLD_NEXT, "glClear"));
    if (auto *block = static_cast<Leaked *>(std::malloc(sizeof(Leaked)))) {
        std::memset(block->bytes, 0x5a, sizeof block->bytes);
        block->next = leaked;
        leaked = block;
    }
    real(mask);
}

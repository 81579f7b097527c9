// The module's heap in use, for the page's long-run check (tests/web/soak):
// the module's memory grows only when the heap runs out (drawn in software,
// a larger canvas takes more), so a leak shows here first, in bytes handed
// out and not had back.
#include <emscripten/emscripten.h>
#include <malloc.h>

// Bytes malloc has handed out and not had back.
EMSCRIPTEN_KEEPALIVE double viewer_heap_in_use(void)
{
    return (double)mallinfo().uordblks;
}

// The module's heap in use, for the page's long-run check (tests/web/soak):
// the module's memory is fixed at its start, so a leak shows here long
// before it ends the program.
#include <emscripten/emscripten.h>
#include <malloc.h>

// Bytes malloc has handed out and not had back.
EMSCRIPTEN_KEEPALIVE double viewer_heap_in_use(void)
{
    return (double)mallinfo().uordblks;
}

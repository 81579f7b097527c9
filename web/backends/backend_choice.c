/* Which backend draws: WebGL's while the canvas has its WebGL context, the
 * software one from when it has none until the page hands back one the
 * browser restored. */
#include "backends.h"

const Backend *chosenBackend(void) { return softwareDraws() ? softwareBackend() : webglBackend(); }

// blockscene's orbit as the page tells it (the canvas's live text): its own
// camera read for viewer.js, which calls these after each key.
#include "blockscene/blockscene.h"

#include <emscripten/emscripten.h>

extern "C" {

// 0, 1 or 2 for the x, y or z axis.
EMSCRIPTEN_KEEPALIVE int viewer_orbit_axis() { return blockscene::camera.axis; }
// Radians per idle call.
EMSCRIPTEN_KEEPALIVE double viewer_orbit_step() { return blockscene::camera.step; }
EMSCRIPTEN_KEEPALIVE double viewer_orbit_radius() { return blockscene::camera.radius; }

}

// beamscene to the window tests and the benchmark: its orbit code, its soak
// plan and the memory it may keep after a huge window.
#include "beamscene/beamscene.h"
#include "viewer_entry.h"

#include <string>

namespace {

window_harness::LookAt lookAtAfterIdles(std::uint64_t idles)
{
    beamscene::initCamera();
    beamscene::OrbitCamera c = beamscene::camera;
    for (std::uint64_t k = 0; k < idles; ++k)
        beamscene::advanceOrbit(c);
    return {c.eye.x, c.eye.y, c.eye.z, c.center.x, c.center.y, c.center.z, c.up.x, c.up.y, c.up.z};
}

const window_harness::ViewerEntryRegistration entry{{
    .name = "beamscene",
    .settings = &beamscene::settings,
    .lookAtAfterIdles = lookAtAfterIdles,
    .step = [] { beamscene::advanceOrbit(beamscene::camera); },
    // The browser soak runs the same plan, written again in settings.json
    // (soak) for the browser tests, which read no C++.
    .soak = window_harness::SoakPlan{
        10000, 4,
        {{"the usual step", "", 30000},
         {"radius brought to zero", std::string(10, 'i'), 10000},
         // 801 step units are about 7 radians a frame, past 2 pi.
         {"radius back, step of 801 units", std::string(10, 'm') + std::string(800, 'k'), 30000},
         {"step of -801 units", std::string(1602, 'j'), 30000}},
        // The faster viewer, so the soak's check of its judgement runs here.
        true},
    // The double-buffered window hands its buffers back.
    .imagesKeptAfterLargestWindow = 0,
}};

}  // namespace

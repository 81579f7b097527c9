// blockscene to the window tests and the benchmark: its orbit code, its soak
// plan and the memory it may keep after a huge window.
#include "blockscene/blockscene.h"
#include "viewer_entry.h"

#include <string>

namespace {

window_harness::LookAt lookAtAfterIdles(std::uint64_t idles)
{
    blockscene::OrbitCamera c = blockscene::initialCamera;
    for (std::uint64_t k = 0; k < idles; ++k)
        blockscene::advanceOrbit(c);
    return {double(c.eye.x),    double(c.eye.y),    double(c.eye.z),
            double(c.center.x), double(c.center.y), double(c.center.z),
            double(c.up.x),     double(c.up.y),     double(c.up.z)};
}

const window_harness::ViewerEntryRegistration entry{{
    .name = "blockscene",
    .settings = &blockscene::settings,
    .lookAtAfterIdles = lookAtAfterIdles,
    .step = [] { blockscene::advanceOrbit(blockscene::camera); },
    // The browser soak runs the same plan, written again in settings.json
    // (soak) for the browser tests, which read no C++.
    .soak = window_harness::SoakPlan{
        10000, 4,
        {{"the usual step", "", 30000},
         // 2^12 times the usual step is about 36 radians a frame, far past 2 pi.
         {"step doubled 12 times", std::string(12, 'j'), 30000},
         // Past 2^128 the step would overflow a float; the program stops short.
         {"step doubled 140 more times", std::string(140, 'j'), 40000}}},
    // The single-buffered window keeps two images of the largest window's
    // size (one a shared memory segment the X server reads) while it runs:
    // Mesa's llvmpipe, rasterizing on its threads, does not let them go when
    // the window shrinks (with LP_NUM_THREADS=0 it does; see
    // docs/measurements.md). A second huge window must reuse them.
    .imagesKeptAfterLargestWindow = 2,
}};

}  // namespace

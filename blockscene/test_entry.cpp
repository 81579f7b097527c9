// blockscene to the window tests and the benchmark: its orbit code, its soak
// plan (made from blockscene/settings.json, soak) and the memory it may keep
// after a huge window.
#include "blockscene/blockscene.h"
#include "blockscene/made/blockscene.soak.h"
#include "viewer_entry.h"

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
    .soak = window_harness::made::blocksceneSoak(),
    // The single-buffered window keeps two images of the largest window's
    // size (one a shared memory segment the X server reads) while it runs:
    // Mesa's llvmpipe, rasterizing on its threads, does not let them go when
    // the window shrinks (with LP_NUM_THREADS=0 it does; see
    // docs/measurements.md). A second huge window must reuse them.
    .imagesKeptAfterLargestWindow = 2,
}};

}  // namespace

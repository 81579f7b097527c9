// beamscene to the window tests and the benchmark: its orbit code, its soak
// plan (made from beamscene/settings.json, soak) and the memory it may keep
// after a huge window.
#include "beamscene/beamscene.h"
#include "beamscene/made/beamscene.soak.h"
#include "viewer_entry.h"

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
    .soak = window_harness::made::beamsceneSoak(),
    // The double-buffered window hands its buffers back.
    .imagesKeptAfterLargestWindow = 0,
}};

}  // namespace

// The orbit of each viewer of the tests, from its own sources
// (blockscene/orbit.cpp, beamscene/orbit.cpp).
#include "orbits.h"

#include "beamscene/beamscene.h"
#include "blockscene/blockscene.h"

#include <stdexcept>

namespace window_harness {

namespace {

// Replays a viewer's orbit by calling its own advanceOrbit once for each idle call, then widens
// the resulting camera to a LookAt of doubles. The two viewers have separate camera types, which
// the template reads through the same member names.
template <class Camera>
LookAt lookAtOf(const Camera &c)
{
    return {double(c.eye.x),    double(c.eye.y),    double(c.eye.z),
            double(c.center.x), double(c.center.y), double(c.center.z),
            double(c.up.x),     double(c.up.y),     double(c.up.z)};
}

}  // namespace

LookAt lookAtAfterIdles(const ViewerFacts &facts, std::uint64_t idles)
{
    if (facts.name == "blockscene") {
        blockscene::OrbitCamera c = blockscene::initialCamera;
        for (std::uint64_t k = 0; k < idles; ++k)
            blockscene::advanceOrbit(c);
        return lookAtOf(c);
    }
    if (facts.name == "beamscene") {
        beamscene::initCamera();
        // A copy is stepped, taken after initCamera has run, so the loop leaves the program's
        // global camera where it was.
        beamscene::OrbitCamera c = beamscene::camera;
        for (std::uint64_t k = 0; k < idles; ++k)
            beamscene::advanceOrbit(c);
        return lookAtOf(c);
    }
    throw std::invalid_argument("no orbit code for " + facts.name + " in tests/window/orbits.cpp");
}

}  // namespace window_harness

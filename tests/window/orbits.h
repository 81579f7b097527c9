// Each viewer's own orbit code, built into the tests: the camera a program
// should look from after so many idle calls.
#pragma once

#include "viewer_facts.h"

#include <cstdint>

namespace window_harness {

// The look-at (eye, centre, up) of a frame drawn after IDLES idle calls from
// the start with no key typed, stepped by the program's own advanceOrbit.
LookAt lookAtAfterIdles(const ViewerFacts &facts, std::uint64_t idles);

}  // namespace window_harness

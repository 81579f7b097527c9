// How both probes (the preloaded library and the glu32.dll under Wine) note
// one frame's look-at in the record they share with the test.
#pragma once

#include "look_at.h"
#include "viewer_probe.h"

#include <cmath>

namespace window_harness {

// v is the look-at's eye, centre and up, as gluLookAt takes them.
inline void recordLookAt(ProbeRecord &r, const double (&v)[9])
{
    double largest = r.largestMagnitude.load();
    for (double a : v) {
        if (std::isfinite(a) && std::fabs(a) > largest)
            largest = std::fabs(a);
    }
    r.largestMagnitude.store(largest);
    if (!lookAtIsDefined(v)) {
        if (r.badFrames.fetch_add(1) == 0)
            for (int i = 0; i < 9; ++i)
                r.firstBad[i].store(v[i]);
    }
    for (int i = 0; i < 9; ++i)
        r.lastLookAt[i].store(v[i]);
    r.lastLookAtIdles.store(r.idles.load());
    // Counted last, so a test that sees the count also sees the values.
    r.frames.fetch_add(1);
}

}  // namespace window_harness

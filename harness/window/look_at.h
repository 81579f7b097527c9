// Whether a look-at (eye, centre, up) defines a view: every value finite, the
// eye apart from the centre, and up not along the line of sight.
#pragma once

#include <cmath>

inline bool lookAtIsDefined(const double (&v)[9])
{
    for (const double a : v)
        if (!std::isfinite(a))
            return false;
    const double sx = v[3] - v[0], sy = v[4] - v[1], sz = v[5] - v[2];
    const double cx = sy * v[8] - sz * v[7], cy = sz * v[6] - sx * v[8], cz = sx * v[7] - sy * v[6];
    return (sx != 0 || sy != 0 || sz != 0) && (cx != 0 || cy != 0 || cz != 0);
}

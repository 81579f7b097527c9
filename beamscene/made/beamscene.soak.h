// beamscene's soak plan for the window tests, made by scripts/facts from
// its settings (beamscene/settings.json, soak; template
// harness/window/soak.h.in); edit those, not this. The browser's soak reads
// the same plan there, in idle steps where this counts frames.
#pragma once

#include "viewer_entry.h"

#include <optional>
#include <string>

namespace window_harness::made {

inline std::optional<SoakPlan> beamsceneSoak()
{
    return SoakPlan{
        .warmUpFrames = 10000,
        .warmUpExcursions = 4,
        .phases = {
            { "the usual step", std::string(), 30000 },
            { "radius brought to zero", std::string(10, 'i'), 10000 },
            { "radius back, step of 801 units", std::string(10, 'm') + std::string(800, 'k'), 30000 },
            { "step of -801 units", std::string(1602, 'j'), 30000 },
        },
        .checksTheJudgement = true,
    };
}

}  // namespace window_harness::made

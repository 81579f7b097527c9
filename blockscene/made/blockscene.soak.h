// blockscene's soak plan for the window tests, made by scripts/facts from
// its settings (blockscene/settings.json, soak; template
// harness/window/soak.h.in); edit those, not this. The browser's soak reads
// the same plan there, in idle steps where this counts frames.
#pragma once

#include "viewer_entry.h"

#include <optional>
#include <string>

namespace window_harness::made {

inline std::optional<SoakPlan> blocksceneSoak()
{
    return SoakPlan{
        .warmUpFrames = 10000,
        .warmUpExcursions = 4,
        .phases = {
            { "the usual step", std::string(), 30000 },
            { "step doubled 12 times", std::string(12, 'j'), 30000 },
            { "step doubled 140 more times", std::string(140, 'j'), 40000 },
        },
        .checksTheJudgement = false,
    };
}

}  // namespace window_harness::made

// hostile's soak plan for the window tests, made by scripts/facts from
// its settings (hostile/settings.json, soak; template
// harness/window/soak.h.in); edit those, not this. The browser's soak reads
// the same plan there, in idle steps where this counts frames.
#pragma once

#include "viewer_entry.h"

#include <optional>
#include <string>

namespace window_harness::made {

inline std::optional<SoakPlan> hostileSoak()
{
    return SoakPlan{
        .warmUpFrames = 100,
        .warmUpExcursions = 2,
        .phases = {
            { "no keys, \"quoted\" \\ and \077\077= too", std::string(), 10 },
            { "it's caf\303\251", std::string(3, '\'') + std::string(2, '\\'), 20 },
        },
        .checksTheJudgement = true,
    };
}

}  // namespace window_harness::made

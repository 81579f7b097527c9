// The long runs' growth judgement on memory figures shaped like real runs:
// beamscene's plateau that once failed the old check, and leaks.
#include "memory_growth.h"

#include <gtest/gtest.h>

namespace wintest {
namespace {

// Eight stretches of 7500 frames, as beamscene's later quarters give, from
// 22 944 kB, each growing by the kB given.
std::vector<MemoryStretch> stretches(const std::vector<long> &growthKiB)
{
    std::vector<MemoryStretch> out;
    MemoryReading at{10000, 22944};
    for (const long g : growthKiB) {
        const MemoryReading end{at.frame + 7500, at.kib + g};
        out.push_back({"stretch " + std::to_string(out.size() + 1), at, end});
        at = end;
    }
    return out;
}

TEST(MemoryGrowth, PlateausPassAndLeaksFail)
{
    struct Case {
        const char *what;
        std::vector<long> growthKiB;
        bool grows;
    };
    const Case cases[] = {
        {"flat", {0, 0, 4, 0, 0, 0, 0, 0}, false},
        // 22 944 to 26 944 kB in two steps, as Mesa's threads once took it on
        // a loaded machine, here even inside the judged stretches.
        {"two steps of 2 MB", {0, 2000, 0, 0, 0, 2000, 0, 0}, false},
        {"three steps of 4 MB and a wobble", {4096, 0, 4096, -300, 300, 0, 4096, 0}, false},
        // 256 bytes a frame is 1875 kB over 7500 frames.
        {"a leak of 256 bytes a frame", {1875, 1875, 1875, 1875, 1875, 1875, 1875, 1875}, true},
        {"the same leak, with a step and a trim", {1875, 6000, 1875, -500, 1875, 1875, 1875, 1875}, true},
        // 80 bytes a frame is 586 kB over 7500 frames, just over the bound.
        {"a leak of 80 bytes a frame", {586, 586, 586, 586, 586, 586, 586, 586}, true},
    };
    for (const Case &c : cases) {
        const GrowthVerdict v = judgeGrowth(stretches(c.growthKiB), 64);
        EXPECT_EQ(v.grows, c.grows) << c.what << ":\n" << v.description;
    }
}

TEST(MemoryGrowth, NoStretchIsAnError)
{
    EXPECT_THROW(judgeGrowth({}, 64), std::invalid_argument);
}

}  // namespace
}  // namespace wintest

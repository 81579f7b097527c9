// The long runs' growth judgement on memory figures shaped like real runs:
// one viewer's plateaus, one of which failed the check that counted from the
// end of the warm-up, and leaks, as they showed.
#include "memory_growth.h"

#include <gtest/gtest.h>

namespace window_harness {
namespace {

// Eight stretches of 7500 frames, as one viewer's later quarters give, from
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
        {"a block of 1 MB that comes and goes", {-1028, 1028, 0, -1028, 1028, 0, -1028, 1028}, false},
        // 22 944 to 26 944 kB in two steps, as Mesa's threads once took it on
        // a loaded machine, here even inside the judged stretches.
        {"two steps of 2 MB", {0, 2000, 0, 0, 0, 2000, 0, 0}, false},
        // As a healthy viewer once rose through one phase on a loaded machine.
        {"one phase rising by 4 MB", {0, 0, 0, 0, 2056, 2056, 0, 0}, false},
        // 256 bytes a frame is 1875 kB over 7500 frames.
        {"a leak of 256 bytes a frame", {1875, 1875, 1875, 1875, 1875, 1875, 1875, 1875}, true},
        // The planted leak as it once showed: hidden in the heap's holes for
        // two phases, then all at once.
        {"the same leak, in lumps", {0, 0, 0, 0, 4630, 10300, 2572, 0}, true},
        {"a leak of 200 bytes a frame", {1465, 1465, 1465, 1465, 1465, 1465, 1465, 1465}, true},
    };
    for (const Case &c : cases) {
        const GrowthVerdict v = judgeGrowth(stretches(c.growthKiB), 128);
        EXPECT_EQ(v.grows, c.grows) << c.what << ":\n" << v.description;
    }
}

TEST(MemoryGrowth, NoStretchIsAnError)
{
    EXPECT_THROW(judgeGrowth({}, 128), std::invalid_argument);
}

}  // namespace
}  // namespace window_harness

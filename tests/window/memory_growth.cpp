// The growth judgement of the long runs.
#include "memory_growth.h"

#include <cstdio>
#include <stdexcept>

namespace window_harness {

// Turns memory readings in kB into bytes gained per frame, for one stretch and for all of them
// pooled, and compares the pooled rate with a bound. A stretch must not end on a lower frame than
// it started, since the frame counts are unsigned.
double MemoryStretch::bytesPerFrame() const
{
    const double frames = double(end.frame - start.frame);
    return frames > 0 ? double(end.kib - start.kib) * 1024.0 / frames : 0.0;
}

GrowthVerdict judgeGrowth(const std::vector<MemoryStretch> &stretches, double boundBytesPerFrame)
{
    if (stretches.empty())
        throw std::invalid_argument("no stretch of frames to judge memory growth over");
    double grownBytes = 0, frames = 0;
    std::string description;
    for (const MemoryStretch &s : stretches) {
        // Signed, so a stretch that shrank offsets one that grew.
        grownBytes += double(s.end.kib - s.start.kib) * 1024.0;
        frames += double(s.end.frame - s.start.frame);
        char line[200];
        std::snprintf(line, sizeof line, "  %s: frames %llu to %llu, %ld kB -> %ld kB, %+.0f bytes a frame\n",
                      s.what.c_str(), static_cast<unsigned long long>(s.start.frame),
                      static_cast<unsigned long long>(s.end.frame), s.start.kib, s.end.kib,
                      s.bytesPerFrame());
        description += line;
    }
    const double rate = frames > 0 ? grownBytes / frames : 0.0;
    char verdict[160];
    std::snprintf(verdict, sizeof verdict, "all together %+.0f bytes a frame over %.0f frames, bound %.0f\n",
                  rate, frames, boundBytesPerFrame);
    // Only a rate above the bound counts as growth: 4000 kB over 60000 frames is about 68 bytes a
    // frame and passes a bound of 128.
    return {rate > boundBytesPerFrame, rate, description + "  " + verdict};
}

}  // namespace window_harness

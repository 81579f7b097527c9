// The growth judgement of the long runs.
#include "memory_growth.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace wintest {

double MemoryStretch::bytesPerFrame() const
{
    const double frames = double(end.frame - start.frame);
    return frames > 0 ? double(end.kib - start.kib) * 1024.0 / frames : 0.0;
}

GrowthVerdict judgeGrowth(const std::vector<MemoryStretch> &stretches, double boundBytesPerFrame)
{
    if (stretches.empty())
        throw std::invalid_argument("no stretch of frames to judge memory growth over");
    std::vector<double> rates;
    std::string description;
    for (const MemoryStretch &s : stretches) {
        rates.push_back(s.bytesPerFrame());
        char line[200];
        std::snprintf(line, sizeof line, "  %s: frames %llu to %llu, %ld kB -> %ld kB, %+.0f bytes a frame\n",
                      s.what.c_str(), static_cast<unsigned long long>(s.start.frame),
                      static_cast<unsigned long long>(s.end.frame), s.start.kib, s.end.kib,
                      s.bytesPerFrame());
        description += line;
    }
    std::sort(rates.begin(), rates.end());
    const double middle = rates[(rates.size() - 1) / 2];
    char verdict[160];
    std::snprintf(verdict, sizeof verdict,
                  "middle stretch %+.0f bytes a frame, bound %.0f, over %zu stretches\n", middle,
                  boundBytesPerFrame, rates.size());
    return {middle > boundBytesPerFrame, middle, description + "  " + verdict};
}

}  // namespace wintest

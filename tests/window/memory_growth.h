// Whether a program's resident memory grows with the frames it draws. A long
// run is judged over stretches of frames late in each of its phases, never
// from the end of a warm-up: a level memory settles on once (Mesa's threads
// reach a higher one on a loaded machine, in steps as a phase begins) is no
// leak, while a leak grows in every stretch.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

struct MemoryReading {
    std::uint64_t frame;  // frames drawn when it was read
    long kib;             // a /proc/PID/smaps_rollup figure, in kB
};

// Memory at the start and at the end of one stretch of frames.
struct MemoryStretch {
    std::string what;
    MemoryReading start, end;
    double bytesPerFrame() const;
};

struct GrowthVerdict {
    bool grows;
    double bytesPerFrame;  // the judged figure: the middle stretch's
    std::string description;  // every stretch's growth, for the log and failures
};

// Sorts the stretches by growth per frame and takes the middle one (the lower
// of the two middle ones for an even count): memory grows if that one grew by
// more than the bound. A step falls in one stretch and a few steps in fewer
// than half of them, while a leak lifts every stretch.
GrowthVerdict judgeGrowth(const std::vector<MemoryStretch> &stretches, double boundBytesPerFrame);

}  // namespace wintest

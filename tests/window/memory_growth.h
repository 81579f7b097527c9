// Whether a program's resident memory grows with the frames it draws. A long
// run is judged over the later half of each of its phases, never from the end
// of a warm-up: a level memory settles on once (Mesa's threads reach a higher
// one on a loaded machine, in steps as a phase begins) is no leak, while a
// leak goes on growing in every phase.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace window_harness {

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
    double bytesPerFrame;  // the judged figure: all the stretches' growth over all their frames
    std::string description;  // every stretch's growth, for the log and failures
};

// Memory grows if, over all the stretches together, it grew by more than the
// bound for each frame drawn in them. Taken together, because resident
// memory moves in lumps: a small leak first fills holes in the heap and
// shows only when the heap itself must grow, in one stretch or two.
GrowthVerdict judgeGrowth(const std::vector<MemoryStretch> &stretches, double boundBytesPerFrame);

}  // namespace window_harness

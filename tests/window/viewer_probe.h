// The record that the probe library, preloaded into a viewer, keeps in memory
// shared with the test: frames drawn, camera values, keys handled.
#pragma once

#include <atomic>
#include <cstdint>

namespace wintest {

// The descriptor of the shared record, as the environment variable's value.
inline constexpr const char *probeFdVariable = "VIEWER_PROBE_FD";

struct ProbeRecord {
    // gluLookAt calls: both viewers make exactly one per frame.
    std::atomic<std::uint64_t> frames;
    // Frames whose look-at defined no view: a non-finite value, the eye on
    // the centre, or up along the line of sight.
    std::atomic<std::uint64_t> badFrames;
    std::atomic<double> firstBad[9];  // eye, centre, up of the first bad frame
    std::atomic<double> largestMagnitude;  // over all finite arguments so far
    // Calls of the program's GLUT keyboard handler, and how often each byte
    // reached it.
    std::atomic<std::uint64_t> keys;
    std::atomic<std::uint64_t> keyCounts[256];
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<double>::is_always_lock_free,
              "the record is shared between processes, so it needs lock-free atomics");

}  // namespace wintest

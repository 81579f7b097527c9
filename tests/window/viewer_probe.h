// The record that the probe library, preloaded into a viewer, keeps in memory
// shared with the test: frames drawn, camera values, keys handled.
#pragma once

#include <atomic>
#include <cstdint>

namespace wintest {

// The descriptor of the shared record, as the environment variable's value.
inline constexpr const char *probeFdVariable = "VIEWER_PROBE_FD";
// Or a file holding the record, for a script that reads it (frames, the
// first field, is a native 64-bit count at offset 0).
inline constexpr const char *probeFileVariable = "VIEWER_PROBE_FILE";

struct ProbeRecord {
    // gluLookAt calls: both viewers make exactly one per frame.
    std::atomic<std::uint64_t> frames;
    // Calls of the program's GLUT idle handler made so far.
    std::atomic<std::uint64_t> idles;
    // Once the program has made this many idle calls (0: never), the probe
    // makes no more, so its camera and picture stay as they are after
    // exactly that many; GLUT's later idle calls are counted as withheld.
    std::atomic<std::uint64_t> holdAfterIdles;
    std::atomic<std::uint64_t> withheldIdles;
    // The last frame's look-at (eye, centre, up) and the idle calls before it.
    std::atomic<double> lastLookAt[9];
    std::atomic<std::uint64_t> lastLookAtIdles;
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

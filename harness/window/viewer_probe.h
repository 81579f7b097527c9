// The record that the probes (the preloaded library, and the glu32.dll under
// Wine) keep in memory shared with the harness: frames drawn and when they
// ended, camera values, keys handled. Declared here only: the probes, the
// harness and every tool built on it include this header.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace window_harness {

// The probe's environment: the descriptor of the shared record (the harness
// passes it as descriptor 3), and the library the harness preloads.
inline constexpr const char *probeFdVariable = "VIEWER_PROBE_FD";
inline constexpr const char *probeLibraryVariable = "VIEWER_PROBE_LIBRARY";

// End times are kept for this many first frames.
inline constexpr std::size_t timedFrames = 256;

struct ProbeRecord {
    // gluLookAt calls: both viewers make exactly one per frame.
    std::atomic<std::uint64_t> frames;
    // Calls of the program's GLUT idle handler made so far.
    std::atomic<std::uint64_t> idles;
    // Once the program has made this many idle calls (0: never), the probe
    // makes no more, so its camera and picture stay as they are after
    // exactly that many. Each idle call GLUT makes then is withheld, and the
    // probe notes the idle calls made at that moment, once the X server has
    // all the program's requests: a hold is in force, its picture on the
    // server, when heldAtIdles reaches holdAfterIdles.
    std::atomic<std::uint64_t> holdAfterIdles;
    std::atomic<std::uint64_t> heldAtIdles;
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
    // Frames ended (the flush or swap that ends a frame; the preloaded probe
    // only), and CLOCK_MONOTONIC nanoseconds at the end of each of the first
    // timedFrames. The first is taken after glFinish: the first picture is
    // then complete.
    std::atomic<std::uint64_t> framesEnded;
    std::atomic<std::int64_t> frameEndNs[timedFrames];
    // Idle calls withheld so far (each after GLUT has handled the events
    // before it and drawn what they asked for).
    std::atomic<std::uint64_t> withheldIdles;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
                  std::atomic<double>::is_always_lock_free,
              "the record is shared between processes, so it needs lock-free atomics");

// The layout is fixed: the glu32.dll probe is built by another compiler
// (MinGW's) than the harness that reads its record, so both must find each
// field at the same offset. Every field is 8 bytes, in this order.
static_assert(sizeof(std::atomic<std::uint64_t>) == 8 && sizeof(std::atomic<double>) == 8 &&
              sizeof(std::atomic<std::int64_t>) == 8);
static_assert(offsetof(ProbeRecord, frames) == 0 && offsetof(ProbeRecord, idles) == 8 &&
              offsetof(ProbeRecord, holdAfterIdles) == 16 && offsetof(ProbeRecord, heldAtIdles) == 24 &&
              offsetof(ProbeRecord, lastLookAt) == 32 && offsetof(ProbeRecord, lastLookAtIdles) == 104 &&
              offsetof(ProbeRecord, badFrames) == 112 && offsetof(ProbeRecord, firstBad) == 120 &&
              offsetof(ProbeRecord, largestMagnitude) == 192 && offsetof(ProbeRecord, keys) == 200 &&
              offsetof(ProbeRecord, keyCounts) == 208 && offsetof(ProbeRecord, framesEnded) == 2256 &&
              offsetof(ProbeRecord, frameEndNs) == 2264 &&
              offsetof(ProbeRecord, withheldIdles) == 2264 + 8 * timedFrames);
static_assert(sizeof(ProbeRecord) == 2272 + 8 * timedFrames);

}  // namespace window_harness

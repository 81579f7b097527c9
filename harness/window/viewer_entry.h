// What a viewer's own folder tells the window tests and the benchmark beyond
// its table: its orbit code, its soak plan and the memory it may keep after a
// huge window. Each viewer states its own in NAME/test_entry.cpp, its soak
// plan made from its settings (NAME/settings.json, soak; the header
// NAME/made/NAME.soak.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ViewerSettings;  // viewer/frame.h

namespace window_harness {

// The nine arguments of a gluLookAt: eye, centre, up.
using LookAt = std::array<double, 9>;

// One stretch of a soak: the keys typed as it begins, then so many frames.
struct SoakPhase {
    std::string what;
    std::string keys;
    std::uint64_t frames;
};

// The warm-up (frames, and full-size excursions among them) and the phases.
struct SoakPlan {
    std::uint64_t warmUpFrames;
    int warmUpExcursions;
    std::vector<SoakPhase> phases;
    // The soak's check of its own judgement (a planted leak) runs on this
    // plan: set on one viewer's, the fastest's, to keep the check short.
    bool checksTheJudgement = false;
};

struct ViewerEntry {
    std::string name;  // the program's, as in viewers.json
    const ViewerSettings *settings;
    // The look-at of a frame drawn after IDLES idle calls from the start with
    // no key typed, stepped by the program's own advanceOrbit.
    LookAt (*lookAtAfterIdles)(std::uint64_t idles);
    void (*step)();  // one step of the program's running camera
    std::optional<SoakPlan> soak;  // empty: the soak cannot judge it
    // How many images of the largest window's size the program may keep once
    // back at its own size; empty: the large-window test cannot judge it.
    std::optional<int> imagesKeptAfterLargestWindow;
};

// The entry of that name, or null when no folder registered one.
const ViewerEntry *viewerEntry(const std::string &name);

// Registers an entry at start: a static object of NAME/test_entry.cpp.
struct ViewerEntryRegistration {
    explicit ViewerEntryRegistration(ViewerEntry entry);
};

}  // namespace window_harness

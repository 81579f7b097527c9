// The orbit of each viewer of the tests, from its own sources through its
// folder's entry (NAME/test_entry.cpp).
#include "orbits.h"

#include <stdexcept>

namespace window_harness {

LookAt lookAtAfterIdles(const ViewerFacts &facts, std::uint64_t idles)
{
    if (const ViewerEntry *entry = viewerEntry(facts.name))
        return entry->lookAtAfterIdles(idles);
    throw std::invalid_argument("no orbit code for " + facts.name + ": its entry, " + facts.name +
                                "/test_entry.cpp, is missing or not built");
}

}  // namespace window_harness

// The window tests run every viewer the harness knows: that is every
// program of viewers.json, so none is left out of them without a word.
#include "viewer_facts.h"
#include "viewer_facts_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HarnessViewers, AreTheProgramsOfTheTableInItsOrder)
{
    std::string listed, known;
    for (const facts::Viewer *v : facts::viewers)
        listed += std::string(listed.empty() ? "" : " ") + v->program;
    for (const wintest::ViewerFacts &v : wintest::allViewers())
        known += (known.empty() ? "" : " ") + v.name;
    EXPECT_EQ(known, listed) << "viewers.json lists " << listed << "; the harness knows " << known
                             << " (harness/viewer_facts.cpp)";
}

}  // namespace

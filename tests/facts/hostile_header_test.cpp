// The C++ headers made from the hostile table compile and hold each fact
// byte for byte as the table (tests/facts/hostile/hostile/facts.json) and
// its settings (settings.json beside it) have it.
#include "hostile.soak.h"
#include "viewer_facts_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostileFactsHeader, HoldsEachFactAsTheTableWritesIt)
{
    const facts::Viewer &v = facts::hostile;
    EXPECT_STREQ(v.title, "Say \"hi\" & <b>bye</b>");
    // A \x escape takes in every hex digit that follows it, so the literal is split to keep the 2
    // out of \xB1. The header's octal \261 needs no split, since an octal escape ends after three
    // digits.
    EXPECT_STREQ(v.scene, ".a dot first, 'quotes', \"doubles\", a \\ and <tags> & more, caf\xC3\xA9 \xC2\xB1" "2 -3");
    EXPECT_STREQ(v.backgroundWords, "night-blue \\fB");
    EXPECT_STREQ(v.colours[0].words, "it's \"odd\" \\ <red> & $x");
    EXPECT_EQ(v.keys[0].key, '\'');
    EXPECT_STREQ(v.keys[0].words, "stop \"now\" & <here>");
    EXPECT_EQ(v.keys[1].key, '\\');
    EXPECT_EQ(v.keys[1].step.value, 0.01);
    EXPECT_STREQ(v.keys[2].ownWords, "orbit about the . axis");
    EXPECT_STREQ(v.stopKeys, "'");
    EXPECT_EQ(v.goKey, '\\');
    EXPECT_EQ(v.width, 640);
    EXPECT_EQ(v.height, 480);
    EXPECT_FLOAT_EQ(v.background[1], 0.25f);
    EXPECT_STREQ(facts::version, "0.1.0");
}

TEST(HostileSoakHeader, HoldsThePlanAsTheSettingsWriteIt)
{
    const std::optional<window_harness::SoakPlan> plan = window_harness::made::hostileSoak();
    // Fatal, because the lines below dereference the plan.
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->warmUpFrames, 100u);
    EXPECT_EQ(plan->warmUpExcursions, 2);
    EXPECT_TRUE(plan->checksTheJudgement);
    // Fatal too, as phases[0] and phases[1] are indexed next.
    ASSERT_EQ(plan->phases.size(), 2u);
    EXPECT_EQ(plan->phases[0].what, "no keys, \"quoted\" \\ and ?\?= too");
    EXPECT_EQ(plan->phases[0].keys, "");
    EXPECT_EQ(plan->phases[0].frames, 10u);
    EXPECT_EQ(plan->phases[1].what, "it's caf\xC3\xA9");
    // Three quotes, then two backslashes: the header joins two repeated-character strings.
    EXPECT_EQ(plan->phases[1].keys, "'''\\\\");
    EXPECT_EQ(plan->phases[1].frames, 20u);
}

}  // namespace

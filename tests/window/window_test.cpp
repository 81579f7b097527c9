// Each viewer in a real window on its own Xvfb: the window, the picture, the
// keys that stop and restart the orbit, the held orbit's camera, resizing.
#include "orbits.h"
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace window_harness {
namespace {

class ViewerWindow : public testing::TestWithParam<ViewerFacts> {};

TEST_P(ViewerWindow, OpensOneWindowTitledAtItsOwnSize)
{
    const ViewerFacts &facts = GetParam();
    ViewerRun run(facts);

    const std::vector<XWindow> titled = run.x().windowsTitled(facts.title);
    EXPECT_EQ(titled.size(), 1u) << "windows titled \"" << facts.title << "\" (title from " << facts.factsFile << ")";
    const Geometry g = run.x().geometry(run.window());
    EXPECT_EQ(g.width, facts.width) << "window is " << g.describe() << " (size from " << facts.factsFile << ")";
    EXPECT_EQ(g.height, facts.height) << "window is " << g.describe() << " (size from " << facts.factsFile << ")";
    EXPECT_TRUE(run.x().viewable(run.window())) << "the window is not mapped";
}

TEST_P(ViewerWindow, DrawsItsSceneOnItsBackground)
{
    const ViewerFacts &facts = GetParam();
    ViewerRun run(facts);
    run.place();

    EXPECT_TRUE(showsScene(run.freshGrab(), facts));
}

TEST_P(ViewerWindow, KeysFreezeAndRestartThePicture)
{
    const ViewerFacts &facts = GetParam();
    ViewerRun run(facts);
    run.place();
    ASSERT_TRUE(keepsMoving(run)) << "before any key";

    std::string typed;
    for (const KeyStep &step : facts.keyScript) {
        run.type(step.keys);
        typed += step.keys;
        if (step.moving)
            EXPECT_TRUE(keepsMoving(run)) << "after typing \"" << typed << "\" (course from "
                                          << facts.factsFile << ")";
        else
            EXPECT_TRUE(staysStill(run)) << "after typing \"" << typed << "\" (course from "
                                         << facts.factsFile << ")";
    }
}

// The probe's hold: after exactly the idle calls asked for, the program's
// camera is the orbit's after that many, and the picture stays still.
TEST_P(ViewerWindow, HeldAfterIdleCallsShowsTheCameraOfThatMany)
{
    const ViewerFacts &facts = GetParam();
    constexpr std::uint64_t idleCalls = 300;
    LaunchOptions options;
    options.holdAfterIdles = idleCalls;
    ViewerRun run(facts, options);
    run.place();
    run.waitHeld();

    EXPECT_EQ(run.idles(), idleCalls);
    const LookAt expected = lookAtAfterIdles(facts, idleCalls), observed = run.lastLookAt();
    for (size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(observed[k], expected[k]) << std::hexfloat << "look-at argument " << k;
    const std::uint64_t frames = run.frames();
    const Image first = run.heldGrab();
    EXPECT_TRUE(showsScene(first, facts));
    EXPECT_TRUE(run.heldGrab() == first) << "the held picture changed";
    EXPECT_EQ(run.frames(), frames) << "frames drawn while held";

    run.holdAfter(0);
    EXPECT_TRUE(keepsMoving(run)) << "after the hold is released";
}

// With the orbit frozen, a window twice as wide or twice as tall as its
// shorter side shows the same picture in its middle: the same scale,
// centred, undistorted (tests/window/proportions_test.cpp plants the faults).
TEST_P(ViewerWindow, WideAndTallWindowsShowTheSamePictureInTheirMiddle)
{
    const ViewerFacts &facts = GetParam();
    LaunchOptions roomForTall;
    roomForTall.screenHeight = std::max(1280, 2 * std::min(facts.width, facts.height) + 200);
    ViewerRun run(facts, roomForTall);
    run.place();
    run.type(facts.freezeKeys);
    const std::optional<Image> original = settledGrab(run);
    ASSERT_TRUE(original) << "the frozen picture keeps changing";

    for (const WindowSize &size : sizesKeepingTheShorterSide(facts.width, facts.height)) {
        run.resize(size.width, size.height);
        const std::optional<Image> resized = settledGrab(run);
        ASSERT_TRUE(resized) << size.name << ": the frozen picture keeps changing";
        ASSERT_EQ(resized->width, size.width) << size.name;
        ASSERT_EQ(resized->height, size.height) << size.name;
        EXPECT_TRUE(showsTheSameMiddle(*original, *resized))
            << size.name << " " << size.width << "x" << size.height << " (saved as "
            << savePicture(*original, "original") << " and " << savePicture(*resized, size.name) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerWindow, testing::ValuesIn(allViewers()), viewerTestName);

}  // namespace
}  // namespace window_harness

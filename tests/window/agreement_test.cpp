// The programs the tests run (another platform's build, through its launcher)
// against those built with the tests: after the same idle calls the same
// camera bit for bit, and the same picture but where an edge moves a pixel.
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <iostream>

namespace window_harness {
namespace {

// Camera states compared, as idle calls from the start. The first lies well
// past the frames that placing the window waits for, even for a fast program.
constexpr std::uint64_t idleStages[] = {150, 200, 300};

// llvmpipe compiles its shaders for the machine it runs on, so another
// platform's rounding may put a vertex on the other side of a pixel centre
// and a pixel on an edge may take its neighbour's colour. Measured between
// the amd64 programs and the arm64 ones under qemu: every pixel identical at
// each stage above.
constexpr double minimumIdenticalShare = 0.99;

bool colourWithinAPixel(const Image &picture, int x, int y, Rgb colour)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < picture.width && ny < picture.height &&
                picture.at(nx, ny).near(colour, colourTolerance))
                return true;
        }
    return false;
}

struct Agreement {
    size_t identical = 0;
    size_t offEdges = 0;  // differing pixels whose colour is not beside them in the other picture
    std::string firstOffEdge;
};

Agreement compare(const Image &expected, const Image &observed)
{
    Agreement a;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const Rgb e = expected.at(x, y), o = observed.at(x, y);
            if (e.near(o, 0)) {
                ++a.identical;
            } else if (!colourWithinAPixel(expected, x, y, o) || !colourWithinAPixel(observed, x, y, e)) {
                if (a.offEdges++ == 0)
                    a.firstOffEdge = "(" + std::to_string(x) + ", " + std::to_string(y) + "): expected " +
                                     e.describe() + ", observed " + o.describe();
            }
        }
    return a;
}

class BuildAgreement : public testing::TestWithParam<ViewerFacts> {};

TEST_P(BuildAgreement, SameCameraBitForBitAndPictureButForEdgesAfterIdleCalls)
{
    const ViewerFacts &facts = GetParam();
    const ViewerFacts &reference = builtWithTests(facts);
    LaunchOptions options;
    options.holdAfterIdles = idleStages[0];
    ViewerRun expectedRun(reference, options);
    expectedRun.place();
    ViewerRun observedRun(facts, options);
    observedRun.place();

    for (const std::uint64_t idles : idleStages) {
        SCOPED_TRACE("after " + std::to_string(idles) + " idle calls");
        expectedRun.holdAfter(idles);
        observedRun.holdAfter(idles);
        const Image expected = expectedRun.heldGrab(), observed = observedRun.heldGrab();
        ASSERT_EQ(expectedRun.idles(), idles) << "reference: " << expectedRun.diagnostics();
        ASSERT_EQ(observedRun.idles(), idles) << observedRun.diagnostics();

        const LookAt e = expectedRun.lastLookAt(), o = observedRun.lastLookAt();
        for (size_t k = 0; k < e.size(); ++k)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(o[k]), std::bit_cast<std::uint64_t>(e[k]))
                << std::hexfloat << "look-at argument " << k << ": expected " << e[k] << ", observed "
                << o[k];

        ASSERT_EQ(observed.width, expected.width);
        ASSERT_EQ(observed.height, expected.height);
        const Agreement a = compare(expected, observed);
        const size_t total = expected.pixels.size();
        char share[64];
        std::snprintf(share, sizeof share, "%.3f %%", 100.0 * double(a.identical) / double(total));
        std::cout << facts.name << " after " << idles << " idle calls: " << a.identical << " of " << total
                  << " pixels identical (" << share << "), " << a.offEdges << " off an edge\n";
        RecordProperty("identical_pixels_after_" + std::to_string(idles), share);
        const bool agrees = a.offEdges == 0 && double(a.identical) >= minimumIdenticalShare * double(total);
        EXPECT_EQ(a.offEdges, 0u) << "first: " << a.firstOffEdge;
        EXPECT_GE(double(a.identical), minimumIdenticalShare * double(total)) << share << " identical";
        if (!agrees) {
            std::cout << "pictures: " << savePicture(expected, facts.name + "-reference-" + std::to_string(idles))
                      << " " << savePicture(observed, facts.name + "-observed-" + std::to_string(idles)) << "\n";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Viewers, BuildAgreement, testing::ValuesIn(allViewers()), viewerTestName);

}  // namespace
}  // namespace window_harness

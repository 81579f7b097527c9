// Still, moving and scene-present judgements for the window tests.
#include "picture_checks.h"

#include <algorithm>

#include <thread>

namespace window_harness {

// Judges a running viewer by its grabbed pictures and by the probe's record, and returns assertion
// results whose messages carry the figures and the names of saved pictures. The stillness check
// rests on settledGrab, the movement check on grabs several frames apart, and the resize check on
// the middle square that two window shapes share.
testing::AssertionResult stillRunning(ViewerRun &run)
{
    if (run.process().running())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "expected the program to run on\n" << run.diagnostics();
}

testing::AssertionResult cameraStayedValid(const ViewerRun &run)
{
    const ProbeRecord &p = run.probe();
    // Loaded once, so that the decision and the number in the message agree while the program may
    // still be drawing.
    const std::uint64_t bad = p.badFrames.load();
    if (bad == 0)
        return testing::AssertionSuccess() << p.frames.load() << " frames with a sound camera";
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << bad << " of " << p.frames.load()
            << " frames had a look-at that defines no view; the first had"
            << " eye, centre, up =";
    for (const std::atomic<double> &v : p.firstBad)
        failure << " " << v.load();
    return failure;
}

testing::AssertionResult showsScene(const Image &picture, const ViewerFacts &facts)
{
    // Collects every shortfall before judging, so one failure lists all the colours that are
    // missing.
    std::string missing;
    // The background must match exactly; the scene's colours below are allowed colourTolerance.
    const size_t background = picture.count(facts.background, 0);
    if (background < facts.minimumBackgroundPixels)
        missing += "\n  background " + facts.background.describe() + ": expected at least " +
                   std::to_string(facts.minimumBackgroundPixels) + " pixels, saw " +
                   std::to_string(background);
    for (const SceneColour &c : facts.sceneColours) {
        const size_t n = picture.count(c.colour, colourTolerance);
        if (n < c.minimumPixels)
            missing += "\n  " + c.name + " " + c.colour.describe() + ": expected at least " +
                       std::to_string(c.minimumPixels) + " pixels, saw " + std::to_string(n);
    }
    if (missing.empty())
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << facts.name << " picture " << picture.width << "x"
                                       << picture.height << " lacks its scene (saved as "
                                       << savePicture(picture, "scene")
                                       << "; the colours, the background and their shares of the window from "
                                       << facts.factsFile << "):" << missing;
}

// Grabs until two in a row are identical, comparing each with the one just before it. After eleven
// grabs without such a pair it gives up and returns nothing.
std::optional<Image> settledGrab(ViewerRun &run)
{
    Image previous = run.freshGrab();
    for (int attempt = 0; attempt < 10; ++attempt) {
        Image next = run.freshGrab();
        if (next == previous)
            return next;
        previous = std::move(next);
    }
    return std::nullopt;
}

// Takes one settled picture as the reference and compares four later ones with it, not with each
// other, so a slow drift adds up and shows.
testing::AssertionResult staysStill(ViewerRun &run, std::chrono::milliseconds over)
{
    const std::optional<Image> first = settledGrab(run);
    if (!first)
        return testing::AssertionFailure()
               << "expected a still picture, but no two grabs a frame apart agreed";
    const std::uint64_t startFrame = run.frames();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 1; i <= 4; ++i) {
        // Waits are measured from the start, so time spent grabbing does not add to them: over
        // 1000 ms the checks fall due at 250, 500, 750 and 1000 ms.
        std::this_thread::sleep_until(start + over * i / 4);
        const std::optional<Image> later = settledGrab(run);
        if (!later || !(*later == *first)) {
            // If no grab settled there is no picture to report, so a new one is taken for the
            // message.
            const Image seen = later ? *later : run.freshGrab();
            return testing::AssertionFailure()
                   << "expected the picture to stay still, but after " << (run.frames() - startFrame)
                   << " frames " << countDifferent(*first, seen) << " of " << seen.pixels.size()
                   << " pixels had changed (saved as " << savePicture(*first, "still-first")
                   << " and " << savePicture(seen, "still-later") << ")";
        }
    }
    return testing::AssertionSuccess() << "still over " << (run.frames() - startFrame) << " frames";
}

testing::AssertionResult keepsMoving(ViewerRun &run)
{
    std::vector<Image> grabs;
    for (int i = 0; i < 3; ++i) {
        run.waitFrames(5);
        grabs.push_back(run.freshGrab());
    }
    // Compares every pair, 0-1, 0-2 and 1-2, so a picture that only flips between two states fails
    // as well.
    for (size_t i = 0; i < grabs.size(); ++i)
        for (size_t j = i + 1; j < grabs.size(); ++j)
            if (grabs[i] == grabs[j])
                return testing::AssertionFailure()
                       << "expected a moving picture, but grabs " << i << " and " << j
                       << " at least seven frames apart were identical (saved as "
                       << savePicture(grabs[i], "moving") << ")";
    return testing::AssertionSuccess();
}

size_t edgeAllowance(const Image &picture)
{
    // One pixel in 500: a 400x400 square of 160000 pixels may differ in 320.
    return picture.pixels.size() / 500;
}

Image middle(const Image &picture, int width, int height)
{
    // An odd leftover pixel falls to the right or bottom. Asking for more than the picture holds
    // makes crop throw.
    return picture.crop((picture.width - width) / 2, (picture.height - height) / 2, width, height);
}

std::vector<WindowSize> sizesKeepingTheShorterSide(int width, int height)
{
    // For 600x400 this gives 800x400, 400x800 and then 600x400, so a caller that goes through them
    // in order ends at the size it began with.
    const int side = std::min(width, height);
    return {{"wide", 2 * side, side}, {"tall", side, 2 * side}, {"original", width, height}};
}

testing::AssertionResult showsTheSameMiddle(const Image &original, const Image &resized)
{
    const int side = std::min(original.width, original.height);
    // Checked before cropping: with a shorter side below this one, middle would throw instead of
    // reporting a failure.
    if (std::min(resized.width, resized.height) != side)
        return testing::AssertionFailure() << "the " << resized.width << "x" << resized.height
                                           << " picture's shorter side is not the " << original.width << "x"
                                           << original.height << " one's";
    const Image square = middle(original, side, side);
    const size_t differing = countDifferent(square, middle(resized, side, side), colourTolerance);
    // The allowance is taken from the square compared, not from the whole picture, which would
    // permit more.
    const size_t allowed = edgeAllowance(square);
    if (differing > allowed)
        return testing::AssertionFailure() << differing << " pixels of the middle " << side << "x" << side
                                           << " differ from the " << original.width << "x" << original.height
                                           << " picture's, more than the " << allowed << " along edges";
    return testing::AssertionSuccess() << differing << " of the middle's pixels differ";
}

std::string viewerTestName(const testing::TestParamInfo<ViewerFacts> &param)
{
    return param.param.name;
}

std::string savePicture(const Image &picture, const std::string &what)
{
    // Null when no test is running, hence the plain name below.
    const testing::TestInfo *test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr
                           ? std::string(test->test_suite_name()) + "." + test->name()
                           : std::string("picture");
    // Parameterized tests have slashes in their names, which would otherwise be read as
    // directories.
    for (char &c : name)
        if (c == '/')
            c = '_';
    // A relative path, so the file lands in the working directory; a second save from the same
    // test with the same label replaces the first.
    const std::string path = name + "-" + what + ".ppm";
    picture.save(path);
    return path;
}

}  // namespace window_harness

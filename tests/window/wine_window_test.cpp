// Window checks of the Windows programs under Wine that the shared window
// tests cannot make there: the probe glu32.dll sees frames and keys but not
// GLUT's idle calls, which are inside the program's static freeglut, so the
// orbit cannot be held after a given number of them; and freeglut on Windows
// words its failure without a display differently.
#include "orbits.h"
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>

namespace window_harness {
namespace {

class WineWindow : public testing::TestWithParam<ViewerFacts> {};

// Under Wine's null display driver freeglut cannot create its window.
TEST_P(WineWindow, WithoutADisplayExitsWithStatusOneAndAMessage)
{
    const ViewerFacts &facts = GetParam();
    ChildProcess program(commandOf(facts), viewerEnvironment());

    const std::optional<ExitStatus> status = program.waitFor(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "still running 30 s after start without a display";
    EXPECT_TRUE(status->exited && status->code == 1) << "expected exit status 1, got " << status->describe();
    const std::string expected = "Failed to create a window (" + facts.title + ")";
    EXPECT_NE(program.standardError().find(expected), std::string::npos)
        << "expected \"" << expected << "\" on stderr, got \"" << program.standardError() << "\"";
}

// The idle calls after which the orbit's camera is the one observed, found
// by stepping the program's own orbit code; the platform's sin and cos may
// differ from glibc's in the last bits, hence the tolerance.
std::optional<std::uint64_t> idlesOf(const ViewerFacts &facts, const LookAt &observed, std::uint64_t most)
{
    for (std::uint64_t k = 0; k <= most; ++k) {
        const LookAt v = lookAtAfterIdles(facts, k);
        bool same = true;
        for (size_t i = 0; i < v.size() && same; ++i)
            same = std::fabs(v[i] - observed[i]) <= 1e-9 * std::max(1.0, std::fabs(v[i]));
        if (same)
            return k;
    }
    return std::nullopt;
}

// The Windows program stopped by its key, against the program built with the
// tests held after as many idle calls, each at its own size on its own Xvfb.
TEST_P(WineWindow, PictureAgreesWithTheLinuxProgramsAtTheSameCamera)
{
    const ViewerFacts &facts = GetParam();
    ViewerRun wine(facts);
    wine.place();
    wine.type(facts.freezeKeys);
    const std::optional<Image> windows = settledGrab(wine);
    ASSERT_TRUE(windows) << "the stopped picture keeps changing\n" << wine.diagnostics();
    const LookAt camera = wine.lastLookAt();
    const std::optional<std::uint64_t> idles = idlesOf(facts, camera, wine.frames() + 10);
    ASSERT_TRUE(idles) << "no number of idle calls up to " << wine.frames() + 10
                       << " gives the camera observed; eye " << camera[0] << ", " << camera[1] << ", "
                       << camera[2];

    // Held from its start, so however long placing it takes it stops there.
    LaunchOptions held;
    held.holdAfterIdles = *idles;
    ViewerRun native(builtWithTests(facts), held);
    native.place();
    const Image reference = native.heldGrab();

    ASSERT_EQ(windows->width, reference.width);
    ASSERT_EQ(windows->height, reference.height);
    const size_t total = size_t(reference.width) * size_t(reference.height);
    const size_t differing = countDifferent(reference, *windows, 0);
    const double identical = 100.0 * double(total - differing) / double(total);
    std::cout << facts.name << " after " << *idles << " idle calls: " << identical
              << " % of the pixels identical to the Linux program's (" << differing << " of " << total
              << " differ)\n";
    RecordProperty("identical_percent", std::to_string(identical));
    EXPECT_GE(identical, 99.0) << "pictures saved as " << savePicture(reference, "linux") << " and "
                               << savePicture(*windows, "windows");
}

// Wine hands the program X's DISPLAY, which a Windows program has no use
// for: the start says nothing (freeglut warned of a bad '-display'
// parameter when it took that for a display device's name).
TEST_P(WineWindow, StartsWithoutAWordOnStandardError)
{
    ViewerRun run(GetParam());
    run.waitFrames(2);
    const std::string err = run.process().standardError();
    EXPECT_EQ(err.find("-display"), std::string::npos)
        << "the program's standard error at its start: \"" << err
        << "\" (DISPLAY is dropped in windows/target.cpp)";
}

// A word the program refuses is refused beside --help and --version too,
// with status 2 and one line, as on Linux.
TEST_P(WineWindow, RefusesAStrayWordBesideTheEarlyAnswers)
{
    const ViewerFacts &facts = GetParam();
    const std::vector<std::vector<std::string>> lines = {{"--version", "extra"}, {"extra", "--help"}};
    for (const std::vector<std::string> &words : lines) {
        std::vector<std::string> argv = commandOf(facts);
        argv.insert(argv.end(), words.begin(), words.end());
        ChildProcess program(argv, viewerEnvironment());
        const std::optional<ExitStatus> status = program.waitFor(std::chrono::seconds(30));
        ASSERT_TRUE(status) << "still running 30 s after start: " << program.commandLine();
        EXPECT_TRUE(status->exited && status->code == 2)
            << program.commandLine() << ": expected exit status 2, got " << status->describe();
        const std::string expected = facts.name + ": unexpected argument 'extra', as the program reads no files (" +
                                     facts.name + " --help lists the options)";
        std::string err = program.standardError();
        err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
        EXPECT_EQ(err, expected + "\n") << program.commandLine() << " (the line is made in viewer/command_line.cpp)";
        EXPECT_EQ(program.standardOutput(), "") << program.commandLine();
    }
}

INSTANTIATE_TEST_SUITE_P(Viewers, WineWindow, testing::ValuesIn(allViewers()), viewerTestName);

}  // namespace
}  // namespace window_harness

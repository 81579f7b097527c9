// Memory after a huge window: what a window of 16384 x 16384 took, once it
// is back at the program's own size, within the bound each program states.
#include "picture_checks.h"
#include "viewer_entry.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace window_harness {
namespace {

// Resident memory of a process in MiB, from /proc/PID/status's VmRSS (kB).
double residentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

constexpr int hugeSide = 16384;
constexpr double hugeImageMiB = double(hugeSide) * hugeSide * 4 / (1024 * 1024);  // 1 024

// What a program may keep above its start once back at its own size: so
// many images of the largest window's size, as its folder states
// (NAME/test_entry.cpp; a single-buffered window under llvmpipe keeps two),
// and the heap's own rise over a few hundred frames.
constexpr double slackMiB = 96;

class LargeWindow : public testing::TestWithParam<ViewerFacts> {};

TEST_P(LargeWindow, KeepsNoMoreThanItsBoundOnceBackAtItsOwnSize)
{
    const ViewerFacts &facts = GetParam();
    const ViewerEntry *entry = viewerEntry(facts.name);
    if (!entry || !entry->imagesKeptAfterLargestWindow)
        GTEST_SKIP() << "no bound for " << facts.name << ": its " << facts.name
                     << "/test_entry.cpp states none (ViewerEntry::imagesKeptAfterLargestWindow)";
    const double keptMiB = *entry->imagesKeptAfterLargestWindow * hugeImageMiB + slackMiB;
    // A sanitizer build's programs free through AddressSanitizer, whose
    // quarantine would hold the freed images for a while: none here, so that
    // the bound is the libraries' own, as in a plain build (the programs
    // take ASAN_OPTIONS from this process's environment).
    const char *asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "quarantine_size_mb=0";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
    ViewerRun run(facts);
    run.place();
    run.waitFrames(5);
    const double start = residentMiB(run.process().pid());
    double huge = 0, back = 0;
    for (int round = 1; round <= 2; ++round) {
        run.resize(hugeSide, hugeSide);
        run.waitFrames(3);
        huge = residentMiB(run.process().pid());
        run.resize(facts.width, facts.height);
        run.waitFrames(10);
        back = residentMiB(run.process().pid());
        EXPECT_LE(back - start, keptMiB)
            << "round " << round << ": " << start << " MiB at start, " << huge << " at " << hugeSide << "x"
            << hugeSide << ", " << back << " back at " << facts.width << "x" << facts.height
            << "; the bound is " << *entry->imagesKeptAfterLargestWindow << " images of " << hugeImageMiB
            << " MiB (" << facts.name << "/test_entry.cpp) and " << slackMiB << " MiB of slack (" << __FILE__ << ")";
    }
    ASSERT_TRUE(stillRunning(run));
    EXPECT_GT(huge - start, hugeImageMiB / 2) << "the huge window never took its memory: " << huge << " MiB";
    std::printf("%s resident: %.0f MiB at start, %.0f at %dx%d, %.0f back at %dx%d\n", facts.name.c_str(),
                start, huge, hugeSide, hugeSide, back, facts.width, facts.height);
}

INSTANTIATE_TEST_SUITE_P(Viewers, LargeWindow, testing::ValuesIn(allViewers()), viewerTestName);

}  // namespace
}  // namespace window_harness

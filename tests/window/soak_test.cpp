// Long runs: each viewer drawn for over 100 000 frames, through steps that
// push its orbit to extremes, while its resident memory and every camera
// value it hands to gluLookAt are watched.
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <thread>

namespace wintest {
namespace {

// Most frames are drawn in a small window: the scene's geometry costs the
// same, and the run takes minutes rather than a quarter of an hour.
constexpr int soakSide = 16;
constexpr std::uint64_t warmUpFrames = 10000;
constexpr int warmUpExcursions = 4;
// Resident memory wobbles by a megabyte or so (allocator slack, library
// code paged in as new states are drawn: about 2 MB seen over a run); a leak
// of 42 bytes a frame would pass this over 100 000 frames.
constexpr long rssToleranceKiB = 4096;

struct SoakPhase {
    std::string what;
    std::string keys;  // typed as the phase begins
    std::uint64_t frames;
};

const std::map<std::string, std::vector<SoakPhase>> soakPlans{
    {"blockscene",
     {{"the usual step", "", 30000},
      // 2^12 times the usual step is about 36 radians a frame, far past 2 pi.
      {"step doubled 12 times", std::string(12, 'j'), 30000},
      // Past 2^128 the step would overflow a float; the program stops short.
      {"step doubled 140 more times", std::string(140, 'j'), 40000}}},
    {"beamscene",
     {{"the usual step", "", 30000},
      {"radius brought to zero", std::string(10, 'i'), 10000},
      // 801 step units are about 7 radians a frame, past 2 pi.
      {"radius back, step of 801 units", std::string(10, 'm') + std::string(800, 'k'), 30000},
      {"step of -801 units", std::string(1602, 'j'), 30000}}},
};

// A figure in kB from /proc/PID/status: VmRSS is all resident memory,
// RssAnon the part not backed by files, where a leak would show.
long statusKiB(pid_t pid, const std::string &field = "VmRSS")
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits, coarsely so as not to compete for the CPU, until count more frames
// are drawn; false if the program ends or draws nothing for a minute.
bool drawFrames(ViewerRun &run, std::uint64_t count, long &peakKiB)
{
    const std::uint64_t target = run.frames() + count;
    std::uint64_t seen = run.frames();
    auto lastProgress = std::chrono::steady_clock::now();
    while (run.frames() < target) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!run.process().running())
            return false;
        peakKiB = std::max(peakKiB, statusKiB(run.process().pid()));
        if (run.frames() != seen) {
            seen = run.frames();
            lastProgress = std::chrono::steady_clock::now();
        } else if (secondsSince(lastProgress) > 60) {
            return false;
        }
    }
    return true;
}

class ViewerSoak : public testing::TestWithParam<ViewerFacts> {};

TEST_P(ViewerSoak, DrawsOverAHundredThousandFramesWithoutGrowingOrLosingItsCamera)
{
    const ViewerFacts &facts = GetParam();
    const std::vector<SoakPhase> &plan = soakPlans.at(facts.name);
    ViewerRun run(facts);
    run.place();
    ASSERT_TRUE(showsScene(run.freshGrab(), facts)) << "at the start";

    const auto start = std::chrono::steady_clock::now();
    long peakKiB = 0;
    // Each stretch begins with a few full-size frames, so reshapes and full
    // pictures are part of the run and every memory reading is taken at the
    // same point: thousands of small frames after the last full one.
    auto fullSizeExcursion = [&] {
        run.resize(facts.width, facts.height);
        run.waitFrames(20);
        run.resize(soakSide, soakSide);
    };
    // The first few excursions still raise the plateau that memory settles
    // on (by about 4 MB for beamscene), so the warm-up makes several.
    for (int i = 0; i < warmUpExcursions; ++i) {
        fullSizeExcursion();
        ASSERT_TRUE(drawFrames(run, warmUpFrames / warmUpExcursions, peakKiB))
            << "during warm-up\n" << run.diagnostics();
    }
    const long baselineKiB = statusKiB(run.process().pid());
    const long baselineAnonKiB = statusKiB(run.process().pid(), "RssAnon");
    const std::uint64_t baselineFrame = run.frames();
    std::cout << facts.name << ": after " << baselineFrame << " warm-up frames, VmRSS "
              << baselineKiB << " kB, RssAnon " << baselineAnonKiB << " kB" << std::endl;

    std::string typed;
    for (const SoakPhase &phase : plan) {
        const auto phaseStart = std::chrono::steady_clock::now();
        if (!phase.keys.empty())
            run.type(phase.keys);
        typed += phase.keys;
        fullSizeExcursion();
        ASSERT_TRUE(drawFrames(run, phase.frames, peakKiB))
            << "during \"" << phase.what << "\"\n" << run.diagnostics();
        const double s = secondsSince(phaseStart);
        std::cout << facts.name << ": " << std::left << std::setw(32) << phase.what << std::right
                  << phase.frames << " frames in " << std::fixed << std::setprecision(1) << s
                  << " s (" << std::setprecision(0) << double(phase.frames) / s
                  << " a second), VmRSS " << statusKiB(run.process().pid()) << " kB, RssAnon "
                  << statusKiB(run.process().pid(), "RssAnon") << " kB" << std::endl;
        EXPECT_TRUE(cameraStayedValid(run)) << "after \"" << phase.what << "\"";
    }

    const long endKiB = statusKiB(run.process().pid());
    const long endAnonKiB = statusKiB(run.process().pid(), "RssAnon");
    const std::uint64_t soaked = run.frames() - baselineFrame;
    std::cout << facts.name << ": " << soaked << " frames after warm-up in " << std::fixed
              << std::setprecision(1) << secondsSince(start) << " s; VmRSS " << baselineKiB
              << " kB -> " << endKiB << " kB (peak " << peakKiB << " kB), RssAnon "
              << baselineAnonKiB << " kB -> " << endAnonKiB << " kB, tolerance "
              << rssToleranceKiB << " kB; largest camera value "
              << run.probe().largestMagnitude.load() << std::endl;
    RecordProperty("frames", std::to_string(run.frames()));
    RecordProperty("rss_before_kib", std::to_string(baselineKiB));
    RecordProperty("rss_after_kib", std::to_string(endKiB));
    RecordProperty("rss_anon_before_kib", std::to_string(baselineAnonKiB));
    RecordProperty("rss_anon_after_kib", std::to_string(endAnonKiB));

    EXPECT_GE(soaked, std::uint64_t{100000});
    EXPECT_LE(endKiB - baselineKiB, rssToleranceKiB)
        << "resident memory grew from " << baselineKiB << " kB to " << endKiB << " kB over "
        << soaked << " frames";
    EXPECT_LE(endAnonKiB - baselineAnonKiB, rssToleranceKiB)
        << "anonymous resident memory grew from " << baselineAnonKiB << " kB to " << endAnonKiB
        << " kB over " << soaked << " frames";
    EXPECT_TRUE(cameraStayedValid(run));

    run.resize(facts.width, facts.height);
    run.type(facts.keysBackToStart(typed));
    EXPECT_TRUE(keepsMoving(run)) << "after the long run";
    EXPECT_TRUE(showsScene(run.freshGrab(), facts)) << "after the long run";
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerSoak, testing::ValuesIn(allViewers()), viewerTestName);

}  // namespace
}  // namespace wintest

// Long runs: each viewer drawn for over 100 000 frames, through steps that
// push its orbit to extremes, while its resident memory and every camera
// value it hands to gluLookAt are watched; and the memory check run once on
// a program with a leak planted, which it must find.
#include "memory_growth.h"
#include "picture_checks.h"
#include "viewer_entry.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <iostream>
#include <thread>

namespace window_harness {
namespace {

// Most frames are drawn in a small window: the scene's geometry costs the
// same, and the run takes minutes rather than a quarter of an hour.
constexpr int soakSide = 16;
// Growth is judged over the later half of each phase, read at its middle and
// at its last two quarters (see memory_growth.h), 50 000 frames in all. On a
// loaded machine a healthy viewer rose by 4 MB in one phase's later half
// (84 bytes a frame over them all); the planted leak of 256 bytes a frame
// (on pages of its own, tests/window/leak_fixture.cpp) shows as 255 to 257
// in every stretch. The bound lies between.
constexpr double growthBoundBytesPerFrame = 128;

// The soak plan of each viewer is its own (NAME/settings.json, soak): the first
// few full-size excursions still raise the level memory settles on (by
// about 4 MB for one viewer), so a warm-up makes several.

// A figure in kB from /proc/PID/smaps_rollup: Rss is all resident memory,
// Anonymous the part not backed by files, where a leak would show first.
// Not from /proc/PID/status, whose counters the kernel gathers from each
// CPU in batches: read from there, memory moves in steps of a megabyte or
// more, and a planted leak of 256 bytes a frame showed as 0 to 1024 bytes
// a frame from one stretch to the next.
long residentKiB(pid_t pid, const std::string &field)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The high-water mark of resident memory, for the log.
long peakKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits, coarsely so as not to compete for the CPU, until count more frames
// are drawn; false if the program ends or draws nothing for a minute.
bool drawFrames(ViewerRun &run, std::uint64_t count)
{
    const std::uint64_t target = run.frames() + count;
    std::uint64_t seen = run.frames();
    auto lastProgress = std::chrono::steady_clock::now();
    while (run.frames() < target) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!run.process().running())
            return false;
        if (run.frames() != seen) {
            seen = run.frames();
            lastProgress = std::chrono::steady_clock::now();
        } else if (secondsSince(lastProgress) > 60) {
            return false;
        }
    }
    return true;
}

struct SoakMemory {
    std::vector<MemoryStretch> rss, anon;  // Rss and Anonymous, late in each phase
    std::uint64_t framesAfterWarmUp = 0;
    std::string typed;  // every key typed, in order
};

// Runs the plan on a started, placed program: the warm-up, then each phase
// with its keys and a full-size excursion first, reading memory at the
// middle of the phase and at each quarter after it.
void soak(ViewerRun &run, const SoakPlan &plan, SoakMemory &memory)
{
    const ViewerFacts &facts = run.facts();
    const pid_t pid = run.process().pid();
    // Each stretch begins with a few full-size frames, so reshapes and full
    // pictures are part of the run and every memory reading is taken at the
    // same kind of point: thousands of small frames after the last full one.
    auto fullSizeExcursion = [&] {
        run.resize(facts.width, facts.height);
        run.waitFrames(20);
        run.resize(soakSide, soakSide);
    };
    for (int i = 0; i < plan.warmUpExcursions; ++i) {
        fullSizeExcursion();
        ASSERT_TRUE(drawFrames(run, plan.warmUpFrames / std::uint64_t(plan.warmUpExcursions)))
            << "during warm-up\n" << run.diagnostics();
    }
    const std::uint64_t warmedUp = run.frames();
    std::cout << facts.name << ": after " << warmedUp << " warm-up frames, Rss "
              << residentKiB(pid, "Rss") << " kB, Anonymous " << residentKiB(pid, "Anonymous") << " kB"
              << std::endl;

    auto read = [&](const char *field) { return MemoryReading{run.frames(), residentKiB(pid, field)}; };
    for (const SoakPhase &phase : plan.phases) {
        const auto phaseStart = std::chrono::steady_clock::now();
        if (!phase.keys.empty())
            run.type(phase.keys);
        memory.typed += phase.keys;
        fullSizeExcursion();
        ASSERT_TRUE(drawFrames(run, phase.frames / 2))
            << "during \"" << phase.what << "\"\n" << run.diagnostics();
        MemoryReading rss = read("Rss"), anon = read("Anonymous");
        for (const char *part : {"third quarter", "last quarter"}) {
            ASSERT_TRUE(drawFrames(run, phase.frames / 4))
                << "during \"" << phase.what << "\"\n" << run.diagnostics();
            const MemoryReading rssEnd = read("Rss"), anonEnd = read("Anonymous");
            memory.rss.push_back({phase.what + ", " + part, rss, rssEnd});
            memory.anon.push_back({phase.what + ", " + part, anon, anonEnd});
            rss = rssEnd, anon = anonEnd;
        }
        const double s = secondsSince(phaseStart);
        std::cout << facts.name << ": " << std::left << std::setw(32) << phase.what << std::right
                  << phase.frames << " frames in " << std::fixed << std::setprecision(1) << s
                  << " s (" << std::setprecision(0) << double(phase.frames) / s
                  << " a second), Rss " << rss.kib << " kB, Anonymous " << anon.kib << " kB" << std::endl;
        EXPECT_TRUE(cameraStayedValid(run)) << "after \"" << phase.what << "\"";
    }
    memory.framesAfterWarmUp = run.frames() - warmedUp;
}

// Prints both judgements and records them for the test report.
void report(const std::string &name, const GrowthVerdict &rss, const GrowthVerdict &anon)
{
    std::cout << name << ": Rss over the later half of each phase\n" << rss.description
              << name << ": Anonymous over the later half of each phase\n" << anon.description << std::flush;
    testing::Test::RecordProperty("rss_bytes_per_frame", std::to_string(rss.bytesPerFrame));
    testing::Test::RecordProperty("rss_anon_bytes_per_frame", std::to_string(anon.bytesPerFrame));
}

class ViewerSoak : public testing::TestWithParam<ViewerFacts> {};

TEST_P(ViewerSoak, DrawsOverAHundredThousandFramesWithoutGrowingOrLosingItsCamera)
{
    const ViewerFacts &facts = GetParam();
    const ViewerEntry *entry = viewerEntry(facts.name);
    if (!entry)
        GTEST_SKIP() << "no soak plan for " << facts.name << ": it has no " << facts.name
                     << "/test_entry.cpp registering its entry";
    if (!entry->soak)
        GTEST_SKIP() << "no soak plan for " << facts.name << ": its " << facts.name
                     << "/settings.json gives none (soak)";
    ViewerRun run(facts);
    run.place();
    ASSERT_TRUE(showsScene(run.freshGrab(), facts)) << "at the start";

    const auto start = std::chrono::steady_clock::now();
    SoakMemory memory;
    ASSERT_NO_FATAL_FAILURE(soak(run, *entry->soak, memory));
    std::cout << facts.name << ": " << memory.framesAfterWarmUp << " frames after warm-up in "
              << std::fixed << std::setprecision(1) << secondsSince(start) << " s, VmHWM "
              << peakKiB(run.process().pid()) << " kB; largest camera value " << run.probe().largestMagnitude.load()
              << std::endl;
    const GrowthVerdict rss = judgeGrowth(memory.rss, growthBoundBytesPerFrame);
    const GrowthVerdict anon = judgeGrowth(memory.anon, growthBoundBytesPerFrame);
    report(facts.name, rss, anon);
    RecordProperty("frames", std::to_string(run.frames()));

    EXPECT_GE(memory.framesAfterWarmUp, std::uint64_t{100000});
    EXPECT_FALSE(rss.grows) << "resident memory grows with the frames drawn:\n" << rss.description;
    EXPECT_FALSE(anon.grows) << "anonymous resident memory grows with the frames drawn:\n"
                             << anon.description;
    EXPECT_TRUE(cameraStayedValid(run));

    run.resize(facts.width, facts.height);
    run.type(facts.keysBackToStart(memory.typed));
    EXPECT_TRUE(keepsMoving(run)) << "after the long run";
    EXPECT_TRUE(showsScene(run.freshGrab(), facts)) << "after the long run";
}

INSTANTIATE_TEST_SUITE_P(Viewers, ViewerSoak, testing::ValuesIn(allViewers()), viewerTestName);

// The check itself: the viewer whose plan carries it (SoakPlan::checksTheJudgement,
// the fastest one's), through that plan with a library preloaded beside the
// probe that leaks 256 bytes a frame, judged as the soak judges the viewers.
TEST(SoakMemoryCheck, FindsAPlantedLeakOfAFewHundredBytesAFrame)
{
    const ViewerEntry *entry = nullptr;
    for (const ViewerFacts &facts : allViewers())
        if (const ViewerEntry *e = viewerEntry(facts.name); e && e->soak && e->soak->checksTheJudgement)
            entry = e;
    if (!entry)
        GTEST_SKIP() << "no viewer's soak plan has checksTheJudgement set (NAME/settings.json, soak)";
    ViewerFacts leaking = *viewerNamed(entry->name);
    leaking.probeLibrary += std::string(" ") + LEAK_FIXTURE_LIBRARY;
    ViewerRun run(leaking);
    run.place();

    SoakMemory memory;
    ASSERT_NO_FATAL_FAILURE(soak(run, *entry->soak, memory));
    const GrowthVerdict rss = judgeGrowth(memory.rss, growthBoundBytesPerFrame);
    const GrowthVerdict anon = judgeGrowth(memory.anon, growthBoundBytesPerFrame);
    report(entry->name + " with a planted leak", rss, anon);

    EXPECT_TRUE(rss.grows) << "a leak of 256 bytes a frame passed the Rss check:\n" << rss.description;
    EXPECT_TRUE(anon.grows) << "a leak of 256 bytes a frame passed the Anonymous check:\n" << anon.description;
}

}  // namespace
}  // namespace window_harness

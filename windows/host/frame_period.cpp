// windows/frame-period's measurement: the frame period of each running
// viewer, the Windows program under Wine beside the same program built for
// this machine, each run by the window harness on a private Xvfb with
// llvmpipe and its frames counted by the probe (the glu32.dll under Wine, the
// preloaded library here) over FRAMES frames after the first 20.
// usage: frame_period [FRAMES]
#include "viewer_run.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

using namespace window_harness;

// Milliseconds per frame of one run.
double millisecondsPerFrame(const ViewerFacts &facts, std::uint64_t frames)
{
    LaunchOptions options;
    options.desktop = Desktop::bare;
    ViewerRun run(facts, options);
    constexpr std::uint64_t skipped = 20;
    if (run.frames() <= skipped)
        run.waitFrames(skipped + 1 - run.frames());
    const auto t0 = std::chrono::steady_clock::now();
    const std::uint64_t n0 = run.frames();
    // In steps, each well within the harness's bound on one wait.
    while (run.frames() < n0 + frames)
        run.waitFrames(std::min<std::uint64_t>(100, n0 + frames - run.frames()));
    const auto t1 = std::chrono::steady_clock::now();
    const std::uint64_t n1 = run.frames();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / double(n1 - n0);
}

}  // namespace

int main(int argc, char **argv)
{
    std::uint64_t frames = 1000;
    if (argc > 2 || (argc == 2 && (frames = std::strtoull(argv[1], nullptr, 10)) == 0)) {
        std::fprintf(stderr, "usage: windows/frame-period [FRAMES]\n");
        return 2;
    }
    try {
        for (const ViewerFacts &facts : allViewers()) {
            ViewerFacts wine = facts;
            wine.program = std::string(WINDOWS_BUILD) + "/wine-tests/" + facts.name + "/" + facts.name + ".exe";
            wine.launcher = {WINE_RUN};
            wine.probeLibrary.clear();  // the glu32.dll beside the program counts instead
            std::string underWine, native;
            char text[32];
            for (int run = 0; run < 3; ++run) {
                std::snprintf(text, sizeof text, " %.2f", millisecondsPerFrame(wine, frames));
                underWine += text;
                std::snprintf(text, sizeof text, " %.2f", millisecondsPerFrame(builtWithTests(facts), frames));
                native += text;
            }
            std::printf("%s: under Wine%s ms per frame; built for Linux%s ms per frame\n", facts.name.c_str(),
                        underWine.c_str(), native.c_str());
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "frame-period: %s\n", e.what());
        return 1;
    }
}

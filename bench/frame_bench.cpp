// The cost of a frame of each viewer on the GL renderer in use: display() and
// glFinish in a real GLUT window made with the program's own settings, and,
// for the real programs, the time from start to first frame and the frame
// period of their running loop. All of it runs on one private Xvfb, started
// and ended by the window harness, which also starts the programs with its
// probe preloaded and reads the probe's record.
#include "viewer/frame.h"
#include "viewer_entry.h"
#include "viewer_run.h"

#include <GL/freeglut.h>  // glutMainLoopEvent
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Scene {
    std::string name;
    const ViewerSettings *settings;
    void (*advance)();  // one step of the program's orbit
    int window = 0;
    bool exposed = false;
};

// Every viewer of the tables, from its own folder's entry (NAME/test_entry.cpp);
// a deque, as the benchmarks hold pointers to its elements.
std::deque<Scene> scenes;

window_harness::PrivateXServer *server = nullptr;

Scene *current()
{
    for (Scene &s : scenes)
        if (s.window == glutGetWindow())
            return &s;
    return nullptr;
}

// The frame's reshape takes the far plane of the settings runViewer was
// given; here two windows each need their own.
void reshape(int width, int height)
{
    if (const Scene *s = current())
        loadProjection(width, height, s->settings->farPlane);
}

void exposed()
{
    if (Scene *s = current())
        s->exposed = true;
}

void openWindows()
{
    const auto initialMode = static_cast<unsigned int>(glutGet(GLUT_INIT_DISPLAY_MODE));
    int x = 0;
    for (Scene &s : scenes) {
        // The program's own window, drawn only when the benchmark says, and
        // titled apart from the real programs' windows, which the harness
        // finds by their title.
        ViewerSettings v = *s.settings;
        v.title = s.name.c_str();
        v.display = exposed;
        v.idle = nullptr;
        v.keyboard = nullptr;
        glutInitDisplayMode(initialMode);  // a scene without a mode of its own gets GLUT's
        glutInitWindowPosition(x, 0);      // side by side, so neither hides the other
        x += v.windowWidth + 10;
        s.window = openViewerWindow(v);
        glutReshapeFunc(reshape);
    }
    quadric = gluNewQuadric();
    const auto allExposed = [] {
        for (const Scene &s : scenes)
            if (!s.exposed)
                return false;
        return true;
    };
    for (int i = 0; i < 1000 && !allExposed(); ++i) {
        glutMainLoopEvent();
        usleep(1000);
    }
}

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// display() and glFinish, the orbit advanced between frames, outside the time.
void frame(benchmark::State &state, Scene *s)
{
    if (!s->exposed) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    glutSetWindow(s->window);
    const ViewerSettings &v = *s->settings;
    for (int i = 0; i < 20; ++i) {  // llvmpipe compiles its shaders on first use
        s->advance();
        v.display();
    }
    glFinish();
    for (auto _ : state) {
        s->advance();
        const auto start = std::chrono::steady_clock::now();
        v.display();
        glFinish();
        state.SetIterationTime(seconds(std::chrono::steady_clock::now() - start));
    }
}

// Starts the real program with the probe preloaded, on the benchmark's own
// server, and returns its start time and the end times of its first `count`
// frames, in nanoseconds; empty if it ended sooner.
std::optional<std::vector<std::int64_t>> runProgram(const Scene &s, long count, std::string &error)
{
    try {
        window_harness::LaunchOptions options;
        options.arguments = {"-geometry", "+0+520"};  // below the benchmark's own windows
        options.server = server;
        window_harness::ViewerRun run(*window_harness::viewerNamed(s.name), options);
        run.waitFramesEnded(std::uint64_t(count));
        const auto ns = [](std::chrono::steady_clock::time_point t) {
            return std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count());
        };
        std::vector<std::int64_t> times{ns(run.process().started())};
        for (long i = 0; i < count; ++i)
            times.push_back(run.probe().frameEndNs[i].load());
        return times;
    } catch (const std::exception &e) {
        error = e.what();
        return std::nullopt;
    }
}

// From the program's start to the end of its first frame, glFinish included.
void startToFirstFrame(benchmark::State &state, Scene *s)
{
    for (auto _ : state) {
        std::string error;
        const auto times = runProgram(*s, 1, error);
        if (!times) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(double((*times)[1] - (*times)[0]) * 1e-9);
    }
}

// The running program's time per frame over frames 21 to 220: idle, GLUT's
// event handling, display(), and the flush or swap that ends it.
void programFramePeriod(benchmark::State &state, Scene *s)
{
    constexpr long skipped = 20, counted = 200;
    static_assert(skipped + counted + 1 <= long(window_harness::timedFrames));
    for (auto _ : state) {
        std::string error;
        const auto times = runProgram(*s, skipped + counted + 1, error);
        if (!times) {
            state.SkipWithError(error.c_str());
            return;
        }
        const auto &t = *times;
        state.SetIterationTime(double(t[skipped + counted + 1] - t[skipped + 1]) * 1e-9 / counted);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 2;
    // The same renderer the snapshots and tests use.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    window_harness::PrivateXServer display(1280, 1024, window_harness::Desktop::bare);
    server = &display;
    setenv("DISPLAY", display.displayName().c_str(), 1);
    for (const window_harness::ViewerFacts &facts : window_harness::allViewers()) {
        const window_harness::ViewerEntry *entry = window_harness::viewerEntry(facts.name);
        if (!entry) {
            std::fprintf(stderr, "frame_bench: no entry for %s (its NAME/test_entry.cpp)\n", facts.name.c_str());
            return 1;
        }
        scenes.push_back({entry->name, entry->settings, entry->step});
    }
    glutInit(&argc, argv);
    openWindows();
    const auto *renderer = reinterpret_cast<const char *>(glGetString(GL_RENDERER));
    const auto *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    benchmark::AddCustomContext("GL_RENDERER", renderer ? renderer : "unknown");
    benchmark::AddCustomContext("GL_VERSION", version ? version : "unknown");

    for (Scene &s : scenes) {
        const std::string n = s.name;
        benchmark::RegisterBenchmark(("frame/" + n).c_str(), frame, &s)
            ->UseManualTime()
            ->MinTime(2.0)
            ->Unit(benchmark::kMicrosecond);
    }
    for (Scene &s : scenes) {
        const std::string n = s.name;
        benchmark::RegisterBenchmark(("start_to_first_frame/" + n).c_str(), startToFirstFrame, &s)
            ->UseManualTime()
            ->Iterations(20)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("program_frame_period/" + n).c_str(), programFramePeriod, &s)
            ->UseManualTime()
            ->Iterations(10)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    glutExit();  // GLUT's connection closes before its server ends
    return 0;
}

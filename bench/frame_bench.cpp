// The cost of a frame of each viewer on the GL renderer in use: display() and
// glFinish in a real GLUT window made with the program's own settings, and,
// for the real programs, the time from start to first frame and the frame
// period of their running loop. Needs DISPLAY; scripts/bench provides one.
#include "beamscene/beamscene.h"
#include "blockscene/blockscene.h"

#include <GL/freeglut.h>  // glutMainLoopEvent
#include <benchmark/benchmark.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern char **environ;

namespace {

struct Scene {
    const char *name;
    const ViewerSettings *settings;
    void (*advance)();  // one step of the program's orbit
    const char *program;
    int window = 0;
    bool exposed = false;
};

Scene scenes[] = {
    {"blockscene", &blockscene::settings, [] { blockscene::advanceOrbit(blockscene::camera); },
     BLOCKSCENE_PROGRAM},
    {"beamscene", &beamscene::settings, [] { beamscene::advanceOrbit(beamscene::camera); },
     BEAMSCENE_PROGRAM},
};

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
        const ViewerSettings &v = *s.settings;
        glutInitDisplayMode(v.displayMode.value_or(initialMode));
        glutInitWindowSize(v.windowWidth, v.windowHeight);
        glutInitWindowPosition(x, 0);  // side by side, so neither hides the other
        x += v.windowWidth + 10;
        s.window = glutCreateWindow(v.title);
        glutReshapeFunc(reshape);
        glutDisplayFunc(exposed);
        glClearColor(v.clearColor[0], v.clearColor[1], v.clearColor[2], v.clearColor[3]);
        if (v.prepareCamera)
            v.prepareCamera();
    }
    quadric = gluNewQuadric();
    for (int i = 0; i < 1000 && !(scenes[0].exposed && scenes[1].exposed); ++i) {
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

std::int64_t monotonicNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Starts the real program with the probe preloaded and returns its start time
// and the end times of its first `count` frames; empty if it ended sooner.
std::optional<std::vector<std::int64_t>> runProgram(const Scene &s, long count, std::string &error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return std::nullopt;
    }
    constexpr int probeFd = 3;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], probeFd);

    std::vector<std::string> env;
    for (char **e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.push_back(std::string("LD_PRELOAD=") + FRAME_PROBE);
    env.push_back("VIEWERS_PROBE_FD=" + std::to_string(probeFd));
    env.push_back("VIEWERS_PROBE_FRAMES=" + std::to_string(count));
    std::vector<char *> envp;
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = s.program;
    std::string geometry = "-geometry";
    std::string position = "+0+520";  // below the benchmark's own windows
    char *argv[] = {program.data(), geometry.data(), position.data(), nullptr};

    std::vector<std::int64_t> times{monotonicNanoseconds()};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, s.program, &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        error = std::string("cannot start ") + s.program;
        return std::nullopt;
    }

    while (long(times.size()) <= count) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) {
            error = std::string(s.name) + " drew nothing for 20 s";
            break;
        }
        std::int64_t t = 0;
        if (read(fds[0], &t, sizeof t) != sizeof t) {
            error = std::string(s.name) + " ended before its frames were counted";
            break;
        }
        times.push_back(t);
    }
    close(fds[0]);
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    if (long(times.size()) <= count)
        return std::nullopt;
    return times;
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
    if (std::getenv("DISPLAY") == nullptr) {
        std::fprintf(stderr, "%s: needs an X display; scripts/bench starts one\n", argv[0]);
        return 2;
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
    return 0;
}

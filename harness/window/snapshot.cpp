// viewer_snapshot: pictures of a viewer without a desktop, taken through the
// window harness: the program on a private Xvfb, keys typed into its window,
// a PNG of the window or a looping GIF of its orbit (encoded by ImageMagick's
// convert), with --idles the same bytes every time. scripts/snapshot builds it
// and supplies --program and --out.
#include "viewer_run.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace window_harness;
using namespace std::chrono_literals;

// Takes one picture, or a series for a GIF, of a viewer running on its own X server. main turns
// the command line into Options, starts a Watchdog and hands both to snapshot, which starts the
// server and the program, types the keys, waits, grabs the window into PPM files and has convert
// encode them. Before each stage snapshot calls Watchdog::step, and the watchdog's thread ends the
// whole process with status 1 if the next step does not come in time. Other failures travel as
// exceptions to main, which returns 2 for a bad command line and 1 for the rest.
const std::string usageText =
    "usage: viewer_snapshot " + viewerNames() + " --program FILE --out FILE [options] [-- GLUT options]\n"
    "  --keys KEYS        type these characters into the window first (e.g. xjj)\n"
    "  --after SECONDS    wait this long after the window opens and the keys are\n"
    "                     typed before the first picture (default 1)\n"
    "  --frames N         save a looping animated GIF of N frames instead of a PNG\n"
    "  --interval SECONDS time between frames of the GIF (default 0.1)\n"
    "  --probe LIBRARY    preload the harness's probe (libviewer_probe.so), which\n"
    "                     lets the two options below wait on frames drawn\n"
    "  --after-frames N   instead of --after: wait until N more frames are drawn\n"
    "  --interval-frames N instead of --interval: N frames between GIF frames\n"
    "  --idles N          through --probe: hold the orbit after exactly N idle calls\n"
    "                     and take the picture then, the same every time\n"
    "  --idle-step N      with --idles: N more idle calls between GIF frames\n"
    "  --delay N          hundredths of a second between GIF frames as it plays\n"
    "                     (default: the pace they were taken at, or 10 with --idles)\n"
    "Prints the path of the saved picture.\n";

// In the counts 0 means that the option was not given, which works because positive() refuses a
// typed 0. So frames == 0 asks for a PNG, while --frames 1 still makes a GIF, of one picture.
struct Options {
    std::string name, program, out, keys, probe;
    double after = 1.0, interval = 0.1;
    long frames = 0, afterFrames = 0, intervalFrames = 0, idles = 0, idleStep = 0, delay = 0;
    std::vector<std::string> glutArguments;
};

// A type of its own, so that main can answer a bad command line with the usage text and status 2.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool digits(const std::string &text)
{
    // An empty text is refused here, so callers may look at text[0] once this has passed. Signs,
    // spaces and exponents are refused too.
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Takes 1 to 999999999: nine digits at most fit even a 32-bit long, so stol cannot overflow. A
// leading zero is refused, and with it both 0 and 007.
long positive(const std::string &text)
{
    if (!digits(text) || text[0] == '0' || text.size() > 9)
        throw UsageError("not a positive count: " + text);
    return std::stol(text);
}

// Digits, with a fraction or without: 2, 0.5.
double seconds(const std::string &text)
{
    const size_t dot = text.find('.');
    // Without a dot, substr takes the whole text. Both sides of a dot need digits, so "0.5" passes
    // while ".5" and "2." do not. Six digits at most before the dot keep the later conversion to
    // whole seconds in range.
    const std::string whole = text.substr(0, dot);
    if (!digits(whole) || whole.size() > 6 || (dot != std::string::npos && !digits(text.substr(dot + 1))))
        throw UsageError("not a number of seconds: " + text);
    return std::stod(text);
}

Options parse(int argc, char **argv)
{
    if (argc < 2 || !viewerNamed(argv[1]))
        throw UsageError("the first argument names the viewer");
    Options o;
    o.name = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            o.glutArguments.assign(argv + i + 1, argv + argc);
            break;
        }
        // Each option but "--" takes one value, so an unknown option in last place is reported as
        // lacking its value. The value is taken as it stands: "--keys --" types two dashes and
        // does not begin the GLUT options.
        if (i + 1 >= argc)
            throw UsageError(a + " without a value");
        const std::string v = argv[++i];
        if (a == "--keys") o.keys = v;
        else if (a == "--after") o.after = seconds(v);
        else if (a == "--out") o.out = v;
        else if (a == "--frames") o.frames = positive(v);
        else if (a == "--interval") o.interval = seconds(v);
        else if (a == "--program") o.program = v;
        else if (a == "--probe") o.probe = v;
        else if (a == "--after-frames") o.afterFrames = positive(v);
        else if (a == "--interval-frames") o.intervalFrames = positive(v);
        else if (a == "--idles") o.idles = positive(v);
        else if (a == "--idle-step") o.idleStep = positive(v);
        else if (a == "--delay") o.delay = positive(v);
        else throw UsageError("unknown option " + a);
    }
    if (o.program.empty() || o.out.empty())
        throw UsageError("--program and --out are needed");
    // Neither count can be negative, so a sum above 0 means that at least one of the two was
    // given.
    if (o.probe.empty() && o.afterFrames + o.intervalFrames > 0)
        throw UsageError("--after-frames and --interval-frames count frames through --probe");
    if (o.probe.empty() && o.idles > 0)
        throw UsageError("--idles holds the orbit through --probe");
    if (o.idleStep > 0 && o.idles == 0)
        throw UsageError("--idle-step counts on from --idles");
    // A GIF of one frame needs no step, as there is no second picture to move on to.
    if (o.idles > 0 && o.frames > 1 && o.idleStep == 0)
        throw UsageError("--idles with --frames needs --idle-step");
    if (!o.probe.empty()) {
        if (!std::filesystem::is_regular_file(o.probe))
            throw UsageError("no probe library at " + o.probe);
        o.probe = std::filesystem::absolute(o.probe).string();  // LD_PRELOAD takes no relative path
    }
    return o;
}

// Bounds every step, the X requests included, which Xlib would wait on for
// ever: a step that takes longer ends the snapshot with what is known of the
// program and the server. The children die with the process (see
// ChildProcess).
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    // done_ is set under the lock and the thread is joined before the members go. The join waits
    // for watch() to see done_, which takes 100 ms at most even if the notification comes while it
    // is not waiting.
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    // Replaces the step before it and starts a new deadline; nothing marks a step's end. Work done
    // between two calls therefore counts against the earlier one, and the last step's bound also
    // covers taking down the run and the server when snapshot returns.
    void step(const std::string &what, std::chrono::seconds bound)
    {
        std::lock_guard lock(mutex_);
        what_ = what;
        deadline_ = std::chrono::steady_clock::now() + bound;
        bound_ = bound;
    }
    // Tells the watchdog what to report on; null and 0 mean nothing. The watching thread reads the
    // record only under this lock, so once a call with null has returned, the old record is no
    // longer touched and may go.
    void watch(const ProbeRecord *record, pid_t program, pid_t server)
    {
        std::lock_guard lock(mutex_);
        record_ = record;
        program_ = program;
        server_ = server;
    }

private:
    // How many of a process's threads are in each state and kernel wait,
    // the main thread apart.
    static std::string threads(pid_t pid)
    {
        std::map<std::string, int> counts;
        std::string text;
        // With an error code, a process that is already gone gives an empty listing instead of an
        // exception, and the text becomes "(ended)".
        std::error_code ignored;
        for (const auto &task : std::filesystem::directory_iterator(
                 "/proc/" + std::to_string(pid) + "/task", ignored)) {
            std::ifstream status(task.path() / "status"), wchan(task.path() / "wchan");
            std::string line, state, wait;
            while (std::getline(status, line))
                if (line.rfind("State:", 0) == 0)
                    state = line.substr(line.find_first_not_of(" \t", 6));
            std::getline(wchan, wait);
            const std::string where = state + ", waiting in " + wait;
            // On Linux the main thread's id is the process's id.
            if (task.path().filename() == std::to_string(pid))
                text += "    main thread: " + where + "\n";
            else
                ++counts[where];
        }
        for (const auto &[where, n] : counts)
            text += "    " + std::to_string(n) + " other thread" + (n == 1 ? "" : "s") + ": " + where + "\n";
        return text.empty() ? "    (ended)\n" : text;
    }

    // Looks at the deadline about every 100 ms, since step() does not wake it. wait_for releases
    // the lock meanwhile, which is what lets step() and the other watch() in.
    void watch()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (done_)
                return;
            // Before the first step the deadline is still the clock's epoch, long past, so an
            // empty what_ has to be tested first.
            if (what_.empty() || std::chrono::steady_clock::now() < deadline_) {
                wake_.wait_for(lock, 100ms);
                continue;
            }
            std::string text = "snapshot: " + what_ + " took over " + std::to_string(bound_.count()) + " s\n";
            if (record_ != nullptr)
                text += "  the program drew " + std::to_string(record_->frames.load()) +
                        " frames and made " + std::to_string(record_->idles.load()) + " idle calls\n";
            if (program_ > 0)
                text += "  the program:\n" + threads(program_);
            if (server_ > 0)
                text += "  Xvfb:\n" + threads(server_);
            std::fputs(text.c_str(), stderr);
            // _Exit runs no destructors, which might wait for the very thing that is stuck. The
            // report is already out, as stderr is unbuffered.
            std::_Exit(1);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    std::string what_;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::seconds bound_{0};
    const ProbeRecord *record_ = nullptr;
    pid_t program_ = 0, server_ = 0;
    // Declared last: members are initialised in this order, and the thread uses the mutex and the
    // fields above as soon as it starts.
    std::thread thread_;
};

// True if every pixel equals the first, with no tolerance. A picture without pixels counts as
// flat, and front() is then not reached.
bool flat(const Image &picture)
{
    for (const Rgb &p : picture.pixels)
        if (!p.near(picture.pixels.front(), 0))
            return false;
    return true;
}

// Runs ImageMagick's convert on the pictures saved.
void convert(const std::vector<std::string> &arguments)
{
    std::vector<std::string> argv;
    for (const char *dir : {"/usr/bin/", "/usr/local/bin/"})
        if (argv.empty() && access((std::string(dir) + "convert").c_str(), X_OK) == 0)
            argv.push_back(std::string(dir) + "convert");
    if (argv.empty())
        throw std::runtime_error("convert is not installed (Debian package imagemagick)");
    // No time stamps in the file (PNG's tIME and date chunks; GIF has
    // none), so the same picture is the same bytes.
    argv.insert(argv.end(), {"-define", "png:exclude-chunks=date,time"});
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    ChildProcess encoder(argv, environmentWithout({}));
    // Shorter than the 150 s that snapshot gives the writing step, so a slow convert is reported
    // here, with its error output, before the watchdog steps in.
    const std::optional<ExitStatus> status = encoder.waitFor(120s);
    if (!status || !status->succeeded())
        throw std::runtime_error(encoder.commandLine() + " failed (" +
                                 (status ? status->describe() : std::string("no end in 120 s")) + "): " +
                                 encoder.standardError());
}

void pause(double s)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

int snapshot(const Options &o, Watchdog &dog)
{
    // The frames awaited: a frame that began before the call may have
    // missed what came just before it, so one more is awaited.
    const auto frameBound = std::chrono::seconds(60);

    // A copy, changed below for this run; parse has refused unknown names, so the pointer is not
    // null. The program and probe come from the command line alone, and the launcher is cleared,
    // so what the environment names for them has no effect here.
    ViewerFacts facts = *viewerNamed(o.name);
    facts.program = o.program;
    facts.launcher.clear();
    facts.probeLibrary = o.probe;
    dog.step("starting Xvfb", 30s);
    // Declared before the run, and so destroyed after it: the run is started with a pointer to
    // this server.
    PrivateXServer server(1280, 1024, Desktop::bare);

    // With no window manager the window would sit at (-1,-1); GLUT's own
    // option puts it on screen, and a later -geometry of the caller's wins.
    LaunchOptions launch;
    launch.arguments = {"-geometry", "+0+0"};
    launch.arguments.insert(launch.arguments.end(), o.glutArguments.begin(), o.glutArguments.end());
    launch.countsFrames = !o.probe.empty();
    launch.holdAfterIdles = std::uint64_t(o.idles);
    launch.server = &server;
    dog.step("starting " + o.name, 60s);
    ViewerRun run(facts, launch);
    // The probe's record is asked for only if a probe was preloaded.
    dog.watch(launch.countsFrames ? &run.probe() : nullptr, run.process().pid(),
              server.serverProcess().pid());
    struct Unwatch {  // before the run and its record are gone
        Watchdog &dog;
        ~Unwatch() { dog.watch(nullptr, 0, 0); }
    } unwatch{dog};

    dog.step("placing the window", 20s);
    // Up to 400 waits of 25 ms, 10 s in all, which stays below the step's 20 s. If the window is
    // still not viewable, the work goes on regardless.
    for (int i = 0; i < 400 && !run.x().viewable(run.window()); ++i)
        std::this_thread::sleep_for(25ms);
    run.x().move(run.window(), 0, 0);
    run.x().sync();
    if (!o.keys.empty()) {
        // Real key events through XTest, to the window under the pointer.
        dog.step("typing " + o.keys, 60s);
        run.typeHeld(o.keys);
    }

    // The bound grows with --after, so a long wait asked for does not trip the watchdog: --after
    // 2.5 gives 60 + 2 = 62 s.
    dog.step("waiting before the first picture", frameBound + std::chrono::seconds(long(o.after)));
    // If several waits were given, --idles goes before --after-frames, and that before --after.
    if (o.idles > 0)
        run.waitHeld();
    else if (o.afterFrames > 0)
        run.waitFrames(std::uint64_t(o.afterFrames) + 1);
    else
        pause(o.after);

    const auto alive = [&](const std::string &when) {
        if (!run.process().running())
            throw std::runtime_error(o.name + " ended " + when + " (" + run.process().stop().describe() +
                                     "); its error output:\n" + run.process().standardError());
    };
    // The first frame may not be on the window yet: wait until it is no
    // longer one flat colour.
    dog.step("taking the first picture", 30s);
    alive("before its picture was taken");
    Image first = o.idles > 0 ? run.heldGrab() : run.x().grab(run.window());
    // Tries for about 5 s (50 times 0.1 s). With --idles there is no second try, as the orbit is
    // held and the picture is taken at that exact count. A picture that stays flat is still saved,
    // with a warning.
    for (int i = 0; i < 50 && o.idles == 0 && flat(first); ++i) {
        pause(0.1);
        alive("before its picture was taken");
        first = run.x().grab(run.window());
    }
    if (flat(first))
        std::fprintf(stderr, "snapshot: warning: the window still shows one flat colour\n");

    // mkdtemp writes the name it made over the X's, so this must be a writable array.
    char dirPattern[] = "/tmp/viewer-snapshot-XXXXXX";
    if (mkdtemp(dirPattern) == nullptr)
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    const std::filesystem::path work = dirPattern;
    // Removes the pictures on every way out of snapshot, exceptions included. The error code keeps
    // remove_all from throwing out of a destructor.
    struct Remove {
        std::filesystem::path dir;
        ~Remove()
        {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
    } removeWork{work};

    if (o.frames == 0) {
        // Checked again after the grab, so that a picture of a program that was just ending is not
        // written as a good one.
        alive("while its picture was taken");
        first.save(work / "first.ppm");
        dog.step("writing " + o.out, 150s);
        // The prefixes fix the formats, whatever ending the --out name has.
        convert({"ppm:" + (work / "first.ppm").string(), "png:" + o.out});
    } else {
        std::vector<std::string> files;
        const auto name = [&](long i) {
            char text[32];
            std::snprintf(text, sizeof text, "frame-%05ld.ppm", i);
            return (work / text).string();
        };
        const auto start = std::chrono::steady_clock::now();
        first.save(name(0));
        files.push_back(name(0));
        // Picture 0 is the one already taken. Each turn starts a new step, so the bound holds for
        // one picture and not for the whole GIF.
        for (long i = 1; i < o.frames; ++i) {
            dog.step("taking picture " + std::to_string(i + 1) + " of " + std::to_string(o.frames),
                     frameBound + std::chrono::seconds(long(o.interval)));
            // The count is reckoned from the start of the orbit, not from the last hold: with
            // --idles 100 and --idle-step 10, picture 3 is taken at 130.
            if (o.idleStep > 0)
                run.holdAfter(std::uint64_t(o.idles + i * o.idleStep));
            else if (o.intervalFrames > 0)
                run.waitFrames(std::uint64_t(o.intervalFrames) + 1);
            else
                pause(o.interval);
            alive("before its picture was taken");
            (o.idleStep > 0 ? run.heldGrab() : run.x().grab(run.window())).save(name(i));
            files.push_back(name(i));
        }
        alive("while its picture was taken");
        // The GIF plays at the pace the frames were taken; delay in 1/100 s.
        long delay = o.delay > 0 ? o.delay : 10;
        if (o.delay == 0 && o.idleStep == 0 && o.frames > 1) {
            const auto taken = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::steady_clock::now() - start);
            // N pictures have N - 1 intervals, and 10000000 ns are 1/100 s: 11 pictures in 1.25 s
            // give 125000000 ns each, so a delay of 12. The result is never below 2.
            delay = std::max(2L, long(taken.count() / (o.frames - 1) / 10000000));
        }
        // convert applies -delay and -loop to the pictures read after them, so they come first;
        // -layers works on the pictures already read, so it comes last. A loop count of 0 repeats
        // for ever.
        std::vector<std::string> arguments = {"-delay", std::to_string(delay), "-loop", "0"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        arguments.insert(arguments.end(), {"-layers", "Optimize", "gif:" + o.out});
        dog.step("writing " + o.out, 150s);
        convert(arguments);
    }
    // Only the path goes to stdout, and only on success; messages go to stderr, so a script can
    // capture the path.
    std::printf("%s\n", o.out.c_str());
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    Options options;
    try {
        options = parse(argc, argv);
    } catch (const UsageError &e) {
        std::fprintf(stderr, "snapshot: %s\n%s", e.what(), usageText.c_str());
        return 2;
    }
    try {
        // Made before anything in snapshot and destroyed after it, so the watchdog also guards the
        // clean-up there.
        Watchdog dog;
        return snapshot(options, dog);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "snapshot: %s\n", e.what());
        return 1;
    }
}

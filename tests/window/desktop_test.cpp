// The desktops themselves: each window manager must take the viewer's window
// into a frame of its own and manage it, or the desktop tests would run on
// what amounts to a bare server.
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <thread>
#include <tuple>

// After GoogleTest: Xlib's macros (None, Bool, Status) break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace window_harness {
namespace {

class DesktopSession : public testing::TestWithParam<std::tuple<ViewerFacts, Desktop>> {};

TEST_P(DesktopSession, ManagesTheWindowInAFrame)
{
    const auto &[facts, desktop] = GetParam();
    LaunchOptions options;
    options.desktop = desktop;
    ViewerRun run(facts, options);

    EXPECT_TRUE(run.x().windowManagerRunning()) << "no _NET_SUPPORTING_WM_CHECK on the root";
    // The window manager frames the window and sets its WM_STATE in its own
    // time after the map, which a loaded machine can put after the first
    // frame: read once, WM_STATE was once missing under openbox.
    constexpr long normalState = 1;
    bool framed = false;
    std::optional<long> state;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    for (;;) {
        framed = run.x().parent(run.window()) != run.x().root();
        state = run.x().wmState(run.window());
        if ((framed && state == normalState) || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(framed) << "the window was not reparented into a frame within " << startTimeout.count()
                        << " s";
    ASSERT_TRUE(state) << "the window has no WM_STATE " << startTimeout.count() << " s after its first frame";
    EXPECT_EQ(*state, normalState) << "WM_STATE";
}

// A desktop's own tool on the run's display: its standard output, or the
// reason it could not be had.
struct ToolRun {
    std::string output;
    std::string failure;  // empty when it ran and succeeded
};

ToolRun runTool(ViewerRun &run, const std::vector<std::string> &argv)
{
    std::vector<std::string> env = viewerEnvironment();
    setVariable(env, "DISPLAY", run.server().displayName());
    ChildProcess tool(argv, env);
    const std::optional<ExitStatus> status = tool.waitFor(std::chrono::seconds(20));
    if (!status)
        return {"", "still running after 20 s: " + tool.commandLine()};
    if (!status->succeeded())
        return {"", tool.commandLine() + " ended with " + status->describe() + ": " + tool.standardError()};
    return {tool.standardOutput(), ""};
}

// Where PATH has the program; empty if nowhere.
std::string onPath(const std::string &program)
{
    const char *path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    for (std::string dir; std::getline(dirs, dir, ':');)
        if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0)
            return dir + "/" + program;
    return "";
}

std::string hex(XWindow w)
{
    char text[32];
    std::snprintf(text, sizeof text, "0x%08lx", w);
    return text;
}

// A window property of 32-bit items as Xlib hands it over: one long each.
std::vector<unsigned long> cardinals(Display *display, XWindow window, const char *name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1L << 24, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32) {
        const auto *items = reinterpret_cast<const unsigned long *>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

// What a desktop reads of the window to match it with its launcher
// (StartupWMClass), its process and its menu icon: xprop's WM_CLASS and
// _NET_WM_PID, and the icon's pixels, each size the packaged icon's. Under
// openbox its _OB_APP_CLASS, which it sets from WM_CLASS as it takes the
// window in, shows that the class was there before the window was mapped.
TEST_P(DesktopSession, CarriesItsClassProcessAndIcon)
{
    const auto &[facts, desktop] = GetParam();
    const std::string xprop = onPath("xprop");
    if (xprop.empty())
        GTEST_SKIP() << "xprop is not installed (scripts/setup.sh's packages name it)";
    LaunchOptions options;
    options.desktop = desktop;
    ViewerRun run(facts, options);
    const std::string where = " (set in linux/window_identity.cpp)";

    const ToolRun shown = runTool(run, {xprop, "-id", hex(run.window()), "WM_CLASS", "_NET_WM_PID"});
    ASSERT_EQ(shown.failure, "");
    const std::string wantClass = "WM_CLASS(STRING) = \"" + facts.name + "\", \"" + facts.name + "\"\n";
    EXPECT_NE(shown.output.find(wantClass), std::string::npos)
        << "expected " << wantClass << "in xprop's\n" << shown.output << where;
    const std::string wantPid = "_NET_WM_PID(CARDINAL) = " + std::to_string(run.process().pid()) + "\n";
    EXPECT_NE(shown.output.find(wantPid), std::string::npos)
        << "expected " << wantPid << "in xprop's\n" << shown.output << where;

    if (desktop == Desktop::openbox) {
        // openbox takes the window in its own time after the map, which a
        // loaded machine can put after the first frame.
        const std::string want = "_OB_APP_CLASS(UTF8_STRING) = \"" + facts.name + "\"\n";
        ToolRun taken;
        const auto deadline = std::chrono::steady_clock::now() + startTimeout;
        for (;;) {
            taken = runTool(run, {xprop, "-id", hex(run.window()), "_OB_APP_CLASS"});
            if (!taken.failure.empty() || taken.output.find(" = ") != std::string::npos ||
                std::chrono::steady_clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_EQ(taken.failure, "");
        EXPECT_EQ(taken.output, want) << "openbox took the window in before its class was set" << where;
    }

    // Each size the window carries is the packaged icon of that size, and the
    // sizes a desktop asks for a window (16, 32 and 48) are there. Xlib hands
    // each 32-bit item over in a long, which may come sign-extended.
    const std::vector<unsigned long> icon = cardinals(run.x().display(), run.window(), "_NET_WM_ICON");
    std::vector<unsigned long> sizes;
    for (size_t at = 0; at + 2 <= icon.size();) {
        const unsigned long w = icon[at] & 0xffffffffu, h = icon[at + 1] & 0xffffffffu;
        ASSERT_LE(at + 2 + w * h, icon.size()) << "_NET_WM_ICON's " << w << " x " << h << " icon is cut short";
        const std::string file =
            VIEWERS_SOURCE_DIR "/" + facts.name + "/icon-" + std::to_string(w) + ".ppm";
        const Image packaged = readPpm(file);
        ASSERT_EQ(packaged.width, int(w)) << file;
        ASSERT_EQ(packaged.height, int(h)) << file;
        size_t different = 0;
        for (size_t i = 0; i < w * h; ++i) {
            const Rgb p = packaged.pixels[i];
            const unsigned long argb = 0xff000000u | unsigned(p.r) << 16 | unsigned(p.g) << 8 | unsigned(p.b);
            different += (icon[at + 2 + i] & 0xffffffffu) != argb;
        }
        EXPECT_EQ(different, 0u) << "pixels of the window's " << w << " x " << h << " icon unlike " << file
                                 << " (the build compiles it in: linux/CMakeLists.txt)";
        sizes.push_back(w);
        at += 2 + w * h;
    }
    for (unsigned long size : {16ul, 32ul, 48ul})
        EXPECT_NE(std::find(sizes.begin(), sizes.end(), size), sizes.end())
            << "no " << size << " x " << size << " icon in the window's _NET_WM_ICON (of " << icon.size()
            << " items); its sizes are listed in linux/CMakeLists.txt";
}

// The window manager's own list of windows, as a pager or a dock reads it,
// names the window with its process and its class: wmctrl -lxp's fields are
// the window, its desktop, the process, instance.class, the host and the
// title.
TEST_P(DesktopSession, IsListedWithItsProcessAndClass)
{
    const auto &[facts, desktop] = GetParam();
    const std::string wmctrl = onPath("wmctrl");
    if (wmctrl.empty())
        GTEST_SKIP() << "wmctrl is not installed (scripts/setup.sh's packages name it)";
    LaunchOptions options;
    options.desktop = desktop;
    ViewerRun run(facts, options);
    if (cardinals(run.x().display(), run.x().root(), "_NET_CLIENT_LIST").empty() &&
        desktop == Desktop::weston)
        GTEST_SKIP() << "weston's X window manager keeps no _NET_CLIENT_LIST for wmctrl to read";

    // The window manager lists the window in its own time after the map.
    ToolRun listed;
    std::vector<std::string> fields;
    const auto deadline = std::chrono::steady_clock::now() + startTimeout;
    for (;;) {
        listed = runTool(run, {wmctrl, "-l", "-x", "-p"});
        std::istringstream lines(listed.output);
        for (std::string line; fields.empty() && std::getline(lines, line);) {
            std::istringstream words(line);
            std::vector<std::string> these;
            for (std::string w; these.size() < 5 && words >> w;)
                these.push_back(w);
            if (these.size() == 5 && std::stoul(these[0], nullptr, 16) == run.window())
                fields = these;
        }
        if (!fields.empty() || std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(listed.failure, "");
    ASSERT_FALSE(fields.empty()) << "the window " << hex(run.window()) << " is not in wmctrl -lxp's list\n"
                                 << listed.output;
    EXPECT_EQ(fields[2], std::to_string(run.process().pid()))
        << "the process wmctrl lists (set in linux/window_identity.cpp)";
    EXPECT_EQ(fields[3], facts.name + "." + facts.name) << "the class wmctrl lists (set in linux/window_identity.cpp)";
}

INSTANTIATE_TEST_SUITE_P(
    Viewers, DesktopSession,
    testing::Combine(testing::ValuesIn(allViewers()), testing::Values(Desktop::openbox, Desktop::weston)),
    [](const testing::TestParamInfo<std::tuple<ViewerFacts, Desktop>> &param) {
        return std::get<0>(param.param).name + "_" + desktopName(std::get<1>(param.param));
    });

// openbox names itself on the root as it takes the screen, well before it
// handles any window, and a map request it gets in between is lost: that
// window is never shown. Held still from that moment, as a loaded machine
// may hold it, openbox must still show the window of a program started on
// it, whose start waits until openbox takes windows in
// (harness/window/x_server.cpp).
class SlowDesktopStart : public testing::TestWithParam<ViewerFacts> {};

TEST_P(SlowDesktopStart, ShowsTheWindowOfAProgramStartedWhileOpenboxWasHeld)
{
    // Far longer than the program takes to map its window.
    constexpr std::chrono::seconds held{1};
    std::jthread resume;  // outlives the server, which ends openbox
    PrivateXServer server(1280, 1024, Desktop::openbox, [&](ChildProcess &openbox) {
        const pid_t pid = openbox.pid();
        ASSERT_EQ(kill(pid, SIGSTOP), 0);
        resume = std::jthread([pid, held] {
            std::this_thread::sleep_for(held);
            kill(pid, SIGCONT);
        });
    });
    LaunchOptions options;
    options.server = &server;
    // Throws, frames drawn 0, if the window was never shown.
    ViewerRun run(GetParam(), options);
    EXPECT_NE(run.x().parent(run.window()), run.x().root()) << "the window is not in openbox's frame";
}

INSTANTIATE_TEST_SUITE_P(Viewers, SlowDesktopStart, testing::ValuesIn(allViewers()), viewerTestName);

}  // namespace
}  // namespace window_harness

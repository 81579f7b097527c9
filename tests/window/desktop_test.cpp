// The desktops themselves: each window manager must take the viewer's window
// into a frame of its own and manage it, or the desktop tests would run on
// what amounts to a bare server.
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <tuple>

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

INSTANTIATE_TEST_SUITE_P(
    Viewers, DesktopSession,
    testing::Combine(testing::ValuesIn(allViewers()), testing::Values(Desktop::openbox, Desktop::weston)),
    [](const testing::TestParamInfo<std::tuple<ViewerFacts, Desktop>> &param) {
        return std::get<0>(param.param).name + "_" + desktopName(std::get<1>(param.param));
    });

}  // namespace
}  // namespace window_harness

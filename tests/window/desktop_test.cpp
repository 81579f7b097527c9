// The desktops themselves: each window manager must take the viewer's window
// into a frame of its own and manage it, or the desktop tests would run on
// what amounts to a bare server.
#include "picture_checks.h"
#include "viewer_run.h"

#include <gtest/gtest.h>

#include <tuple>

namespace wintest {
namespace {

class DesktopSession : public testing::TestWithParam<std::tuple<ViewerFacts, Desktop>> {};

TEST_P(DesktopSession, ManagesTheWindowInAFrame)
{
    const auto &[facts, desktop] = GetParam();
    LaunchOptions options;
    options.desktop = desktop;
    ViewerRun run(facts, options);

    EXPECT_TRUE(run.x().windowManagerRunning()) << "no _NET_SUPPORTING_WM_CHECK on the root";
    EXPECT_NE(run.x().parent(run.window()), run.x().root())
        << "the window was not reparented into a frame";
    constexpr long normalState = 1;
    const std::optional<long> state = run.x().wmState(run.window());
    ASSERT_TRUE(state) << "the window has no WM_STATE";
    EXPECT_EQ(*state, normalState) << "WM_STATE";
}

INSTANTIATE_TEST_SUITE_P(
    Viewers, DesktopSession,
    testing::Combine(testing::ValuesIn(allViewers()), testing::Values(Desktop::openbox, Desktop::weston)),
    [](const testing::TestParamInfo<std::tuple<ViewerFacts, Desktop>> &param) {
        return std::get<0>(param.param).name + "_" + desktopName(std::get<1>(param.param));
    });

}  // namespace
}  // namespace wintest

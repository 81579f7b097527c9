// The shared frame: the projection box, the reshape handler's calls and the
// start-up sequence, recorded without a window.
#include "expected_calls.h"
#include "viewer/frame.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace gl_recorder;
using expected::fn;

namespace {

// Runs the shared frame code with made-up settings and compares the calls left in the recorder
// with an expected list. The callbacks here are mostly empty, because their addresses are what the
// tests look for. start() clears the record and goes through the whole start-up, which returns
// because the main loop is only one more recorded call. The reshape tests need that start-up
// first, while the projection box is tested by direct calls.
void display() {}
void idle() {}
void keyboard(unsigned char, int, int) {}
// Writes itself into the recorder's list, so its place among the GL calls is compared along with
// them.
void prepareCamera() { calls().push_back({"prepareCamera", {}}); }

// Width and height differ, and so do the four colour components, so swapped arguments would show
// in the comparison.
const ViewerSettings fullSettings{
    .displayMode = 18u,
    .windowWidth = 640,
    .windowHeight = 480,
    .title = "Frame Under Test",
    .clearColor = {0.25f, 0.5f, 0.75f, 1.0f},
    .farPlane = 250.0,
    .display = display,
    .idle = idle,
    .keyboard = keyboard,
    .prepareCamera = prepareCamera,
};

int start(const ViewerSettings &settings, const char *program = "./frame-test")
{
    // argv needs writable characters and a closing null, as main gets them; a program name over 63
    // characters would be cut short.
    char name[64];
    std::snprintf(name, sizeof name, "%s", program);
    char *argv[] = {name, nullptr};
    reset();
    return runViewer(1, argv, settings);
}

}  // namespace

// The shorter side spans -30 to 30 and the longer one grows by the ratio of the sides: 1000 x 700
// gives 30 * 1000 / 700 = 42.857... to the left and right.
TEST(ProjectionBox, ShowsSixtyUnitsAcrossTheShorterSide)
{
    struct Case {
        int width, height;
        double left, right, bottom, top;
    };
    // Ratios that are not whole numbers, worked out in double precision.
    const Case cases[] = {
        {500, 500, -30, 30, -30, 30},
        {600, 600, -30, 30, -30, 30},
        {1000, 500, -60, 60, -30, 30},
        {300, 600, -30, 30, -60, 60},
        {1, 1, -30, 30, -30, 30},
        {640, 480, -40, 40, -30, 30},
        {1000, 700, -42.85714285714286, 42.85714285714286, -30, 30},
        {333, 1000, -30, 30, -90.09009009009009, 90.09009009009009},
        {500, 499, -30.06012024048096, 30.06012024048096, -30, 30},
        {1280, 1, -38400, 38400, -30, 30},
    };
    for (const Case &c : cases) {
        const auto box = projectionBox(c.width, c.height, 1000.0);
        ASSERT_TRUE(box) << c.width << " x " << c.height;
        // The edges are compared exactly, so the arithmetic has to be done in double. Whole-number
        // division would make 640 / 480 equal 1 and the right edge 30 instead of 40.
        EXPECT_EQ(box->left, c.left) << c.width << " x " << c.height;
        EXPECT_EQ(box->right, c.right) << c.width << " x " << c.height;
        EXPECT_EQ(box->bottom, c.bottom) << c.width << " x " << c.height;
        EXPECT_EQ(box->top, c.top) << c.width << " x " << c.height;
        // The float 0.1 widened to double is not the double 0.1, so the literal spells out the
        // widened value.
        EXPECT_EQ(box->nearPlane, 0.10000000149011612) << "the near plane is the float 0.1";
        EXPECT_EQ(box->farPlane, 1000.0);
    }
}

TEST(ProjectionBox, IsEmptyForAWindowWithoutArea)
{
    const int sizes[][2] = {{0, 500}, {500, 0}, {0, 0}};
    for (const auto &s : sizes)
        EXPECT_FALSE(projectionBox(s[0], s[1], 100.0)) << s[0] << " x " << s[1];
}

TEST(Reshape, SetsViewportAndTheBoxWithTheProgramsFarPlane)
{
    // reshape takes only the window size, so the far plane of 250 has to come from the settings
    // given at start-up. The reset then drops the start-up's own calls from the record.
    start(fullSettings);
    reset();
    reshape(1000, 500);
    EXPECT_EQ("", compare({{"glViewport", {i(0), i(0), i(1000), i(500)}},
                           {"glMatrixMode", {u(GL_PROJECTION)}},
                           {"glLoadIdentity", {}},
                           {"glOrtho", {d(-60), d(60), d(-30), d(30), d(0.10000000149011612), d(250)}},
                           {"glMatrixMode", {u(GL_MODELVIEW)}}},
                          calls()));
}

TEST(Reshape, KeepsTheLastProjectionForAWindowWithoutArea)
{
    start(fullSettings);
    for (const auto &s : {std::pair{0, 600}, std::pair{600, 0}, std::pair{0, 0}}) {
        reset();
        reshape(s.first, s.second);
        // Not even glViewport may be called, so the viewport and projection stay a matching pair.
        EXPECT_TRUE(calls().empty()) << s.first << " x " << s.second << ": "
                                     << (calls().empty() ? "" : describe(calls()[0]));
    }
}

TEST(StartUp, RunsTheSequenceInOrderAndReturnsZeroAfterTheLoop)
{
    EXPECT_EQ(start(fullSettings), 0);
    // GLUT attaches callbacks to the current window, so the window must exist before they are
    // registered, and the loop must come last.
    EXPECT_EQ("", compare({{"glutInit", {i(1), t("./frame-test")}},
                           {"glutInitDisplayMode", {u(18)}},
                           {"glutInitWindowSize", {i(640), i(480)}},
                           {"glutCreateWindow", {t("Frame Under Test")}},
                           {"glutReshapeFunc", {p(fn(reshape))}},
                           {"glutDisplayFunc", {p(fn(display))}},
                           {"glutIdleFunc", {p(fn(idle))}},
                           {"glutKeyboardFunc", {p(fn(keyboard))}},
                           {"glClearColor", {f(0.25f), f(0.5f), f(0.75f), f(1.0f)}},
                           {"prepareCamera", {}},
                           {"gluNewQuadric", {}},
                           {"glutMainLoop", {}}},
                          calls()));
    EXPECT_EQ(quadric, fakeQuadric());
}

TEST(StartUp, LeavesOutWhatTheSettingsLeaveEmpty)
{
    ViewerSettings bare = fullSettings;
    // An unset display mode and a null function each mean that the matching call is left out, not
    // made with a zero or null argument.
    bare.displayMode.reset();
    bare.display = nullptr;
    bare.idle = nullptr;
    bare.keyboard = nullptr;
    bare.prepareCamera = nullptr;
    EXPECT_EQ(start(bare), 0);
    EXPECT_EQ("", compare({{"glutInit", {i(1), t("./frame-test")}},
                           {"glutInitWindowSize", {i(640), i(480)}},
                           {"glutCreateWindow", {t("Frame Under Test")}},
                           {"glutReshapeFunc", {p(fn(reshape))}},
                           {"glClearColor", {f(0.25f), f(0.5f), f(0.75f), f(1.0f)}},
                           {"gluNewQuadric", {}},
                           {"glutMainLoop", {}}},
                          calls()));
}

TEST(StartUp, DisplayModeZeroIsStillRequested)
{
    ViewerSettings single = fullSettings;
    single.displayMode = 0u;  // GLUT_RGB | GLUT_SINGLE
    start(single);
    // Ends the test on a short record, before calls()[1] is read out of range.
    ASSERT_GE(calls().size(), 2u);
    EXPECT_EQ(describe(calls()[1]), describe({"glutInitDisplayMode", {u(0)}}));
}

TEST(StartUp, AQuadricThatCannotBeCreatedEndsWithStatusOneBeforeTheLoop)
{
    // The switch outlasts a test, so it is turned off again before the checks; left on, it would
    // make later start-ups fail too.
    setQuadricFails(true);
    testing::internal::CaptureStderr();
    const int status = start(fullSettings, "/usr/bin/framedemo");
    const std::string message = testing::internal::GetCapturedStderr();
    setQuadricFails(false);

    EXPECT_EQ(status, 1);
    EXPECT_EQ(message, "/usr/bin/framedemo: cannot create the GLU quadric object\n");
    ASSERT_FALSE(calls().empty());
    EXPECT_EQ(calls().back().name, "gluNewQuadric") << "nothing may follow, least of all the loop";
}

// The browser build's GL entry points (web/gl/gl_bridge.c) on the desktop,
// over a backend that keeps what it is handed: the GL calls, written as
// the programs write them (gl_bridge.h's macros), must reach the backend
// as the frames GL would draw, with each run's matrix the one current when
// it was drawn.
#include "web/backends/backend.h"
#include "web/gl/gl_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the backend was handed: each frame as its runs' kinds and the
// matrices they name, each viewport, how often it was prepared and asked
// whether it is ready.
struct Handed {
    int prepared = 0;
    int readied = 0;
    std::vector<std::string> frames;
    std::vector<std::vector<Matrix>> matrices;
    std::vector<std::string> viewports;
    std::vector<int> planChanged; // each frame's
    const char *refusal = nullptr; // ready's answer
    void (*whileReady)() = nullptr; // what happens to the page while ready is asked, once
} handed;

void prepare() { ++handed.prepared; }

const char *ready()
{
    ++handed.readied;
    if (handed.whileReady) {
        handed.whileReady();
        handed.whileReady = nullptr;
        return "the browser took back the WebGL context before the first frame";
    }
    return handed.refusal;
}

int slots() { return 64; }

void draw(const FrameToDraw *frame)
{
    std::string text;
    for (size_t i = 0; i < frame->runCount; ++i) {
        const Run &run = frame->runs[i];
        text += text.empty() ? "" : " ";
        text += run.clear ? "clear" : (run.mode == GL_POINTS ? "points" : run.mode == GL_LINES ? "lines" : "triangles") +
            std::to_string(run.count) + "@m" + std::to_string(run.matrix);
    }
    handed.frames.push_back(text);
    handed.planChanged.push_back(frame->planChanged);
    handed.matrices.emplace_back(frame->matrices, frame->matrices + frame->matrixCount);
}

void viewport(int x, int y, int width, int height)
{
    handed.viewports.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                               std::to_string(height));
}

void point(float x)
{
    glBegin(GL_POINTS);
    glVertex3f(x, 0, 0);
    glEnd();
}

// The x of the translation of a frame's matrix: column 3, row 0.
float movedBy(const Matrix &m) { return m.m[12]; }

}  // namespace

// The WebGL backend as the test keeps it; glGetFloatv of what the layer
// does not keep reads it from here.
namespace {
const Backend kept = {"kept", prepare, ready, slots, draw, viewport, [](unsigned, float *values) { values[0] = 7; }};

// The software backend, keeping its frames apart, and whether the canvas
// has no WebGL (which the page's module answers).
bool noWebgl = false;
int softwarePrepared = 0;
std::vector<std::string> softwareFrames, softwareViewports;
const Backend software = {
    "software",
    [] { ++softwarePrepared; },
    [] { return static_cast<const char *>(nullptr); },
    [] { return 1; },
    [](const FrameToDraw *frame) { softwareFrames.push_back(std::to_string(frame->runCount) + " runs"); },
    [](int x, int y, int width, int height) {
        softwareViewports.push_back(std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                                    std::to_string(height));
    },
    [](unsigned, float *) {}};
}  // namespace

// The one backend the layer names, as backend.h declares it.
extern "C" const Backend *chosenBackend(void) { return noWebgl ? &software : &kept; }

namespace {

// Each call that moves the matrices, between two points: the second point
// must be drawn with a matrix of its own, moved by the call.
TEST(GlEntryPoints, GiveTheNextRunTheMatrixEveryMatrixCallLeaves)
{
    static const GLfloat by3[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
    static const GLdouble by4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
    struct {
        const char *call;
        void (*make)();
        float x; // the second point's matrix's translation along x
        bool pushed = false, moved = false; // glPushMatrix, glTranslatef(1, 0, 0) first
    } cases[] = {
        {"glTranslatef(2, 0, 0)", [] { glTranslatef(2, 0, 0); }, 2},
        {"glTranslated(2, 0, 0)", [] { glTranslated(2, 0, 0); }, 2},
        {"glScalef(2, 1, 1) after glTranslatef(1, 0, 0)", [] { glScalef(2, 1, 1); }, 1, false, true},
        {"glRotatef(90, 0, 0, 1) after glTranslatef(1, 0, 0)", [] { glRotatef(90, 0, 0, 1); }, 1, false, true},
        {"glLoadIdentity after glTranslatef(1, 0, 0)", [] { glLoadIdentity(); }, 0, false, true},
        {"glLoadMatrixf of a move by 3", [] { glLoadMatrixf(by3); }, 3},
        {"glMultMatrixf of a move by 3 after glTranslatef(1, 0, 0)", [] { glMultMatrixf(by3); }, 4, false, true},
        {"glMultMatrixd of a move by 4 after glTranslatef(1, 0, 0)", [] { glMultMatrixd(by4); }, 5, false, true},
        {"glPopMatrix after glPushMatrix and glTranslatef(1, 0, 0)", [] { glPopMatrix(); }, 0, true, true},
        {"glOrtho(0, 4, -1, 1, -1, 1) on the projection: -(4 + 0) / (4 - 0)", [] {
             glMatrixMode(GL_PROJECTION);
             glOrtho(0, 4, -1, 1, -1, 1);
             glMatrixMode(GL_MODELVIEW);
         }, -1},
    };
    for (const auto &c : cases) {
        handed.frames.clear();
        handed.matrices.clear();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        if (c.pushed)
            glPushMatrix();
        if (c.moved)
            glTranslatef(1, 0, 0);
        point(0);
        c.make();
        point(0);
        glFlush();
        ASSERT_EQ(handed.frames.size(), 1u) << c.call;
        EXPECT_EQ(handed.frames[0], "points1@m0 points1@m1") << c.call << ": the runs of the frame";
        ASSERT_EQ(handed.matrices[0].size(), 2u) << c.call;
        EXPECT_EQ(movedBy(handed.matrices[0][1]), c.x) << c.call << ": the second point's matrix, m[12]";
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
    }
}

TEST(GlEntryPoints, KeepOneRunWhereNothingMovesTheMatricesAndGLRefusesTheCall)
{
    handed.frames.clear();
    glLoadIdentity();
    point(0);
    glPushMatrix();        // pushing leaves the top as it was
    glMatrixMode(GL_TEXTURE); // refused: nothing here is textured
    glPointSize(0);        // refused by GL
    point(1);
    glColor3f(1, 0, 0);    // a vertex's colour, not a run's
    point(2);
    glFlush();
    ASSERT_EQ(handed.frames.size(), 1u);
    EXPECT_EQ(handed.frames[0], "points3@m0");
    glPopMatrix();
}

TEST(GlEntryPoints, DrawWhatWasDrawnBeforeAViewportInTheViewportBefore)
{
    handed.frames.clear();
    handed.viewports.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glViewport(10, 20, 300, 400);
    point(1);
    glFlush();
    EXPECT_EQ(handed.frames, (std::vector<std::string>{"clear points1@m0", "points1@m0"}));
    EXPECT_EQ(handed.viewports, (std::vector<std::string>{"10 20 300 400"}));
    EXPECT_EQ(handed.prepared, 1) << "the backend is prepared once, when it is chosen";
    EXPECT_EQ(handed.readied, 1) << "the backend is asked once, before its first frame, whether it can draw";
}

TEST(GlEntryPoints, AnswerForTheColourTheMatricesAndThePointSize)
{
    glColor4f(0.25f, 0.5f, 2, 1);
    glPointSize(3);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 3, 4);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(5, 6, 7);
    GLfloat colour[4], size, projection[16], modelview[16];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_POINT_SIZE, &size);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0.25f, 0.5f, 2, 1})) << "as given, not clamped";
    EXPECT_EQ(size, 3.0f);
    EXPECT_EQ((std::vector<float>{projection[0], projection[5], projection[10]}), (std::vector<float>{2, 3, 4}));
    EXPECT_EQ((std::vector<float>{modelview[12], modelview[13], modelview[14]}), (std::vector<float>{5, 6, 7}));
    GLfloat width = 0;
    glGetFloatv(GL_LINE_WIDTH, &width);
    EXPECT_EQ(width, 7.0f) << "GL_LINE_WIDTH, which the layer does not keep: the backend's state (the test's backend "
                              "answers 7; web/gl/gl_bridge.c's webGetFloatv)";
    glPointSize(1);
    glColor3f(1, 1, 1);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

namespace {

// Once the canvas has no WebGL (a lost context), the next frame and
// viewport go to the software backend, prepared once; WebGL's gets no more.
TEST(GlEntryPoints, DrawInSoftwareFromTheFrameAfterWebGLIsGone)
{
    handed.frames.clear();
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    noWebgl = true;
    glViewport(1, 2, 30, 40);
    point(0);
    point(1);
    glFlush();
    glFlush(); /* nothing recorded: nothing drawn */
    EXPECT_EQ(handed.frames, (std::vector<std::string>{"clear points1@m0"})) << "WebGL's frames";
    EXPECT_EQ(softwareFrames, (std::vector<std::string>{"1 runs"})) << "the software backend's frames";
    EXPECT_EQ(softwareViewports, (std::vector<std::string>{"1 2 30 40"}));
    EXPECT_EQ(softwarePrepared, 1) << "the software backend is prepared once, before its first frame";
    noWebgl = false;
}

// A context the browser restored: WebGL's backend is prepared again, handed
// the programs' last viewport (they call glViewport only on a reshape) and,
// for its first frame, a plan made again, though the frame's runs are those
// of the plan it last drew (its buffers were lost with the context).
TEST(GlEntryPoints, WebGLGivenBackIsPreparedAgainWithTheViewportAndAPlanMadeAgain)
{
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    noWebgl = true;
    glViewport(3, 4, 50, 60);
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    noWebgl = false;
    handed.frames.clear();
    handed.planChanged.clear();
    handed.viewports.clear();
    const int prepared = handed.prepared;
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    EXPECT_EQ(handed.prepared, prepared + 1) << "WebGL's backend prepared again (web/gl_bridge.c's backendNow)";
    EXPECT_EQ(handed.viewports, (std::vector<std::string>{"3 4 50 60"})) << "the viewport handed to it";
    EXPECT_EQ(handed.frames, (std::vector<std::string>{"clear points1@m0", "clear points1@m0"}));
    EXPECT_EQ(handed.planChanged, (std::vector<int>{1, 0})) << "the plan made again for its first frame alone";
}

// A context lost while WebGL's backend is made ready (its ready answers
// why, and the page has meanwhile said to draw in software): not a stop,
// but the frame drawn by the software backend, prepared and handed the
// viewport, and the frames after it too.
TEST(GlEntryPoints, DrawInSoftwareWhereWebGLIsLostWhileMadeReady)
{
    noWebgl = true;
    glViewport(5, 6, 70, 80);
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    noWebgl = false;
    handed.frames.clear();
    softwareFrames.clear();
    softwareViewports.clear();
    const int prepared = softwarePrepared;
    handed.whileReady = [] { noWebgl = true; };
    glClear(GL_COLOR_BUFFER_BIT);
    point(0);
    glFlush();
    point(0);
    point(1);
    glFlush();
    EXPECT_EQ(handed.frames, std::vector<std::string>{}) << "WebGL's frames";
    EXPECT_EQ(softwareFrames, (std::vector<std::string>{"2 runs", "1 runs"}))
        << "the software backend's frames (web/gl/gl_bridge.c's backendReady asks the choice again)";
    EXPECT_EQ(softwarePrepared, prepared + 1) << "the software backend prepared again";
    EXPECT_EQ(softwareViewports, (std::vector<std::string>{"5 6 70 80"})) << "the last viewport handed to it";
    noWebgl = false;
}

}  // namespace


// The browser build's recorder (web/gl/recorder.c): what each way of drawing
// leaves in the frame (the runs, their kind, matrix and state, the vertices
// they draw in order with their colours), and the calls it refuses.
#include "web/gl/recorder.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Holds a recorder and the matrix stacks it reads, both set up anew for each test, and turns the
// recorded frame into one line of text, so that a test can compare runs, their order and their
// vertices at once.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests that loop over cases call SetUp again themselves, so what the last case recorded
        // is released first. The stacks are set up before the recorder, which is given their
        // address.
        recorderRelease(&r);
        matrixStacksInit(&matrices);
        recorderInit(&r, &matrices);
    }

    void TearDown() override { recorderRelease(&r); }

    // Each run as "KIND mMATRIX: x x x ...", the x of each vertex it draws
    // in order (the tests give each vertex its number as its x), or "clear".
    std::string drawn() const
    {
        std::string text;
        for (size_t i = 0; i < r.frame.runCount; ++i) {
            // The leading :: is needed: inside a fixture, plain Run would name the member function
            // of testing::Test.
            const ::Run &run = r.frame.runs[i];
            text += text.empty() ? "" : " | ";
            // A clear draws no vertices, so its mode, matrix and index range are not read.
            if (run.clear) {
                text += "clear";
                continue;
            }
            text += run.mode == GL_POINTS ? "POINTS" : run.mode == GL_LINES ? "LINES" : "TRIANGLES";
            text += " m" + std::to_string(run.matrix) + ":";
            const Vertices &from = r.frame.vertices;
            // The lookup has two steps: run.first + k is a place in the frame's index list, and
            // the index found there is the vertex's place in v. A vertex shared by several
            // triangles may thus be named more than once.
            for (uint32_t k = 0; k < run.count; ++k)
                text += " " + std::to_string(static_cast<int>(from.v[from.index[run.first + k]].x));
        }
        return text;
    }

    MatrixStacks matrices;
    // The braces zero the recorder, since the first SetUp releases it before recorderInit has ever
    // run.
    Recorder r{};
};

struct PrimitiveCase {
    const char *mode;
    unsigned value, count;
    const char *drawn; // by GL's rules, the vertices numbered from 0
};

// Strips turn every other triangle so that all face alike; loops close;
// fans, polygons and quads share their first vertex; a quad strip's quad
// i is 2i, 2i + 1, 2i + 3, 2i + 2.
const PrimitiveCase primitives[] = {
    {"GL_POINTS", GL_POINTS, 3, "POINTS m0: 0 1 2"},
    {"GL_LINES", GL_LINES, 5, "LINES m0: 0 1 2 3"},
    {"GL_LINE_STRIP", GL_LINE_STRIP, 4, "LINES m0: 0 1 1 2 2 3"},
    {"GL_LINE_LOOP", GL_LINE_LOOP, 4, "LINES m0: 0 1 1 2 2 3 3 0"},
    {"GL_TRIANGLES", GL_TRIANGLES, 7, "TRIANGLES m0: 0 1 2 3 4 5"},
    {"GL_TRIANGLE_STRIP", GL_TRIANGLE_STRIP, 5, "TRIANGLES m0: 0 1 2 2 1 3 2 3 4"},
    {"GL_TRIANGLE_FAN", GL_TRIANGLE_FAN, 5, "TRIANGLES m0: 0 1 2 0 2 3 0 3 4"},
    {"GL_QUADS", GL_QUADS, 9, "TRIANGLES m0: 0 1 2 0 2 3 4 5 6 4 6 7"},
    {"GL_QUAD_STRIP", GL_QUAD_STRIP, 6, "TRIANGLES m0: 0 1 2 2 1 3 2 3 4 4 3 5"},
    {"GL_POLYGON", GL_POLYGON, 5, "TRIANGLES m0: 0 1 2 0 2 3 0 3 4"},
};

TEST_F(RecorderTest, DrawsEveryPrimitiveByGLsRulesBetweenBeginAndEnd)
{
    for (const PrimitiveCase &p : primitives) {
        // Each mode needs an empty frame and fresh matrices, or drawn() would also list the
        // earlier modes' runs.
        SetUp();
        ASSERT_EQ(recorderBegin(&r, p.value), 0u) << p.mode;
        for (unsigned i = 0; i < p.count; ++i)
            recorderVertex(&r, static_cast<float>(i), 0, 0);
        ASSERT_EQ(recorderEnd(&r), 0u) << p.mode;
        EXPECT_EQ(drawn(), p.drawn) << "glBegin(" << p.mode << ") with " << p.count << " vertices";
    }
}

// The array holds the vertices from 1 on, 4 floats apart (x, y, z and one
// unread), behind one unused vertex; glDrawArrays starts at 1.
TEST_F(RecorderTest, DrawsEveryPrimitiveByGLsRulesFromAVertexArray)
{
    for (const PrimitiveCase &p : primitives) {
        SetUp();
        // Filling with -1 shows up a wrong offset or stride: only the x of the vertices to be
        // drawn is overwritten, so a y, a z, the unread float or the unused first vertex taken for
        // an x would read -1. With three vertices the array has 16 floats and the x's are at 4, 8
        // and 12.
        std::vector<float> array(4 * (p.count + 1), -1);
        for (unsigned i = 0; i < p.count; ++i)
            array[4 * (i + 1)] = static_cast<float>(i);
        recorderVertexArray(&r, 1);
        // The stride is counted in bytes from the start of one vertex to the start of the next,
        // here 16, and not as the gap between them.
        ASSERT_EQ(recorderVertexPointer(&r, 3, GL_FLOAT, 4 * sizeof(float), array.data()), 0u);
        ASSERT_EQ(recorderDrawArrays(&r, p.value, 1, static_cast<int>(p.count)), 0u) << p.mode;
        EXPECT_EQ(drawn(), p.drawn) << "glDrawArrays(" << p.mode << ", 1, " << p.count << ")";
    }
}

// The array holds the vertices backwards, packed; the indices name them in
// order.
TEST_F(RecorderTest, DrawsEveryPrimitiveByGLsRulesFromIndices)
{
    for (const PrimitiveCase &p : primitives) {
        SetUp();
        std::vector<float> array(3 * p.count, 0);
        std::vector<uint16_t> indices;
        for (unsigned i = 0; i < p.count; ++i) {
            // With five vertices, number 0 lies at array[12] and its index is 4, so the indices
            // run 4 3 2 1 0. Drawing that ignored them would give the numbers in reverse.
            array[3 * (p.count - 1 - i)] = static_cast<float>(i);
            indices.push_back(static_cast<uint16_t>(p.count - 1 - i));
        }
        recorderVertexArray(&r, 1);
        // A stride of 0 means packed vertices, here 12 bytes apart.
        ASSERT_EQ(recorderVertexPointer(&r, 3, GL_FLOAT, 0, array.data()), 0u);
        ASSERT_EQ(recorderDrawElements(&r, p.value, static_cast<int>(p.count), GL_UNSIGNED_SHORT,
                                       indices.data()), 0u) << p.mode;
        EXPECT_EQ(drawn(), p.drawn) << "glDrawElements(" << p.mode << ", " << p.count << ", GL_UNSIGNED_SHORT)";
    }
}

TEST_F(RecorderTest, GivesEachVertexTheColourSetBeforeItIn8BitLevels)
{
    // The second case shows the rounding: 0.25 gives 63.75 and so 64, 0.75 gives 191.25 and so
    // 191, and 0.5 gives 127.5 and so 128. The third goes past both ends of the range.
    struct {
        float colour[4];
        uint8_t rgba[4]; // round(c × 255) of c clamped to 0 ... 1
    } cases[] = {
        {{1, 1, 1, 1}, {255, 255, 255, 255}},
        {{0.25f, 0.75f, 0.5f, 0}, {64, 191, 128, 0}},
        {{1.5f, -0.3f, 0.2f, 2}, {255, 0, 51, 255}},
    };
    // All three colours are set within one primitive, so a colour kept per run or per glBegin
    // would fail here.
    recorderBegin(&r, GL_POINTS);
    for (auto &c : cases) {
        recorderColour(&r, c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
        recorderVertex(&r, 0, 0, 0);
    }
    recorderEnd(&r);
    // This has to hold before the loop below reads v[0] to v[2].
    ASSERT_EQ(r.frame.vertices.count, 3u);
    for (size_t i = 0; i < 3; ++i) {
        const uint8_t *got = r.frame.vertices.v[i].rgba;
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(got[k], cases[i].rgba[k]) << "vertex " << i << " component " << k << " of colour "
                                                << cases[i].colour[k];
    }
    // Clamping belongs to the vertex's levels only: after the last case the current colour still
    // holds 1.5 and -0.3.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(r.colour[k], cases[2].colour[k]) << "the current colour is kept as given";
}

TEST_F(RecorderTest, StartsARunWhereTheMatrixOrTheStateChangesAndNowhereElse)
{
    // Each call is a whole glBegin and glEnd pair, so lines that share a run have been joined
    // across primitives.
    const auto line = [&](int a) {
        recorderBegin(&r, GL_LINES);
        recorderVertex(&r, static_cast<float>(a), 0, 0);
        recorderVertex(&r, static_cast<float>(a + 1), 0, 0);
        recorderEnd(&r);
    };
    const auto point = [&](int a) {
        recorderBegin(&r, GL_POINTS);
        recorderVertex(&r, static_cast<float>(a), 0, 0);
        recorderEnd(&r);
    };
    line(0);
    line(2);                       // same state: the same run
    recorderColour(&r, 1, 0, 0, 1); // colour is the vertices', not the run's
    line(4);
    recorderPointSize(&r, 3);      // lines are not drawn by the point size
    line(6);
    // The recorder has to be told after the stacks change; the next run then takes a new matrix
    // number, m1 in place of m0.
    matrixTranslate(&matrices, 1, 0, 0);
    recorderMatricesMoved(&r);
    line(8);
    recorderDepthTest(&r, 1);
    line(10);
    // The change of kind alone starts this run. It takes the point size 3 that was set while lines
    // were being drawn.
    point(12);
    recorderPointSize(&r, 4);
    point(13);
    // A clear is a run of its own in the sequence, so the line after it cannot join any run before
    // it.
    recorderClear(&r, GL_COLOR_BUFFER_BIT);
    line(14);
    EXPECT_EQ(drawn(), "LINES m0: 0 1 2 3 4 5 6 7 | LINES m1: 8 9 | LINES m1: 10 11 | POINTS m1: 12 | "
                       "POINTS m1: 13 | clear | LINES m1: 14 15");
    // Four runs of lines, two of points and the clear make seven; the checks below index into
    // them.
    ASSERT_EQ(r.frame.runCount, 7u);
    EXPECT_EQ(r.frame.runs[1].depthTest, 0);
    EXPECT_EQ(r.frame.runs[2].depthTest, 1);
    EXPECT_EQ(r.frame.runs[3].pointSize, 3.0f);
    EXPECT_EQ(r.frame.runs[4].pointSize, 4.0f);
}

// projection glOrtho(-2, 2, -1, 1, -1, 1) is diag(0.5, 1, -1, 1); modelview
// glTranslatef(2, 3, 4): their product moves by (1, 3, -4).
TEST_F(RecorderTest, DrawsARunWithProjectionTimesModelview)
{
    matrixMode(&matrices, GL_PROJECTION);
    matrixOrtho(&matrices, -2, 2, -1, 1, -1, 1);
    // The mode chooses which stack the next matrix call changes, so it must be switched back
    // before the translation.
    matrixMode(&matrices, GL_MODELVIEW);
    matrixTranslate(&matrices, 2, 3, 4);
    recorderMatricesMoved(&r);
    recorderBegin(&r, GL_POINTS);
    recorderVertex(&r, 0, 0, 0);
    recorderEnd(&r);
    // Although both stacks were changed, the frame holds one matrix for the run: their product.
    ASSERT_EQ(r.frame.matrixCount, 1u);
    // The elements go column by column, so the translation is in elements 12 to 14: 0.5 × 2 = 1, 1
    // × 3 = 3 and -1 × 4 = -4.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 1, 3, -4, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.frame.matrices[0].m[i], expected[i]) << "element " << i;
}

TEST_F(RecorderTest, KeepsTheClearsColourClampedAndItsMaskOfColourAndDepth)
{
    recorderClearColour(&r, 0.5f, -1, 2, 0.25f);
    // The stencil bit is accepted without an error but left out of the mask that the run keeps.
    ASSERT_EQ(recorderClear(&r, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT), 0u);
    ASSERT_EQ(r.frame.runCount, 1u);
    const ::Run &clear = r.frame.runs[0];
    EXPECT_EQ(clear.clear, 1);
    EXPECT_EQ(clear.clearMask, static_cast<unsigned>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    const float expected[4] = {0.5f, 0, 1, 0.25f};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(clear.clearColour[k], expected[k]) << "clear colour component " << k;
}

TEST_F(RecorderTest, RefusesWhatGLRefusesAndWhatNoProgramHereCalls)
{
    // Packed, these are three vertices whose x is 0, 1 and 2, which the drawing after the refusals
    // must still find.
    const float array[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    const uint8_t bytes[3] = {0, 1, 2};
    recorderVertexArray(&r, 1);
    ASSERT_EQ(recorderVertexPointer(&r, 3, GL_FLOAT, 0, array), 0u);
    // The calls are made while this table is being filled, in the order listed, so each refused
    // call acts on the state left by those above it. The loop below only compares the errors they
    // returned.
    struct {
        const char *call;
        unsigned error, expected;
    } cases[] = {
        {"glEnd outside glBegin", recorderEnd(&r), GL_INVALID_OPERATION},
        {"glBegin(10), no mode of GL's", recorderBegin(&r, 10), GL_INVALID_ENUM},
        {"glVertexPointer(2, GL_FLOAT)", recorderVertexPointer(&r, 2, GL_FLOAT, 0, array), GL_INVALID_ENUM},
        {"glVertexPointer(3, GL_DOUBLE)", recorderVertexPointer(&r, 3, GL_DOUBLE, 0, array), GL_INVALID_ENUM},
        {"glVertexPointer(5, GL_FLOAT)", recorderVertexPointer(&r, 5, GL_FLOAT, 0, array), GL_INVALID_VALUE},
        {"glVertexPointer(3, GL_FLOAT, stride -4)", recorderVertexPointer(&r, 3, GL_FLOAT, -4, array), GL_INVALID_VALUE},
        {"glDrawElements of GL_UNSIGNED_BYTE", recorderDrawElements(&r, GL_POINTS, 3, GL_UNSIGNED_BYTE, bytes), GL_INVALID_ENUM},
        {"glDrawArrays of -1 vertices", recorderDrawArrays(&r, GL_POINTS, 0, -1), GL_INVALID_VALUE},
        {"glDrawArrays from -1", recorderDrawArrays(&r, GL_POINTS, -1, 2), GL_INVALID_VALUE},
        {"glPointSize(0)", recorderPointSize(&r, 0), GL_INVALID_VALUE},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.error, c.expected) << c.call;
    EXPECT_EQ(drawn(), "") << "nothing is drawn by a refused call";
    EXPECT_EQ(r.pointSize, 1.0f) << "the point size after glPointSize(0)";
    // The pointer refused left the one before it: three vertices of three floats.
    ASSERT_EQ(recorderDrawArrays(&r, GL_POINTS, 0, 3), 0u);
    EXPECT_EQ(drawn(), "POINTS m0: 0 1 2");

    // The line is left half done, with vertex 5 waiting for its second end, while the refused
    // calls are made.
    recorderBegin(&r, GL_LINES);
    recorderVertex(&r, 5, 0, 0);
    EXPECT_EQ(recorderBegin(&r, GL_POINTS), static_cast<unsigned>(GL_INVALID_OPERATION)) << "glBegin inside glBegin";
    EXPECT_EQ(recorderDrawArrays(&r, GL_POINTS, 0, 3), static_cast<unsigned>(GL_INVALID_OPERATION)) << "glDrawArrays inside glBegin";
    EXPECT_EQ(recorderClear(&r, GL_COLOR_BUFFER_BIT), static_cast<unsigned>(GL_INVALID_OPERATION)) << "glClear inside glBegin";
    // The frame already holds the run of points, so it is the open primitive alone that keeps it
    // from being ready.
    EXPECT_FALSE(recorderFrameReady(&r)) << "a frame with a primitive open is not drawn";
    // Vertex 6 completes the line from 5, which shows that the refused glBegin neither ended the
    // primitive nor changed its mode to points.
    recorderVertex(&r, 6, 0, 0);
    recorderEnd(&r);
    EXPECT_EQ(drawn(), "POINTS m0: 0 1 2 | LINES m0: 5 6") << "the primitive open went on";
    EXPECT_TRUE(recorderFrameReady(&r));
}

TEST_F(RecorderTest, DrawsNothingOutsideAPrimitiveOrWithTheArrayOff)
{
    const float array[3] = {7, 0, 0};
    const uint16_t index[1] = {0};
    // The stray vertex has x 1 and the array's has x 7, so the text would tell which of them had
    // been drawn.
    recorderVertex(&r, 1, 0, 0);
    recorderVertexPointer(&r, 3, GL_FLOAT, 0, array);
    // With the array off, drawing returns 0, as no error, and leaves no run.
    EXPECT_EQ(recorderDrawArrays(&r, GL_POINTS, 0, 1), 0u);
    EXPECT_EQ(recorderDrawElements(&r, GL_POINTS, 1, GL_UNSIGNED_SHORT, index), 0u);
    EXPECT_EQ(drawn(), "");
    EXPECT_FALSE(recorderFrameReady(&r));
    // The pointer was given while the array was off and is not given again: turning the array on
    // is enough to draw from it.
    recorderVertexArray(&r, 1);
    recorderDrawElements(&r, GL_POINTS, 1, GL_UNSIGNED_SHORT, index);
    EXPECT_EQ(drawn(), "POINTS m0: 7");
    // Once a frame is drawn, its runs, vertices and matrices all go back to a count of 0, so the
    // next frame starts empty.
    recorderFrameDrawn(&r);
    EXPECT_EQ(drawn(), "") << "after the frame was drawn";
    EXPECT_EQ(r.frame.vertices.count, 0u);
    EXPECT_EQ(r.frame.matrixCount, 0u);
}

}  // namespace

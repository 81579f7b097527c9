// The browser build's GL layer takes GL's primitives apart
// (web/gl/primitives.c): each mode's points, lines and triangles, in GL's
// order and turn, and no part that GL would leave incomplete.
#include "web/gl/primitives.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// The indices a primitive of count vertices gives, as the vertices'
// places in it (the vertices are kept as numbers 40 and up, so that a place
// is told from a number).
std::string partsOf(unsigned mode, unsigned count)
{
    Primitive p;
    // p carries the mode and what is needed of the earlier vertices from one primitiveVertex call
    // to the next, so it has to be begun before the first vertex.
    primitiveBegin(&p, mode);
    std::string text;
    auto write = [&](const uint32_t *out, int n) {
        for (int k = 0; k < n; ++k)
            text += (text.empty() ? "" : " ") + std::to_string(out[k] - 40);
    };
    for (unsigned i = 0; i < count; ++i) {
        // Six places hold the most that one vertex completes here: the fourth vertex of GL_QUADS
        // gives both triangles at once, 0 1 2 and 0 2 3, as three vertices alone give none.
        uint32_t out[6];
        // The call fills out and returns how many places it filled, both before write's body runs;
        // a return of 0 adds no text.
        write(out, primitiveVertex(&p, 40 + i, out));
    }
    uint32_t end[2];
    // A loop's closing line can come only now, when no more vertices follow: three vertices of
    // GL_LINE_LOOP give 0 1 and 1 2 as they arrive and 2 0 here.
    write(end, primitiveEnd(&p, end));
    return text;
}

struct Case {
    const char *mode;
    unsigned value, count;
    const char *parts;
};

TEST(Primitives, GiveGLsPointsLinesAndTrianglesInGLsOrder)
{
    // The parts are compared as exact text, so the order within a triangle counts. In a strip,
    // triangle i takes vertices i to i + 2 and swaps the first two when i is odd: 0 1 2, then 2 1
    // 3, then 2 3 4.
    const Case cases[] = {
        {"GL_POINTS", GL_POINTS, 3, "0 1 2"},
        {"GL_LINES, the fifth vertex alone", GL_LINES, 5, "0 1 2 3"},
        {"GL_LINE_STRIP", GL_LINE_STRIP, 4, "0 1 1 2 2 3"},
        {"GL_LINE_STRIP of one vertex", GL_LINE_STRIP, 1, ""},
        {"GL_LINE_LOOP, closed", GL_LINE_LOOP, 3, "0 1 1 2 2 0"},
        {"GL_LINE_LOOP of two vertices, closed back", GL_LINE_LOOP, 2, "0 1 1 0"},
        {"GL_LINE_LOOP of one vertex", GL_LINE_LOOP, 1, ""},
        {"GL_TRIANGLES, the seventh vertex alone", GL_TRIANGLES, 7, "0 1 2 3 4 5"},
        {"GL_TRIANGLE_STRIP, every other one turned", GL_TRIANGLE_STRIP, 5, "0 1 2 2 1 3 2 3 4"},
        {"GL_TRIANGLE_STRIP of two vertices", GL_TRIANGLE_STRIP, 2, ""},
        {"GL_TRIANGLE_FAN", GL_TRIANGLE_FAN, 5, "0 1 2 0 2 3 0 3 4"},
        {"GL_POLYGON, as a fan", GL_POLYGON, 4, "0 1 2 0 2 3"},
        {"GL_POLYGON of two vertices", GL_POLYGON, 2, ""},
        {"GL_QUADS, the last three vertices short of a quad", GL_QUADS, 7, "0 1 2 0 2 3"},
        {"GL_QUAD_STRIP, the seventh vertex alone", GL_QUAD_STRIP, 7, "0 1 2 2 1 3 2 3 4 4 3 5"},
        {"GL_QUAD_STRIP of three vertices", GL_QUAD_STRIP, 3, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(partsOf(c.value, c.count), c.parts)
            << c.mode << " of " << c.count << " vertices (web/gl/primitives.c)";
}

TEST(Primitives, AreDrawnAsPointsLinesOrTrianglesAndNoOtherModeIsOne)
{
    const struct {
        unsigned mode, kind;
    } kinds[] = {
        {GL_POINTS, GL_POINTS}, {GL_LINES, GL_LINES}, {GL_LINE_STRIP, GL_LINES},
        {GL_LINE_LOOP, GL_LINES}, {GL_TRIANGLES, GL_TRIANGLES}, {GL_TRIANGLE_STRIP, GL_TRIANGLES},
        {GL_TRIANGLE_FAN, GL_TRIANGLES}, {GL_QUADS, GL_TRIANGLES}, {GL_QUAD_STRIP, GL_TRIANGLES},
        {GL_POLYGON, GL_TRIANGLES},
    };
    for (const auto &k : kinds) {
        EXPECT_TRUE(primitiveKnown(k.mode)) << "mode " << k.mode;
        EXPECT_EQ(primitiveKind(k.mode), k.kind) << "mode " << k.mode << " (web/gl/primitives.c)";
    }
    // GL_POLYGON is 9, the last of GL's consecutive modes from 0, so the first value tried is the
    // one just past the range.
    for (unsigned mode : {unsigned(GL_POLYGON) + 1, 0x1234u, ~0u})
        EXPECT_FALSE(primitiveKnown(mode)) << "mode " << mode << " is none of GL's";
}

TEST(Primitives, StartAfreshAtEachBegin)
{
    Primitive p;
    uint32_t out[6];
    primitiveBegin(&p, GL_TRIANGLE_FAN);
    // The fan is left without a primitiveEnd, so its first and last vertices are still held when
    // the loop begins.
    for (uint32_t v : {1u, 2u, 3u, 4u})
        primitiveVertex(&p, v, out);
    primitiveBegin(&p, GL_LINE_LOOP);
    EXPECT_EQ(primitiveVertex(&p, 7, out), 0) << "a new loop's first vertex completes nothing";
    ASSERT_EQ(primitiveVertex(&p, 8, out), 2);
    EXPECT_EQ(out[0], 7u);
    EXPECT_EQ(out[1], 8u);
    uint32_t end[2];
    // Had the fan's first vertex survived the second begin, this line would run from 8 to 1.
    ASSERT_EQ(primitiveEnd(&p, end), 2);
    EXPECT_EQ(end[0], 8u);
    EXPECT_EQ(end[1], 7u) << "closed to the new loop's own first vertex";
}

} // namespace

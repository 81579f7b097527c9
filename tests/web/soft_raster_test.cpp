// The browser build's software drawing (web/backends/soft_raster.c) against Mesa's
// llvmpipe drawing the same points, lines and triangles in a freeglut window
// on a private Xvfb: pixel for pixel where GL fixes the rule (fill rule,
// diamond exit, square points, depth less, clears), within a stated
// tolerance where GL leaves the rounding to the implementation.
#include "x_server.h"
#include "web/backends/soft_raster.h"

#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// LeakSanitizer's switch, present in the sanitizer build alone.
extern "C" void __lsan_disable() __attribute__((weak));

namespace {

constexpr int W = 40, H = 30;

struct Prim {
    unsigned mode;
    std::vector<Vertex> v;
    float pointSize = 1;
};

// A picture to draw: primitives, each drawn in turn, over a clear.
struct Case {
    const char *name;
    std::vector<Prim> prims;
    int depthTest = 0;
    bool perspective = false;
    // Channels may differ by this much at this many pixels at most.
    int tolerance = 0;
    int pixelsOff = 0;
};

// A case by its name in gtest's messages.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Window coordinates as given, x right, y up from the lower left, as an
// orthographic projection; or a perspective one looking down -z.
void projection(bool perspective, float m[16])
{
    for (int k = 0; k < 16; ++k)
        m[k] = 0;
    if (!perspective) {
        m[0] = 2.0f / W;
        m[5] = 2.0f / H;
        m[10] = -1;
        m[12] = -1;
        m[13] = -1;
        m[15] = 1;
        return;
    }
    const float n = 1, f = 10;
    m[0] = 2 * n / 1.0f;
    m[5] = 2 * n / 0.75f;
    m[10] = -(f + n) / (f - n);
    m[11] = -1;
    m[14] = -2 * f * n / (f - n);
}

Vertex at(float x, float y, float z, uint8_t r, uint8_t g, uint8_t b)
{
    return Vertex{x, y, z, {r, g, b, 255}};
}

class SoftRaster : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite()
    {
        // Mesa, the reference, unloads its driver at exit, and what the
        // driver still holds would be reported as leaks of an unknown module
        // (the window tests' viewers run with leak checking off for it too).
        if (__lsan_disable)
            __lsan_disable();
        server = std::make_unique<window_harness::PrivateXServer>(640, 480, window_harness::Desktop::bare);
        setenv("DISPLAY", server->displayName().c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("GALLIUM_DRIVER", "llvmpipe", 1);
        int argc = 1;
        char name[] = "soft_raster_test";
        char *argv[] = {name, nullptr};
        glutInit(&argc, argv);
        glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH | GLUT_RGB);
        glutInitWindowSize(W, H);
        glutCreateWindow("soft raster reference");
        glutDisplayFunc([] {});
        for (int i = 0; i < 10; ++i)
            glutMainLoopEvent();
    }
    static void TearDownTestSuite()
    {
        glutExit();
        server.reset();
    }

    // Mesa's picture, rows from the top, RGBA.
    static std::vector<uint8_t> mesa(const Case &c)
    {
        float m[16];
        projection(c.perspective, m);
        glViewport(0, 0, W, H);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(m);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0.1f, 0.2f, 0.3f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (c.depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        for (const Prim &p : c.prims) {
            glPointSize(p.pointSize);
            glBegin(p.mode);
            for (const Vertex &v : p.v) {
                glColor4ub(v.rgba[0], v.rgba[1], v.rgba[2], v.rgba[3]);
                glVertex3f(v.x, v.y, v.z);
            }
            glEnd();
        }
        glFinish();
        std::vector<uint8_t> up(W * H * 4), down(W * H * 4);
        glReadBuffer(GL_BACK);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, up.data());
        for (int y = 0; y < H; ++y)
            std::copy_n(&up[size_t((H - 1 - y) * W * 4)], W * 4, &down[size_t(y * W * 4)]);
        return down;
    }

    static std::vector<uint8_t> soft(const Case &c)
    {
        float m[16];
        projection(c.perspective, m);
        SoftTarget t{};
        softResize(&t, W, H);
        const float clear[4] = {0.1f, 0.2f, 0.3f, 1};
        softClear(&t, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, clear);
        for (const Prim &p : c.prims) {
            std::vector<uint32_t> index(p.v.size());
            for (size_t k = 0; k < index.size(); ++k)
                index[k] = static_cast<uint32_t>(k);
            const SoftDraw d{p.mode, m, c.depthTest, p.pointSize};
            softDrawIndexed(&t, &d, p.v.data(), index.data(), index.size());
        }
        std::vector<uint8_t> out(t.rgba, t.rgba + W * H * 4);
        free(t.rgba);
        free(t.depth);
        return out;
    }

    static std::unique_ptr<window_harness::PrivateXServer> server;
};

std::unique_ptr<window_harness::PrivateXServer> SoftRaster::server;

// The picture as rows of characters, a letter per colour met, for a
// failure's message.
std::string drawing(const std::vector<uint8_t> &p)
{
    std::vector<uint32_t> seen;
    std::ostringstream s;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            const size_t at = size_t(y * W + x) * 4;
            const uint32_t c = uint32_t(p[at]) | uint32_t(p[at + 1]) << 8 | uint32_t(p[at + 2]) << 16;
            size_t k = 0;
            while (k < seen.size() && seen[k] != c)
                ++k;
            if (k == seen.size())
                seen.push_back(c);
            s << (k == 0 ? '.' : static_cast<char>('A' + (k - 1) % 26));
        }
        s << '\n';
    }
    return s.str();
}

void agrees(const Case &c, const std::vector<uint8_t> &expected, const std::vector<uint8_t> &observed)
{
    int off = 0, worst = 0;
    std::ostringstream where;
    for (int i = 0; i < W * H; ++i) {
        int d = 0;
        for (int k = 0; k < 3; ++k)
            d = std::max(d, std::abs(expected[size_t(i * 4 + k)] - observed[size_t(i * 4 + k)]));
        worst = std::max(worst, d);
        if (d > c.tolerance) {
            if (++off <= 8)
                where << " (" << i % W << ", " << i / W << ")";
        }
    }
    EXPECT_LE(off, c.pixelsOff)
        << c.name << ": " << off << " pixels differ by more than " << c.tolerance
        << " levels (the case allows " << c.pixelsOff << "; worst " << worst << "), at" << where.str()
        << " (x right, y down)\nMesa's llvmpipe (expected):\n" << drawing(expected)
        << "software (observed):\n" << drawing(observed);
}

const uint8_t R[3] = {230, 40, 30}, G[3] = {30, 200, 60}, B[3] = {40, 60, 220}, Y[3] = {240, 220, 30};

Vertex c3(float x, float y, const uint8_t *c, float z = 0) { return at(x, y, z, c[0], c[1], c[2]); }

std::vector<Case> cases()
{
    std::vector<Case> list;
    // Fill rule: a square of two triangles whose edges run through pixel
    // centres, the diagonal shared; every centre on an edge goes to one.
    list.push_back({"two triangles sharing a diagonal, edges on pixel centres",
                    {{GL_TRIANGLES, {c3(4.5f, 4.5f, R), c3(20.5f, 4.5f, R), c3(20.5f, 20.5f, R)}},
                     {GL_TRIANGLES, {c3(4.5f, 4.5f, G), c3(20.5f, 20.5f, G), c3(4.5f, 20.5f, G)}}}});
    list.push_back({"a fan about a centre, each edge shared",
                    {{GL_TRIANGLES, {c3(20.5f, 15.5f, R), c3(30.5f, 15.5f, R), c3(20.5f, 25.5f, R)}},
                     {GL_TRIANGLES, {c3(20.5f, 15.5f, G), c3(20.5f, 25.5f, G), c3(10.5f, 15.5f, G)}},
                     {GL_TRIANGLES, {c3(20.5f, 15.5f, B), c3(10.5f, 15.5f, B), c3(20.5f, 5.5f, B)}},
                     {GL_TRIANGLES, {c3(20.5f, 15.5f, Y), c3(20.5f, 5.5f, Y), c3(30.5f, 15.5f, Y)}}}});
    list.push_back({"a triangle turned the other way, edges on centres",
                    {{GL_TRIANGLES, {c3(3.5f, 3.5f, B), c3(3.5f, 25.5f, B), c3(33.5f, 10.5f, B)}}}});
    list.push_back({"thin slivers at fractional positions",
                    {{GL_TRIANGLES, {c3(1.3f, 2.7f, R), c3(38.2f, 5.1f, R), c3(37.9f, 5.9f, R)}},
                     {GL_TRIANGLES, {c3(2.1f, 28.3f, G), c3(3.4f, 1.2f, G), c3(2.9f, 1.1f, G)}}}});
    list.push_back({"a triangle reaching past the picture",
                    {{GL_TRIANGLES, {c3(-15.2f, -4.4f, Y), c3(55.7f, 12.3f, Y), c3(10.1f, 44.6f, Y)}}}});
    list.push_back({"a triangle reaching far past the clipping band, clipped to it",
                    {{GL_TRIANGLES, {c3(-900.3f, 2.2f, G), c3(700.6f, 5.9f, G), c3(20.1f, 600.4f, G)}},
                     {GL_LINES, {c3(-700.2f, 20.7f, R), c3(900.4f, 24.1f, R)}}}});
    // Lines: the diamond-exit rule, both ways along each.
    const std::vector<std::pair<const char *, std::vector<float>>> lines = {
        {"horizontal lines, ends at centres, on a row boundary, at fractions",
         {2.5f, 3.5f, 30.5f, 3.5f, 30.5f, 6.0f, 2.5f, 6.0f, 2.2f, 9.3f, 31.7f, 9.3f, 31.7f, 12.8f, 2.2f, 12.8f}},
        {"vertical lines, ends at centres, on a column boundary, at fractions",
         {3.5f, 2.5f, 3.5f, 27.5f, 6.0f, 27.5f, 6.0f, 2.5f, 9.3f, 2.2f, 9.3f, 26.7f, 12.8f, 26.7f, 12.8f, 2.2f}},
        {"diagonals at 45 degrees, from centres and from corners",
         {2.5f, 2.5f, 22.5f, 22.5f, 25.5f, 2.5f, 5.5f, 22.5f, 30.0f, 2.0f, 38.0f, 10.0f, 38.0f, 20.0f, 30.0f, 28.0f}},
        {"shallow and steep lines at fractions",
         {1.2f, 1.7f, 38.6f, 13.4f, 38.35f, 16.2f, 1.9f, 27.9f, 5.4f, 0.6f, 11.7f, 29.1f, 20.6f, 28.3f, 14.2f, 1.3f}},
        {"short lines within a pixel or two",
         {5.13f, 5.13f, 5.86f, 5.37f, 10.21f, 10.83f, 11.87f, 10.14f, 15.5f, 15.5f, 17.5f, 16.5f, 20.37f, 20.41f, 20.63f, 22.87f}},
    };
    for (const auto &[name, xy] : lines) {
        Prim p{GL_LINES, {}};
        const uint8_t *colours[4] = {R, G, B, Y};
        for (size_t k = 0; k + 3 < xy.size(); k += 4) {
            p.v.push_back(c3(xy[k], xy[k + 1], colours[k / 4 % 4]));
            p.v.push_back(c3(xy[k + 2], xy[k + 3], colours[k / 4 % 4]));
        }
        list.push_back({name, {p}});
    }
    // Points: squares of the size, the left and top edges kept.
    list.push_back({"points of sizes 1 to 6 at centres, corners and fractions",
                    {{GL_POINTS, {c3(3.5f, 3.5f, R), c3(8.0f, 8.0f, G), c3(13.3f, 3.7f, B)}, 1},
                     {GL_POINTS, {c3(5.5f, 15.5f, R), c3(12.0f, 15.0f, G), c3(19.6f, 14.2f, B)}, 2},
                     {GL_POINTS, {c3(25.5f, 5.5f, R), c3(32.0f, 6.0f, G)}, 4},
                     {GL_POINTS, {c3(25.5f, 20.5f, Y), c3(33.2f, 20.7f, G), c3(5.5f, 25.5f, B)}, 5},
                     {GL_POINTS, {c3(14.5f, 24.5f, R), c3(38.9f, 28.9f, G)}, 6}}});
    // The depth test: less, cleared to 1; the nearer wins whatever the order.
    list.push_back({"depth: the nearer triangle wins, drawn first or second",
                    {{GL_TRIANGLES, {c3(2.5f, 2.5f, R, 0.5f), c3(30.5f, 4.5f, R, 0.5f), c3(12.5f, 26.5f, R, 0.5f)}},
                     {GL_TRIANGLES, {c3(8.5f, 1.5f, G, -0.3f), c3(36.5f, 20.5f, G, 0.9f), c3(6.5f, 28.5f, G, 0.2f)}},
                     {GL_LINES, {c3(0.5f, 14.5f, Y, 0.1f), c3(39.5f, 15.5f, Y, 0.1f)}},
                     {GL_POINTS, {c3(20.5f, 10.5f, B, 0.95f), c3(12.5f, 8.5f, B, -0.9f)}, 3}},
                    1});
    list.push_back({"depth: an equal depth drawn again does not pass less",
                    {{GL_TRIANGLES, {c3(2.5f, 2.5f, R, 0.25f), c3(30.5f, 2.5f, R, 0.25f), c3(2.5f, 26.5f, R, 0.25f)}},
                     {GL_TRIANGLES, {c3(2.5f, 2.5f, G, 0.25f), c3(30.5f, 2.5f, G, 0.25f), c3(2.5f, 26.5f, G, 0.25f)}}},
                    1});
    // Where GL leaves the rounding: colours across a triangle, and
    // positions through a perspective divide and the near plane.
    list.push_back({"colours interpolated across a triangle",
                    {{GL_TRIANGLES, {c3(1.5f, 1.5f, R), c3(38.5f, 3.5f, G), c3(12.5f, 28.5f, B)}}},
                    0, false, 1, 0});
    list.push_back({"a perspective triangle through the near plane, coloured across",
                    {{GL_TRIANGLES, {at(-0.6f, -0.5f, -0.5f, 230, 40, 30), at(0.5f, -0.2f, -4, 30, 200, 60),
                                     at(0.1f, 0.6f, -2, 40, 60, 220)}}},
                    1, true, 2, 6});
    list.push_back({"perspective lines through the near plane",
                    {{GL_LINES, {at(-0.6f, -0.5f, -0.5f, 230, 40, 30), at(0.5f, -0.2f, -4, 230, 40, 30),
                                 at(0.3f, -0.4f, -3, 30, 200, 60), at(-0.4f, 0.5f, -1.5f, 30, 200, 60)}}},
                    1, true, 0, 4});
    return list;
}

TEST_P(SoftRaster, DrawsAsMesasLlvmpipe)
{
    const Case &c = GetParam();
    agrees(c, mesa(c), soft(c));
}

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    std::string name;
    for (const char *p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, SoftRaster, ::testing::ValuesIn(cases()), caseName);

// The pixels held after each size in turn: grown by doubling from 1024,
// given back to the picture's size at a quarter or less of what is held.
TEST(SoftRasterTarget, GivesBackWhatALargePictureHeldWhenItShrinks)
{
    struct Step {
        int width, height;
        size_t held;
    };
    const Step steps[] = {
        {4096, 4096, 16777216},  // 1024 · 2^14
        {500, 500, 250000},      // 250 000 ≤ 16 777 216 / 4
        {1000, 1000, 1000000},   // 250 000 doubled twice
        {600, 600, 1000000},     // 360 000 > 1 000 000 / 4: kept
        {500, 500, 250000},      // 250 000 ≤ 1 000 000 / 4
        {1, 1, 1},               // 1 ≤ 250 000 / 4
    };
    SoftTarget t{};
    size_t previous = 0;
    for (const Step &s : steps) {
        softResize(&t, s.width, s.height);
        EXPECT_EQ(t.capacity, s.held) << "pixels held for " << s.width << " x " << s.height << " after "
                                        << previous << " (web/backends/soft_raster.c, softResize)";
        previous = t.capacity;
        // Every pixel of the picture is there to write.
        const float white[4] = {1, 1, 1, 1};
        softClear(&t, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, white);
        EXPECT_EQ(t.rgba[(size_t(s.width) * size_t(s.height) - 1) * 4], 255);
    }
    free(t.rgba);
    free(t.depth);
}

TEST(SoftRasterTarget, ClearsColourAndDepthAsMasked)
{
    SoftTarget t{};
    softResize(&t, 3, 2);
    const float red[4] = {1, 0, 0, 0}, grey[4] = {0.5f, 0.5f, 0.5f, 1};
    softClear(&t, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, red);
    softClear(&t, GL_DEPTH_BUFFER_BIT, grey);
    // 0.5 × 255 = 127.5, rounded to even by lrintf as GL's conversion does
    // to nearest: 128; alpha is always opaque (the page's canvas is).
    EXPECT_EQ(t.rgba[0], 255);
    EXPECT_EQ(t.rgba[1], 0);
    EXPECT_EQ(t.rgba[3], 255) << "the canvas is opaque";
    EXPECT_EQ(t.depth[5], 0xffffffu) << "depth cleared to 1 in 24 bits";
    softClear(&t, GL_COLOR_BUFFER_BIT, grey);
    EXPECT_EQ(t.rgba[5 * 4], 128);
    EXPECT_EQ(t.viewport[2], 3);
    EXPECT_EQ(t.viewport[3], 2);
    free(t.rgba);
    free(t.depth);
}

// ---- Scenes drawn bit for bit as before ----

// A column-major 4 × 4 product a × b.
void product(const float a[16], const float b[16], float out[16])
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[4 * c + r] = a[r] * b[4 * c] + a[4 + r] * b[4 * c + 1] + a[8 + r] * b[4 * c + 2] +
                             a[12 + r] * b[4 * c + 3];
}

// A frame of the kind the viewers draw: 360-slice quadrics whose triangles
// are mostly smaller than a pixel, large flat and shaded triangles, one
// through the near plane and one past the clipping band, rims as lines,
// points, and a draw over all without the depth test. Made from float
// sums and products alone (the slices' angles by a rotation of 1 degree
// applied again and again), so that every platform makes the same
// vertices.
struct SceneDraw {
    unsigned mode;
    std::vector<Vertex> v;
    std::vector<uint32_t> index;
    int depthTest = 1;
    float pointSize = 1;
    bool camera = true; // the camera's matrix, else window coordinates as given
};

std::vector<SceneDraw> scene()
{
    std::vector<SceneDraw> draws;
    // cos and sin of 1 degree, as floats.
    const float c1 = 0.99984769515639f, s1 = 0.01745240643728f;
    std::vector<float> cosines(361), sines(361);
    float c = 1, s = 0;
    for (int k = 0; k <= 360; ++k) {
        cosines[size_t(k)] = c;
        sines[size_t(k)] = s;
        const float cn = c * c1 - s * s1;
        s = s * c1 + c * s1;
        c = cn;
    }
    // A sphere of 360 slices and 24 stacks at the origin, in bands of two
    // colours: its triangles each a vertex of their own.
    SceneDraw sphere{GL_TRIANGLES, {}, {}};
    const int stacks = 24;
    for (int st = 0; st < stacks; ++st) {
        const float z0 = -1 + 2 * float(st) / stacks, z1 = -1 + 2 * float(st + 1) / stacks;
        const float r0 = 1 - z0 * z0, r1 = 1 - z1 * z1; // a squashed sphere: no square roots
        const uint8_t *colour = st % 2 ? R : G;
        for (int k = 0; k < 360; ++k) {
            const float ca = cosines[size_t(k)], sa = sines[size_t(k)];
            const float cb = cosines[size_t(k + 1)], sb = sines[size_t(k + 1)];
            const Vertex q[4] = {c3(r0 * ca, r0 * sa, colour, z0), c3(r0 * cb, r0 * sb, colour, z0),
                                 c3(r1 * cb, r1 * sb, colour, z1), c3(r1 * ca, r1 * sa, colour, z1)};
            for (int t : {0, 1, 2, 0, 2, 3})
                sphere.v.push_back(q[t]);
        }
    }
    for (size_t k = 0; k < sphere.v.size(); ++k)
        sphere.index.push_back(uint32_t(k));
    draws.push_back(sphere);
    // A cylinder of 360 slices beside it, shared vertices, and its rims as lines.
    SceneDraw cylinder{GL_TRIANGLES, {}, {}}, rims{GL_LINES, {}, {}};
    for (int k = 0; k <= 360; ++k) {
        const float x = 2.5f + 0.6f * cosines[size_t(k)], y = 0.6f * sines[size_t(k)];
        cylinder.v.push_back(c3(x, y, B, -1.2f));
        cylinder.v.push_back(c3(x, y, B, 1.2f));
    }
    for (uint32_t k = 0; k < 360; ++k) {
        for (uint32_t t : {0u, 1u, 3u, 0u, 3u, 2u})
            cylinder.index.push_back(2 * k + t);
        for (uint32_t t : {0u, 2u, 1u, 3u})
            rims.index.push_back(2 * k + t);
    }
    rims.v = cylinder.v;
    for (Vertex &v : rims.v)
        v.rgba[0] = v.rgba[1] = v.rgba[2] = 0;
    draws.push_back(cylinder);
    draws.push_back(rims);
    // The ground: a flat square reaching behind the camera, cut by the near
    // plane, and a shaded triangle standing on it; one far past the band.
    draws.push_back({GL_TRIANGLES,
                     {c3(-40, -40, Y, -1.5f), c3(40, -40, Y, -1.5f), c3(40, 40, Y, -1.5f), c3(-40, 40, Y, -1.5f)},
                     {0, 1, 2, 0, 2, 3}});
    draws.push_back({GL_TRIANGLES, {c3(-3, 1.5f, R, -1.5f), c3(-0.5f, 3, G, 2.5f), c3(-2, -2.5f, B, 1)}, {0, 1, 2}});
    draws.push_back({GL_TRIANGLES, {c3(-400, 3, G, 2), c3(300, 3.5f, R, 2.2f), c3(0, 500, B, 1.8f)}, {0, 1, 2}});
    // Points about the sphere.
    SceneDraw points{GL_POINTS, {}, {}};
    points.pointSize = 3;
    for (int k = 0; k < 360; k += 20)
        points.v.push_back(c3(1.4f * cosines[size_t(k)], 1.4f * sines[size_t(k)], B, 0.2f));
    for (size_t k = 0; k < points.v.size(); ++k)
        points.index.push_back(uint32_t(k));
    draws.push_back(points);
    // Over everything, in window coordinates: a shaded triangle and a line.
    SceneDraw over{GL_TRIANGLES, {c3(10.3f, 10.6f, R, 0.5f), c3(70.8f, 20.1f, G, 0.5f), c3(30.2f, 60.7f, B, 0.5f)},
                   {0, 1, 2}};
    over.depthTest = 0;
    over.camera = false;
    draws.push_back(over);
    SceneDraw across{GL_LINES, {c3(2.2f, 140.4f, Y, 0), c3(197.6f, 3.3f, B, 0)}, {0, 1}};
    across.depthTest = 0;
    across.camera = false;
    draws.push_back(across);
    return draws;
}

std::string hex(uint64_t h)
{
    std::ostringstream s;
    s << "0x" << std::hex << std::setw(16) << std::setfill('0') << h;
    return s.str();
}

// FNV-1a over the picture's bytes and its depths.
uint64_t hashOf(const SoftTarget &t)
{
    uint64_t h = 14695981039346656037ull;
    const size_t pixels = size_t(t.width) * size_t(t.height);
    for (size_t i = 0; i < pixels * 4; ++i)
        h = (h ^ t.rgba[i]) * 1099511628211ull;
    for (size_t i = 0; i < pixels; ++i)
        for (int k = 0; k < 4; ++k)
            h = (h ^ ((t.depth[i] >> (8 * k)) & 0xff)) * 1099511628211ull;
    return h;
}

// The scene turned by each frame's angle about two axes, seen in
// perspective, each frame over the last (cleared); the last frames in a
// viewport inside the picture and from within the sphere. The hashes were
// taken of the pictures drawn where the cases above agree with Mesa: any
// pixel, colour or depth moved changes one.
TEST(SoftRasterScenes, DrawEveryPixelAsBefore)
{
    struct Frame {
        int turns;                // of the rotation by about 7 degrees
        float distance;           // of the camera from the sphere's centre
        int viewport[4];          // GL's, x and y from the lower left
        uint64_t hash;
    };
    const Frame frames[] = {
        {0, 6, {0, 0, 200, 150}, 0xcd15320984634b6bull},
        {1, 6, {0, 0, 200, 150}, 0x5af47be39b8e42e5ull},
        {5, 5, {0, 0, 200, 150}, 0x447b4e3e8cb983afull},
        {13, 8, {0, 0, 200, 150}, 0x1518995c1ad9fe61ull},
        {29, 4, {0, 0, 200, 150}, 0xe00bc3d2c25f47feull},
        {40, 6, {12, 7, 150, 120}, 0x54128f00bbd2bfe0ull},
        {47, 0.5f, {0, 0, 200, 150}, 0xc25cb9325a4c1d98ull},
    };
    const std::vector<SceneDraw> draws = scene();
    const float ct = 0.99254615164132f, st = 0.12186934340515f; // cos and sin of 7 degrees
    SoftTarget t{};
    softResize(&t, 200, 150);
    for (const Frame &f : frames) {
        memcpy(t.viewport, f.viewport, sizeof t.viewport);
        float c = 1, s = 0;
        for (int k = 0; k < f.turns; ++k) {
            const float cn = c * ct - s * st;
            s = s * ct + c * st;
            c = cn;
        }
        // About x by the angle, then about y by it, then away from the camera.
        const float aboutX[16] = {1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
        const float aboutY[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
        const float away[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -f.distance, 1};
        const float n = 0.25f, far = 30, aspect = float(f.viewport[2]) / float(f.viewport[3]);
        const float frustum[16] = {n / (0.2f * aspect), 0, 0, 0, 0, n / 0.2f, 0, 0,
                                   0, 0, -(far + n) / (far - n), -1, 0, 0, -2 * far * n / (far - n), 0};
        float turned[16], view[16], camera[16], window[16];
        product(aboutY, aboutX, turned);
        product(away, turned, view);
        product(frustum, view, camera);
        projection(false, window);
        window[0] = 2.0f / float(f.viewport[2]);
        window[5] = 2.0f / float(f.viewport[3]);
        const float sky[4] = {0.2f, 0.3f, 0.6f, 1};
        softClear(&t, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, sky);
        for (const SceneDraw &d : draws) {
            const SoftDraw how{d.mode, d.camera ? camera : window, d.depthTest, d.pointSize};
            softDrawIndexed(&t, &how, d.v.data(), d.index.data(), d.index.size());
        }
        EXPECT_EQ(hex(hashOf(t)), hex(f.hash))
            << "frame turned " << f.turns << " times, the camera " << f.distance
            << " away: the picture is not the one drawn before (expected the hash in "
               "tests/web/soft_raster_test.cpp, SoftRasterScenes)";
    }
    free(t.rgba);
    free(t.depth);
}

}  // namespace

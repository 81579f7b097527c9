// beamscene: its settings and start-up, one recorded frame against the
// scene's tables, and the orbit and keys in exact double precision.
#include "beamscene/beamscene.h"
#include "expected_calls.h"
#include "facts_keys.h"
#include "handler_fuzz.h"
#include "orbit_table.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

using namespace gl_recorder;
using beamscene::OrbitCamera;
using expected::fn;

namespace {

// Prints each double with %a, so two cameras that differ in the last bit also differ in the
// message; a decimal form could show them as equal. snprintf cuts a line that outgrows the buffer
// instead of overrunning it.
std::string describe(const OrbitCamera &c)
{
    char s[320];
    std::snprintf(s, sizeof s,
                  "axis '%c' angle %a step %a radius %a eye (%a, %a, %a) up (%a, %a, %a) "
                  "center (%a, %a, %a)",
                  c.axis, c.angle, c.step, c.radius, c.eye.x, c.eye.y, c.eye.z, c.up.x, c.up.y,
                  c.up.z, c.center.x, c.center.y, c.center.z);
    return s;
}

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal. Expected values therefore need the exact bits the orbit code produces, not a close
// decimal.
bool same(const OrbitCamera &a, const OrbitCamera &b)
{
    auto bits = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    auto vec = [&](const beamscene::Vec3 &x, const beamscene::Vec3 &y) {
        return bits(x.x, y.x) && bits(x.y, y.y) && bits(x.z, y.z);
    };
    // Goes field by field, because a memcmp of the whole struct would also read the padding after
    // the char axis, whose bytes are unspecified.
    return a.axis == b.axis && bits(a.angle, b.angle) && bits(a.radius, b.radius) &&
           bits(a.step, b.step) && vec(a.eye, b.eye) && vec(a.center, b.center) && vec(a.up, b.up);
}

// Resets the program's global camera as a side effect and returns a copy of it. A test that has
// put its own value in beamscene::camera loses it by calling this, or by calling run without a
// camera.
OrbitCamera initial()
{
    beamscene::initCamera();
    return beamscene::camera;
}

// Applies all the keys first and then makes the idle steps, on a copy. A key in the middle of an
// orbit takes two calls, the first one's result passed as cam. The default argument is evaluated
// afresh at each call, so no state carries over between runs.
OrbitCamera run(const char *keys, int idles, OrbitCamera cam = initial())
{
    for (const char *k = keys; *k; ++k)
        beamscene::applyKey(cam, static_cast<unsigned char>(*k));
    for (int n = 0; n < idles; ++n)
        beamscene::advanceOrbit(cam);
    return cam;
}

// A macro, so that a failure names the line of the test. On failure both arguments are evaluated
// again for the message, so pass expressions that give the same result each time. More text can be
// streamed after it.
#define EXPECT_CAMERA(observed, expectedCamera)                                              \
    EXPECT_TRUE(same(observed, expectedCamera)) << "\n expected " << describe(expectedCamera) \
                                                << "\n observed " << describe(observed)

std::vector<Call> figureCalls()
{
    using namespace expected;
    // In the figure's own units the foot spans y -0.75 to 0 and narrows from 2.5 to 1.75, the
    // radius at which the body starts. The body goes up to 1.75, the head reaches 1.5 + 1.65 =
    // 3.15, and the rod runs from 3 to 6, so its lower end is hidden in the head.
    return {
        push, colour(0.5f, 0.5f, 0.5f), T(0, 3, 0), R(-90, 1, 0, 0), style(FILL),
        cylinder(0.3, 0.3, 3, 5, 5), pop,  // rod
        push, colour(0, 0.7f, 0.6f), T(0, 1.5f, 0), {"glutSolidSphere", {d(1.65), i(10), i(10)}},
        pop,  // head
        push, colour(0, 0.7f, 0.6f), R(-90, 1, 0, 0), style(FILL),
        cylinder(1.75, 1.5, 1.75, 10, 10), pop,  // body
        push, colour(0, 0.7f, 0.6f), T(0, -0.75f, 0), R(-90, 1, 0, 0), style(FILL),
        cylinder(2.5, 1.75, 0.75, 10, 10), pop,  // foot
    };
}

// The frame from the look-at on, transcribed from the scene's tables.
std::vector<Call> sceneCalls()
{
    using namespace expected;
    // The numbers are written out again instead of shared with scene.cpp, so a changed value there
    // shows up as a difference. A cube of 2 scaled by 20 along z gives a beam 40 long and 2 thick.
    // Each cube comes twice, solid in the current colour and then as black wire; glPopMatrix does
    // not restore the colour, so the next object must set its own.
    std::vector<Call> calls{
        colour(1, 0, 0), begin(GL_LINES),
        vertex(10, 0, 0), vertex(-10, 0, 0), vertex(0, 10, 0), vertex(0, -10, 0),
        vertex(0, 0, 10), vertex(0, 0, -10), end,

        push, colour(0.65f, 0, 0.25f), T(9, 0, 0), R(90, 0, 1, 0), R(50, 1, 0, 0), S(1, 1, 20),
        solidCube(2), colour(0, 0, 0), wireCube(2), pop,
        push, colour(0.65f, 0, 0.25f), T(0, -3, -7), R(-60, 1, 0, 0), S(1, 1, 14),
        solidCube(2), colour(0, 0, 0), wireCube(2), pop,
        push, colour(0.65f, 0, 0.25f), T(-3.5f, -7, -1), R(-30, 0, 1, 0), R(50, 1, 0, 0),
        S(1, 1, 9.3f), solidCube(2), colour(0, 0, 0), wireCube(2), pop,
    };
    // Columns are x, y, z and the uniform scale. In the second row the rod's top lies at 2.5 + 6 *
    // 0.75 = 7.
    const float figures[][4] = {
        {-1, -7, -5, 0.75f}, {2, 2.5f, 0, 0.75f}, {5, -1, 0, 0.7f}, {8, -4, 0, 0.6f}, {10.5f, -6.5f, 0, 0.5f},
    };
    for (const auto &g : figures) {
        // The translation precedes the scale, so the position itself is not scaled. The figure's
        // own pushes and pops balance, which lets the single pop after it close this one.
        for (const Call &c : {push, T(g[0], g[1], g[2]), S(g[3], g[3], g[3])})
            calls.push_back(c);
        for (const Call &c : figureCalls())
            calls.push_back(c);
        calls.push_back(pop);
    }
    // Columns are x and z. The red base is 5 * 0.6 = 3 high about y -14, so it ends at -12.5; the
    // green slab is 0.5 high about -12 and starts at -12.25, leaving a gap of 0.25.
    const float pedestals[][2] = {{20, 0}, {0, -13}, {-6, 4}};
    for (const auto &g : pedestals)
        for (const Call &c : {push, colour(1, 0, 0), T(g[0], -14, g[1]), S(1.5f, 0.6f, 1.5f),
                              solidCube(5), colour(0, 0, 0), wireCube(5), pop,
                              push, colour(0, 1, 0), T(g[0], -12, g[1]), S(1, 0.1f, 1),
                              solidCube(5), pop})
            calls.push_back(c);
    calls.push_back({"glutSwapBuffers", {}});
    return calls;
}

// Puts the clear, the depth test, the matrix mode, the identity and the look-at of c ahead of the
// scene, which is why the look-at is found at index 4 of a frame.
std::vector<Call> frameCalls(const OrbitCamera &c) { return expected::frame(c, sceneCalls()); }

class BeamScene : public testing::Test {
protected:
    void SetUp() override
    {
        // The camera is global and the tests change it, so each one starts from a fresh one. The
        // cylinders draw with the global quadric, so it must be set before any drawing. The reset
        // comes last, so the recording starts empty for the test body.
        beamscene::initCamera();
        quadric = fakeQuadric();
        reset();
    }
};

}  // namespace

TEST_F(BeamScene, StartsTheWindowOfTheFactsTableDoubleBufferedWithTheCameraReady)
{
    // Size, title and background as the table gives them.
    const facts::Viewer &table = facts::beamscene;
    // Wiped first, so that the ready camera checked below can only come from prepareCamera being
    // run by runViewer.
    beamscene::camera = OrbitCamera{};
    char name[] = "beamscene";
    char *argv[] = {name, nullptr};
    EXPECT_EQ(runViewer(1, argv, beamscene::settings), 0);
    EXPECT_EQ("", compare({{"glutInit", {i(1), t("beamscene")}},
                           {"glutInitDisplayMode", {u(GLUT_DOUBLE | GLUT_DEPTH)}},
                           {"glutInitWindowSize", {i(table.width), i(table.height)}},
                           {"glutCreateWindow", {t(table.title)}},
                           {"glutReshapeFunc", {p(fn(reshape))}},
                           {"glutDisplayFunc", {p(fn(beamscene::display))}},
                           {"glutIdleFunc", {p(fn(beamscene::idle))}},
                           {"glutKeyboardFunc", {p(fn(beamscene::keyboard))}},
                           {"glClearColor", {f(table.background[0]), f(table.background[1]),
                                             f(table.background[2]), f(1)}},
                           {"gluNewQuadric", {}},
                           {"glutMainLoop", {}}},
                          calls()))
        << "expected window: " << table.file;
    EXPECT_EQ(beamscene::settings.prepareCamera, &beamscene::initCamera);
    // The starting eye is not a point of the y orbit, which at angle 0 has it at (20, 5, 0). The
    // view therefore jumps at the first idle step.
    const OrbitCamera ready{'y', 0, 20, 0.00872664625997139, {0, 0, 20}, {0, 0, 0}, {0, 1, 0}};
    EXPECT_CAMERA(beamscene::camera, ready);
    // The manual's first step and turn are made from the table's.
    EXPECT_EQ(beamscene::camera.step, table.startStep) << "first step: expected start.step of " << table.file;

    reset();
    // The window is twice as high as wide, so the vertical half extent is 60 against 30. The near
    // plane is 0.1f widened to double, and the far plane comes from the settings given to
    // runViewer above, so that call has to come first.
    reshape(300, 600);
    ASSERT_EQ(calls().size(), 5u);
    EXPECT_EQ(describe(calls()[3]), describe(Call{"glOrtho", {d(-30), d(30), d(-60), d(60),
                                                              d(0.10000000149011612), d(100)}}));
}

TEST_F(BeamScene, FirstFrameLooksFromZ20ThroughTheWholeTable)
{
    beamscene::display();
    EXPECT_EQ("", compare(frameCalls(beamscene::camera), calls()));
    // An ASSERT, because the next check indexes the list and must not run on a short one.
    ASSERT_GE(calls().size(), 5u);
    EXPECT_EQ(describe(calls()[4]), describe(Call{"gluLookAt", {d(0), d(0), d(20), d(0), d(0),
                                                                d(0), d(0), d(1), d(0)}}));
}

TEST_F(BeamScene, EachFrameLooksFromTheCurrentCamera)
{
    // At about half a degree a step, 250 steps make some 125 degrees, past the pole at 90, so the
    // x and z orbits are drawn with up.y at -1. "zmm" adds a radius of 24, and "jjj" a step of
    // minus two units.
    for (const char *keys : {"x", "y", "zmm", "jjj"}) {
        beamscene::camera = run(keys, 250);
        reset();
        beamscene::display();
        EXPECT_EQ("", compare(frameCalls(beamscene::camera), calls())) << "keys " << keys;
    }
}

TEST_F(BeamScene, DrawFigureAloneDrawsRodHeadBodyFoot)
{
    beamscene::drawFigure();
    EXPECT_EQ("", compare(figureCalls(), calls()));
}

TEST_F(BeamScene, IdlePostsOneRedisplayAndKeysPostNone)
{
    // Covers a moving orbit, one stopped by "j" with step 0, and a key without effect: a redisplay
    // is posted even when the angle stands still.
    for (const char *keys : {"", "j", "q"}) {
        beamscene::camera = run(keys, 0);
        reset();
        beamscene::idle();
        EXPECT_EQ("", compare({{"glutPostRedisplay", {}}}, calls())) << "keys " << keys;
    }
    reset();
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int key = 0; key < 256; ++key)
        beamscene::keyboard(static_cast<unsigned char>(key), 5, 9);
    // The message is built only on failure, when the list has a first element to show.
    EXPECT_TRUE(calls().empty()) << describe(calls().front());
}

namespace {

// The table's row for one call: angle, c*20, s*20 and the up.y that c*20
// gives. Where the platform's sin and cos are the reference, the row's
// camera values are formed here from them.
void placeFromTable(OrbitCamera &expected, char axis, const orbit_table::Row &row)
{
    const double angle = row.values[0];
#ifdef ORBIT_TRIG_FROM_PLATFORM
    // The factor 20 is the starting radius, so the expected places hold only for key strings that
    // leave the radius alone.
    const double cr = std::cos(angle) * 20.0, sr = std::sin(angle) * 20.0;
    const double upY = cr > 0.0 ? 1.0 : -1.0;
#else
    const double cr = row.values[1], sr = row.values[2], upY = row.values[3];
#endif
    expected.angle = angle;
    // The y orbit leaves up untouched. On x the cosine term is eye.z and on z it is eye.x, so one
    // upY serves both. Any other letter is treated as z here, whereas advanceOrbit moves no eye
    // for it.
    switch (axis) {
    case 'x': expected.eye = {0, sr, cr}, expected.up.y = upY; break;
    case 'y': expected.eye = {cr, 5, sr}; break;
    default: expected.eye = {cr, sr, 0}, expected.up.y = upY; break;
    }
}

class BeamSceneTurn : public testing::TestWithParam<orbit_table::TurnCase> {};

}  // namespace

// Every idle call of whole turns, on each axis, against the orbit table: a
// turn at the first step, through both poles, and one after two "k".
TEST_P(BeamSceneTurn, EveryIdleCallPlacesTheCameraAsTheTableSays)
{
    // Static, so the table is read once for all the parameter cases, and the reference to a block
    // stays valid.
    static const std::vector<orbit_table::Block> table = orbit_table::read("beamscene");
    const orbit_table::Block &block = orbit_table::find(table, GetParam().keys);
    // After "kk" the step is three units, about 1.5 degrees, so 240 steps make a turn and the
    // 241st goes beyond it.
    ASSERT_GE(block.rows.size(), 241u) << "a whole turn or more";
    expectTurnAsTabled<OrbitCamera>({initial(), beamscene::applyKey, beamscene::advanceOrbit,
                                     placeFromTable, same, describe},
                                    GetParam(), block);
}

INSTANTIATE_TEST_SUITE_P(Turns, BeamSceneTurn,
                         testing::ValuesIn(orbit_table::turnsOnEachAxis("kk")), orbit_table::turnName);

TEST(BeamSceneOrbit, TheYOrbitKeepsTheUpSideDownViewTheXOrbitLeft)
{
    // 181 steps end at about 90.5 degrees, where the cosine is negative and up.y becomes -1. The y
    // orbit does not write up, so the value stays, while the angle runs on to about 91 degrees.
    const OrbitCamera cam = run("y", 1, run("x", 181));
    OrbitCamera expected = initial();
    expected.angle = 0x1.969786ecd76b1p+0;
    expected.eye = {-0x1.656cdf66c0f9cp-2, 5, 0x1.3ff385ef98dbbp+4};
    expected.up.y = -1;
    EXPECT_CAMERA(cam, expected);
}

TEST(BeamSceneOrbit, OneJStandsStillAndTwoRunBackwardsBelowZeroUnwrapped)
{
    OrbitCamera still = initial();
    still.step = 0;
    // The angle stays 0, yet the eye still moves from its starting place to the orbit's point for
    // angle 0.
    still.eye = {20, 5, 0};
    EXPECT_CAMERA(run("j", 5), still);

    OrbitCamera backwards = initial();
    backwards.step = -0.00872664625997139;
    backwards.angle = -0x1.657184ae743ccp-4;
    backwards.eye = {0x1.3ec84508f0d86p+4, 5, -0x1.be3cc66f3205ap+0};
    EXPECT_CAMERA(run("jj", 10), backwards);
    // 5000 steps of minus one unit add up to about -43.6.
    EXPECT_LT(run("jj", 5000).angle, -43.0) << "a negative angle is never wrapped";
}

TEST(BeamSceneOrbit, WrapsOnceBySubtractionAndNotAtTheBoundItself)
{
    OrbitCamera big = initial();
    // One subtraction leaves about 13.72, still more than a turn; a loop or fmod would give a
    // different angle.
    big.step = 20;
    beamscene::advanceOrbit(big);
    EXPECT_EQ(big.angle, 0x1.b6f0255dde9ddp+3) << std::hexfloat << "20 - 6.2831853071794, once: " << big.angle;

    OrbitCamera bound = initial();
    // A step of 0 lands exactly on the bound, and the comparison is a strict >, so nothing is
    // subtracted. With >= the angle would become 0.
    bound.angle = 6.2831853071794;
    bound.step = 0;
    beamscene::advanceOrbit(bound);
    EXPECT_EQ(bound.angle, 6.2831853071794) << std::hexfloat << bound.angle;
}

TEST(BeamSceneOrbit, RadiusZeroKeepsTheLastViewAndNegativeLooksFromAcross)
{
    OrbitCamera cam = run("", 3);
    const OrbitCamera last = cam;
    // Ten "i" take the radius from 20 to exactly 0 in steps of 2, so the == 0.0 test in
    // advanceOrbit holds. The three idles before give a last view that differs from the starting
    // one.
    cam = run("iiiiiiiiii", 3, cam);
    EXPECT_EQ(cam.radius, 0.0);
    EXPECT_EQ(cam.angle, 0x1.acee9f37beaf6p-5) << std::hexfloat << "the angle still advances: " << cam.angle;
    OrbitCamera kept = last;
    kept.radius = 0;
    kept.angle = cam.angle;
    EXPECT_CAMERA(cam, kept);

    cam = run("i", 1, cam);
    OrbitCamera across = kept;
    across.radius = -2;
    across.angle = 0x1.f46bb9c10921fp-5;
    // With radius -2 both orbit coordinates change sign, which puts the eye on the far side of the
    // y axis, while its height stays 5.
    across.eye = {-0x1.ff0b86387164bp+0, 5, -0x1.f41c1118aa1c8p-4};
    EXPECT_CAMERA(cam, across);

    // From the start at radius 0 the first view stays, on every axis.
    for (const char *keys : {"xiiiiiiiiii", "ziiiiiiiiii", "iiiiiiiiiiy"}) {
        OrbitCamera unmoved = initial();
        unmoved.axis = keys[0] == 'i' ? 'y' : keys[0];
        unmoved.radius = 0;
        // The angle is taken from the run itself, so this comparison is about the eye, up, radius,
        // step and axis.
        unmoved.angle = run(keys, 50).angle;
        EXPECT_CAMERA(run(keys, 50), unmoved) << "\n keys " << keys;
    }
}

// The compared coordinate of the x and z orbits is c * radius. A radius of
// the smallest doubles makes it round to exactly 0 (cos 1.2 is about 0.36),
// or to the smallest double above 0; a NaN step makes it NaN.
TEST(BeamSceneOrbit, AnExactlyZeroOrNaNCoordinateTurnsUpOver)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char *what;
        double radius, step;
        double coordinate, upY;
    };
    // In units of the smallest double, 1 * 0.36 rounds to 0 and 2 * 0.36 = 0.72 rounds to 1.
    // Neither radius is itself 0, so the early return is not taken and up.y is really decided by
    // the product.
    const Case cases[] = {
        {"exactly 0", 0x1p-1074, 1.2, 0.0, -1},
        {"the smallest double", 0x1p-1073, 1.2, 0x1p-1074, 1},
        {"NaN", 20, nan, nan, -1},
    };
    for (const Case &c : cases) {
        for (const char axis : {'x', 'z'}) {
            OrbitCamera cam = initial();
            cam.axis = axis;
            cam.radius = c.radius;
            cam.step = c.step;
            // Starts from the opposite sign, so a step that left up.y alone would fail.
            cam.up.y = -c.upY;
            beamscene::advanceOrbit(cam);
            const double coordinate = axis == 'x' ? cam.eye.z : cam.eye.x;
            // Any NaN will do, as its bits may vary; the other values must match bit for bit, so
            // -0.0 does not pass for 0. This local hides the camera comparison of the same name.
            const bool same = std::isnan(c.coordinate)
                                  ? std::isnan(coordinate)
                                  : std::memcmp(&coordinate, &c.coordinate, sizeof coordinate) == 0;
            EXPECT_TRUE(same) << std::hexfloat << c.what << " on the " << axis << " orbit: expected "
                              << c.coordinate << ", observed " << coordinate;
            EXPECT_EQ(cam.up.y, c.upY) << c.what << " on the " << axis << " orbit";
        }
    }
}

TEST(BeamSceneOrbit, AnUnknownAxisAdvancesOnlyTheAngle)
{
    OrbitCamera cam = initial();
    // No key sets such an axis, so it is put in directly. The eye stays at (0, 0, 20).
    cam.axis = 'q';
    OrbitCamera expected = cam;
    expected.angle = 0.00872664625997139;
    beamscene::advanceOrbit(cam);
    EXPECT_CAMERA(cam, expected);
}

TEST(BeamSceneKeys, EveryByteDoesWhatItsRowOfTheFactsTableSays)
{
    const OrbitCamera base = run("", 3);
    for (int key = 0; key < 256; ++key) {
        const facts::Key *row = facts::rowOf(facts::beamscene, key);
        // A byte without a row must leave the camera bit for bit as it was. The lambda returns the
        // axis letter unchanged because OrbitCamera stores the letter itself.
        const OrbitCamera expected =
            row ? facts::afterRow(base, *row, [](char axis) { return axis; }) : base;
        OrbitCamera observed = base;
        beamscene::applyKey(observed, static_cast<unsigned char>(key));
        EXPECT_CAMERA(observed, expected) << "\n key " << key << " (row "
                                          << (row ? row->words : "none") << " in "
                                          << facts::beamscene.file << ")";
    }
    // The base camera is already on y, so the loop cannot tell a working "y" from one that does
    // nothing; starting on x can.
    OrbitCamera onX = run("x", 0);
    beamscene::applyKey(onX, 'y');
    EXPECT_EQ(onX.axis, 'y');
}

// The table's rows, checked against values worked out by hand: only the
// seven lower-case letters act.
TEST(BeamSceneKeys, FactsTableRowsGiveTheExactChanges)
{
    const OrbitCamera base = run("", 3);
    // From radius 20 and one unit of step, "i" and "m" give 18 and 22, "j" gives exactly 0 and "k"
    // twice the unit. The capitals find no row and keep the base values.
    const struct {
        int key;
        double radius, step;
        char axis;
    } cases[] = {{'i', 18, 0.00872664625997139, 'y'}, {'m', 22, 0.00872664625997139, 'y'},
                 {'j', 20, 0, 'y'},          {'k', 20, 0x1.1df46a2529ca4p-6, 'y'},
                 {'x', 20, 0.00872664625997139, 'x'}, {'z', 20, 0.00872664625997139, 'z'},
                 {'I', 20, 0.00872664625997139, 'y'}, {'Y', 20, 0.00872664625997139, 'y'}};
    for (const auto &c : cases) {
        const facts::Key *row = facts::rowOf(facts::beamscene, c.key);
        const OrbitCamera got = row ? facts::afterRow(base, *row, [](char a) { return a; }) : base;
        EXPECT_EQ(got.radius, c.radius) << "key " << char(c.key) << " in " << facts::beamscene.file;
        EXPECT_EQ(got.step, c.step) << "key " << char(c.key) << " in " << facts::beamscene.file;
        EXPECT_EQ(got.axis, c.axis) << "key " << char(c.key) << " in " << facts::beamscene.file;
    }
}

TEST(BeamSceneHandlers, RandomKeysKeepTheViewFiniteAndDefined)
{
    // This test does not use the fixture, so it has to supply the quadric that display draws its
    // cylinders with.
    quadric = fakeQuadric();
    expectRandomKeysKeepTheViewDefined({facts::letters(facts::beamscene), beamscene::initCamera, beamscene::keyboard,
                                        beamscene::idle, beamscene::display,
                                        [] { return describe(beamscene::camera); }});
}

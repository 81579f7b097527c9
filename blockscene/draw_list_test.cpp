// blockscene: its settings and start-up, one recorded frame against the
// scene's table, and the orbit and keys in exact single precision.
#include "blockscene/blockscene.h"
#include "expected_calls.h"
#include "facts_keys.h"
#include "handler_fuzz.h"
#include "orbit_table.h"

#include <GL/glut.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>

using namespace gl_recorder;
using blockscene::OrbitCamera;
using expected::fn;

namespace {

// Prints each float as %a, hexadecimal with its full significand, so two cameras that differ in
// one last bit read differently in a failure message. A decimal print of a few digits could show
// them as equal.
std::string describe(const OrbitCamera &c)
{
    char s[320];
    std::snprintf(s, sizeof s,
                  "angle %a step %a axis %d eye (%a, %a, %a) up (%a, %a, %a) "
                  "center (%a, %a, %a) radius %a",
                  double(c.angle), double(c.step), c.axis, double(c.eye.x), double(c.eye.y),
                  double(c.eye.z), double(c.up.x), double(c.up.y), double(c.up.z),
                  double(c.center.x), double(c.center.y), double(c.center.z), double(c.radius));
    return s;
}

// Compares bytes rather than values, so +0 and -0 count as different. It relies on the twelve
// floats and one int lying back to back; a new member that brought padding would add bytes with no
// defined value to the comparison.
bool sameBits(const OrbitCamera &a, const OrbitCamera &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;  // the record has no padding
}

// Works on a copy of the initial camera, so the global one is untouched. The key goes in before
// the first idle call; with 'x', 'y' or 'z' it picks the axis and leaves the step alone.
OrbitCamera afterIdles(char axisKey, int count)
{
    OrbitCamera cam = blockscene::initialCamera;
    blockscene::applyKey(cam, static_cast<unsigned char>(axisKey));
    for (int k = 0; k < count; ++k)
        blockscene::advanceOrbit(cam);
    return cam;
}

// The frame from the look-at on, transcribed from the scene's table group by
// group.
std::vector<Call> sceneCalls()
{
    using namespace expected;
    // Order and count both matter: where a colour is carried over there is no colour entry, so a
    // redundant glColor3f in display() would fail the comparison. The cubes are 20 wide and
    // centred at z = 10, which puts their front faces at z = 20; the shapes at z = 20.1 lie just
    // in front of them, clear of the depth test.
    return {
        // 1 cyan cube, 2 brown cube
        push, colour(0, 0.8f, 1), T(0, -10, 10), solidCube(20), colour(0, 0, 0), wireCube(20), pop,
        push, colour(0.55f, 0.45f, 0.05f), T(20, -10, 10), solidCube(20), colour(0, 0, 0),
        wireCube(20), pop,
        // 3-6 rings
        push, colour(0, 0, 0), T(-3.25f, 0.4f, 5), R(90, 1, 0, 0), S(0.65f, 0.65f, 1.4f),
        style(LINE), disk(2, 4, 8, 3), pop,
        push, colour(0, 0, 0), T(3.25f, 0.4f, 5), R(90, 1, 0, 0), S(0.65f, 0.65f, 1.4f),
        style(LINE), disk(2, 4, 8, 3), pop,
        push, colour(0, 0, 0), T(7, 0.4f, 10), R(90, 1, 0, 0), S(0.65f, 0.65f, 1.4f),
        style(LINE), disk(2, 4, 8, 3), pop,
        push, colour(0, 0, 0), T(-7, 0.4f, 10), R(90, 1, 0, 0), S(0.65f, 0.65f, 1.4f),
        style(LINE), disk(2, 4, 8, 3), pop,
        // 7 teapot
        push, colour(0.5f, 0.5f, 0.5f), T(-3.25f, 3.4f, 5), S(0.65f, 1, 0.65f),
        {"glutSolidTeapot", {d(4)}}, pop,
        // 8 red drum: translate, scale, rotate
        push, colour(1, 0, 0), T(7, 1.6f, 10), S(0.65f, 0.65f, 0.65f), R(90, 1, 0, 0),
        style(FILL), cylinder(3, 3, 2, 20, 20), pop,
        // 9 drum floor, colour carried
        push, T(7, 0.6f, 10), R(90, 1, 0, 0), S(0.65f, 0.65f, 1), style(FILL), disk(0, 3, 360, 1), pop,
        // 10 drum rim
        push, colour(0, 0, 0), T(7, 0.7f, 10), R(90, 1, 0, 0), S(0.65f, 0.65f, 1),
        style(SILHOUETTE), disk(0, 2.9, 360, 1), pop,
        // 11 rod
        push, colour(0, 0, 0), T(8.95f, 1.3f, 10), R(90, 0, 1, 0), S(0.65f, 0.65f, 1),
        style(FILL), cylinder(0.25, 0.25, 3, 360, 20), pop,
        // 12 blue post, 13 blue cap
        push, colour(0, 0, 1), T(17, 3.5f, 5), R(90, 1, 0, 0), style(FILL), cylinder(1, 1, 3.5, 20, 20), pop,
        push, colour(0, 0, 1), T(17, 3.5f, 5), R(90, 1, 0, 0), style(FILL), disk(0, 1, 360, 1), pop,
        // 14 cream dish wall, 15 floor (colour carried) with a black silhouette
        push, colour(0.9f, 0.9f, 0.8f), T(23, 0.6f, 10), R(90, 1, 0, 0), style(FILL),
        cylinder(4.25, 4, 0.5, 20, 20), pop,
        push, T(23, 0.1f, 10), R(90, 1, 0, 0), style(FILL), disk(0, 3.9, 360, 20),
        colour(0, 0, 0), style(SILHOUETTE), disk(0, 3.9, 360, 20), pop,
        // 16 panel, 17 outline, 18 dot: no push or pop
        begin(GL_POLYGON), vertex(-7, -3, 20.1f), vertex(-7, -10, 20.1f), vertex(7, -10, 20.1f),
        vertex(7, -3, 20.1f), end,
        begin(GL_LINE_LOOP), vertex(13, -3, 20.1f), vertex(13, -7, 20.1f), vertex(27, -7, 20.1f),
        vertex(27, -3, 20.1f), end,
        {"glPointSize", {f(5)}}, begin(GL_POINTS), vertex(20, -5, 20.1f), end,
        {"glFlush", {}},
    };
}

std::vector<Call> frameCalls(const OrbitCamera &c) { return expected::frame(c, sceneCalls()); }

// The tests here drive display, idle and keyboard, which work on the global camera and quadric.
// Both are set again before each test, so none depends on what an earlier one left behind.
class BlockScene : public testing::Test {
protected:
    void SetUp() override
    {
        blockscene::camera = blockscene::initialCamera;
        quadric = fakeQuadric();
        reset();
    }
};

}  // namespace

// Runs the real start-up against the recorder, where glutMainLoop returns, so runViewer comes back
// with its result. The expected list has no glutInitDisplayMode because the settings leave
// displayMode empty.
TEST_F(BlockScene, StartsTheWindowOfTheFactsTableSingleBuffered)
{
    // Size, title and background as the table gives them.
    const facts::Viewer &table = facts::blockscene;
    char name[] = "blockscene";
    char *argv[] = {name, nullptr};
    // Drops the fixture's fake first, since start-up is expected to make its own quadric:
    // gluNewQuadric is in the list below.
    quadric = nullptr;
    EXPECT_EQ(runViewer(1, argv, blockscene::settings), 0);
    EXPECT_EQ("", compare({{"glutInit", {i(1), t("blockscene")}},
                           {"glutInitWindowSize", {i(table.width), i(table.height)}},
                           {"glutCreateWindow", {t(table.title)}},
                           {"glutReshapeFunc", {p(fn(reshape))}},
                           {"glutDisplayFunc", {p(fn(blockscene::display))}},
                           {"glutIdleFunc", {p(fn(blockscene::idle))}},
                           {"glutKeyboardFunc", {p(fn(blockscene::keyboard))}},
                           {"glClearColor", {f(table.background[0]), f(table.background[1]),
                                             f(table.background[2]), f(1)}},
                           {"gluNewQuadric", {}},
                           {"glutMainLoop", {}}},
                          calls()))
        << "expected window: " << table.file;
    EXPECT_TRUE(sameBits(blockscene::camera, blockscene::initialCamera))
        << "start-up leaves the camera as loaded: " << describe(blockscene::camera);
    // The manual's first step and turn are made from the table's.
    EXPECT_EQ(blockscene::initialCamera.step, float(table.startStep))
        << "first step: expected start.step of " << table.file << ", a float";

    // Forgets the start-up calls, so that the count of five and index 3 below refer to reshape
    // alone.
    reset();
    reshape(500, 500);
    ASSERT_EQ(calls().size(), 5u);
    // A square window gets the same range of 30 both ways. The near plane is 0.1f widened to
    // double, hence the long decimal; 1000 is the farPlane of the settings.
    EXPECT_EQ(describe(calls()[3]), describe(Call{"glOrtho", {d(-30), d(30), d(-30), d(30),
                                                              d(0.10000000149011612), d(1000)}}));
}

// Nothing has advanced the orbit yet, so the eye is the stored (0, 5, 0). That point is not on the
// orbit's circle: at angle 0 about y the orbit would place it at (30 + 10, 5, 0).
TEST_F(BlockScene, FirstFrameLooksFromTheInitialEyeThroughTheWholeTable)
{
    blockscene::display();
    EXPECT_EQ("", compare(frameCalls(blockscene::initialCamera), calls()));
    ASSERT_GE(calls().size(), 5u);
    // Index 4 follows glClear, glEnable, glMatrixMode and glLoadIdentity. The numbers are written
    // out here so that this check does not lean on initialCamera, as the comparison above does.
    EXPECT_EQ(describe(calls()[4]), describe(Call{"gluLookAt", {d(0), d(5), d(0), d(10), d(0),
                                                                d(0), d(0), d(1), d(0)}}));
}

TEST_F(BlockScene, EachFrameLooksFromTheCurrentCamera)
{
    for (const char axis : {'x', 'y', 'z'}) {
        // display() reads the global camera, so the moved copy is stored there. A step is about
        // half a degree, so 37 of them turn the orbit by about 18.5 degrees, where neither sine
        // nor cosine is 0 or 1 and swapped coordinates would show.
        blockscene::camera = afterIdles(axis, 37);
        reset();
        blockscene::display();
        EXPECT_EQ("", compare(frameCalls(blockscene::camera), calls())) << "axis " << axis;
    }
}

TEST_F(BlockScene, IdlePostsOneRedisplayAndKeysPostNone)
{
    for (const int step : {0, 1}) {
        // With 'n' the step is zero, yet idle() must still post its redisplay.
        if (step == 0)
            blockscene::keyboard('n', 0, 0);
        reset();
        blockscene::idle();
        EXPECT_EQ("", compare({{"glutPostRedisplay", {}}}, calls()));
    }
    // The log is not cleared before this loop, so it still holds the one redisplay of the last
    // idle call. A key that posted its own would make the list longer than the single entry
    // expected below.
    for (int key = 0; key < 256; ++key)
        blockscene::keyboard(static_cast<unsigned char>(key), 17, 23);
    EXPECT_EQ("", compare({{"glutPostRedisplay", {}}}, calls()));
}

// Expected cameras worked out apart from this code, rounding to single
// precision at every store and using double cos and sin.
TEST(BlockSceneOrbit, PlacesTheEyeExactlyOnEachAxisCircle)
{
    struct Case {
        char key;
        int idles;
        float angle;
        blockscene::Vec3f eye, up;
    };
    // The angles are running sums rounded at each call, not step times count: 50 calls give
    // 0x1.becdf2p-2, while 100 give 0x1.becdfcp-1, which is not exactly twice that. Advancing in
    // one multiplication would therefore fail here. For scale, 100 calls are about 50 degrees, so
    // the eye's x is 30 * cos(50) + 10, about 29.28.
    const Case cases[] = {
        {'y', 1, 0x1.1df46ap-7f, {0x1.3ffda8p+5f, 5, 0x1.0c1444p-2f}, {0, 1, 0}},
        {'y', 100, 0x1.becdfcp-1f, {0x1.d489aep+4f, 5, 0x1.6fb398p+4f}, {0, 1, 0}},
        {'x', 50, 0x1.becdf2p-2f, {0, 0x1.95b6b4p+3f, 0x1.b30718p+4f}, {1, 0, 0}},
        {'z', 50, 0x1.becdf2p-2f, {0x1.29838cp+5f, 0x1.95b6b4p+3f, 0}, {0, 0, 1}},
        // past one turn: wrapped once on the 721st call
        {'y', 721, 0x1.1d0178p-7f, {0x1.3ffdacp+5f, 5, 0x1.0b3084p-2f}, {0, 1, 0}},
        {'y', 1000, 0x1.38c224p+1f, {-0x1.9f615ap+3f, 5, 0x1.348d26p+4f}, {0, 1, 0}},
    };
    for (const Case &c : cases) {
        // Starting from the initial camera means step, radius and center are compared too, and so
        // must come through the idle calls unchanged.
        OrbitCamera expected = blockscene::initialCamera;
        // The letters x, y and z are consecutive, so this gives 0, 1 and 2, the numbers applyKey
        // stores.
        expected.axis = c.key - 'x';
        expected.angle = c.angle;
        expected.eye = c.eye;
        expected.up = c.up;
        const OrbitCamera observed = afterIdles(c.key, c.idles);
        EXPECT_TRUE(sameBits(observed, expected))
            << c.key << " after " << c.idles << " idle calls\n expected " << describe(expected)
            << "\n observed " << describe(observed);
    }
}

namespace {

// The table's row for one call: angle, c*30, s*30 and c*30 + 10 in single
// precision. Where the platform's sin and cos are the reference, the row's
// camera values are formed here from them, rounded as the orbit rounds.
void placeFromTable(OrbitCamera &expected, char axis, const orbit_table::Row &row)
{
    const float angle = float(row.values[0]);
#ifdef ORBIT_TRIG_FROM_PLATFORM
    // Follows advanceOrbit's rounding: sine and cosine go to float first, then the product and sum
    // are formed in double and rounded once. cr10 is made from c again, not from cr, because
    // rounding twice could change the last bit. Adding 0.0 repeats the sum with a zero centre
    // coordinate, which would turn -0 into +0.
    const double c = float(std::cos(double(angle))), s = float(std::sin(double(angle)));
    const float cr = float(c * 30.0 + 0.0), sr = float(s * 30.0 + 0.0), cr10 = float(c * 30.0 + 10.0);
#else
    const float cr = float(row.values[1]), sr = float(row.values[2]), cr10 = float(row.values[3]);
#endif
    expected.angle = angle;
    // The centre is (10, 0, 0), so the 10 enters only through x. About the x axis the eye's x is
    // fixed at 0 and the plain cosine term goes to z; about y the height stays 5.
    switch (axis) {
    case 'x': expected.eye = {0, sr, cr}, expected.up = {1, 0, 0}; break;
    case 'y': expected.eye = {cr10, 5, sr}, expected.up = {0, 1, 0}; break;
    default: expected.eye = {cr10, sr, 0}, expected.up = {0, 0, 1}; break;
    }
}

class BlockSceneTurn : public testing::TestWithParam<orbit_table::TurnCase> {};

}  // namespace

// Every idle call of whole turns, on each axis, against the orbit table: a
// turn at the first step, and one after two doublings.
TEST_P(BlockSceneTurn, EveryIdleCallPlacesTheCameraAsTheTableSays)
{
    // Static, so the file is read once for the cases run in one process, and the block referred to
    // below stays alive.
    static const std::vector<orbit_table::Block> table = orbit_table::read("blockscene");
    const orbit_table::Block &block = orbit_table::find(table, GetParam().keys);
    // Two doublings make the step about 2 degrees, so 180 calls go round once and one more passes
    // the start. At the first step a turn takes about 720 calls.
    ASSERT_GE(block.rows.size(), 181u) << "a whole turn or more";
    expectTurnAsTabled<OrbitCamera>({blockscene::initialCamera, blockscene::applyKey,
                                     blockscene::advanceOrbit, placeFromTable, sameBits, describe},
                                    GetParam(), block);
}

// The keys "jj" double the step twice, to four times the first one.
INSTANTIATE_TEST_SUITE_P(Turns, BlockSceneTurn,
                         testing::ValuesIn(orbit_table::turnsOnEachAxis("jj")), orbit_table::turnName);

// No key stores an axis outside 0 to 2, so 7 is set by hand. The angle moves before the switch on
// the axis, and the default case leaves eye and up alone; their odd values here would reveal any
// write.
TEST(BlockSceneOrbit, AnUnknownAxisAdvancesOnlyTheAngle)
{
    OrbitCamera cam = blockscene::initialCamera;
    cam.axis = 7;
    cam.eye = {1, 2, 3};
    cam.up = {4, 5, 6};
    OrbitCamera expected = cam;
    expected.angle = 0x1.1df46ap-7f;
    blockscene::advanceOrbit(cam);
    EXPECT_TRUE(sameBits(cam, expected)) << describe(cam);
}

TEST(BlockSceneOrbit, AStepPastOneTurnMakesTheAngleGrow)
{
    OrbitCamera cam = blockscene::initialCamera;
    for (int k = 0; k < 10; ++k)
        blockscene::applyKey(cam, 'j');
    // Ten doublings multiply the first step by 1024, giving about 8.936, more than one turn. Each
    // call wraps only once, so it gains about 8.936 - 6.283 = 2.653: the angles run 2.653, 5.306,
    // 7.959.
    EXPECT_EQ(cam.step, 0x1.1df46ap+3f);
    const float angles[] = {0x1.53923ep+1f, 0x1.53923ep+2f, 0x1.fd5b5ap+2f};
    for (const float angle : angles) {
        blockscene::advanceOrbit(cam);
        EXPECT_EQ(cam.angle, angle) << std::hexfloat << "observed " << cam.angle;
    }
}

TEST(BlockSceneOrbit, TheLargestStepKeepsTheAngleFinite)
{
    OrbitCamera cam = blockscene::initialCamera;
    // More presses than can take effect: applyKey refuses a doubling that would overflow, so the
    // remaining ones leave the step at its largest value.
    for (int k = 0; k < 300; ++k)
        blockscene::applyKey(cam, 'J');
    const float largest = 0x1.1df46ap+127f;  // 134 doublings; the 135th would overflow
    EXPECT_EQ(cam.step, largest) << std::hexfloat << cam.step;
    // The first call brings the angle to the step itself, where subtracting one turn is lost in
    // rounding. From the second on, angle plus step would overflow, so the angle is reduced by
    // fmod first and the sum rounds back to the step.
    for (int k = 0; k < 1000; ++k) {
        blockscene::advanceOrbit(cam);
        ASSERT_TRUE(std::isfinite(cam.angle) && std::isfinite(cam.eye.x) &&
                    std::isfinite(cam.eye.z))
            << "idle call " << k << ": " << describe(cam);
    }
    // Reduced into one turn before each sum, the angle comes back to the step.
    EXPECT_EQ(cam.angle, largest) << std::hexfloat << cam.angle;
}

TEST(BlockSceneOrbit, BRestartsTheOrbitOnceTheAngleHasOutgrownTheStep)
{
    // 34 doublings and five calls leave the angle near 7.5e8, where a float
    // can hold neither angle + step nor angle - 6.2831853071794.
    OrbitCamera cam = blockscene::initialCamera;
    for (int k = 0; k < 34; ++k)
        blockscene::applyKey(cam, 'j');
    for (int k = 0; k < 5; ++k)
        blockscene::advanceOrbit(cam);
    // The rest of the test depends on this size, so it stops here if the angle differs. Floats
    // near 7.5e8 are 64 apart, so adding a step of about 0.0087 gives the same float back;
    // advanceOrbit takes that as its sign to reduce.
    ASSERT_EQ(cam.angle, 0x1.657184p+29f) << std::hexfloat << cam.angle;

    blockscene::applyKey(cam, 'b');
    const float angles[] = {0x1.0219bcp+2f, 0x1.02a8b6p+2f};  // reduced once, then one step on
    for (const float angle : angles) {
        blockscene::advanceOrbit(cam);
        EXPECT_EQ(cam.angle, angle) << std::hexfloat << "observed " << cam.angle;
    }
}

// A backward step, which a key that turns the orbit back would make: the
// angle is wrapped once below minus one turn as above it, and one far below
// zero, where a float cannot hold a step of it, is reduced first. Values
// worked out in double precision rounded to float at each store.
TEST(BlockSceneOrbit, ABackwardStepWrapsBelowMinusOneTurnAndNeverStandsStill)
{
    // For the second case, -6.28 - 0.0087 is about -6.2887, below minus one turn, and adding
    // 6.2832 leaves about -0.0055. For the third, floats beyond -2^20 are 0.125 apart and the step
    // would vanish; fmod keeps the sign and leaves about -0.3368, so the first call ends near
    // -0.3455.
    struct Case {
        const char *what;
        float start, first, second;
    } cases[] = {
        {"from zero", 0.0f, -0x1.1df46ap-7f, -0x1.1df46ap-6f},
        {"across minus one turn", -6.28f, -0x1.6b2aeep-8f, -0x1.d389e0p-7f},
        {"from -2^20", -0x1p+20f, -0x1.61d890p-2f, -0x1.6ac834p-2f},
    };
    for (const Case &c : cases) {
        OrbitCamera cam = blockscene::initialCamera;
        cam.angle = c.start;
        cam.step = -blockscene::initialStep;
        blockscene::advanceOrbit(cam);
        EXPECT_EQ(cam.angle, c.first) << std::hexfloat << c.what << ": first call, expected " << c.first
                                      << ", observed " << cam.angle;
        blockscene::advanceOrbit(cam);
        EXPECT_EQ(cam.angle, c.second) << std::hexfloat << c.what << ": second call, expected " << c.second
                                       << ", observed " << cam.angle;
    }
}

TEST(BlockSceneKeys, EveryByteDoesWhatItsRowOfTheFactsTableSays)
{
    OrbitCamera base = blockscene::initialCamera;
    // A quarter is exact in binary and differs from the first step, so restoring, doubling,
    // halving and zeroing each give a distinct, exact result.
    base.step = 0.25f;
    base.axis = 1;
    for (int key = 0; key < 256; ++key) {
        const facts::Key *row = facts::rowOf(facts::blockscene, key);
        // A byte with no row must leave the camera exactly as it was. The lambda turns the table's
        // axis letter into the camera's axis number.
        const OrbitCamera expected =
            row ? facts::afterRow(base, *row, [](char axis) { return axis - 'x'; }) : base;
        OrbitCamera observed = base;
        blockscene::applyKey(observed, static_cast<unsigned char>(key));
        EXPECT_TRUE(sameBits(observed, expected))
            << "key " << key << " (row " << (row ? row->words : "none") << " in "
            << facts::blockscene.file << ")\n expected " << describe(expected)
            << "\n observed " << describe(observed);
    }
}

// The table's rows, checked against values worked out by hand.
TEST(BlockSceneKeys, FactsTableRowsGiveTheExactSteps)
{
    OrbitCamera base = blockscene::initialCamera;
    base.step = 0.25f;
    // applyKey is not called here: these numbers pin down facts::afterRow, which the test above
    // uses as its reference.
    const struct {
        char key;
        float step;
    } cases[] = {{'b', 0.008726646f}, {'j', 0.5f}, {'k', 0.125f}, {'n', 0.0f}};
    for (const auto &c : cases) {
        const facts::Key *row = facts::rowOf(facts::blockscene, c.key);
        ASSERT_NE(row, nullptr) << c.key << " is not in " << facts::blockscene.file;
        EXPECT_EQ(facts::afterRow(base, *row, [](char a) { return a - 'x'; }).step, c.step)
            << "key " << c.key << " in " << facts::blockscene.file;
    }
}

TEST(BlockSceneKeys, BRestoresTheStepAfterAnyDoublingsAndHalvings)
{
    OrbitCamera cam = blockscene::initialCamera;
    // The step goes through 2, 4, 2, 4, 2, 1 and 0.5 times the first one, then to zero, where the
    // last 'j' doubles nothing. Only storing the constant anew can bring it back, not undoing the
    // presses.
    for (const char key : {'j', 'j', 'k', 'J', 'K', 'K', 'K', 'n', 'j'})
        blockscene::applyKey(cam, static_cast<unsigned char>(key));
    blockscene::applyKey(cam, 'B');
    EXPECT_EQ(cam.step, 0.008726646f);
}

TEST(BlockSceneKeys, HalvingReachesExactlyZeroOnThe143rdPress)
{
    OrbitCamera cam = blockscene::initialCamera;
    for (int k = 0; k < 142; ++k)
        blockscene::applyKey(cam, 'k');
    EXPECT_EQ(cam.step, 0x1p-149f) << "the smallest float, one halving from zero";
    // Half of 2^-149 lies midway between zero and the smallest float, and rounding to even picks
    // zero.
    blockscene::applyKey(cam, 'k');
    EXPECT_EQ(cam.step, 0.0f);
    EXPECT_FALSE(std::signbit(cam.step));
}

TEST(BlockSceneKeys, StepZeroRecomputesTheSameCamera)
{
    // The idle calls come first because they put the eye on the circle. Freezing the initial
    // camera instead would still move the eye on the next call, from (0, 5, 0) to where the angle
    // places it.
    OrbitCamera cam = afterIdles('z', 20);
    blockscene::applyKey(cam, 'n');
    const OrbitCamera frozen = cam;
    for (int k = 0; k < 50; ++k)
        blockscene::advanceOrbit(cam);
    EXPECT_TRUE(sameBits(cam, frozen)) << describe(cam);
}

TEST(BlockSceneHandlers, RandomKeysKeepTheViewFiniteAndDefined)
{
    // This test has no fixture, so it supplies the quadric that display() hands to GLU. The
    // handlers change the global camera, which is why the plan below carries a function to restore
    // it.
    quadric = fakeQuadric();
    expectRandomKeysKeepTheViewDefined({facts::letters(facts::blockscene), [] { blockscene::camera = blockscene::initialCamera; }, blockscene::keyboard,
                                        blockscene::idle, blockscene::display,
                                        [] { return describe(blockscene::camera); }});
}

// The two viewers as the tests see them: size and background from each
// program's settings, colours, keys and courses from its facts table
// (NAME/facts.json), program paths from the build. The pixel minimums are the
// table's fractions of the window (about half the least seen over a whole orbit).
#include "viewer_facts.h"

#include "viewer_probe.h"
#include "viewer_facts_table.h"

#include "beamscene/beamscene.h"
#include "blockscene/blockscene.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <cstdlib>
#include <sstream>

namespace wintest {

namespace {

// The key of the table that does WHAT, or 0.
char keyThatDoes(const facts::Viewer &v, const char *what)
{
    for (const facts::Key &k : v.keys)
        if (std::string_view(k.does) == what)
            return k.key;
    return 0;
}

// The way back to the start from the table: the start's axis key, the
// restart key if there is one, and for each field that keys step by a fixed
// amount, the keys that take back what was added.
std::string backToStart(const facts::Viewer &v, const std::string &typed)
{
    std::string back;
    for (const facts::Key &k : v.keys)
        if (k.axis == v.startAxis)
            back += k.key;
    const char restart = keyThatDoes(v, "restart");
    if (restart != 0)
        back += restart;
    // Net units added to each field, then keys of the other sign to undo them.
    for (const auto field : {&facts::Key::step, &facts::Key::radius}) {
        if (restart != 0 && field == &facts::Key::step)
            continue;
        double net = 0;
        for (const char c : typed)
            for (const facts::Key &k : v.keys)
                if (k.key == c && (k.*field).kind == 'a')
                    net += (k.*field).value;
        for (const facts::Key &k : v.keys) {
            const facts::Change &change = k.*field;
            if (change.kind != 'a' || net == 0 || (change.value > 0) == (net > 0))
                continue;
            const long presses = std::lround(-net / change.value);
            back.append(size_t(std::max(presses, 0L)), k.key);
            net += double(presses) * change.value;
        }
    }
    return back;
}

std::string blocksceneBackToStart(const std::string &typed)
{
    return backToStart(facts::blockscene, typed);
}

std::string beamsceneBackToStart(const std::string &typed)
{
    return backToStart(facts::beamscene, typed);
}

// Keys typed in turn from the start and whether the picture moves after
// each: the stop keys, the key that starts the orbit again, and each in the
// other case (which acts the same, or is ignored).
std::vector<KeyStep> courseOf(const facts::Viewer &v)
{
    const std::string stop = v.stopKeys;
    const char go = v.goKey;
    const auto upper = [](std::string s) {
        for (char &c : s)
            c = char(std::toupper(c));
        return s;
    };
    const std::string goKey(1, go);
    if (!v.eitherCase)
        return {{stop, false}, {upper(goKey), false}, {goKey, true}, {upper(stop), true}, {stop, false}};
    // Doubling or halving a zero step leaves it zero.
    std::string scaling;
    for (const facts::Key &k : v.keys)
        if (k.step.kind == 't')
            scaling += k.key;
    std::vector<KeyStep> course{{stop, false}, {goKey, true}, {upper(stop), false}};
    if (!scaling.empty())
        course.push_back({scaling, false});
    course.push_back({upper(goKey), true});
    return course;
}

Rgb fromGlColour(const float (&rgb)[3])
{
    return fromGl(rgb[0], rgb[1], rgb[2]);
}

// A fraction of a window of WIDTH x HEIGHT as a whole number of pixels.
size_t pixelsOf(double fraction, int width, int height)
{
    return size_t(std::lround(fraction * double(width) * double(height)));
}

// The colours the window tests count, with the least number of pixels of
// each seen at every angle of the orbit.
std::vector<SceneColour> coloursOf(const facts::Viewer &v, int width, int height)
{
    std::vector<SceneColour> colours;
    for (const facts::Colour &c : v.colours)
        if (c.windowFraction >= 0)
            colours.push_back({c.words, fromGlColour(c.rgb), pixelsOf(c.windowFraction, width, height)});
    return colours;
}

template <class Camera>
LookAt lookAtOf(const Camera &c)
{
    return {double(c.eye.x),    double(c.eye.y),    double(c.eye.z),
            double(c.center.x), double(c.center.y), double(c.center.z),
            double(c.up.x),     double(c.up.y),     double(c.up.z)};
}

LookAt blocksceneLookAt(std::uint64_t idles)
{
    blockscene::OrbitCamera c = blockscene::initialCamera;
    for (std::uint64_t k = 0; k < idles; ++k)
        blockscene::advanceOrbit(c);
    return lookAtOf(c);
}

LookAt beamsceneLookAt(std::uint64_t idles)
{
    beamscene::initCamera();
    beamscene::OrbitCamera c = beamscene::camera;
    for (std::uint64_t k = 0; k < idles; ++k)
        beamscene::advanceOrbit(c);
    return lookAtOf(c);
}

// The program, probe and launcher the environment names, where it names them.
ViewerFacts fromEnvironment(ViewerFacts facts, const char *programVariable)
{
    if (const char *program = std::getenv(programVariable))
        facts.program = program;
    if (const char *probe = std::getenv(probeLibraryVariable))
        facts.probeLibrary = probe;
    if (const char *launcher = std::getenv("VIEWER_LAUNCHER")) {
        std::istringstream words(launcher);
        facts.launcher.clear();
        for (std::string w; words >> w;)
            facts.launcher.push_back(w);
    }
    return facts;
}

// A viewer as built with the tests: its table, its settings, its program.
ViewerFacts fromTable(const facts::Viewer &table, const ViewerSettings &settings,
                      const char *program,
                      std::string (*backToStart)(const std::string &),
                      LookAt (*lookAtAfterIdles)(std::uint64_t))
{
    return ViewerFacts{
        .name = table.program,
        .factsFile = table.file,
        .program = program,
        .launcher = {},
        .probeLibrary = VIEWER_PROBE_LIBRARY,
        .width = settings.windowWidth,
        .height = settings.windowHeight,
        .background = fromGl(settings.clearColor[0], settings.clearColor[1], settings.clearColor[2]),
        .minimumBackgroundPixels = pixelsOf(table.backgroundFraction, settings.windowWidth, settings.windowHeight),
        .sceneColours = coloursOf(table, settings.windowWidth, settings.windowHeight),
        .freezeKeys = table.stopKeys,
        .keyScript = courseOf(table),
        .keysBackToStart = backToStart,
        .lookAtAfterIdles = lookAtAfterIdles,
    };
}

const ViewerFacts &blocksceneBuiltWithTests()
{
    static const ViewerFacts facts = fromTable(facts::blockscene, blockscene::settings, BLOCKSCENE_PROGRAM,
                                               blocksceneBackToStart, blocksceneLookAt);
    return facts;
}

const ViewerFacts &beamsceneBuiltWithTests()
{
    static const ViewerFacts facts = fromTable(facts::beamscene, beamscene::settings, BEAMSCENE_PROGRAM,
                                               beamsceneBackToStart, beamsceneLookAt);
    return facts;
}

}  // namespace

const ViewerFacts &blockscene()
{
    static const ViewerFacts facts = fromEnvironment(blocksceneBuiltWithTests(), "BLOCKSCENE_PROGRAM");
    return facts;
}

const ViewerFacts &beamscene()
{
    static const ViewerFacts facts = fromEnvironment(beamsceneBuiltWithTests(), "BEAMSCENE_PROGRAM");
    return facts;
}

const std::vector<ViewerFacts> &allViewers()
{
    static const std::vector<ViewerFacts> all{blockscene(), beamscene()};
    return all;
}

const ViewerFacts &builtWithTests(const ViewerFacts &facts)
{
    return facts.name == "blockscene" ? blocksceneBuiltWithTests() : beamsceneBuiltWithTests();
}

std::vector<std::string> commandOf(const ViewerFacts &facts)
{
    std::vector<std::string> command = facts.launcher;
    command.push_back(facts.program);
    return command;
}

void PrintTo(const ViewerFacts &facts, std::ostream *out)
{
    *out << facts.name;
}

}  // namespace wintest

// The two viewers as the tests see them. Program paths come from the build;
// the pixel minimums are about half the least seen over a whole orbit.
#include "viewer_facts.h"

#include "viewer_probe.h"

#include "beamscene/beamscene.h"
#include "blockscene/blockscene.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace wintest {

namespace {

// "b" restores the step whatever came before, "y" the axis.
std::string blocksceneBackToStart(const std::string &)
{
    return "by";
}

// Each "j"/"k" moves the step by one unit and each "i"/"m" the radius by 2,
// so the way back is the difference the other way round.
std::string beamsceneBackToStart(const std::string &typed)
{
    auto count = [&](char c) { return long(std::count(typed.begin(), typed.end(), c)); };
    const long stepUnits = count('k') - count('j');  // away from the start
    const long radiusSteps = count('m') - count('i');
    std::string back = "y";
    back.append(size_t(std::max(stepUnits, 0L)), 'j');
    back.append(size_t(std::max(-stepUnits, 0L)), 'k');
    back.append(size_t(std::max(radiusSteps, 0L)), 'i');
    back.append(size_t(std::max(-radiusSteps, 0L)), 'm');
    return back;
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

const ViewerFacts &blocksceneBuiltWithTests()
{
    static const ViewerFacts facts{
        .name = "blockscene",
        .program = BLOCKSCENE_PROGRAM,
        .launcher = {},
        .probeLibrary = VIEWER_PROBE_LIBRARY,
        .width = 500,
        .height = 500,
        .background = {255, 255, 255},
        .minimumBackgroundPixels = 120000,
        .sceneColours = {{"cyan cube", fromGl(0.0, 0.8, 1.0), 1500},
                         {"brown cube", fromGl(0.55, 0.45, 0.05), 1000}},
        .freezeKeys = "n",
        // Either case; doubling or halving a zero step leaves it zero.
        .keyScript = {{"n", false}, {"b", true}, {"N", false}, {"jk", false}, {"B", true}},
        .keysBackToStart = blocksceneBackToStart,
        .lookAtAfterIdles = blocksceneLookAt,
    };
    return facts;
}

const ViewerFacts &beamsceneBuiltWithTests()
{
    static const ViewerFacts facts{
        .name = "beamscene",
        .program = BEAMSCENE_PROGRAM,
        .launcher = {},
        .probeLibrary = VIEWER_PROBE_LIBRARY,
        .width = 600,
        .height = 600,
        .background = {0, 0, 0},
        .minimumBackgroundPixels = 250000,
        .sceneColours = {{"crimson beams", fromGl(0.65, 0.0, 0.25), 5000},
                         {"teal figures", fromGl(0.0, 0.7, 0.6), 500},
                         {"red pedestal bases", fromGl(1.0, 0.0, 0.0), 3500},
                         {"green slabs", fromGl(0.0, 1.0, 0.0), 700}},
        .freezeKeys = "j",
        // Lower case only: one step unit down from the start is zero.
        .keyScript = {{"j", false}, {"K", false}, {"k", true}, {"J", true}, {"j", false}},
        .keysBackToStart = beamsceneBackToStart,
        .lookAtAfterIdles = beamsceneLookAt,
    };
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

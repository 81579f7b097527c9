// The viewers as the tests see them: size, background, colours, keys and
// courses from each facts table (NAME/facts.json), program paths from the
// build (VIEWER_PROGRAMS). The pixel minimums are the table's fractions of
// the window (about half the least seen over a whole orbit).
#include "viewer_facts.h"

#include "viewer_probe.h"
#include "viewer_facts_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string_view>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace window_harness {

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

// The program, probe and launcher the environment names, where it names
// them: VIEWER_PROGRAM_TREE and VIEWER_PROGRAM_SUFFIX, NAME_PROGRAM in upper
// case, VIEWER_PROBE_LIBRARY, VIEWER_LAUNCHER.
ViewerFacts fromEnvironment(ViewerFacts facts)
{
    if (const char *tree = std::getenv("VIEWER_PROGRAM_TREE")) {
        const char *suffix = std::getenv("VIEWER_PROGRAM_SUFFIX");
        facts.program = std::string(tree) + "/" + facts.name + "/" + facts.name + (suffix ? suffix : "");
    }
    std::string programVariable;
    for (const char c : facts.name)
        programVariable += char(std::toupper(static_cast<unsigned char>(c)));
    programVariable += "_PROGRAM";
    if (const char *program = std::getenv(programVariable.c_str()))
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

// Each program as the build made it: "NAME=PATH|..." (VIEWER_PROGRAMS).
std::string programBuilt(const std::string &name)
{
    const std::string all = VIEWER_PROGRAMS;
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('|', at);
        if (end == std::string::npos)
            end = all.size();
        const std::string entry = all.substr(at, end - at);
        if (entry.compare(0, name.size() + 1, name + "=") == 0)
            return entry.substr(name.size() + 1);
        at = end + 1;
    }
    return "";
}

// A viewer as built with the tests: its table and its program.
ViewerFacts fromTable(const facts::Viewer &table)
{
    const auto rgb = table.background;
    return ViewerFacts{
        .name = table.program,
        .factsFile = table.file,
        .title = table.title,
        .program = programBuilt(table.program),
        .launcher = {},
        .probeLibrary = VIEWER_PROBE_LIBRARY,
        .width = table.width,
        .height = table.height,
        .background = fromGl(rgb[0], rgb[1], rgb[2]),
        .minimumBackgroundPixels = pixelsOf(table.backgroundFraction, table.width, table.height),
        .sceneColours = coloursOf(table, table.width, table.height),
        .freezeKeys = table.stopKeys,
        .keyScript = courseOf(table),
        .keysBackToStart = [&table](const std::string &typed) { return backToStart(table, typed); },
    };
}

const std::vector<ViewerFacts> &builtViewers()
{
    static const std::vector<ViewerFacts> built = [] {
        std::vector<ViewerFacts> all;
        for (const facts::Viewer *v : facts::viewers)
            all.push_back(fromTable(*v));
        return all;
    }();
    return built;
}

}  // namespace

const std::vector<ViewerFacts> &allViewers()
{
    static const std::vector<ViewerFacts> all = [] {
        std::vector<ViewerFacts> named;
        for (const ViewerFacts &v : builtViewers())
            named.push_back(fromEnvironment(v));
        return named;
    }();
    return all;
}

const ViewerFacts *viewerNamed(const std::string &name)
{
    for (const ViewerFacts &v : allViewers())
        if (v.name == name)
            return &v;
    return nullptr;
}

std::string viewerNames()
{
    std::string names;
    for (const facts::Viewer *v : facts::viewers)
        names += (names.empty() ? "" : "|") + std::string(v->program);
    return names;
}

const ViewerFacts &builtWithTests(const ViewerFacts &facts)
{
    for (const ViewerFacts &v : builtViewers())
        if (v.name == facts.name)
            return v;
    throw std::invalid_argument(facts.name + " is not a viewer of the tables");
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

}  // namespace window_harness

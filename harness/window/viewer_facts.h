// What the window tests know about each viewer: size, colours, keys, all
// from its facts table (NAME/facts.json), so every test runs on every
// program of the tables from the same code; the harness knows none by name.
#pragma once

#include "image.h"
#include "viewer_entry.h"  // LookAt

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace window_harness {

// Channel tolerance for flat-shaded colours after 8-bit rounding.
inline constexpr int colourTolerance = 2;

struct SceneColour {
    std::string name;
    Rgb colour;
    size_t minimumPixels;  // seen at every angle of the orbit from the start
};

// Keys typed in turn from the start, and whether the picture moves after.
struct KeyStep {
    std::string keys;
    bool moving;
};


struct ViewerFacts {
    std::string name;
    // Where the size, background, colours, keys and courses below are
    // written (NAME/facts.json); the unit tests hold the program's own
    // settings (NAME/scene.cpp) to the same table.
    std::string factsFile;
    std::string title;  // the window's, as the table gives it
    std::string program;  // path of the executable
    // Started as launcher words, then the program: an emulator or runtime
    // for another platform's build (qemu-aarch64-static, wine); none for a
    // program of this machine's own. Paths, as no PATH search is made.
    std::vector<std::string> launcher;
    std::string probeLibrary;  // preloaded: the probe built for the program's platform
    int width, height;
    Rgb background;
    size_t minimumBackgroundPixels;  // at every angle of the orbit
    std::vector<SceneColour> sceneColours;
    std::string freezeKeys;  // from the start, stops the orbit
    std::vector<KeyStep> keyScript;
    // Keys that bring the orbit back to its start (step, axis, radius; not
    // the angle) after the given keys were typed from the start.
    std::function<std::string(const std::string &typed)> keysBackToStart;
};

// The programs the tests run, in the tables' order: those built with the
// tests, unless the environment names others (a cross build's, say):
// VIEWER_LAUNCHER (words split at spaces), VIEWER_PROGRAM_TREE (a build tree
// whose NAME/NAME each program is, with VIEWER_PROGRAM_SUFFIX after it, such
// as .exe), NAME_PROGRAM (the program's name in upper case: one program's
// path), VIEWER_PROBE_LIBRARY.
const std::vector<ViewerFacts> &allViewers();

// The viewer of that name, or null; and the names, joined by "|", in the
// tables' order (viewers.json), for a usage line.
const ViewerFacts *viewerNamed(const std::string &name);
std::string viewerNames();

// The same viewer as built with the tests, started directly: the reference
// another build's program is compared with.
const ViewerFacts &builtWithTests(const ViewerFacts &facts);

// The launcher's words, then the program.
std::vector<std::string> commandOf(const ViewerFacts &facts);

// GoogleTest's messages show the program's name.
void PrintTo(const ViewerFacts &facts, std::ostream *out);

}  // namespace window_harness

// What the window tests know about each viewer: size, colours, keys. One
// table, so every test runs on both programs from the same code.
#pragma once

#include "image.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace wintest {

inline constexpr const char *windowTitle = "Snapshot of my Scene";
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
    std::string program;  // path of the executable
    int width, height;
    Rgb background;
    size_t minimumBackgroundPixels;  // at every angle of the orbit
    std::vector<SceneColour> sceneColours;
    std::string freezeKeys;  // from the start, stops the orbit
    std::vector<KeyStep> keyScript;
    // Keys that bring the orbit back to its start (step, axis, radius; not
    // the angle) after the given keys were typed from the start.
    std::string (*keysBackToStart)(const std::string &typed);
    // The look-at (eye, centre, up) of a frame drawn after this many idle
    // calls from the start with no key typed, from the program's own orbit
    // code built into the test.
    std::array<double, 9> (*lookAtAfterIdles)(std::uint64_t idles);
};

const ViewerFacts &blockscene();
const ViewerFacts &beamscene();
const std::vector<ViewerFacts> &allViewers();

// GoogleTest's messages show the program's name.
void PrintTo(const ViewerFacts &facts, std::ostream *out);

}  // namespace wintest

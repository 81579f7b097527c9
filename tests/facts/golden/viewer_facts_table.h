// Made by scripts/facts from viewers.json and each NAME/facts.json (template
// facts/viewer_facts_table.h.in); edit those, not this.
#pragma once

#include <cstddef>
#include <span>

namespace facts {

inline constexpr const char *package = "hostile-viewers";
inline constexpr const char *version = "0.1.0";

struct Colour {
    const char *words;
    float rgb[3];
    double windowFraction;    // of the window, least seen at every angle in the window tests; -1 if not counted
    double snapshotFraction;  // of the window, least in scripts/snapshot's picture; -1 if not counted
};

struct Change {
    char kind;  // 's' sets, 't' multiplies, 'a' adds; 0 leaves the field
    double value;
};

struct Key {
    char key;
    const char *words;
    const char *ownWords;  // for this key alone: "that axis" is "the x axis"
    const char *does;      // "stop", "restart", "step", "eye" or "axis"
    Change step;
    Change radius;
    char axis;  // 'x', 'y' or 'z' for an axis key, else 0
};

struct Viewer {
    const char *program;
    const char *file;  // where these facts are written
    const char *title;
    const char *scene;
    int width, height;
    const char *backgroundWords;
    float background[3];
    double backgroundFraction;  // of the window, least seen at every angle
    std::span<const Colour> colours;
    bool eitherCase;  // upper-case letters act as lower-case ones
    std::span<const Key> keys;
    char startAxis;
    const char *stopKeys;  // typed from the start, they hold the orbit still
    char goKey;            // starts a stopped orbit again
    double startStep;      // radians, the first step; the camera holds it as its own float or double
    double wrap;           // radians, the angle a whole turn wraps at
};

inline constexpr Colour hostileColours[] = {
    { "it's \"odd\" \\ <red> & $x", { 1.0f, 0.0f, 0.0f }, 0.001, 0.0005 },
    { "plain", { 0.0f, 1.0f, 0.0f }, -1, -1 },
};
inline constexpr Key hostileKeys[] = {
    { '\'', "stop \"now\" & <here>", "stop \"now\" & <here>", "stop", { 's', 0.0 }, { 0, 0.0 }, 0 },
    { '\\', "go on; it's $fine", "go on; it's $fine", "restart", { 's', 0.01 }, { 0, 0.0 }, 0 },
    { '.', "orbit about that axis", "orbit about the . axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'x' },
    { '<', "orbit about that axis", "orbit about the < axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'y' },
};
inline constexpr Viewer hostile{
    "hostile", "hostile/facts.json", "Say \"hi\" & <b>bye</b>", ".a dot first, 'quotes', \"doubles\", a \\ and <tags> & more, caf\303\251 \302\2612 -3", 640, 480,
    "night-blue \\fB", { 0.0f, 0.25f, 1.0f }, 0.5,
    hostileColours, false, hostileKeys, 'y', "'", '\\',
    0.25, 6.2831853071794,
};

// Every viewer, in the table's order.
inline constexpr const Viewer *viewers[] = {
    &hostile,
};

}  // namespace facts

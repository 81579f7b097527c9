// Made by scripts/facts from viewers.json and each NAME/facts.json (template
// facts/viewer_facts_table.h.in); edit those, not this.
#pragma once

#include <cstddef>
#include <span>

namespace facts {

inline constexpr const char *package = "snapshot-viewers";
inline constexpr const char *version = "1.0.0";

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

inline constexpr Colour blocksceneColours[] = {
    { "cyan cube", { 0.0f, 0.8f, 1.0f }, 0.006, 0.0004 },
    { "brown cube", { 0.55f, 0.45f, 0.05f }, 0.004, 0.004 },
    { "black edges, rings, rim, rod, panel, outline and dot", { 0.0f, 0.0f, 0.0f }, -1, -1 },
    { "grey teapot", { 0.5f, 0.5f, 0.5f }, -1, -1 },
    { "red drum", { 1.0f, 0.0f, 0.0f }, -1, -1 },
    { "blue post", { 0.0f, 0.0f, 1.0f }, -1, -1 },
    { "cream dish", { 0.9f, 0.9f, 0.8f }, -1, -1 },
};
inline constexpr Key blocksceneKeys[] = {
    { 'b', "restore the initial speed", "restore the initial speed", "restart", { 's', 0.008726646 }, { 0, 0.0 }, 0 },
    { 'j', "double the speed", "double the speed", "step", { 't', 2.0 }, { 0, 0.0 }, 0 },
    { 'k', "halve the speed", "halve the speed", "step", { 't', 0.5 }, { 0, 0.0 }, 0 },
    { 'n', "stop (speed 0)", "stop (speed 0)", "stop", { 's', 0.0 }, { 0, 0.0 }, 0 },
    { 'x', "orbit about that axis", "orbit about the x axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'x' },
    { 'y', "orbit about that axis", "orbit about the y axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'y' },
    { 'z', "orbit about that axis", "orbit about the z axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'z' },
};
inline constexpr Viewer blockscene{
    "blockscene", "blockscene/facts.json", "Snapshot of my Scene", "two cubes with a teapot, rings, a drum, a post and a dish", 500, 500,
    "white", { 1.0f, 1.0f, 1.0f }, 0.48,
    blocksceneColours, true, blocksceneKeys, 'y', "n", 'b',
    0.008726646, 6.2831853071794,
};

inline constexpr Colour beamsceneColours[] = {
    { "crimson beams", { 0.65f, 0.0f, 0.25f }, 0.0138, 0.0027 },
    { "teal figures", { 0.0f, 0.7f, 0.6f }, 0.00138, -1 },
    { "red pedestal bases", { 1.0f, 0.0f, 0.0f }, 0.0097, 0.0027 },
    { "green slabs", { 0.0f, 1.0f, 0.0f }, 0.0019, 0.00027 },
};
inline constexpr Key beamsceneKeys[] = {
    { 'i', "move the camera 2 units in", "move the camera 2 units in", "eye", { 0, 0.0 }, { 'a', -2.0 }, 0 },
    { 'm', "move the camera 2 units out", "move the camera 2 units out", "eye", { 0, 0.0 }, { 'a', 2.0 }, 0 },
    { 'j', "slow down by half a degree per step (below zero it runs backwards)", "slow down by half a degree per step (below zero it runs backwards)", "step", { 'a', -0.00872664625997139 }, { 0, 0.0 }, 0 },
    { 'k', "speed up by half a degree per step", "speed up by half a degree per step", "step", { 'a', 0.00872664625997139 }, { 0, 0.0 }, 0 },
    { 'x', "orbit about that axis", "orbit about the x axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'x' },
    { 'y', "orbit about that axis", "orbit about the y axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'y' },
    { 'z', "orbit about that axis", "orbit about the z axis", "axis", { 0, 0.0 }, { 0, 0.0 }, 'z' },
};
inline constexpr Viewer beamscene{
    "beamscene", "beamscene/facts.json", "Snapshot of my Scene", "slanted beams, hanging figures and pedestals", 600, 600,
    "black", { 0.0f, 0.0f, 0.0f }, 0.69,
    beamsceneColours, false, beamsceneKeys, 'y', "j", 'k',
    0.00872664625997139, 6.2831853071794,
};

// Every viewer, in the table's order.
inline constexpr const Viewer *viewers[] = {
    &blockscene,
    &beamscene,
};

}  // namespace facts

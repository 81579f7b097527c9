// Each viewer's orbit table (NAME/orbit_table.txt): the camera after each idle call of whole
// turns, one block a key sequence, worked out apart from the code under test;
// and the check that runs a program's orbit through one block.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace orbit_table {

struct Row {
    int call;  // idle calls from the start, 1 for the first
    std::array<double, 4> values;  // as the table's header names them
};

struct Block {
    std::string keys;  // typed after the axis key; empty for none
    std::vector<Row> rows;
};

// The blocks of NAME/orbit_table.txt; throws if the file is missing or
// malformed.
std::vector<Block> read(const std::string &name);

// The block for the given keys; throws if there is none.
const Block &find(const std::vector<Block> &blocks, const std::string &keys);

// One turn: the axis key, then the keys of a block, then its idle calls.
// Both programs start on the y orbit, so the y turn at the first step types
// no key at all: it runs from the camera as the program starts it.
struct TurnCase {
    char axis;
    const char *keys;
    bool typeAxisKey = true;
};
void PrintTo(const TurnCase &c, std::ostream *out);
std::string turnName(const testing::TestParamInfo<TurnCase> &info);
// A turn on each axis at the first step, and one on each after the keys.
std::vector<TurnCase> turnsOnEachAxis(const char *keys);

// What the check needs of a program: its camera record and orbit, and how a
// row of its table places the camera on each axis.
template <class Camera>
struct Orbit {
    Camera start;
    void (*applyKey)(Camera &, unsigned char);
    void (*advanceOrbit)(Camera &);
    void (*place)(Camera &expected, char axis, const Row &row);  // angle, eye, up
    bool (*same)(const Camera &, const Camera &);                // bit for bit
    std::string (*describe)(const Camera &);
};

// After each idle call the camera is the one the row gives; the first
// difference fails, naming the call and both cameras.
template <class Camera>
void expectTurnAsTabled(const Orbit<Camera> &orbit, const TurnCase &turn, const Block &block)
{
    Camera cam = orbit.start;
    if (turn.typeAxisKey)
        orbit.applyKey(cam, static_cast<unsigned char>(turn.axis));
    for (const char *k = turn.keys; *k; ++k)
        orbit.applyKey(cam, static_cast<unsigned char>(*k));
    Camera expected = cam;
    for (const Row &row : block.rows) {
        orbit.advanceOrbit(cam);
        orbit.place(expected, turn.axis, row);
        ASSERT_TRUE(orbit.same(cam, expected))
            << "idle call " << row.call << " on the " << turn.axis << " orbit after keys \""
            << turn.keys << "\"" << (turn.typeAxisKey ? "" : " and no axis key")
            << "\n expected " << orbit.describe(expected) << "\n observed "
            << orbit.describe(cam);
    }
}

}  // namespace orbit_table

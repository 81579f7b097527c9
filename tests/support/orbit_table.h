// The orbit tables in tests/data: the camera after each idle call of whole
// turns, one block a key sequence, worked out apart from the code under test.
#pragma once

#include <array>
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

// The blocks of tests/data/NAME_orbit.txt; throws if the file is missing or
// malformed.
std::vector<Block> read(const std::string &name);

// The block for the given keys; throws if there is none.
const Block &find(const std::vector<Block> &blocks, const std::string &keys);

}  // namespace orbit_table

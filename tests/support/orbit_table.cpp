// Reads an orbit table: "keys SEQUENCE" lines, each followed by rows of a
// call number and four hexadecimal floating-point values; names the turns.
#include "orbit_table.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orbit_table {

std::vector<Block> read(const std::string &name)
{
    const std::string path = std::string(ORBIT_TABLE_DIR) + "/" + name + "/orbit_table.txt";
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<Block> blocks;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first == "keys") {
            std::string keys;
            fields >> keys;
            // A lone - stands for no keys, because >> cannot read an empty word; find then matches
            // the block with an empty string.
            blocks.push_back({keys == "-" ? "" : keys, {}});
            continue;
        }
        Row row{std::atoi(first.c_str()), {}};
        for (double &v : row.values) {
            std::string text;
            char *end = nullptr;
            // strtod takes hexadecimal floats, and end must land on the terminator, so 0x1p-1z
            // throws, as does a row with fewer than four values.
            if (!(fields >> text) || (v = std::strtod(text.c_str(), &end), *end != '\0'))
                throw std::runtime_error(path + ":" + std::to_string(number) + ": bad value");
        }
        // Calls run 1, 2, 3 within a block, so after two rows only 3 passes. A row before the
        // first keys line throws too.
        if (blocks.empty() || row.call != int(blocks.back().rows.size()) + 1)
            throw std::runtime_error(path + ":" + std::to_string(number) + ": calls out of order");
        blocks.back().rows.push_back(row);
    }
    return blocks;
}

const Block &find(const std::vector<Block> &blocks, const std::string &keys)
{
    // The result refers into the caller's vector and must not outlive it.
    for (const Block &b : blocks)
        if (b.keys == keys)
            return b;
    throw std::runtime_error("no orbit table block for keys \"" + keys + "\"");
}

void PrintTo(const TurnCase &c, std::ostream *out)
{
    *out << c.axis << " orbit, keys \"" << c.keys << "\"" << (c.typeAxisKey ? "" : ", no axis key typed");
}

std::string turnName(const testing::TestParamInfo<TurnCase> &info)
{
    // gtest wants only letters, digits and underscores here, so the keys must hold nothing else: x
    // with keys ss gives xOrbitAfter_ss.
    const TurnCase &c = info.param;
    return std::string(1, c.axis) + "Orbit" +
           (*c.keys ? std::string("After_") + c.keys : std::string("AtTheFirstStep"));
}

std::vector<TurnCase> turnsOnEachAxis(const char *keys)
{
    std::vector<TurnCase> turns;
    // Six turns, of which only y with no keys types no axis key. The keys pointer is kept, not
    // copied, so its string must outlive the cases.
    for (const char *sequence : {"", keys})
        for (const char axis : {'x', 'y', 'z'})
            turns.push_back({axis, sequence, axis != 'y' || *sequence != '\0'});
    return turns;
}

}  // namespace orbit_table

// What viewer_facts derives from a table, and the messages a wrong table
// meets, each naming the file and the fact.
#include "model.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A table of one program "x", changed by REPLACE (from, to) in its facts.json.
facts::Value loadWith(const std::string &from, const std::string &to)
{
    // The process id keeps test processes running side by side apart, and the counter keeps calls
    // within one process apart.
    static int made = 0;
    const fs::path dir = fs::temp_directory_path() /
                         ("viewer_facts_test_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
    fs::create_directories(dir / "x");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before loadTables reads it.
    std::ofstream(dir / "viewers.json") << R"({"package": "p", "version": "1", "date": "d", "summary": "s",
        "maintainer": "m", "programs": ["x"]})";
    // The tests replace exact pieces of this text, so a change of spacing or wording here must be
    // made in their rows too.
    std::string table = R"({"program": "x", "title": "T", "window": {"width": 200, "height": 100},
      "scene": "a scene", "background": {"words": "white", "rgb": [1, 1, 1], "windowFraction": 0.5},
      "colours": [{"name": "c", "words": "cyan", "rgb": [0, 0.8, 1], "windowFraction": 0.006}],
      "keys": {"case": "either", "caseWords": "either case", "manualIntro": [],
        "table": [
          {"key": "j", "words": "faster", "does": "step", "step": {"add": 0.5}, "manual": []},
          {"key": "n", "words": "stop", "does": "stop", "step": {"set": 0}, "manual": []},
          {"key": "x", "words": "about that axis", "does": "axis", "axis": "x", "manual": []},
          {"key": "y", "words": "about that axis", "does": "axis", "axis": "y", "manual": []}]},
      "start": {"axis": "y"}})";
    if (!from.empty()) {
        // Only the first match is replaced, so a piece that occurs more than once must be given
        // with enough around it.
        const size_t at = table.find(from);
        // ASSERT_NE can't be used here, as it returns without a value and this function returns
        // one.
        EXPECT_NE(at, std::string::npos) << from;
        table.replace(at, from.size(), to);
    }
    std::ofstream(dir / "x" / "facts.json") << table;
    // The destructor removes the directory after the returned Value is built, and also when
    // loadTables throws, as it does for the wrong tables.
    struct Removed {
        fs::path dir;
        ~Removed() { fs::remove_all(dir); }
    } removed{dir};
    return facts::loadTables((dir / "viewers.json").string());
}

TEST(ViewerFactsModel, DerivesTheStopAndGoKeysRowsAndCounts)
{
    const facts::Value root = loadWith("", "");
    // A reference into root, which must therefore outlive it.
    const facts::Value &x = root.find("programs")->items.at(0);
    EXPECT_EQ(x.find("stopKeys")->text, "n");
    EXPECT_EQ(x.find("goKey")->text, "j");  // no restart key: the first that adds to the step
    // x and y have the same words, so they share one entry and one row: four keys make three rows.
    EXPECT_EQ(x.find("keysLine")->text, "j: faster; n: stop; x and y: about that axis (either case).");
    const auto &rows = x.find("rows")->items;
    // An ASSERT, because the lines below index rows[2].
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].find("keysSpaced")->text, "x y");
    EXPECT_EQ(rows[2].find("id")->text, "xy");
    // 0.006 of 200 x 100, and half of it for the background.
    EXPECT_EQ(x.find("colours")->items[0].find("windowPixels")->text, "120");
    EXPECT_EQ(x.find("background")->find("windowPixels")->text, "10000");
    // viewers.json gives no title, so this one comes from the program's own table.
    EXPECT_EQ(root.find("title")->text, "T");
}

TEST(ViewerFactsModel, AWrongTableIsNamedWithItsFact)
{
    // Paths in the messages are relative to the directory of viewers.json, so the temporary
    // directory's name doesn't appear, and list indexes count from 0. A key that adds -0.5 doesn't
    // count as one that gets the orbit going, so that row leaves the table without a go key.
    const struct {
        const char *from, *to, *message;
    } rows[] = {
        {R"("scene": "a scene", )", "", "x/facts.json: scene: is missing; it is a string"},
        {R"("case": "either")", R"("case": "upper")", "x/facts.json: keys.case: is either or lower, not upper"},
        {R"("key": "j")", R"("key": "jj")", "x/facts.json: keys.table[0].key: is not one printable character"},
        {R"("step": {"add": 0.5})", R"("step": {"plus": 0.5})", "x/facts.json: keys.table[0].step: neither sets, times nor adds"},
        {R"("does": "stop")", R"("does": "step")", "x/facts.json: keys.table: no key stops the orbit, and start.stopKeys names none"},
        {R"({"add": 0.5})", R"({"add": -0.5})", "x/facts.json: keys.table: no key restarts the orbit or adds to its step"},
        {R"("rgb": [0, 0.8, 1])", R"("rgb": [0, 1.8, 1])", "x/facts.json: colours[0].rgb: holds other than numbers from 0 to 1"},
        {R"("program": "x")", R"("program": "y")", "x/facts.json: program: is not x"},
    };
    for (const auto &r : rows) {
        try {
            loadWith(r.from, r.to);
            // Reached only if no exception was thrown, that is, if the wrong table was accepted.
            ADD_FAILURE() << "with " << r.to << " for " << r.from << " the table was read; expected: " << r.message;
        } catch (const facts::JsonError &e) {
            EXPECT_EQ(std::string(e.what()), r.message) << "with " << r.to << " for " << r.from;
        }
    }
}

}  // namespace

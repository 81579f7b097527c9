// Where the Linux programs say their manual is, from the folder the program
// runs from and the pages that exist there.
#include "linux/manual_place.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ManualPlace, NamesThePageThatExistsInstalledFirst)
{
    struct Case {
        const char *folder;
        std::set<std::string> pages;  // the files that exist
        const char *place;
    };
    const Case cases[] = {
        {"/usr/bin", {"/usr/share/man/man1/v.1.gz"}, "man v"},
        {"/usr/local/bin", {"/usr/local/share/man/man1/v.1.gz"}, "man v"},
        // Installed where man does not look unless told.
        {"/opt/v/bin", {"/opt/v/share/man/man1/v.1.gz"}, "man -l /opt/v/share/man/man1/v.1.gz"},
        {"/usr/bin/", {"/usr/share/man/man1/v.1.gz"}, "man v"},
        // Run from the build tree, where each program has its folder.
        {"/src/build/v", {"/src/build/made/man/v.1"}, "man -l /src/build/made/man/v.1"},
        {"/home/a b/build/v", {"/home/a b/build/made/man/v.1"}, "man -l '/home/a b/build/made/man/v.1'"},
        {"/it's/build/v", {"/it's/build/made/man/v.1"}, "man -l '/it'\\''s/build/made/man/v.1'"},
        // Both: the installed page is the one installed with this program.
        {"/w/bin", {"/w/share/man/man1/v.1.gz", "/w/made/man/v.1"}, "man -l /w/share/man/man1/v.1.gz"},
        // A program copied away from its pages names none.
        {"/tmp", {"/usr/share/man/man1/v.1.gz"}, ""},
        {"/usr/bin", {"/usr/share/man/man1/v.1"}, ""},
    };
    const ManualFolders folders{"../share/man/man1", "../made/man"};
    for (const Case &c : cases) {
        const auto exists = [&](const std::string &path) { return c.pages.count(path) > 0; };
        EXPECT_EQ(manualPlaceFor(c.folder, "v", folders, exists), c.place)
            << "the program in " << c.folder << "; the rule is in linux/manual_place.cpp";
    }
}

}  // namespace

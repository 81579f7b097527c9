// The harness's one comparison of pictures as viewer_picture prints it: the
// figures worked out by hand for tiny pictures, and the errors.
#include "image.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace window_harness {
namespace {

// Runs pictureCommand inside the test process on tiny files and checks its exit status and, where
// it succeeds, its exact standard output. Tests write their input with file() or raw() into a
// directory of their own, then pass the returned paths to run(). The expected status is 0 for a
// picture described or compared, 1 for a file that cannot be read as a picture and 2 for a
// malformed command line.
class PictureCommand : public testing::Test {
protected:
    std::string file(const std::string &name, const Image &picture)
    {
        const std::string path = (dir_ / name).string();
        picture.save(path);
        return path;
    }
    std::string raw(const std::string &name, const std::string &bytes)
    {
        const std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is handed out.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Exit status and what was printed.
    std::pair<int, std::string> run(const std::vector<std::string> &args)
    {
        // Googletest allows one capture of stdout at a time, so each run must fetch its output
        // before the next begins. Standard error stays uncaptured.
        testing::internal::CaptureStdout();
        const int status = pictureCommand(args, "viewer_picture");
        return {status, testing::internal::GetCapturedStdout()};
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Googletest builds a new fixture for each test, so each starts with its own call of this
    // lambda; the process id keeps tests running in parallel processes apart.
    std::filesystem::path dir_ = [] {
        const auto d = std::filesystem::temp_directory_path() / ("picture-test-" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
};

// Top left red, top right green, bottom left blue, bottom right white.
const Image corners{2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}};
// The same but the bottom right pixel 5 levels darker in blue only.
const Image darker{2, 2, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 250}}};

TEST_F(PictureCommand, DescribesSizeCornersAndColourCounts)
{
    // At tolerance 0 F00000 misses the pure red pixel, whose red is 255 against 240, so its count
    // is 0. Colours given in capitals are printed in lower case.
    const auto [status, out] =
        run({"describe", file("a.ppm", corners), "--tolerance", "0", "--colour", "white=FFFFFF", "--colour",
             "reddish=F00000"});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "size 2 2\n"
                   "corners ff0000 00ff00 0000ff ffffff\n"
                   "colour white ffffff 1\n"
                   "colour reddish f00000 0\n");
}

struct Comparison {
    int tolerance;
    std::string expected;
};

TEST_F(PictureCommand, ComparesWithinTheTolerance)
{
    const std::string a = file("a.ppm", corners), b = file("b.ppm", darker);
    for (const Comparison &c : {
             // The one changed pixel is 255 - 250 = 5 levels off, so tolerance 4 still leaves 3 of
             // 4 pixels agreeing, 0.75, while 5 accepts it: the bound is inclusive. The same
             // tolerance decides which pixels count as white.
             Comparison{0, "size 2 2 2 2\nagreement 0.750000\ndiffering 1\ncolour white ffffff 1 0\n"},
             Comparison{4, "size 2 2 2 2\nagreement 0.750000\ndiffering 1\ncolour white ffffff 1 0\n"},
             Comparison{5, "size 2 2 2 2\nagreement 1.000000\ndiffering 0\ncolour white ffffff 1 1\n"},
         }) {
        const auto [status, out] =
            run({"compare", a, b, "--tolerance", std::to_string(c.tolerance), "--colour", "white=ffffff"});
        EXPECT_EQ(status, 0) << "tolerance " << c.tolerance;
        EXPECT_EQ(out, c.expected) << "tolerance " << c.tolerance;
    }
}

TEST_F(PictureCommand, PicturesOfDifferentSizesAgreeNowhere)
{
    // Both pictures hold four black pixels, so only their dimensions can tell them apart.
    const Image wide{4, 1, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    const Image tall{1, 4, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
    const auto [status, out] = run({"compare", file("w.ppm", wide), file("t.ppm", tall)});
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "size 4 1 1 4\nagreement 0.000000\ndiffering 4\n");
}

TEST_F(PictureCommand, RefusesWhatItCannotRead)
{
    const std::string good = file("a.ppm", corners);
    // The 16-bit case has its full 2 x 2 x 3 x 2 = 24 bytes, so only its depth is at fault; the
    // last has 11 of the 12 bytes it needs.
    for (const std::string &bytes : {std::string("P3\n2 2\n255\n0 0 0\n"),          // text, not binary
                                     std::string("P6\n2 2\n65535\n") + std::string(24, '\0'),  // 16-bit
                                     std::string("P6\n2 2\n255\n") + std::string(11, '\0')}) {  // short
        const std::string bad = raw("bad.ppm", bytes);
        EXPECT_EQ(run({"compare", good, bad}).first, 1) << bytes.substr(0, 12);
    }
    EXPECT_EQ(run({"describe", (dir_ / "missing.ppm").string()}).first, 1);
}

TEST_F(PictureCommand, RefusesMalformedCommands)
{
    const std::string a = file("a.ppm", corners);
    // The picture named is readable, so a status of 2 comes from the arguments and not from the
    // file.
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {},
             {"measure", a},
             {"compare", a},
             {"describe", a, "--colour", "white=fff"},
             {"describe", a, "--colour", "=ffffff"},
             {"describe", a, "--colour", "white=gggggg"},
             {"describe", a, "--tolerance", "-1"},
             {"describe", a, "--tolerance"},
             {"describe", a, "--shade", "1"},
         }) {
        std::string words;
        for (const std::string &w : args)
            words += " " + w;
        EXPECT_EQ(run(args).first, 2) << words;
    }
}

}  // namespace
}  // namespace window_harness

// Window pictures as grabbed from the X server, and the comparisons the
// tests and tools make on them: the one comparison of pictures there is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace window_harness {

struct Rgb {
    int r, g, b;  // 0..255
    bool near(Rgb other, int tolerance) const;
    std::string describe() const;
};

// An OpenGL colour as it lands in a 24-bit visual.
Rgb fromGl(double r, double g, double b);

struct Image {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;  // rows from the top

    Rgb at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    Image crop(int x, int y, int w, int h) const;
    size_t count(Rgb colour, int tolerance) const;
    bool operator==(const Image &other) const;
    // Writes a binary PPM, for looking at a picture a test did not like.
    void save(const std::string &path) const;
};

// Reads a binary PPM with 8-bit channels, as Image::save writes it; throws
// on anything else.
Image readPpm(const std::string &path);

// Pixels whose colours differ in any channel by more than the tolerance.
size_t countDifferent(const Image &a, const Image &b, int tolerance = 0);
// The share of pixels (0 to 1) whose channels all differ by at most the
// tolerance; 0 for pictures of different sizes.
double agreement(const Image &a, const Image &b, int tolerance);

// The command line of the pictures' comparison (viewer_picture); args are
// the words after the tool's name. Prints its findings on stdout and returns the exit
// status: 0, 1 for a picture that cannot be read, 2 for a usage error.
int pictureCommand(const std::vector<std::string> &args, const std::string &tool);

}  // namespace window_harness

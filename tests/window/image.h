// Window pictures as grabbed from the X server, and the comparisons the tests
// make on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace wintest {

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

// Pixels whose colours differ in any channel by more than the tolerance.
size_t countDifferent(const Image &a, const Image &b, int tolerance = 0);

}  // namespace wintest

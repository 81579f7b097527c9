// Picture comparisons for the window tests.
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace wintest {

// Compares, cuts and saves pictures held as rows of RGB pixels from the top. Every colour
// comparison goes through near, which judges each channel by itself; count uses it against one
// colour, and countDifferent pixel by pixel between two pictures. Equality is countDifferent with
// no tolerance.
bool Rgb::near(Rgb other, int tolerance) const
{
    return std::abs(r - other.r) <= tolerance && std::abs(g - other.g) <= tolerance &&
           std::abs(b - other.b) <= tolerance;
}

std::string Rgb::describe() const
{
    return "(" + std::to_string(r) + ", " + std::to_string(g) + ", " + std::to_string(b) + ")";
}

Rgb fromGl(double r, double g, double b)
{
    // Rounds to the nearest step: 0.5 gives 127.5 and so 128, where a plain cast would give 127.
    auto channel = [](double v) { return int(std::lround(v * 255.0)); };
    return {channel(r), channel(g), channel(b)};
}

Image Image::crop(int x, int y, int w, int h) const
{
    // A part may touch the right and bottom edges, and may be empty, but at() checks nothing, so
    // the bounds are settled here.
    if (x < 0 || y < 0 || w < 0 || h < 0 || x + w > width || y + h > height)
        throw std::out_of_range("Image::crop outside the picture");
    Image part{w, h, {}};
    part.pixels.reserve(size_t(w) * size_t(h));
    for (int row = y; row < y + h; ++row)
        for (int col = x; col < x + w; ++col)
            part.pixels.push_back(at(col, row));
    return part;
}

size_t Image::count(Rgb colour, int tolerance) const
{
    size_t n = 0;
    for (const Rgb &p : pixels)
        n += p.near(colour, tolerance) ? 1 : 0;
    return n;
}

bool Image::operator==(const Image &other) const
{
    // Sizes are compared first because countDifferent returns 0 for two pictures without pixels,
    // such as 0x5 and 3x0.
    return width == other.width && height == other.height && countDifferent(*this, other) == 0;
}

void Image::save(const std::string &path) const
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (const Rgb &p : pixels) {
        const char bytes[3] = {char(p.r), char(p.g), char(p.b)};
        out.write(bytes, 3);
    }
}

size_t countDifferent(const Image &a, const Image &b, int tolerance)
{
    // Pictures of different sizes have no matching pixels, so the whole larger one counts as
    // different.
    if (a.width != b.width || a.height != b.height)
        return std::max(a.pixels.size(), b.pixels.size());
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i].near(b.pixels[i], tolerance) ? 0 : 1;
    return n;
}

}  // namespace wintest

// Picture comparisons for the window tests.
#include "image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace window_harness {

// Each channel is compared on its own and the limit is inclusive: 10 against 12 is near at
// tolerance 2 but not at 1. Tolerance 0 asks for equal colours.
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
    // Rounds to the nearest step, halves away from zero, so 0.5 gives 127.5 and then 128. Nothing
    // is clamped: only inputs from 0 to 1 land in 0..255.
    auto channel = [](double v) { return int(std::lround(v * 255.0)); };
    return {channel(r), channel(g), channel(b)};
}

Image Image::crop(int x, int y, int w, int h) const
{
    // Image::at does no bounds check, so the whole rectangle is checked here first. It may touch
    // the right and bottom edges, and a zero width or height gives an empty picture.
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
    // The sizes are compared first because countDifferent reports unequal sizes only through a
    // pixel count, which is 0 for two empty pictures of different shapes.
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

Image readPpm(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maxval = 0;
    if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255 || width <= 0 ||
        height <= 0)
        throw std::runtime_error(path + " is not a binary PPM with 8-bit channels");
    // Exactly one byte is skipped: a first pixel byte of 10 or 32 looks like whitespace, and
    // skipping all whitespace would swallow it.
    in.get();  // the one whitespace byte before the pixels
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t n = size_t(width) * size_t(height);
    // Everything after the header counts, so trailing bytes are refused as well as missing ones; a
    // 2 by 2 picture needs exactly 12.
    if (bytes.size() != 3 * n)
        throw std::runtime_error(path + ": " + std::to_string(bytes.size()) + " bytes of pixels, expected " +
                                 std::to_string(3 * n));
    Image picture{width, height, {}};
    picture.pixels.reserve(n);
    // The casts keep bytes above 127 positive where char is signed; without them 255 would be read
    // as -1.
    for (size_t i = 0; i < n; ++i)
        picture.pixels.push_back({(unsigned char)bytes[3 * i], (unsigned char)bytes[3 * i + 1],
                                  (unsigned char)bytes[3 * i + 2]});
    return picture;
}

double agreement(const Image &a, const Image &b, int tolerance)
{
    // The empty case also keeps the division below from being 0 by 0.
    if (a.width != b.width || a.height != b.height || a.pixels.empty())
        return 0.0;
    return double(a.pixels.size() - countDifferent(a, b, tolerance)) / double(a.pixels.size());
}

namespace {

std::string hex(Rgb c)
{
    // Six digits and the terminating null fit because the masks hold each channel to two digits.
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", c.r & 0xff, c.g & 0xff, c.b & 0xff);
    return text;
}

struct NamedColour {
    std::string name;
    Rgb colour;
};

// Splits at the first equals sign: sky=ff8000 gives the name sky and the colour 255, 128, 0. An
// empty name or anything but six digits gives no value.
std::optional<NamedColour> parseColour(const std::string &word)
{
    const size_t eq = word.find('=');
    if (eq == std::string::npos || eq == 0 || word.size() - eq - 1 != 6)
        return std::nullopt;
    const std::string digits = word.substr(eq + 1);
    // Checked before std::stoul, which would throw on some words and accept others such as a sign
    // or a 0x prefix.
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return std::nullopt;
    const unsigned long v = std::stoul(digits, nullptr, 16);
    return NamedColour{word.substr(0, eq), {int(v >> 16), int((v >> 8) & 0xff), int(v & 0xff)}};
}

}  // namespace

// All arguments are checked before a picture is read, and all pictures are read before anything is
// printed, so a failure leaves stdout empty.
int pictureCommand(const std::vector<std::string> &args, const std::string &tool)
{
    const auto usage = [&] {
        std::fprintf(stderr,
                     "usage: %s describe PICTURE.ppm [--tolerance N] [--colour NAME=RRGGBB]...\n"
                     "       %s compare A.ppm B.ppm [--tolerance N] [--colour NAME=RRGGBB]...\n",
                     tool.c_str(), tool.c_str());
        return 2;
    };
    if (args.empty() || (args[0] != "describe" && args[0] != "compare"))
        return usage();
    const size_t files = args[0] == "compare" ? 2 : 1;
    if (args.size() < 1 + files)
        return usage();
    int tolerance = 0;
    std::vector<NamedColour> colours;
    // Options come in pairs of word and value. A later tolerance replaces an earlier one, while
    // colours add up in the order given.
    for (size_t i = 1 + files; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        if (args[i] == "--tolerance") {
            const std::string &t = args[i + 1];
            // At most three digits, so std::stoi can neither throw nor overflow.
            if (t.empty() || t.size() > 3 || t.find_first_not_of("0123456789") != std::string::npos)
                return usage();
            tolerance = std::stoi(t);
        } else if (args[i] == "--colour") {
            const std::optional<NamedColour> c = parseColour(args[i + 1]);
            if (!c)
                return usage();
            colours.push_back(*c);
        } else {
            return usage();
        }
    }
    std::vector<Image> pictures;
    try {
        for (size_t f = 0; f < files; ++f)
            pictures.push_back(readPpm(args[1 + f]));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", tool.c_str(), e.what());
        return 1;
    }
    std::printf("size");
    for (const Image &p : pictures)
        std::printf(" %d %d", p.width, p.height);
    std::printf("\n");
    if (files == 1) {
        // The corners exist because readPpm refuses a zero width or height.
        const Image &p = pictures[0];
        std::printf("corners %s %s %s %s\n", hex(p.at(0, 0)).c_str(), hex(p.at(p.width - 1, 0)).c_str(),
                    hex(p.at(0, p.height - 1)).c_str(), hex(p.at(p.width - 1, p.height - 1)).c_str());
    } else {
        std::printf("agreement %.6f\n", agreement(pictures[0], pictures[1], tolerance));
        std::printf("differing %zu\n", countDifferent(pictures[0], pictures[1], tolerance));
    }
    for (const NamedColour &c : colours) {
        std::printf("colour %s %s", c.name.c_str(), hex(c.colour).c_str());
        for (const Image &p : pictures)
            std::printf(" %zu", p.count(c.colour, tolerance));
        std::printf("\n");
    }
    return 0;
}

size_t countDifferent(const Image &a, const Image &b, int tolerance)
{
    // Pixels are paired by index, which means nothing across different shapes, so the larger
    // picture counts as wholly different: 4 by 2 against 2 by 2 gives 8.
    if (a.width != b.width || a.height != b.height)
        return std::max(a.pixels.size(), b.pixels.size());
    size_t n = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        n += a.pixels[i].near(b.pixels[i], tolerance) ? 0 : 1;
    return n;
}

}  // namespace window_harness

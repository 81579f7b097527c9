// The resize test's judgement on a viewer of a non-square window, drawn by a
// small software stand-in at 640 x 480: the sound projection (60 units across
// the shorter side, centred) passes at every size the test uses, and a
// stretched, an off-centre and a longer-side projection each fail.
#include "picture_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace window_harness {
namespace {

enum class Projection { sound, stretched, offCentre, longerSide };

const char *nameOf(Projection p)
{
    const char *names[] = {"sound", "stretched", "off-centre", "longer-side"};
    return names[int(p)];
}

// A scene of world units, as the viewers' is: a background, two boxes and a
// disc placed off the axes, so a shift, a stretch or a scale each show.
Rgb sceneAt(double x, double y)
{
    if (x >= -22 && x <= -8 && y >= -12 && y <= 4)
        return {255, 0, 0};
    if (x >= 5 && x <= 25 && y >= -25 && y <= -15)
        return {0, 0, 255};
    if ((x - 9) * (x - 9) + (y - 11) * (y - 11) <= 49)
        return {0, 204, 255};
    return {255, 255, 255};
}

// The picture of a WIDTH x HEIGHT window under PROJECTION, sampled at each
// pixel's centre.
Image draw(Projection projection, int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    image.pixels.reserve(size_t(width) * size_t(height));
    const double w = width, h = height, shorter = std::min(w, h), longer = std::max(w, h);
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) {
            const double cx = px + 0.5 - w / 2, cy = h / 2 - (py + 0.5);
            double x = cx * 60 / shorter, y = cy * 60 / shorter;
            switch (projection) {
            case Projection::sound: break;
            case Projection::stretched:  // 60 units across each side
                x = cx * 60 / w;
                y = cy * 60 / h;
                break;
            case Projection::offCentre:  // the view box from the bottom-left corner
                x = (px + 0.5) * 60 / shorter - 30;
                y = (h - py - 0.5) * 60 / shorter - 30;
                break;
            case Projection::longerSide:
                x = cx * 60 / longer;
                y = cy * 60 / longer;
                break;
            }
            image.pixels.push_back(sceneAt(x, y));
        }
    }
    return image;
}

constexpr int width = 640, height = 480;  // the fixture's window: wider than tall

TEST(ResizeJudgement, KeepsTheShorterSideOfANonSquareWindow)
{
    for (const WindowSize &s : sizesKeepingTheShorterSide(width, height))
        EXPECT_EQ(std::min(s.width, s.height), std::min(width, height)) << s.name << " " << s.width << "x" << s.height;
    for (const WindowSize &s : sizesKeepingTheShorterSide(height, width))
        EXPECT_EQ(std::min(s.width, s.height), std::min(width, height)) << s.name << " " << s.width << "x" << s.height;
}

TEST(ResizeJudgement, PassesTheSoundProjectionAtEverySize)
{
    for (const auto &[w, h] : {std::pair{width, height}, std::pair{height, width}}) {
        const Image original = draw(Projection::sound, w, h);
        for (const WindowSize &s : sizesKeepingTheShorterSide(w, h))
            EXPECT_TRUE(showsTheSameMiddle(original, draw(Projection::sound, s.width, s.height)))
                << w << "x" << h << " to " << s.name << " " << s.width << "x" << s.height;
    }
}

// Doubling the height of a 640 x 480 window makes its width the shorter side,
// so even a sound program's middle changes: a test that doubles one side
// fails a sound program whose window is wider than tall.
TEST(ResizeJudgement, DoublingOneSideWouldFailTheSoundProjection)
{
    const Image original = draw(Projection::sound, width, height);
    EXPECT_FALSE(showsTheSameMiddle(original, draw(Projection::sound, width, 2 * height)));
}

TEST(ResizeJudgement, FailsEachPlantedProjection)
{
    for (const Projection planted : {Projection::stretched, Projection::offCentre, Projection::longerSide}) {
        for (const auto &[w, h] : {std::pair{width, height}, std::pair{height, width}}) {
            const Image original = draw(planted, w, h);
            std::string failedAt;
            for (const WindowSize &s : sizesKeepingTheShorterSide(w, h))
                if (!showsTheSameMiddle(original, draw(planted, s.width, s.height)))
                    failedAt += std::string(failedAt.empty() ? "" : ", ") + s.name;
            EXPECT_NE(failedAt, "") << "the " << nameOf(planted) << " projection of a " << w << "x" << h
                                    << " window passed at every size";
        }
    }
}

}  // namespace
}  // namespace window_harness

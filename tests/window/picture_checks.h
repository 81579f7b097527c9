// Judgements on a running viewer: is it alive, is its camera sound, is its
// picture still or moving, is the scene there. A single-buffered viewer might in principle be grabbed
// half-drawn, so a still picture is one that two grabs a frame apart agree
// on, and a moving one must differ across three grabs.
#pragma once

#include "viewer_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace window_harness {

// The program has not ended.
testing::AssertionResult stillRunning(ViewerRun &run);

// Every look-at so far had finite arguments and the eye off the centre.
testing::AssertionResult cameraStayedValid(const ViewerRun &run);

// Background and every scene colour present in their minimum amounts.
testing::AssertionResult showsScene(const Image &picture, const ViewerFacts &facts);

// Two grabs with a frame drawn between them that agree; empty if no such
// pair comes within ten tries, i.e. the picture keeps changing.
std::optional<Image> settledGrab(ViewerRun &run);

// Settled grabs spread over the given time all equal the first one.
testing::AssertionResult staysStill(ViewerRun &run,
                                    std::chrono::milliseconds over = std::chrono::milliseconds(1000));

// Three grabs a few frames apart all differ from each other.
testing::AssertionResult keepsMoving(ViewerRun &run);

// Pixels a picture of the same frozen scene at a different window size may
// differ by: the black outlines sit on the faces they outline, so which of
// the two wins shifts along the edges. A displaced or rescaled picture
// differs in more than ten times as many.
size_t edgeAllowance(const Image &picture);

// The w x h middle of a larger picture.
Image middle(const Image &picture, int width, int height);

// The window sizes a resize test compares with a WIDTH x HEIGHT one: a wider
// and a taller window with the same shorter side, then the original again.
// The picture shows 60 units across the shorter side, so these show the
// same square of it in their middle, whichever side is the shorter.
struct WindowSize {
    const char *name;
    int width, height;
};
std::vector<WindowSize> sizesKeepingTheShorterSide(int width, int height);

// RESIZED shows ORIGINAL's picture in its middle: the centred square of the
// shorter side, the same but for edgeAllowance pixels.
testing::AssertionResult showsTheSameMiddle(const Image &original, const Image &resized);

// Names the tests of a viewer after it: ".../NAME".
std::string viewerTestName(const testing::TestParamInfo<ViewerFacts> &param);

// Where a failing test leaves a picture: the working directory, which ctest
// sets to the build tree.
std::string savePicture(const Image &picture, const std::string &what);

}  // namespace window_harness

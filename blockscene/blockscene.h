// blockscene: two cubes with small objects on a white ground, seen from a
// camera that orbits (10, 0, 0); the camera lives in single precision.
#pragma once

#include "viewer/frame.h"

namespace blockscene {

struct Vec3f {
    float x, y, z;
};

struct OrbitCamera {
    float step;    // radians added per idle call
    float radius;  // never changes
    Vec3f eye;
    Vec3f center;  // never changes
    Vec3f up;
    float angle;   // radians
    int axis;      // 0 for x, 1 for y, 2 for z
};

inline constexpr float initialStep = 0.008726646f;
inline constexpr OrbitCamera initialCamera{
    .step = initialStep,
    .radius = 30.0f,
    .eye = {0.0f, 5.0f, 0.0f},
    .center = {10.0f, 0.0f, 0.0f},
    .up = {0.0f, 1.0f, 0.0f},
    .angle = 0.0f,
    .axis = 1,
};

extern OrbitCamera camera;

// One idle step of the orbit: advance, wrap once, place eye and up.
void advanceOrbit(OrbitCamera &cam);
// The key table; keys outside it change nothing.
void applyKey(OrbitCamera &cam, unsigned char key);

void display();
void idle();
void keyboard(unsigned char key, int x, int y);

extern const ViewerSettings settings;

}  // namespace blockscene

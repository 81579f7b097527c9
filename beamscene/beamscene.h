// beamscene: axis lines, three slanted beams, five figures and three
// pedestals on black, seen from a camera that orbits the origin in double
// precision.
#pragma once

#include "viewer/frame.h"

namespace beamscene {

struct Vec3 {
    double x, y, z;
};

struct OrbitCamera {
    char axis;      // 'x', 'y' or 'z'
    double angle;   // radians
    double radius;
    double step;    // radians added per idle call
    Vec3 eye;
    Vec3 center;    // never changes
    Vec3 up;        // only up.y changes
};

inline constexpr double stepUnit = 0.00872664625997139;

extern OrbitCamera camera;

void initCamera();
// One idle step of the orbit: advance, wrap once, place eye and up.
void advanceOrbit(OrbitCamera &cam);
// The key table: lower-case letters only; other keys change nothing.
void applyKey(OrbitCamera &cam, unsigned char key);

void drawFigure();
void display();
void idle();
void keyboard(unsigned char key, int x, int y);

extern const ViewerSettings settings;

}  // namespace beamscene

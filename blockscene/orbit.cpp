// blockscene's orbit and keys. Every value is formed in double precision and
// rounded to single precision once, when it is stored in the camera.
#include "blockscene.h"

#include <GL/glut.h>

#include <cmath>
#include <numbers>

namespace blockscene {

OrbitCamera camera = initialCamera;

namespace {

constexpr double wrapAngle = 6.2831853071794;  // slightly below 2 pi

bool overflowsFloat(double value) { return std::isinf(float(value)); }

// Once the step exceeds the wrap, either way, the angle grows without bound.
// It is brought back into (-2 pi, 2 pi) before a sum that would overflow, or
// before a sum that would lose the whole step: a float that large cannot tell
// the angle from itself plus the step, nor from itself less the wrap, and the
// orbit would stand still for good after "b" or "k".
bool angleNeedsReducing(const OrbitCamera &cam)
{
    const double sum = double(cam.angle) + double(cam.step);
    return overflowsFloat(sum) || (cam.step != 0.0f && float(sum) == cam.angle &&
                                   std::fabs(double(cam.angle)) > wrapAngle);
}

}  // namespace

void advanceOrbit(OrbitCamera &cam)
{
    if (angleNeedsReducing(cam))
        cam.angle = float(std::fmod(double(cam.angle), 2.0 * std::numbers::pi));

    cam.angle = float(double(cam.angle) + double(cam.step));
    // Once, either way: no key steps backwards today, but a key that turns
    // the orbit back would otherwise run the angle down until a float could
    // no longer hold a step of it.
    if (double(cam.angle) > wrapAngle)
        cam.angle = float(double(cam.angle) - wrapAngle);
    else if (double(cam.angle) < -wrapAngle)
        cam.angle = float(double(cam.angle) + wrapAngle);

    // Double-precision cos and sin of the stored angle, each rounded to float.
    const double c = float(std::cos(double(cam.angle)));
    const double s = float(std::sin(double(cam.angle)));
    const double r = cam.radius;
    const Vec3f &o = cam.center;

    switch (cam.axis) {
    case 0:
        cam.eye = {0.0f, float(s * r + o.y), float(c * r + o.z)};
        cam.up = {1.0f, 0.0f, 0.0f};
        break;
    case 1:
        cam.eye = {float(c * r + o.x), 5.0f, float(s * r + o.z)};
        cam.up = {0.0f, 1.0f, 0.0f};
        break;
    case 2:
        cam.eye = {float(c * r + o.x), float(s * r + o.y), 0.0f};
        cam.up = {0.0f, 0.0f, 1.0f};
        break;
    default:
        break;
    }
}

void applyKey(OrbitCamera &cam, unsigned char key)
{
    switch (key) {
    case 'b': case 'B':
        cam.step = initialStep;
        break;
    case 'j': case 'J':
        // A doubling past the largest float would stop the orbit for good.
        if (!overflowsFloat(double(cam.step) * 2.0))
            cam.step = float(double(cam.step) * 2.0);
        break;
    case 'k': case 'K':
        cam.step = float(double(cam.step) * 0.5);
        break;
    case 'n': case 'N':
        cam.step = 0.0f;
        break;
    case 'x': case 'X':
        cam.axis = 0;
        break;
    case 'y': case 'Y':
        cam.axis = 1;
        break;
    case 'z': case 'Z':
        cam.axis = 2;
        break;
    default:
        break;
    }
}

void idle()
{
    advanceOrbit(camera);
    glutPostRedisplay();
}

void keyboard(unsigned char key, int, int)
{
    applyKey(camera, key);
}

}  // namespace blockscene

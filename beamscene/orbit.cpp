// beamscene's camera, its orbit and its keys, all in double precision.
#include "beamscene.h"

#include <GL/glut.h>

#include <cmath>

namespace beamscene {

OrbitCamera camera;

namespace {

constexpr double wrapAngle = 6.2831853071794;  // slightly below 2 pi

}  // namespace

void initCamera()
{
    camera = OrbitCamera{
        .axis = 'y',
        .angle = 0.0,
        .radius = 20.0,
        .step = stepUnit,
        .eye = {0.0, 0.0, 20.0},
        .center = {0.0, 0.0, 0.0},
        .up = {0.0, 1.0, 0.0},
    };
}

void advanceOrbit(OrbitCamera &cam)
{
    cam.angle += cam.step;
    if (cam.angle > wrapAngle)
        cam.angle -= wrapAngle;  // once; a negative angle stays as it is

    // At radius 0 the eye would sit on the centre or straight above it, and
    // the look-at has no direction: the last valid view stays.
    if (cam.radius == 0.0)
        return;

    const double c = std::cos(cam.angle);
    const double s = std::sin(cam.angle);
    const double r = cam.radius;

    // up.y follows the sign of the coordinate that changes sign at the pole,
    // so the picture turns over smoothly there; 0 and NaN give -1.
    switch (cam.axis) {
    case 'x':
        cam.eye = {0.0, s * r, c * r};
        cam.up.y = cam.eye.z > 0.0 ? 1.0 : -1.0;
        break;
    case 'y':
        cam.eye = {c * r, 5.0, s * r};
        break;
    case 'z':
        cam.eye = {c * r, s * r, 0.0};
        cam.up.y = cam.eye.x > 0.0 ? 1.0 : -1.0;
        break;
    default:
        break;
    }
}

void applyKey(OrbitCamera &cam, unsigned char key)
{
    switch (key) {
    case 'i': cam.radius -= 2.0; break;
    case 'm': cam.radius += 2.0; break;
    case 'j': cam.step -= stepUnit; break;
    case 'k': cam.step += stepUnit; break;
    case 'x': cam.axis = 'x'; break;
    case 'y': cam.axis = 'y'; break;
    case 'z': cam.axis = 'z'; break;
    default: break;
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

}  // namespace beamscene

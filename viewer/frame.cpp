// Start-up sequence and projection handler shared by both viewers.
#include "frame.h"

#include <GL/glut.h>

#include <cstdio>

// Null until runViewerAfterInit creates it, which is after openViewerWindow has run prepareCamera;
// that hook must not draw with it.
GLUquadric *quadric = nullptr;

namespace {

ViewerSettings active{};  // read by reshape for the far plane

constexpr double halfSize = 30.0;
constexpr float nearPlane = 0.1f;  // a float constant, widened for glOrtho

}  // namespace

int runViewer(int argc, char **argv, const ViewerSettings &settings)
{
    glutInit(&argc, argv);
    return runViewerAfterInit(argc, argv, settings);
}

int runViewerAfterInit(int argc, char **argv, const ViewerSettings &settings)
{
    // Stored before the window opens, because GLUT passes reshape only a width and height and the
    // far plane has to come from here.
    active = settings;
    const char *name = (argc > 0 && argv[0] != nullptr) ? argv[0] : settings.title;

    openViewerWindow(settings);

    quadric = gluNewQuadric();
    if (quadric == nullptr) {
        std::fprintf(stderr, "%s: cannot create the GLU quadric object\n", name);
        return 1;
    }
    glutMainLoop();
    return 0;
}

int openViewerWindow(const ViewerSettings &settings)
{
    // GLUT applies the mode and size to windows created afterwards, so both must be set before
    // glutCreateWindow.
    if (settings.displayMode)
        glutInitDisplayMode(*settings.displayMode);
    glutInitWindowSize(settings.windowWidth, settings.windowHeight);
    // Creating the window also makes it and its GL context current. The handlers below attach to
    // the current window, and glClearColor and prepareCamera need the context.
    const int window = glutCreateWindow(settings.title);

    glutReshapeFunc(reshape);
    if (settings.display)
        glutDisplayFunc(settings.display);
    if (settings.idle)
        glutIdleFunc(settings.idle);
    if (settings.keyboard)
        glutKeyboardFunc(settings.keyboard);

    const float *c = settings.clearColor;
    glClearColor(c[0], c[1], c[2], c[3]);
    if (settings.prepareCamera)
        settings.prepareCamera();
    return window;
}

std::optional<ProjectionBox> projectionBox(int width, int height, double farPlane)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    // A window of 300 x 600 has r = 2: x runs from -30 to 30 and y from -60 to 60.
    if (width < height) {
        const double r = double(height) / double(width);
        return ProjectionBox{-halfSize, halfSize, -halfSize * r, halfSize * r, nearPlane, farPlane};
    }
    // 800 x 600 gives x from -40 to 40 and y from -30 to 30. A square window comes here too, with
    // r = 1.
    const double r = double(width) / double(height);
    return ProjectionBox{-halfSize * r, halfSize * r, -halfSize, halfSize, nearPlane, farPlane};
}

void loadProjection(int width, int height, double farPlane)
{
    const std::optional<ProjectionBox> box = projectionBox(width, height, farPlane);
    if (!box)
        return;  // a minimised window keeps the last projection and viewport
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    // glOrtho multiplies the current matrix, so without this reset each resize would compound the
    // last.
    glLoadIdentity();
    glOrtho(box->left, box->right, box->bottom, box->top, box->nearPlane, box->farPlane);
    // Left on the modelview matrix, so that the scenes' later transforms do not land on the
    // projection.
    glMatrixMode(GL_MODELVIEW);
}

void reshape(int width, int height)
{
    loadProjection(width, height, active.farPlane);
}

// The frame both viewers run on: start-up from a settings record, the one GLU
// quadric object, and the aspect-preserving orthographic projection.
#pragma once

#include <GL/glu.h>

#include <optional>

struct ViewerSettings {
    std::optional<unsigned int> displayMode;  // empty: GLUT's initial mode
    int windowWidth;
    int windowHeight;
    const char *title;
    float clearColor[4];  // red, green, blue, alpha
    double farPlane;      // far clipping distance of the projection
    void (*display)();    // a null handler is not registered
    void (*idle)();
    void (*keyboard)(unsigned char key, int x, int y);
    void (*prepareCamera)();  // run once before the event loop, if set
};

// The program's one quadric; every user sets its draw style before use.
extern GLUquadric *quadric;

// Runs the start-up sequence and the event loop. Returns 0 if the loop ever
// returns, 1 if the quadric object cannot be created.
int runViewer(int argc, char **argv, const ViewerSettings &settings);
// The same after glutInit, which has left argc and argv.
int runViewerAfterInit(int argc, char **argv, const ViewerSettings &settings);

// The start-up sequence's window, after glutInit: display mode (if set),
// size, the window, the reshape and the settings' handlers, clear colour and
// camera. Returns GLUT's number of the window. The benchmark opens its
// windows with it too.
int openViewerWindow(const ViewerSettings &settings);

// The orthographic box: 60 units across the window's shorter side.
struct ProjectionBox {
    double left, right, bottom, top, nearPlane, farPlane;
};

// Empty for a window without area, whose ratio would be infinite or NaN.
std::optional<ProjectionBox> projectionBox(int width, int height, double farPlane);

// Viewport and orthographic projection for a window of that size; a window
// without area keeps the ones it had.
void loadProjection(int width, int height, double farPlane);

// GLUT's reshape handler: loadProjection with the running program's far plane.
void reshape(int width, int height);

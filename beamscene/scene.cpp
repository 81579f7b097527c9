// beamscene's frame: axis lines, beams, figures and pedestals, in drawing
// order. Radii, heights and sizes are doubles, slices and stacks ints.
#include "beamscene.h"

#include "viewer/shapes.h"

#include <GL/glut.h>

namespace beamscene {

namespace {

void crimson() { glColor3f(0.65f, 0.0f, 0.25f); }

void figure(float x, float y, float z, float k)
{
    glPushMatrix();
    glTranslatef(x, y, z);
    glScalef(k, k, k);
    drawFigure();
    glPopMatrix();
}

// A red base with black edges and a green slab above it.
void pedestal(float x, float z)
{
    glPushMatrix();
    glColor3f(1.0f, 0.0f, 0.0f);
    glTranslatef(x, -14.0f, z);
    glScalef(1.5f, 0.6f, 1.5f);
    outlinedCube(5.0);
    glPopMatrix();

    glPushMatrix();
    glColor3f(0.0f, 1.0f, 0.0f);
    glTranslatef(x, -12.0f, z);
    glScalef(1.0f, 0.1f, 1.0f);
    glutSolidCube(5.0);
    glPopMatrix();
}

// Turns a quadric's axis from +z to +y, so a cylinder rises from its origin.
void upright() { glRotatef(-90.0f, 1.0f, 0.0f, 0.0f); }

void cylinder(double base, double top, double height, int slices, int stacks)
{
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluCylinder(quadric, base, top, height, slices, stacks);
}

}  // namespace

void drawFigure()
{
    // Rod
    glPushMatrix();
    glColor3f(0.5f, 0.5f, 0.5f);
    glTranslatef(0.0f, 3.0f, 0.0f);
    upright();
    cylinder(0.3, 0.3, 3.0, 5, 5);
    glPopMatrix();

    // Head
    glPushMatrix();
    glColor3f(0.0f, 0.7f, 0.6f);
    glTranslatef(0.0f, 1.5f, 0.0f);
    glutSolidSphere(1.65, 10, 10);
    glPopMatrix();

    // Body
    glPushMatrix();
    glColor3f(0.0f, 0.7f, 0.6f);
    upright();
    cylinder(1.75, 1.5, 1.75, 10, 10);
    glPopMatrix();

    // Foot
    glPushMatrix();
    glColor3f(0.0f, 0.7f, 0.6f);
    glTranslatef(0.0f, -0.75f, 0.0f);
    upright();
    cylinder(2.5, 1.75, 0.75, 10, 10);
    glPopMatrix();
}

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const OrbitCamera &c = camera;
    gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.center.x, c.center.y, c.center.z,
              c.up.x, c.up.y, c.up.z);

    // Axis lines, under the look-at alone
    glColor3f(1.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    glVertex3f(10.0f, 0.0f, 0.0f);
    glVertex3f(-10.0f, 0.0f, 0.0f);
    glVertex3f(0.0f, 10.0f, 0.0f);
    glVertex3f(0.0f, -10.0f, 0.0f);
    glVertex3f(0.0f, 0.0f, 10.0f);
    glVertex3f(0.0f, 0.0f, -10.0f);
    glEnd();

    // Beams, crimson with black edges
    glPushMatrix();
    crimson();
    glTranslatef(9.0f, 0.0f, 0.0f);
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(50.0f, 1.0f, 0.0f, 0.0f);
    glScalef(1.0f, 1.0f, 20.0f);
    outlinedCube(2.0);
    glPopMatrix();

    glPushMatrix();
    crimson();
    glTranslatef(0.0f, -3.0f, -7.0f);
    glRotatef(-60.0f, 1.0f, 0.0f, 0.0f);
    glScalef(1.0f, 1.0f, 14.0f);
    outlinedCube(2.0);
    glPopMatrix();

    glPushMatrix();
    crimson();
    glTranslatef(-3.5f, -7.0f, -1.0f);
    glRotatef(-30.0f, 0.0f, 1.0f, 0.0f);
    glRotatef(50.0f, 1.0f, 0.0f, 0.0f);
    glScalef(1.0f, 1.0f, 9.3f);
    outlinedCube(2.0);
    glPopMatrix();

    // Figures, in the colours drawFigure sets

    figure(-1.0f, -7.0f, -5.0f, 0.75f);
    figure(2.0f, 2.5f, 0.0f, 0.75f);
    figure(5.0f, -1.0f, 0.0f, 0.7f);
    figure(8.0f, -4.0f, 0.0f, 0.6f);
    figure(10.5f, -6.5f, 0.0f, 0.5f);

    // Pedestals
    pedestal(20.0f, 0.0f);
    pedestal(0.0f, -13.0f);
    pedestal(-6.0f, 4.0f);

    glutSwapBuffers();
}

const ViewerSettings settings{
    .displayMode = GLUT_DOUBLE | GLUT_DEPTH,
    .windowWidth = 600,
    .windowHeight = 600,
    .title = "Snapshot of my Scene",
    .clearColor = {0.0f, 0.0f, 0.0f, 1.0f},
    .farPlane = 100.0,
    .display = display,
    .idle = idle,
    .keyboard = keyboard,
    .prepareCamera = initCamera,
};

}  // namespace beamscene

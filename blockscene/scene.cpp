// blockscene's frame: the two cubes, the objects on and in front of them, in
// drawing order. Sizes and radii are doubles, slices and loops ints.
#include "blockscene.h"

#include "viewer/shapes.h"

#include <GL/glut.h>

namespace blockscene {

namespace {

void black() { glColor3f(0.0f, 0.0f, 0.0f); }

void cube(float r, float g, float b, float x)
{
    glPushMatrix();
    glColor3f(r, g, b);
    glTranslatef(x, -10.0f, 10.0f);
    outlinedCube(20.0);
    glPopMatrix();
}

void ring(float x, float z)
{
    glPushMatrix();
    black();
    glTranslatef(x, 0.4f, z);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glScalef(0.65f, 0.65f, 1.4f);
    gluQuadricDrawStyle(quadric, GLU_LINE);
    gluDisk(quadric, 2.0, 4.0, 8, 3);
    glPopMatrix();
}

}  // namespace

void display()
{
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const OrbitCamera &c = camera;
    gluLookAt(c.eye.x, c.eye.y, c.eye.z, c.center.x, c.center.y, c.center.z,
              c.up.x, c.up.y, c.up.z);

    cube(0.0f, 0.8f, 1.0f, 0.0f);     // cyan
    cube(0.55f, 0.45f, 0.05f, 20.0f);  // brown

    ring(-3.25f, 5.0f);
    ring(3.25f, 5.0f);
    ring(7.0f, 10.0f);
    ring(-7.0f, 10.0f);

    // Teapot
    glPushMatrix();
    glColor3f(0.5f, 0.5f, 0.5f);
    glTranslatef(-3.25f, 3.4f, 5.0f);
    glScalef(0.65f, 1.0f, 0.65f);
    glutSolidTeapot(4.0);
    glPopMatrix();

    // Red drum: translate, scale, then rotate.
    glPushMatrix();
    glColor3f(1.0f, 0.0f, 0.0f);
    glTranslatef(7.0f, 1.6f, 10.0f);
    glScalef(0.65f, 0.65f, 0.65f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluCylinder(quadric, 3.0, 3.0, 2.0, 20, 20);
    glPopMatrix();

    // Drum floor, in the drum's red
    glPushMatrix();
    glTranslatef(7.0f, 0.6f, 10.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glScalef(0.65f, 0.65f, 1.0f);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluDisk(quadric, 0.0, 3.0, 360, 1);
    glPopMatrix();

    // Drum rim
    glPushMatrix();
    black();
    glTranslatef(7.0f, 0.7f, 10.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glScalef(0.65f, 0.65f, 1.0f);
    gluQuadricDrawStyle(quadric, GLU_SILHOUETTE);
    gluDisk(quadric, 0.0, 2.9, 360, 1);
    glPopMatrix();

    // Rod, laid along +x
    glPushMatrix();
    black();
    glTranslatef(8.95f, 1.3f, 10.0f);
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    glScalef(0.65f, 0.65f, 1.0f);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluCylinder(quadric, 0.25, 0.25, 3.0, 360, 20);
    glPopMatrix();

    // Blue post and its cap
    glPushMatrix();
    glColor3f(0.0f, 0.0f, 1.0f);
    glTranslatef(17.0f, 3.5f, 5.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluCylinder(quadric, 1.0, 1.0, 3.5, 20, 20);
    glPopMatrix();

    glPushMatrix();
    glColor3f(0.0f, 0.0f, 1.0f);
    glTranslatef(17.0f, 3.5f, 5.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluDisk(quadric, 0.0, 1.0, 360, 1);
    glPopMatrix();

    // Cream dish wall, then its floor in the same cream with a black edge
    glPushMatrix();
    glColor3f(0.9f, 0.9f, 0.8f);
    glTranslatef(23.0f, 0.6f, 10.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluCylinder(quadric, 4.25, 4.0, 0.5, 20, 20);
    glPopMatrix();

    glPushMatrix();
    glTranslatef(23.0f, 0.1f, 10.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    gluQuadricDrawStyle(quadric, GLU_FILL);
    gluDisk(quadric, 0.0, 3.9, 360, 20);
    black();
    gluQuadricDrawStyle(quadric, GLU_SILHOUETTE);
    gluDisk(quadric, 0.0, 3.9, 360, 20);
    glPopMatrix();

    // On the front faces, in the black left above, with no push or pop
    glBegin(GL_POLYGON);  // panel
    glVertex3f(-7.0f, -3.0f, 20.1f);
    glVertex3f(-7.0f, -10.0f, 20.1f);
    glVertex3f(7.0f, -10.0f, 20.1f);
    glVertex3f(7.0f, -3.0f, 20.1f);
    glEnd();

    glBegin(GL_LINE_LOOP);  // outline
    glVertex3f(13.0f, -3.0f, 20.1f);
    glVertex3f(13.0f, -7.0f, 20.1f);
    glVertex3f(27.0f, -7.0f, 20.1f);
    glVertex3f(27.0f, -3.0f, 20.1f);
    glEnd();

    glPointSize(5.0f);  // dot
    glBegin(GL_POINTS);
    glVertex3f(20.0f, -5.0f, 20.1f);
    glEnd();

    glFlush();
}

const ViewerSettings settings{
    .displayMode = std::nullopt,
    .windowWidth = 500,
    .windowHeight = 500,
    .title = "Snapshot of my Scene",
    .clearColor = {1.0f, 1.0f, 1.0f, 1.0f},
    .farPlane = 1000.0,
    .display = display,
    .idle = idle,
    .keyboard = keyboard,
    .prepareCamera = nullptr,
};

}  // namespace blockscene

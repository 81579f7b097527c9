/* The browser build's fixed-function GL: the entry points the programs, GLU
 * and freeglut's shapes call, each handed to its part (the matrix stacks,
 * the recorder, the store of kept shapes) and, at the frame's end, the
 * frame's plan to the backend that draws it. */
/* GLU's and GLUT's own declarations, ahead of the bridge's macros. */
#include <GL/glu.h>
#include <GL/glut.h>

#include "backends/backend.h"
#include "draw_plan.h"
#include "matrix_stack.h"
#include "recorder.h"
#include "shape_store.h"
#include "gl_bridge.h"

#include <stdio.h>
#include <string.h>

/* The real entry points, which the bridge's macros stand for elsewhere. */
#undef glDrawArrays
#undef glDrawElements
#undef glEnable
#undef glDisable
#undef glClearColor
#undef glClear
#undef glViewport
#undef glFlush
#undef glFinish
#undef glutSwapBuffers
#undef glutDisplayFunc
#undef gluQuadricDrawStyle
#undef gluQuadricOrientation
#undef gluDeleteQuadric
#undef gluCylinder
#undef gluDisk
#undef gluPartialDisk
#undef gluSphere
#undef glutSolidCube
#undef glutWireCube
#undef glutSolidSphere
#undef glutWireSphere
#undef glutSolidTeapot
#undef glutWireTeapot

/* The layer's parts, and the plan of the frame last drawn. */
static struct {
    MatrixStacks matrices;
    Recorder recorder;
    ShapeStore store;
    Plan plan;
    const Backend *backend; /* none until the first viewport or frame chooses one */
    int prepared;
    int planStale; /* the backend changed: the plan is made and handed over again */
    int viewportSet, viewport[4]; /* the programs' last, for a backend chosen later */
    void (*display)(void);
} layer;

__attribute__((constructor)) static void startLayer(void)
{
    matrixStacksInit(&layer.matrices);
    recorderInit(&layer.recorder, &layer.matrices);
    storeInit(&layer.store);
}

/* A call GL would refuse with an error, or that no program here makes: it
 * changes nothing, and the console says so once for each call. */
static void refused(const char *call, unsigned error)
{
    enum { CALLS = 16 };
    static const char *said[CALLS];
    for (int i = 0; i < CALLS; ++i) {
        if (said[i] == call)
            return;
        if (said[i] == NULL) {
            said[i] = call;
            break;
        }
    }
    fprintf(stderr, "the GL layer refused %s (GL error 0x%04X): nothing changed\n", call, error);
}

static void told(const char *call, unsigned error)
{
    if (error)
        refused(call, error);
}

/* A matrix call: told if refused, else the recorder hears the matrices
 * moved. */
static void moved(const char *call, unsigned error)
{
    if (error)
        refused(call, error);
    else
        recorderMatricesMoved(&layer.recorder);
}

/* ---- Matrices ---- */

void webMatrixMode(GLenum mode) { told("glMatrixMode", matrixMode(&layer.matrices, mode)); }

void webLoadIdentity(void) { moved("glLoadIdentity", matrixLoadIdentity(&layer.matrices)); }

void webPushMatrix(void) { told("glPushMatrix", matrixPush(&layer.matrices)); }

void webPopMatrix(void) { moved("glPopMatrix", matrixPop(&layer.matrices)); }
void webLoadMatrixf(const GLfloat *m) { moved("glLoadMatrixf", matrixLoad(&layer.matrices, m)); }
void webMultMatrixf(const GLfloat *m) { moved("glMultMatrixf", matrixMultiply(&layer.matrices, m)); }

void webMultMatrixd(const GLdouble *m)
{
    float f[16];
    for (int i = 0; i < 16; ++i)
        f[i] = (float)m[i];
    moved("glMultMatrixd", matrixMultiply(&layer.matrices, f));
}

void webTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    moved("glTranslatef", matrixTranslate(&layer.matrices, x, y, z));
}

void webTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    moved("glTranslated", matrixTranslate(&layer.matrices, (float)x, (float)y, (float)z));
}

void webScalef(GLfloat x, GLfloat y, GLfloat z)
{
    moved("glScalef", matrixScale(&layer.matrices, x, y, z));
}

void webScaled(GLdouble x, GLdouble y, GLdouble z)
{
    moved("glScaled", matrixScale(&layer.matrices, (float)x, (float)y, (float)z));
}

void webRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    moved("glRotatef", matrixRotate(&layer.matrices, angle, x, y, z));
}

void webRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    moved("glRotated", matrixRotate(&layer.matrices, (float)angle, (float)x, (float)y, (float)z));
}

void webOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
              GLdouble nearVal, GLdouble farVal)
{
    moved("glOrtho", matrixOrtho(&layer.matrices, left, right, bottom, top, nearVal, farVal));
}

/* ---- Primitives and client arrays ---- */

void webBegin(GLenum mode) { told("glBegin", recorderBegin(&layer.recorder, mode)); }
void webEnd(void) { told("glEnd", recorderEnd(&layer.recorder)); }
void webVertex3f(GLfloat x, GLfloat y, GLfloat z) { recorderVertex(&layer.recorder, x, y, z); }
void webVertex3fv(const GLfloat *v) { recorderVertex(&layer.recorder, v[0], v[1], v[2]); }

void webColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    recorderColour(&layer.recorder, r, g, b, a);
}

void webColor3f(GLfloat r, GLfloat g, GLfloat b) { recorderColour(&layer.recorder, r, g, b, 1); }
void webColor4fv(const GLfloat *c) { recorderColour(&layer.recorder, c[0], c[1], c[2], c[3]); }

void webNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    (void)x;
    (void)y;
    (void)z;
}

void webNormal3fv(const GLfloat *v) { (void)v; }

void webTexCoord2f(GLfloat s, GLfloat t)
{
    (void)s;
    (void)t;
}

void webEnableClientState(GLenum array)
{
    if (array == GL_VERTEX_ARRAY)
        recorderVertexArray(&layer.recorder, 1);
}

void webDisableClientState(GLenum array)
{
    if (array == GL_VERTEX_ARRAY)
        recorderVertexArray(&layer.recorder, 0);
}

void webVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    told("glVertexPointer", recorderVertexPointer(&layer.recorder, size, type, stride, pointer));
}

void webNormalPointer(GLenum type, GLsizei stride, const void *pointer)
{
    (void)type;
    (void)stride;
    (void)pointer;
}

void webTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    (void)size;
    (void)type;
    (void)stride;
    (void)pointer;
}

void webDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    told("glDrawArrays", recorderDrawArrays(&layer.recorder, mode, first, count));
}

void webDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
{
    told("glDrawElements", recorderDrawElements(&layer.recorder, mode, count, type, indices));
}

/* ---- State ---- */

void webPointSize(GLfloat size) { told("glPointSize", recorderPointSize(&layer.recorder, size)); }

void webEnable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST)
        recorderDepthTest(&layer.recorder, 1);
}

void webDisable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST)
        recorderDepthTest(&layer.recorder, 0);
}

void webClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    recorderClearColour(&layer.recorder, r, g, b, a);
}

void webClear(GLbitfield mask) { told("glClear", recorderClear(&layer.recorder, mask)); }

/* The backend to draw with now: WebGL's, or the software one while the
 * canvas has no WebGL context (the page may give a restored one back).
 * On a change it is prepared at once, so that the browser has made it
 * ready by the next frame, and handed the viewport and, at the next
 * frame, a plan made for it. */
static const Backend *backendNow(void)
{
    const Backend *now = chosenBackend();
    if (now != layer.backend) {
        layer.backend = now;
        layer.prepared = 0;
        layer.planStale = 1;
        now->prepare();
        if (layer.viewportSet)
            now->viewport(layer.viewport[0], layer.viewport[1], layer.viewport[2], layer.viewport[3]);
    }
    return now;
}

void webViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    webFlush(); /* what was drawn before keeps the viewport it was drawn in */
    const int v[4] = {x, y, width, height};
    memcpy(layer.viewport, v, sizeof v);
    layer.viewportSet = 1;
    const Backend *before = layer.backend;
    const Backend *now = backendNow();
    if (now == before) /* else backendNow handed it over */
        now->viewport(x, y, width, height);
}

void webGetFloatv(GLenum name, GLfloat *values)
{
    switch (name) {
    case GL_CURRENT_COLOR:
        memcpy(values, layer.recorder.colour, sizeof layer.recorder.colour);
        break;
    case GL_MODELVIEW_MATRIX:
    case GL_PROJECTION_MATRIX:
        memcpy(values, matrixTop(&layer.matrices, name == GL_PROJECTION_MATRIX ? GL_PROJECTION
                                                                              : GL_MODELVIEW)->m,
               sizeof(Matrix));
        break;
    case GL_POINT_SIZE:
        values[0] = layer.recorder.pointSize;
        break;
    default:
        backendNow()->state(name, values);
        break;
    }
}

/* ---- Shapes kept ---- */

void webQuadricDrawStyle(GLUquadric *q, GLenum style)
{
    storeQuadricStyle(&layer.store, q, style);
    gluQuadricDrawStyle(q, style);
}

void webQuadricOrientation(GLUquadric *q, GLenum orientation)
{
    storeQuadricOrientation(&layer.store, q, orientation);
    gluQuadricOrientation(q, orientation);
}

void webDeleteQuadric(GLUquadric *q)
{
    storeQuadricDeleted(&layer.store, q);
    gluDeleteQuadric(q);
}

/* The real library's drawing of a key's shape, with the quadric given. */
static void drawByLibrary(const ShapeKey *k, void *quadric)
{
    const double *d = k->sizes;
    switch (k->shape) {
    case SHAPE_CYLINDER: gluCylinder(quadric, d[0], d[1], d[2], k->counts[0], k->counts[1]); break;
    case SHAPE_DISK: gluDisk(quadric, d[0], d[1], k->counts[0], k->counts[1]); break;
    case SHAPE_PARTIAL_DISK:
        gluPartialDisk(quadric, d[0], d[1], k->counts[0], k->counts[1], d[2], d[3]);
        break;
    case SHAPE_SPHERE: gluSphere(quadric, d[0], k->counts[0], k->counts[1]); break;
    case SHAPE_SOLID_CUBE: glutSolidCube(d[0]); break;
    case SHAPE_WIRE_CUBE: glutWireCube(d[0]); break;
    case SHAPE_SOLID_SPHERE: glutSolidSphere(d[0], k->counts[0], k->counts[1]); break;
    case SHAPE_WIRE_SPHERE: glutWireSphere(d[0], k->counts[0], k->counts[1]); break;
    case SHAPE_SOLID_TEAPOT: glutSolidTeapot(d[0]); break;
    case SHAPE_WIRE_TEAPOT: glutWireTeapot(d[0]); break;
    default: break;
    }
}

/* A quadric's shape: by the store where the quadric's state is followed. */
static void drawQuadric(ShapeKey *key, int followed, GLUquadric *q)
{
    if (followed)
        storeDraw(&layer.store, &layer.recorder, key, drawByLibrary, q);
    else
        drawByLibrary(key, q);
}

void webCylinder(GLUquadric *q, GLdouble base, GLdouble top, GLdouble height,
                 GLint slices, GLint stacks)
{
    ShapeKey key;
    const int followed = storeQuadricKey(&layer.store, &key, SHAPE_CYLINDER, q);
    key.sizes[0] = base;
    key.sizes[1] = top;
    key.sizes[2] = height;
    key.counts[0] = slices;
    key.counts[1] = stacks;
    drawQuadric(&key, followed, q);
}

void webDisk(GLUquadric *q, GLdouble inner, GLdouble outer, GLint slices, GLint loops)
{
    ShapeKey key;
    const int followed = storeQuadricKey(&layer.store, &key, SHAPE_DISK, q);
    key.sizes[0] = inner;
    key.sizes[1] = outer;
    key.counts[0] = slices;
    key.counts[1] = loops;
    drawQuadric(&key, followed, q);
}

void webPartialDisk(GLUquadric *q, GLdouble inner, GLdouble outer, GLint slices,
                    GLint loops, GLdouble startAngle, GLdouble sweepAngle)
{
    ShapeKey key;
    const int followed = storeQuadricKey(&layer.store, &key, SHAPE_PARTIAL_DISK, q);
    key.sizes[0] = inner;
    key.sizes[1] = outer;
    key.sizes[2] = startAngle;
    key.sizes[3] = sweepAngle;
    key.counts[0] = slices;
    key.counts[1] = loops;
    drawQuadric(&key, followed, q);
}

void webSphere(GLUquadric *q, GLdouble radius, GLint slices, GLint stacks)
{
    ShapeKey key;
    const int followed = storeQuadricKey(&layer.store, &key, SHAPE_SPHERE, q);
    key.sizes[0] = radius;
    key.counts[0] = slices;
    key.counts[1] = stacks;
    drawQuadric(&key, followed, q);
}

static void drawGlutShape(int shape, double size, int count0, int count1)
{
    ShapeKey key;
    storeGlutKey(&key, shape, size, count0, count1);
    storeDraw(&layer.store, &layer.recorder, &key, drawByLibrary, NULL);
}

void webSolidCube(double size) { drawGlutShape(SHAPE_SOLID_CUBE, size, 0, 0); }
void webWireCube(double size) { drawGlutShape(SHAPE_WIRE_CUBE, size, 0, 0); }

void webSolidSphere(double radius, GLint slices, GLint stacks)
{
    drawGlutShape(SHAPE_SOLID_SPHERE, radius, slices, stacks);
}

void webWireSphere(double radius, GLint slices, GLint stacks)
{
    drawGlutShape(SHAPE_WIRE_SPHERE, radius, slices, stacks);
}

void webSolidTeapot(double size) { drawGlutShape(SHAPE_SOLID_TEAPOT, size, 0, 0); }
void webWireTeapot(double size) { drawGlutShape(SHAPE_WIRE_TEAPOT, size, 0, 0); }

/* ---- The frame's end ---- */

/* Whether the backend can draw: asked before its first frame (one that
 * cannot has told the page why). */
static int backendReady(void)
{
    if (!layer.prepared) {
        const char *why = layer.backend->ready();
        /* The choice moved while it was made ready (WebGL's context was
         * lost): the page has been told, and the one chosen now draws. */
        if (why && chosenBackend() != layer.backend) {
            backendNow();
            why = layer.backend->ready();
        }
        layer.prepared = why ? -1 : 1;
    }
    return layer.prepared > 0;
}

/* The frame recorded so far drawn by the backend, by a plan made again
 * only when the frame's runs or vertices, or the store, differ from those
 * it was made for (the scenes' do only in their first frames). */
void webFlush(void)
{
    Recorder *r = &layer.recorder;
    if (!recorderFrameReady(r))
        return;
    backendNow();
    if (!backendReady()) {
        recorderFrameDrawn(r);
        return;
    }
    const Frame *f = &r->frame;
    const int changed = layer.planStale || !planFits(&layer.plan, f->runs, f->runCount, &f->vertices,
                                                     layer.store.generation);
    layer.planStale = 0;
    if (changed)
        makePlan(&layer.plan, f->runs, f->runCount, &f->vertices, &layer.store.vertices,
                 layer.store.generation, layer.backend->slots());
    const FrameToDraw frame = {&layer.plan, changed, f->runs, f->runCount, f->matrices,
                               f->matrixCount, &f->vertices, &layer.store.vertices};
    layer.backend->draw(&frame);
    recorderFrameDrawn(r);
    storeFrameDrawn(&layer.store);
}

void webFinish(void) { webFlush(); }

void webSwapBuffers(void)
{
    webFlush();
    glutSwapBuffers();
}

static void displayThenFlush(void)
{
    layer.display();
    webFlush();
}

void webDisplayFunc(void (*handler)(void))
{
    layer.display = handler;
    glutDisplayFunc(handler ? displayThenFlush : NULL);
}

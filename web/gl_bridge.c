/* The browser build's fixed-function GL: the calls the programs, GLU and
 * freeglut's shapes make, recorded in the module's memory through the frame
 * and handed to WebGL as a few array draws when it ends. GLU's and
 * freeglut's shapes are drawn by the real libraries once per set of
 * arguments; their vertices are kept and drawn again from there. */
/* GLU's, GLUT's and WebGL's own declarations, ahead of the bridge's macros. */
#include <GL/glu.h>
#include <GL/glut.h>
#include <GLES2/gl2.h>

#include "draw_plan.h"
#include "primitives.h"
#include "gl_bridge.h"
#include "soft_backend.h"

#include <emscripten/em_js.h>
#include <emscripten/html5.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The real entry points, which the bridge's macros stand for elsewhere. */
#undef glDrawArrays
#undef glDrawElements
#undef glEnable
#undef glDisable
#undef glClearColor
#undef glClear
#undef glViewport
#undef glGetFloatv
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

/* A column-major 4 × 4 matrix, as GL stores one. */
typedef struct {
    float m[16];
} Matrix;

enum { STACK_DEPTH = 32, MODES = 3 };

static struct {
    Matrix stack[MODES][STACK_DEPTH];
    int depth[MODES];
    int mode; /* 0 modelview, 1 projection, 2 texture */
    int changed; /* the matrices differ from the last one recorded */
    float colour[4];
    uint8_t rgba[4];
    float pointSize;
    GLboolean depthTest;
    float clearColour[4];
} state = {.depth = {0, 0, 0}, .changed = 1, .colour = {1, 1, 1, 1},
           .rgba = {255, 255, 255, 255}, .pointSize = 1};

static Vertices frameVertices, store;
/* Where the vertices of the primitive being drawn go. */
static Vertices *target = &frameVertices;

/* The frame recorded since the last flush. */
static struct {
    Run *runs;
    size_t runCount, runCapacity;
    Matrix *matrices; /* projection × modelview of each run */
    size_t matrixCount, matrixCapacity;
} frame;

/* The primitive between glBegin and glEnd. */
static struct {
    Primitive shape;
    int inside;
} primitive;

static struct {
    GLint size;
    GLenum type;
    GLsizei stride;
    const uint8_t *pointer;
    int enabled;
} vertexArray;

/* What WebGL holds: the program, whose matrices are an array of slots
 * uniforms; the plan's vertex and index buffers, bound once, with the plan
 * they hold; the state last set. Without 32-bit indices
 * (OES_element_index_uint, which WebGL 1 may lack) each run's vertices are
 * gathered into the scratch buffer and drawn with the matrix of slot 0. */
static struct {
    int ready, wideIndices, slots;
    GLuint program, vertexBuffer, indexBuffer, scratchBuffer;
    Plan plan;
    Vertex *scratch;
    size_t scratchCapacity;
    int depthTest;
    uint32_t matrix;
    float pointSizeSet;
    float clearColour[4]; /* GL's is 0, 0, 0, 0 to start */
} gpu;

/* Counts the times stored vertices were dropped: a plan holds copies. */
static unsigned storeGeneration;

/* ---- Matrices ---- */

/* A shape whose drawing moves the matrices is not kept (see drawShape). */
typedef struct {
    int active, broken;
    size_t firstPiece;
} Recording;
static Recording recording;

static void matricesChanged(void)
{
    state.changed = 1;
    if (recording.active)
        recording.broken = 1;
}

static Matrix *top(void) { return &state.stack[state.mode][state.depth[state.mode]]; }

static const Matrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

static void multiply(Matrix *out, const Matrix *a, const Matrix *b)
{
    Matrix r;
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a->m[k * 4 + row] * b->m[col * 4 + k];
            r.m[col * 4 + row] = sum;
        }
    }
    *out = r;
}

/* The top of the current stack multiplied by m on the right, as GL does. */
static void apply(const Matrix *m)
{
    multiply(top(), top(), m);
    matricesChanged();
}

void webMatrixMode(GLenum mode)
{
    switch (mode) {
    case GL_MODELVIEW:
        state.mode = 0;
        break;
    case GL_PROJECTION:
        state.mode = 1;
        break;
    case GL_TEXTURE:
        state.mode = 2;
        break;
    default:
        break;
    }
}

void webLoadIdentity(void)
{
    *top() = identity;
    matricesChanged();
}

void webPushMatrix(void)
{
    int *d = &state.depth[state.mode];
    if (*d + 1 < STACK_DEPTH) {
        state.stack[state.mode][*d + 1] = state.stack[state.mode][*d];
        ++*d;
    }
}

void webPopMatrix(void)
{
    if (state.depth[state.mode] > 0) {
        --state.depth[state.mode];
        matricesChanged();
    }
}

void webLoadMatrixf(const GLfloat *m)
{
    memcpy(top()->m, m, sizeof top()->m);
    matricesChanged();
}

void webMultMatrixf(const GLfloat *m)
{
    Matrix t;
    memcpy(t.m, m, sizeof t.m);
    apply(&t);
}

void webMultMatrixd(const GLdouble *m)
{
    Matrix t;
    for (int i = 0; i < 16; ++i)
        t.m[i] = (float)m[i];
    apply(&t);
}

void webTranslatef(GLfloat x, GLfloat y, GLfloat z)
{
    Matrix t = identity;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    apply(&t);
}

void webTranslated(GLdouble x, GLdouble y, GLdouble z)
{
    webTranslatef((float)x, (float)y, (float)z);
}

void webScalef(GLfloat x, GLfloat y, GLfloat z)
{
    Matrix t = identity;
    t.m[0] = x;
    t.m[5] = y;
    t.m[10] = z;
    apply(&t);
}

void webScaled(GLdouble x, GLdouble y, GLdouble z)
{
    webScalef((float)x, (float)y, (float)z);
}

/* A rotation by angle degrees about (x, y, z); about a coordinate axis its
 * sine and cosine alone, as Mesa builds it. */
void webRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    /* About a negative axis: the opposite angle about the positive one. */
    const int onX = y == 0 && z == 0 && x != 0;
    const int onY = x == 0 && z == 0 && y != 0;
    const int onZ = x == 0 && y == 0 && z != 0;
    if ((onX && x < 0) || (onY && y < 0) || (onZ && z < 0))
        angle = -angle;
    const float radians = angle * (float)(M_PI / 180.0);
    const float s = sinf(radians);
    const float c = cosf(radians);
    Matrix t = identity;
    if (onZ) {
        t.m[0] = c; t.m[4] = -s;
        t.m[1] = s; t.m[5] = c;
    } else if (onY) {
        t.m[0] = c; t.m[8] = s;
        t.m[2] = -s; t.m[10] = c;
    } else if (onX) {
        t.m[5] = c; t.m[9] = -s;
        t.m[6] = s; t.m[10] = c;
    } else {
        const float length = sqrtf(x * x + y * y + z * z);
        if (length == 0)
            return;
        x /= length;
        y /= length;
        z /= length;
        const float k = 1 - c;
        t.m[0] = x * x * k + c;     t.m[4] = x * y * k - z * s; t.m[8] = x * z * k + y * s;
        t.m[1] = y * x * k + z * s; t.m[5] = y * y * k + c;     t.m[9] = y * z * k - x * s;
        t.m[2] = x * z * k - y * s; t.m[6] = y * z * k + x * s; t.m[10] = z * z * k + c;
    }
    apply(&t);
}

void webRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z)
{
    webRotatef((float)angle, (float)x, (float)y, (float)z);
}

void webOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top_,
              GLdouble nearVal, GLdouble farVal)
{
    const float l = (float)left, r = (float)right, b = (float)bottom, t = (float)top_;
    const float n = (float)nearVal, f = (float)farVal;
    if (l == r || b == t || n == f)
        return; /* GL_INVALID_VALUE: the matrix stays */
    Matrix o = identity;
    o.m[0] = 2 / (r - l);
    o.m[5] = 2 / (t - b);
    o.m[10] = -2 / (f - n);
    o.m[12] = -(r + l) / (r - l);
    o.m[13] = -(t + b) / (t - b);
    o.m[14] = -(f + n) / (f - n);
    apply(&o);
}

/* ---- Recording ---- */

/* A kept shape's vertices: pieces of one kind each, in the store. */
typedef struct {
    GLenum kind;
    uint32_t first, count;
} Piece;

static struct {
    Piece *v;
    size_t count, capacity;
} pieces;

static uint32_t currentMatrix(void)
{
    if (state.changed) {
        frame.matrices = growArray(frame.matrices, &frame.matrixCapacity, frame.matrixCount + 1,
                              sizeof *frame.matrices);
        multiply(&frame.matrices[frame.matrixCount++], &state.stack[1][state.depth[1]],
                 &state.stack[0][state.depth[0]]);
        state.changed = 0;
    }
    return (uint32_t)frame.matrixCount - 1;
}

/* The run that count vertices of this kind from first in the source go
 * into: the last one if it has the same state and ends where they begin,
 * else a new one. */
static Run *runFor(GLenum kind, int source, uint32_t first)
{
    const uint32_t matrix = currentMatrix();
    if (frame.runCount > 0) {
        Run *last = &frame.runs[frame.runCount - 1];
        if (!last->clear && last->mode == kind && last->source == source &&
            last->first + last->count == first && last->matrix == matrix &&
            last->depthTest == state.depthTest &&
            (kind != GL_POINTS || last->pointSize == state.pointSize))
            return last;
    }
    frame.runs = growArray(frame.runs, &frame.runCapacity, frame.runCount + 1, sizeof *frame.runs);
    Run *run = &frame.runs[frame.runCount++];
    *run = (Run){.mode = kind, .source = source, .first = first, .matrix = matrix,
                 .pointSize = state.pointSize, .depthTest = state.depthTest};
    return run;
}

static Run *current;
static Piece *currentPiece; /* while a shape is recorded */

static void emit(uint32_t i)
{
    Vertices *t = target;
    if (t->indexCount == t->indexCapacity)
        t->index = growArray(t->index, &t->indexCapacity, t->indexCount + 1, sizeof(uint32_t));
    t->index[t->indexCount++] = i;
    ++current->count;
    if (currentPiece)
        ++currentPiece->count;
}

static void start(GLenum mode)
{
    const GLenum kind = primitiveKind(mode);
    const int source = target == &store ? STORED_VERTICES : FRAME_VERTICES;
    primitiveBegin(&primitive.shape, mode);
    current = runFor(kind, source, (uint32_t)target->indexCount);
    currentPiece = NULL;
    if (recording.active) {
        Piece *last = pieces.count > recording.firstPiece ? &pieces.v[pieces.count - 1] : NULL;
        if (last && last->kind == kind && last->first + last->count == store.indexCount) {
            currentPiece = last;
        } else {
            pieces.v = growArray(pieces.v, &pieces.capacity, pieces.count + 1, sizeof *pieces.v);
            currentPiece = &pieces.v[pieces.count++];
            *currentPiece = (Piece){kind, (uint32_t)store.indexCount, 0};
        }
    }
}

/* One vertex of the primitive, kept once, and the whole points, lines and
 * triangles it completes, in the order GL draws them. */
static void add(const Vertex *vertex)
{
    Vertices *t = target;
    if (t->count == t->capacity)
        t->v = growArray(t->v, &t->capacity, t->count + 1, sizeof(Vertex));
    const uint32_t v = (uint32_t)t->count;
    t->v[t->count++] = *vertex;
    uint32_t out[6];
    const int n = primitiveVertex(&primitive.shape, v, out);
    for (int k = 0; k < n; ++k)
        emit(out[k]);
}

static void finish(void)
{
    uint32_t out[2];
    const int n = primitiveEnd(&primitive.shape, out);
    for (int k = 0; k < n; ++k)
        emit(out[k]);
    currentPiece = NULL;
}

void webBegin(GLenum mode)
{
    if (primitive.inside || !primitiveKnown(mode))
        return;
    primitive.inside = 1;
    start(mode);
}

void webEnd(void)
{
    if (!primitive.inside)
        return;
    finish();
    primitive.inside = 0;
}

static Vertex coloured(float x, float y, float z)
{
    Vertex v = {x, y, z, {0}};
    memcpy(v.rgba, state.rgba, 4);
    return v;
}

void webVertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    if (primitive.inside)
    {
        const Vertex v = coloured(x, y, z);
        add(&v);
    }
}

void webVertex3fv(const GLfloat *v) { webVertex3f(v[0], v[1], v[2]); }

static uint8_t level(float c)
{
    if (!(c > 0))
        return 0;
    if (c >= 1)
        return 255;
    return (uint8_t)(c * 255.0f + 0.5f);
}

void webColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        state.colour[i] = c[i];
        state.rgba[i] = level(c[i]);
    }
}

void webColor3f(GLfloat r, GLfloat g, GLfloat b) { webColor4f(r, g, b, 1); }
void webColor4fv(const GLfloat *c) { webColor4f(c[0], c[1], c[2], c[3]); }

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

/* ---- Client arrays ---- */

void webEnableClientState(GLenum array)
{
    if (array == GL_VERTEX_ARRAY)
        vertexArray.enabled = 1;
}

void webDisableClientState(GLenum array)
{
    if (array == GL_VERTEX_ARRAY)
        vertexArray.enabled = 0;
}

static GLsizei componentBytes(GLenum type)
{
    switch (type) {
    case GL_SHORT:
        return 2;
    case GL_DOUBLE:
        return 8;
    default:
        return 4; /* GL_INT and GL_FLOAT */
    }
}

void webVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    vertexArray.size = size;
    vertexArray.type = type;
    vertexArray.stride = stride ? stride : size * componentBytes(type);
    vertexArray.pointer = pointer;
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

static float component(const uint8_t *p, int i)
{
    switch (vertexArray.type) {
    case GL_SHORT: {
        int16_t v;
        memcpy(&v, p + 2 * i, 2);
        return v;
    }
    case GL_INT: {
        int32_t v;
        memcpy(&v, p + 4 * i, 4);
        return (float)v;
    }
    case GL_DOUBLE: {
        double v;
        memcpy(&v, p + 8 * i, 8);
        return (float)v;
    }
    default: {
        float v;
        memcpy(&v, p + 4 * i, 4);
        return v;
    }
    }
}

/* Array element n as a vertex: x and y, z (0 when not given) and w. */
static void element(size_t n)
{
    const uint8_t *p = vertexArray.pointer + n * (size_t)vertexArray.stride;
    float x = component(p, 0), y = component(p, 1);
    float z = vertexArray.size >= 3 ? component(p, 2) : 0;
    if (vertexArray.size == 4) {
        const float w = component(p, 3);
        if (w != 0 && w != 1) {
            x /= w;
            y /= w;
            z /= w;
        }
    }
    const Vertex v = coloured(x, y, z);
    add(&v);
}

static int arraysReady(GLenum mode)
{
    return !primitive.inside && vertexArray.enabled && vertexArray.pointer && primitiveKnown(mode);
}

void webDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    if (!arraysReady(mode) || first < 0 || count <= 0)
        return;
    start(mode);
    for (GLsizei i = 0; i < count; ++i)
        element((size_t)first + (size_t)i);
    finish();
}

void webDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices)
{
    if (!arraysReady(mode) || count <= 0 || indices == NULL)
        return;
    start(mode);
    for (GLsizei i = 0; i < count; ++i) {
        size_t n;
        if (type == GL_UNSIGNED_BYTE)
            n = ((const uint8_t *)indices)[i];
        else if (type == GL_UNSIGNED_SHORT)
            n = ((const uint16_t *)indices)[i];
        else
            n = ((const uint32_t *)indices)[i];
        element(n);
    }
    finish();
}

/* ---- State ---- */

/* State that a shape's drawing changes keeps it from being kept. */
static void stateChanged(void)
{
    if (recording.active)
        recording.broken = 1;
}

void webPointSize(GLfloat size)
{
    if (size > 0) {
        state.pointSize = size;
        stateChanged();
    }
}

void webEnable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST) {
        state.depthTest = GL_TRUE;
        stateChanged();
    }
}

void webDisable(GLenum cap)
{
    if (cap == GL_DEPTH_TEST) {
        state.depthTest = GL_FALSE;
        stateChanged();
    }
}

void webClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    const float c[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        state.clearColour[i] = c[i] < 0 ? 0 : c[i] > 1 ? 1 : c[i];
}

void webClear(GLbitfield mask)
{
    if (primitive.inside)
        return;
    stateChanged();
    frame.runs = growArray(frame.runs, &frame.runCapacity, frame.runCount + 1, sizeof *frame.runs);
    Run *run = &frame.runs[frame.runCount++];
    *run = (Run){.clear = GL_TRUE, .clearMask = mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)};
    memcpy(run->clearColour, state.clearColour, sizeof run->clearColour);
}

void webViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    stateChanged();
    webFlush(); /* what was drawn before keeps the viewport it was drawn in */
    if (softwareDraws())
        softwareViewport(x, y, width, height);
    else
        glViewport(x, y, width, height);
}

void webGetFloatv(GLenum name, GLfloat *values)
{
    switch (name) {
    case GL_CURRENT_COLOR:
        memcpy(values, state.colour, sizeof state.colour);
        break;
    case GL_MODELVIEW_MATRIX:
        memcpy(values, state.stack[0][state.depth[0]].m, sizeof(Matrix));
        break;
    case GL_PROJECTION_MATRIX:
        memcpy(values, state.stack[1][state.depth[1]].m, sizeof(Matrix));
        break;
    case GL_POINT_SIZE:
        values[0] = state.pointSize;
        break;
    default:
        if (!softwareDraws())
            glGetFloatv(name, values);
        break;
    }
}

/* ---- Shapes kept ---- */

/* A shape of GLU or freeglut with its arguments and the state it is drawn
 * with: the same key draws the same vertices. Zeroed before it is filled,
 * so that it compares and hashes as bytes. */
typedef struct {
    int shape;
    GLenum style, orientation;
    double sizes[4];
    GLint counts[2];
    uint8_t rgba[4];
} ShapeKey;

enum { CYLINDER = 1, DISK, PARTIAL_DISK, SPHERE, SOLID_CUBE, WIRE_CUBE, SOLID_SPHERE,
       WIRE_SPHERE, SOLID_TEAPOT, WIRE_TEAPOT };

enum { UNUSED, KEPT, NOT_KEPT };

typedef struct {
    ShapeKey key;
    int status;
    uint32_t firstPiece, pieceCount;
} Shape;

/* Room for far more shapes than a scene draws; with the table or the store
 * full a shape is drawn as it comes, and the store is emptied at the frame's
 * end to be filled again. */
enum { SHAPES = 1024, STORE_LIMIT = 1 << 20 };
static Shape shapes[SHAPES];
static int storeFull;

static uint32_t hashOf(const ShapeKey *key)
{
    const uint8_t *b = (const uint8_t *)key;
    uint32_t h = 2166136261u; /* FNV-1a */
    for (size_t i = 0; i < sizeof *key; ++i)
        h = (h ^ b[i]) * 16777619u;
    return h;
}

static Shape *lookup(const ShapeKey *key)
{
    for (uint32_t i = hashOf(key) % SHAPES, n = 0; n < SHAPES / 4; i = (i + 1) % SHAPES, ++n) {
        if (shapes[i].status == UNUSED) {
            shapes[i].key = *key;
            return &shapes[i];
        }
        if (memcmp(&shapes[i].key, key, sizeof *key) == 0)
            return &shapes[i];
    }
    return NULL;
}

/* The quadrics' draw style and orientation, as last set. */
enum { QUADRICS = 16 };
typedef struct {
    GLUquadric *quadric;
    GLenum style, orientation;
} QuadricState;
static QuadricState quadrics[QUADRICS];

static int quadricSlot(GLUquadric *q)
{
    int free = -1;
    for (int i = 0; i < QUADRICS; ++i) {
        if (quadrics[i].quadric == q)
            return i;
        if (free < 0 && quadrics[i].quadric == NULL)
            free = i;
    }
    if (free >= 0)
        quadrics[free] = (QuadricState){q, GLU_FILL, GLU_OUTSIDE};
    return free;
}

void webQuadricDrawStyle(GLUquadric *q, GLenum style)
{
    const int i = quadricSlot(q);
    if (i >= 0)
        quadrics[i].style = style;
    gluQuadricDrawStyle(q, style);
}

void webQuadricOrientation(GLUquadric *q, GLenum orientation)
{
    const int i = quadricSlot(q);
    if (i >= 0)
        quadrics[i].orientation = orientation;
    gluQuadricOrientation(q, orientation);
}

void webDeleteQuadric(GLUquadric *q)
{
    for (int i = 0; i < QUADRICS; ++i) {
        if (quadrics[i].quadric == q)
            quadrics[i].quadric = NULL;
    }
    gluDeleteQuadric(q);
}

static GLUquadric *shapeQuadric;

static void drawByLibrary(const ShapeKey *k)
{
    const double *d = k->sizes;
    switch (k->shape) {
    case CYLINDER: gluCylinder(shapeQuadric, d[0], d[1], d[2], k->counts[0], k->counts[1]); break;
    case DISK: gluDisk(shapeQuadric, d[0], d[1], k->counts[0], k->counts[1]); break;
    case PARTIAL_DISK:
        gluPartialDisk(shapeQuadric, d[0], d[1], k->counts[0], k->counts[1], d[2], d[3]);
        break;
    case SPHERE: gluSphere(shapeQuadric, d[0], k->counts[0], k->counts[1]); break;
    case SOLID_CUBE: glutSolidCube(d[0]); break;
    case WIRE_CUBE: glutWireCube(d[0]); break;
    case SOLID_SPHERE: glutSolidSphere(d[0], k->counts[0], k->counts[1]); break;
    case WIRE_SPHERE: glutWireSphere(d[0], k->counts[0], k->counts[1]); break;
    case SOLID_TEAPOT: glutSolidTeapot(d[0]); break;
    case WIRE_TEAPOT: glutWireTeapot(d[0]); break;
    default: break;
    }
}

/* The shape's vertices drawn again from the store, in the current state. */
static void replay(const Shape *shape)
{
    for (uint32_t i = 0; i < shape->pieceCount; ++i) {
        const Piece *piece = &pieces.v[shape->firstPiece + i];
        Run *run = runFor(piece->kind, STORED_VERTICES, piece->first);
        run->count += piece->count;
    }
}

/* A shape drawn: from the store if it was drawn before with the same key,
 * else by the library, its vertices kept in the store as they come. One
 * that changes the matrices or other state as it draws, or that the store
 * has no room for, is drawn by the library each time. */
static void drawShape(ShapeKey *key, GLUquadric *quadric)
{
    memcpy(key->rgba, state.rgba, sizeof key->rgba);
    shapeQuadric = quadric;
    Shape *shape = primitive.inside ? NULL : lookup(key);
    if (shape && shape->status == KEPT) {
        replay(shape);
        return;
    }
    if (!shape || shape->status == NOT_KEPT || storeFull) {
        drawByLibrary(key);
        return;
    }
    recording = (Recording){.active = 1, .firstPiece = pieces.count};
    target = &store;
    drawByLibrary(key);
    target = &frameVertices;
    recording.active = 0;
    if (recording.broken) {
        shape->status = NOT_KEPT;
    } else if (store.count > STORE_LIMIT) {
        /* Drawn this frame from the store; kept no longer. */
        storeFull = 1;
    } else {
        shape->status = KEPT;
        shape->firstPiece = (uint32_t)recording.firstPiece;
        shape->pieceCount = (uint32_t)(pieces.count - recording.firstPiece);
    }
}

/* After a frame that filled the store: every shape drawn anew. */
static void emptyStore(void)
{
    memset(shapes, 0, sizeof shapes);
    store.count = 0;
    store.indexCount = 0;
    pieces.count = 0;
    ++storeGeneration;
    storeFull = 0;
}

static ShapeKey quadricKey(int shape, GLUquadric *q)
{
    ShapeKey key;
    memset(&key, 0, sizeof key);
    key.shape = shape;
    const int i = quadricSlot(q);
    key.style = i >= 0 ? quadrics[i].style : GLU_FILL;
    key.orientation = i >= 0 ? quadrics[i].orientation : GLU_OUTSIDE;
    if (i < 0)
        key.shape = 0; /* untracked: never matches a kept shape's key */
    return key;
}

static ShapeKey glutKey(int shape, double size, GLint a, GLint b)
{
    ShapeKey key;
    memset(&key, 0, sizeof key);
    key.shape = shape;
    key.sizes[0] = size;
    key.counts[0] = a;
    key.counts[1] = b;
    return key;
}

void webCylinder(GLUquadric *q, GLdouble base, GLdouble top_, GLdouble height,
                 GLint slices, GLint stacks)
{
    ShapeKey key = quadricKey(CYLINDER, q);
    key.sizes[0] = base;
    key.sizes[1] = top_;
    key.sizes[2] = height;
    key.counts[0] = slices;
    key.counts[1] = stacks;
    if (key.shape == 0) {
        gluCylinder(q, base, top_, height, slices, stacks);
        return;
    }
    drawShape(&key, q);
}

void webDisk(GLUquadric *q, GLdouble inner, GLdouble outer, GLint slices, GLint loops)
{
    ShapeKey key = quadricKey(DISK, q);
    key.sizes[0] = inner;
    key.sizes[1] = outer;
    key.counts[0] = slices;
    key.counts[1] = loops;
    if (key.shape == 0) {
        gluDisk(q, inner, outer, slices, loops);
        return;
    }
    drawShape(&key, q);
}

void webPartialDisk(GLUquadric *q, GLdouble inner, GLdouble outer, GLint slices,
                    GLint loops, GLdouble startAngle, GLdouble sweepAngle)
{
    ShapeKey key = quadricKey(PARTIAL_DISK, q);
    key.sizes[0] = inner;
    key.sizes[1] = outer;
    key.sizes[2] = startAngle;
    key.sizes[3] = sweepAngle;
    key.counts[0] = slices;
    key.counts[1] = loops;
    if (key.shape == 0) {
        gluPartialDisk(q, inner, outer, slices, loops, startAngle, sweepAngle);
        return;
    }
    drawShape(&key, q);
}

void webSphere(GLUquadric *q, GLdouble radius, GLint slices, GLint stacks)
{
    ShapeKey key = quadricKey(SPHERE, q);
    key.sizes[0] = radius;
    key.counts[0] = slices;
    key.counts[1] = stacks;
    if (key.shape == 0) {
        gluSphere(q, radius, slices, stacks);
        return;
    }
    drawShape(&key, q);
}

void webSolidCube(double size)
{
    ShapeKey key = glutKey(SOLID_CUBE, size, 0, 0);
    drawShape(&key, NULL);
}

void webWireCube(double size)
{
    ShapeKey key = glutKey(WIRE_CUBE, size, 0, 0);
    drawShape(&key, NULL);
}

void webSolidSphere(double radius, GLint slices, GLint stacks)
{
    ShapeKey key = glutKey(SOLID_SPHERE, radius, slices, stacks);
    drawShape(&key, NULL);
}

void webWireSphere(double radius, GLint slices, GLint stacks)
{
    ShapeKey key = glutKey(WIRE_SPHERE, radius, slices, stacks);
    drawShape(&key, NULL);
}

void webSolidTeapot(double size)
{
    ShapeKey key = glutKey(SOLID_TEAPOT, size, 0, 0);
    drawShape(&key, NULL);
}

void webWireTeapot(double size)
{
    ShapeKey key = glutKey(WIRE_TEAPOT, size, 0, 0);
    drawShape(&key, NULL);
}

/* ---- Drawing ---- */

/* The vertex's matrix is one of an array, named by the vertex's slot. */
static const char *vertexShader =
    "attribute vec3 position;\n"
    "attribute vec4 colour;\n"
    "attribute float slot;\n"
    "uniform mat4 transforms[SLOTS];\n"
    "uniform float pointSize;\n"
    "varying vec4 shade;\n"
    "void main() {\n"
    "    gl_Position = transforms[int(slot)] * vec4(position, 1.0);\n"
    "    gl_PointSize = pointSize;\n"
    "    shade = colour;\n"
    "}\n";

static const char *fragmentShader =
    "precision mediump float;\n"
    "varying vec4 shade;\n"
    "void main() {\n"
    "    gl_FragColor = shade;\n"
    "}\n";

enum { MOST_SLOTS = 64 };

static GLuint shader(GLenum type, const char *source, int slots)
{
    char defined[32];
    snprintf(defined, sizeof defined, "#define SLOTS %d\n", slots);
    const char *sources[2] = {defined, source};
    const GLuint s = glCreateShader(type);
    glShaderSource(s, 2, sources, NULL);
    glCompileShader(s);
    return s;
}

/* The plan's vertices, with their slots. */
static void slottedAttributes(void)
{
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SlottedVertex), (const void *)0);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(SlottedVertex),
                          (const void *)offsetof(SlottedVertex, rgba));
    glVertexAttribPointer(2, 1, GL_UNSIGNED_BYTE, GL_FALSE, sizeof(SlottedVertex),
                          (const void *)offsetof(SlottedVertex, slot));
}

/* The scratch buffer's, whose slot is the constant 0. */
static void scratchAttributes(void)
{
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (const void *)0);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                          (const void *)offsetof(Vertex, rgba));
}

static void prepare(void)
{
    /* Four uniform vectors a matrix, some kept for the point size; WebGL
     * gives at least 128. */
    GLint vectors = 128;
    glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &vectors);
    gpu.slots = (vectors - 4) / 4;
    if (gpu.slots > MOST_SLOTS)
        gpu.slots = MOST_SLOTS;
    if (gpu.slots < 1)
        gpu.slots = 1;
    gpu.program = glCreateProgram();
    glAttachShader(gpu.program, shader(GL_VERTEX_SHADER, vertexShader, gpu.slots));
    glAttachShader(gpu.program, shader(GL_FRAGMENT_SHADER, fragmentShader, gpu.slots));
    glBindAttribLocation(gpu.program, 0, "position");
    glBindAttribLocation(gpu.program, 1, "colour");
    glBindAttribLocation(gpu.program, 2, "slot");
    glLinkProgram(gpu.program);
    glUseProgram(gpu.program);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
    glGenBuffers(1, &gpu.scratchBuffer);
    gpu.wideIndices = emscripten_webgl_enable_extension(emscripten_webgl_get_current_context(),
                                                        "OES_element_index_uint");
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    if (gpu.wideIndices) {
        glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
        slottedAttributes();
        glEnableVertexAttribArray(2);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, gpu.scratchBuffer);
        scratchAttributes();
        glVertexAttrib1f(2, 0);
    }
    gpu.depthTest = GL_FALSE;
    gpu.matrix = UINT32_MAX;
    gpu.pointSizeSet = 0;
    gpu.ready = 1;
}

/* ---- WebGL's calls of a frame, queued in the module's memory and made in
 * one step into JavaScript (each step costs more than the call it makes) ---- */

/* Each call is its number (as playCalls below reads it), then its arguments,
 * a word each: */
enum {
    CALL_CLEAR_COLOR = 1,   /* red, green, blue, alpha */
    CALL_CLEAR = 2,         /* mask */
    CALL_DEPTH_TEST = 3,    /* on */
    CALL_POINT_SIZE = 4,    /* size */
    CALL_MATRICES = 5,      /* count, address of the first */
    CALL_DRAW_ELEMENTS = 6, /* mode, count, byte offset of the first 32-bit index */
    CALL_DRAW_ARRAYS = 7,   /* mode, first, count */
    CALL_BUFFER_DATA = 8,   /* bytes, address: the array buffer's, streamed */
};

typedef union {
    int32_t i;
    float f;
} Word;

static struct {
    Word *w;
    size_t count, capacity;
} calls;

static Word *queue(int32_t call, size_t arguments)
{
    calls.w = growArray(calls.w, &calls.capacity, calls.count + 1 + arguments, sizeof(Word));
    Word *w = &calls.w[calls.count];
    w->i = call;
    calls.count += 1 + arguments;
    return w + 1;
}

static int32_t address(const void *p) { return (int32_t)(uintptr_t)p; }

/* Makes the queued calls, in order, on the canvas's context, whose program
 * is the layer's alone. */
EM_JS(void, playCalls, (const Word *words, size_t count), {
    var gl = GLctx, I = HEAP32, F = HEAPF32, i = words >> 2, end = i + count;
    if (!playCalls.program) {
        playCalls.program = gl.getParameter(gl.CURRENT_PROGRAM);
        playCalls.transforms = gl.getUniformLocation(playCalls.program, "transforms");
        playCalls.pointSize = gl.getUniformLocation(playCalls.program, "pointSize");
    }
    while (i < end) {
        switch (I[i]) {
        case 1: gl.clearColor(F[i + 1], F[i + 2], F[i + 3], F[i + 4]); i += 5; break;
        case 2: gl.clear(I[i + 1]); i += 2; break;
        case 3: if (I[i + 1]) gl.enable(gl.DEPTH_TEST); else gl.disable(gl.DEPTH_TEST); i += 2; break;
        case 4: gl.uniform1f(playCalls.pointSize, F[i + 1]); i += 2; break;
        case 5: {
            /* The same matrices' view serves every frame, until the heap or they move. */
            var first = I[i + 2] >> 2, length = 16 * I[i + 1], view = playCalls.matrices;
            if (!view || view.buffer !== F.buffer || view.byteOffset !== 4 * first || view.length !== length)
                view = playCalls.matrices = F.subarray(first, first + length);
            gl.uniformMatrix4fv(playCalls.transforms, false, view);
            i += 3;
            break;
        }
        case 6: gl.drawElements(I[i + 1], I[i + 2], gl.UNSIGNED_INT, I[i + 3]); i += 4; break;
        case 7: gl.drawArrays(I[i + 1], I[i + 2], I[i + 3]); i += 4; break;
        case 8:
            gl.bufferData(gl.ARRAY_BUFFER, HEAPU8.subarray(I[i + 2], I[i + 2] + I[i + 1]),
                          gl.STREAM_DRAW);
            i += 3;
            break;
        default: throw new Error("the GL layer queued an unknown call " + I[i]);
        }
    }
})

static void play(void)
{
    if (calls.count > 0)
        playCalls(calls.w, calls.count);
    calls.count = 0;
}

static void setDepthTest(int on)
{
    if (on == gpu.depthTest)
        return;
    queue(CALL_DEPTH_TEST, 1)->i = on;
    gpu.depthTest = on;
}

static void setPointSize(unsigned mode, float size)
{
    if (mode == GL_POINTS && size != gpu.pointSizeSet) {
        queue(CALL_POINT_SIZE, 1)->f = size;
        gpu.pointSizeSet = size;
    }
}

static void clearAs(const Run *run)
{
    const float *c = run->clearColour;
    if (memcmp(c, gpu.clearColour, sizeof gpu.clearColour) != 0) {
        Word *w = queue(CALL_CLEAR_COLOR, 4);
        for (int k = 0; k < 4; ++k)
            w[k].f = c[k];
        memcpy(gpu.clearColour, c, sizeof gpu.clearColour);
    }
    queue(CALL_CLEAR, 1)->i = (int32_t)run->clearMask;
}

static void setMatrices(const Matrix *first, size_t count)
{
    Word *w = queue(CALL_MATRICES, 2);
    w[0].i = (int32_t)count;
    w[1].i = address(first);
}

/* The frame by its plan, made again, and handed to WebGL, when the frame's
 * runs or vertices differ from those it was made for (the scenes' never
 * do): each chunk's matrices in one call, each stretch of like runs in one
 * draw. */
static void drawPlanned(void)
{
    Plan *plan = &gpu.plan;
    if (!planFits(plan, frame.runs, frame.runCount, &frameVertices, storeGeneration)) {
        makePlan(plan, frame.runs, frame.runCount, &frameVertices, &store, storeGeneration, gpu.slots);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(plan->count * sizeof *plan->v), plan->v,
                     GL_STATIC_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(plan->indexCount * sizeof *plan->index),
                     plan->index, GL_STATIC_DRAW);
    }
    for (size_t i = 0; i < plan->stepCount; ++i) {
        const Step *step = &plan->steps[i];
        switch (step->kind) {
        case STEP_CLEAR:
            clearAs(&frame.runs[step->run]);
            break;
        case STEP_MATRICES:
            setMatrices(&frame.matrices[step->first], step->count);
            break;
        case STEP_DRAW: {
            setDepthTest(step->depthTest);
            setPointSize(step->mode, step->pointSize);
            Word *w = queue(CALL_DRAW_ELEMENTS, 3);
            w[0].i = (int32_t)step->mode;
            w[1].i = (int32_t)step->count;
            w[2].i = (int32_t)(step->first * sizeof(uint32_t));
            break;
        }
        }
    }
    play();
}

/* The frame run by run, each one's vertices gathered in order. */
static void drawGathered(void)
{
    for (size_t i = 0; i < frame.runCount; ++i) {
        const Run *run = &frame.runs[i];
        if (run->clear) {
            clearAs(run);
            continue;
        }
        if (run->count == 0)
            continue;
        setDepthTest(run->depthTest);
        if (run->matrix != gpu.matrix) {
            setMatrices(&frame.matrices[run->matrix], 1);
            gpu.matrix = run->matrix;
        }
        setPointSize(run->mode, run->pointSize);
        const Vertices *from = run->source == STORED_VERTICES ? &store : &frameVertices;
        gpu.scratch = growArray(gpu.scratch, &gpu.scratchCapacity, run->count, sizeof(Vertex));
        for (uint32_t k = 0; k < run->count; ++k)
            gpu.scratch[k] = from->v[from->index[run->first + k]];
        Word *w = queue(CALL_BUFFER_DATA, 2);
        w[0].i = (int32_t)(run->count * sizeof(Vertex));
        w[1].i = address(gpu.scratch);
        w = queue(CALL_DRAW_ARRAYS, 3);
        w[0].i = (int32_t)run->mode;
        w[1].i = 0;
        w[2].i = (int32_t)run->count;
        /* the scratch buffer is filled again for the next run */
        play();
    }
    play();
    gpu.matrix = UINT32_MAX; /* the matrices are numbered again from the next frame */
}

void webFlush(void)
{
    if (frame.runCount == 0 || primitive.inside || recording.active)
        return;
    if (softwareDraws()) {
        /* frame.matrices is an array of Matrix, 16 floats each */
        softwareFrame(frame.runs, frame.runCount, frame.matrixCount ? frame.matrices[0].m : NULL,
                      &frameVertices, &store);
    } else {
        if (!gpu.ready)
            prepare();
        if (gpu.wideIndices)
            drawPlanned();
        else
            drawGathered();
    }
    frameVertices.count = 0;
    frameVertices.indexCount = 0;
    frame.runCount = 0;
    frame.matrixCount = 0;
    state.changed = 1;
    if (storeFull)
        emptyStore();
}

void webFinish(void) { webFlush(); }

void webSwapBuffers(void)
{
    webFlush();
    glutSwapBuffers();
}

static void (*display)(void);

static void displayThenFlush(void)
{
    display();
    webFlush();
}

void webDisplayFunc(void (*handler)(void))
{
    display = handler;
    glutDisplayFunc(handler ? displayThenFlush : NULL);
}

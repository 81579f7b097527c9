/* The frame's runs made as the calls come: each primitive's vertices kept
 * once, the points, lines and triangles they complete as their indices, in
 * the run of the current matrix and state. */
#include "recorder.h"

#include <GL/gl.h>

#include <stdlib.h>
#include <string.h>

/* Turns drawing calls into a frame of vertices, indices, matrices and runs, a run being a clear or
   a stretch of indices drawn with the same state. Begin/end pairs and array draws take the same
   path: start finds the run, add stores a vertex and emits the indices it completes, finish closes
   a loop. During a capture, vertices and indices go to the caller's store, and pieces note their
   stretches for recorderDrawStored to draw again. The matrix stacks are held by pointer, so they
   must outlive the recorder, and each change to them must be told through recorderMatricesMoved. */
void recorderInit(Recorder *r, const MatrixStacks *matrices)
{
    memset(r, 0, sizeof *r);
    r->matrices = matrices;
    r->matricesMoved = 1;
    for (int i = 0; i < 4; ++i) {
        r->colour[i] = 1;
        r->rgba[i] = 255;
    }
    r->pointSize = 1;
}

void recorderRelease(Recorder *r)
{
    free(r->frame.runs);
    free(r->frame.matrices);
    free(r->frame.vertices.v);
    free(r->frame.vertices.index);
    /* Zeroed so that counts and capacities agree with the null pointers. A capture's store is the
       caller's and is not freed here. */
    memset(&r->frame, 0, sizeof r->frame);
}

static void breakCapture(Recorder *r)
{
    /* A piece holds only a kind and a range of indices, so a matrix, depth test, point size or
       clear in mid-capture could not be drawn again from it. Recording goes on, and
       recorderCaptureEnd reports the capture as unusable. */
    if (r->capture.active)
        r->capture.broken = 1;
}

void recorderMatricesMoved(Recorder *r)
{
    /* Only noted here; the product waits for the next run, so a row of matrix calls costs one
       multiplication. */
    r->matricesMoved = 1;
    breakCapture(r);
}

/* The frame's number of the current projection × modelview. */
static uint32_t currentMatrix(Recorder *r)
{
    Frame *f = &r->frame;
    if (r->matricesMoved || f->matrixCount == 0) {
        f->matrices = growArray(f->matrices, &f->matrixCapacity, f->matrixCount + 1,
                                sizeof *f->matrices);
        matrixProduct(&f->matrices[f->matrixCount++], matrixTop(r->matrices, GL_PROJECTION),
                      matrixTop(r->matrices, GL_MODELVIEW));
        r->matricesMoved = 0;
    }
    return (uint32_t)f->matrixCount - 1;
}

/* The run that indices of this kind from first in the source go into: the
 * last one if it has the same state and ends where they begin, else a new
 * one. */
static size_t runFor(Recorder *r, unsigned kind, int source, uint32_t first)
{
    Frame *f = &r->frame;
    /* Matrices are told apart by number, not by value: a push and pop that restore the same matrix
       still start a new run. */
    const uint32_t matrix = currentMatrix(r);
    if (f->runCount > 0) {
        const Run *last = &f->runs[f->runCount - 1];
        /* A run with first 0 and count 6 can be extended only by indices starting at 6. Clears are
           never extended, which keeps later drawing after them, and point size matters to points
           alone. */
        if (!last->clear && last->mode == kind && last->source == source &&
            last->first + last->count == first && last->matrix == matrix &&
            last->depthTest == r->depthTest &&
            (kind != GL_POINTS || last->pointSize == r->pointSize))
            return f->runCount - 1;
    }
    f->runs = growArray(f->runs, &f->runCapacity, f->runCount + 1, sizeof *f->runs);
    /* The count starts at 0 and grows as indices are emitted. A primitive that completes nothing
       leaves an empty run, which the next one of the same state can take over. */
    f->runs[f->runCount] = (Run){.mode = kind, .source = source, .first = first, .matrix = matrix,
                                 .pointSize = r->pointSize, .depthTest = r->depthTest};
    return f->runCount++;
}

static Vertices *target(Recorder *r)
{
    /* start gives the run its source by the same test, so the two must stay in step. */
    return r->capture.active ? r->capture.store : &r->frame.vertices;
}

static void emit(Recorder *r, uint32_t i)
{
    Vertices *t = target(r);
    /* checked here, where a call for each index would cost more than its copy */
    if (t->indexCount == t->indexCapacity)
        t->index = growArray(t->index, &t->indexCapacity, t->indexCount + 1, sizeof(uint32_t));
    t->index[t->indexCount++] = i;
    /* The frame's run grows during a capture too, so a shape is drawn in the frame that captures
       it. */
    ++r->frame.runs[r->run].count;
    if (r->capture.active)
        ++r->capture.pieces->v[r->capture.piece].count;
}

static void start(Recorder *r, unsigned mode)
{
    const unsigned kind = primitiveKind(mode);
    Vertices *t = target(r);
    primitiveBegin(&r->primitive, mode);
    /* Kept as a number rather than a pointer, since growing the array may move the runs. It begins
       at the target's present index count, before any vertex is added. */
    r->run = runFor(r, kind, r->capture.active ? STORED_VERTICES : FRAME_VERTICES,
                    (uint32_t)t->indexCount);
    if (r->capture.active) {
        Pieces *p = r->capture.pieces;
        /* Pieces from before this capture are left alone, so a shape captured earlier is not
           lengthened by this one. */
        const Piece *last = p->count > r->capture.firstPiece ? &p->v[p->count - 1] : NULL;
        if (last && last->kind == kind && last->first + last->count == t->indexCount) {
            r->capture.piece = p->count - 1;
        } else {
            p->v = growArray(p->v, &p->capacity, p->count + 1, sizeof *p->v);
            p->v[p->count] = (Piece){kind, (uint32_t)t->indexCount, 0};
            r->capture.piece = p->count++;
        }
    }
}

/* One vertex of the primitive, kept once, and the whole points, lines and
 * triangles it completes, in the order GL draws them. */
static void add(Recorder *r, float x, float y, float z)
{
    Vertices *t = target(r);
    if (t->count == t->capacity)
        t->v = growArray(t->v, &t->capacity, t->count + 1, sizeof(Vertex));
    /* The vertex's place in the whole target, not in its primitive, as the indices refer to the
       whole array. */
    const uint32_t v = (uint32_t)t->count;
    /* The colour is copied into the vertex, so later colour calls leave it as it is. */
    t->v[t->count++] = (Vertex){x, y, z, {r->rgba[0], r->rgba[1], r->rgba[2], r->rgba[3]}};
    uint32_t out[6];
    const int n = primitiveVertex(&r->primitive, v, out);
    for (int k = 0; k < n; ++k)
        emit(r, out[k]);
}

static void finish(Recorder *r)
{
    uint32_t out[2];
    /* Gives indices for a line loop alone: one of three vertices has emitted 4 by now and gets the
       last 2 here. */
    const int n = primitiveEnd(&r->primitive, out);
    for (int k = 0; k < n; ++k)
        emit(r, out[k]);
}

unsigned recorderBegin(Recorder *r, unsigned mode)
{
    if (r->inside)
        return GL_INVALID_OPERATION;
    if (!primitiveKnown(mode))
        return GL_INVALID_ENUM;
    r->inside = 1;
    start(r, mode);
    return 0;
}

unsigned recorderEnd(Recorder *r)
{
    if (!r->inside)
        return GL_INVALID_OPERATION;
    finish(r);
    r->inside = 0;
    return 0;
}

void recorderVertex(Recorder *r, float x, float y, float z)
{
    /* A vertex outside begin and end is dropped without an error. */
    if (r->inside)
        add(r, x, y, z);
}

/* GL's conversion of a colour to a level of 8 bits: clamped, then rounded
 * to nearest. */
static uint8_t level(float c)
{
    /* Written as a negation so that NaN also becomes 0 and never reaches the cast. */
    if (!(c > 0))
        return 0;
    if (c >= 1)
        return 255;
    /* 0.5 gives 127.5 + 0.5 = 128. */
    return (uint8_t)(c * 255.0f + 0.5f);
}

void recorderColour(Recorder *r, float red, float green, float blue, float alpha)
{
    const float c[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i) {
        /* colour keeps the values as given, and vertices take the levels in rgba. No capture is
           broken, since each vertex carries its own colour. */
        r->colour[i] = c[i];
        r->rgba[i] = level(c[i]);
    }
}

unsigned recorderPointSize(Recorder *r, float size)
{
    /* The negation refuses NaN along with zero and negative sizes. */
    if (!(size > 0))
        return GL_INVALID_VALUE;
    r->pointSize = size;
    breakCapture(r);
    return 0;
}

void recorderDepthTest(Recorder *r, int on)
{
    /* Reduced to 0 or 1 because runFor compares the value for equality. */
    r->depthTest = on ? 1 : 0;
    breakCapture(r);
}

void recorderClearColour(Recorder *r, float red, float green, float blue, float alpha)
{
    const float c[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        r->clearColour[i] = c[i] < 0 ? 0 : c[i] > 1 ? 1 : c[i];
}

unsigned recorderClear(Recorder *r, unsigned mask)
{
    if (r->inside)
        return GL_INVALID_OPERATION;
    breakCapture(r);
    Frame *f = &r->frame;
    /* Added directly, not through runFor, as a clear has no indices and needs no matrix. */
    f->runs = growArray(f->runs, &f->runCapacity, f->runCount + 1, sizeof *f->runs);
    Run *run = &f->runs[f->runCount++];
    *run = (Run){.clear = 1, .clearMask = mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)};
    /* Copied into the run, so a clear colour set later does not alter this clear. */
    memcpy(run->clearColour, r->clearColour, sizeof run->clearColour);
    return 0;
}

void recorderVertexArray(Recorder *r, int enabled) { r->vertexArray.enabled = enabled; }

unsigned recorderVertexPointer(Recorder *r, int size, unsigned type, int stride,
                               const void *pointer)
{
    if (size < 2 || size > 4 || stride < 0)
        return GL_INVALID_VALUE;
    /* Sizes 2 and 4 pass the test above but are refused here, because element reads exactly three
       floats and steps in whole floats. */
    if (size != 3 || type != GL_FLOAT || stride % (int)sizeof(float) != 0)
        return GL_INVALID_ENUM;
    /* Only the address is kept; the vertices are read at the draw call, so the array must still be
       there then. */
    r->vertexArray.pointer = pointer;
    /* A stride of 0 means tightly packed, 3 floats; 20 bytes become 5. */
    r->vertexArray.stride = stride ? (size_t)stride / sizeof(float) : 3;
    return 0;
}

static unsigned arraysReady(const Recorder *r, unsigned mode, int count)
{
    if (r->inside)
        return GL_INVALID_OPERATION;
    if (!primitiveKnown(mode))
        return GL_INVALID_ENUM;
    if (count < 0)
        return GL_INVALID_VALUE;
    return 0;
}

static void element(Recorder *r, size_t n)
{
    /* With a stride of 5 floats, vertex 2 starts at float 10. */
    const float *p = r->vertexArray.pointer + n * r->vertexArray.stride;
    add(r, p[0], p[1], p[2]);
}

/* Nothing is drawn, and no error, with the array off or of no vertices. */
static int arraysOff(const Recorder *r, int count)
{
    return !r->vertexArray.enabled || r->vertexArray.pointer == NULL || count == 0;
}

unsigned recorderDrawArrays(Recorder *r, unsigned mode, int first, int count)
{
    const unsigned error = arraysReady(r, mode, count);
    if (error || first < 0)
        return error ? error : GL_INVALID_VALUE;
    if (arraysOff(r, count))
        return 0;
    start(r, mode);
    for (int i = 0; i < count; ++i)
        element(r, (size_t)first + (size_t)i);
    finish(r);
    return 0;
}

unsigned recorderDrawElements(Recorder *r, unsigned mode, int count, unsigned type,
                              const void *indices)
{
    const unsigned error = arraysReady(r, mode, count);
    if (error)
        return error;
    if (type != GL_UNSIGNED_SHORT)
        return GL_INVALID_ENUM;
    if (arraysOff(r, count) || indices == NULL)
        return 0;
    start(r, mode);
    /* An index met twice is stored as two vertices; nothing is shared between elements. */
    for (int i = 0; i < count; ++i)
        element(r, ((const uint16_t *)indices)[i]);
    finish(r);
    return 0;
}

void recorderCaptureBegin(Recorder *r, Vertices *store, Pieces *pieces)
{
    r->capture.active = 1;
    r->capture.broken = 0;
    r->capture.store = store;
    r->capture.pieces = pieces;
    /* The store may already hold other shapes; this marks where the new pieces begin. */
    r->capture.firstPiece = pieces->count;
}

int recorderCaptureEnd(Recorder *r, size_t *firstPiece)
{
    r->capture.active = 0;
    *firstPiece = r->capture.firstPiece;
    /* A capture that ends between begin and end is refused too, as its last primitive is not
       whole. */
    return !r->capture.broken && !r->inside;
}

void recorderDrawStored(Recorder *r, unsigned kind, uint32_t first, uint32_t count)
{
    /* No vertices are copied. Stored ranges that follow on, such as 0 to 35 and then from 36, join
       into one run if the state is the same. */
    const size_t run = runFor(r, kind, STORED_VERTICES, first);
    r->frame.runs[run].count += count;
}

int recorderFrameReady(const Recorder *r)
{
    /* Between begin and end, or during a capture, the last run may still grow. */
    return r->frame.runCount > 0 && !r->inside && !r->capture.active;
}

void recorderFrameDrawn(Recorder *r)
{
    /* Only the counts are reset, so the next frame reuses the memory. Colour, point size and depth
       test carry over. */
    r->frame.vertices.count = 0;
    r->frame.vertices.indexCount = 0;
    r->frame.runCount = 0;
    r->frame.matrixCount = 0;
    /* Matrix numbers start again from 0, so the next frame's first run needs its product made
       anew. */
    r->matricesMoved = 1;
}

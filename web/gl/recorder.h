/* The GL layer's recorder: glBegin ... glEnd, client vertex arrays and the
 * state they are drawn with, turned into the frame's runs over its vertices.
 * Plain C, no GL calls, so that it builds and is tested on the desktop. */
#ifndef WEB_RECORDER_H
#define WEB_RECORDER_H

#include "draw_plan.h"
#include "matrix_stack.h"
#include "primitives.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A kept shape's vertices: a stretch of indices of one kind in the store. */
typedef struct {
    unsigned kind; /* GL_POINTS, GL_LINES or GL_TRIANGLES */
    uint32_t first, count;
} Piece;

typedef struct {
    Piece *v;
    size_t count, capacity;
} Pieces;

/* Everything a frame is, as a backend draws it: its runs in order, each
 * naming one of its matrices (projection × modelview) and its vertices'
 * indices, in the frame's vertices or the store's. */
typedef struct {
    Run *runs;
    size_t runCount, runCapacity;
    Matrix *matrices;
    size_t matrixCount, matrixCapacity;
    Vertices vertices;
} Frame;

typedef struct {
    const MatrixStacks *matrices; /* read when a run needs its matrix */
    int matricesMoved;            /* since the last matrix of the frame */
    float colour[4];
    uint8_t rgba[4];
    float pointSize;
    int depthTest;
    float clearColour[4];
    Frame frame;
    Primitive primitive;
    int inside;      /* between glBegin and glEnd */
    size_t run;      /* the run the primitive's indices go to */
    /* A shape being kept: its vertices go to store, its indices also into
     * pieces; broken once the matrices or the state change meanwhile. */
    struct {
        int active, broken;
        Vertices *store;
        Pieces *pieces;
        size_t firstPiece, piece;
    } capture;
    struct {
        const float *pointer;
        size_t stride; /* in floats */
        int enabled;
    } vertexArray;
} Recorder;

/* White, point size 1, no depth test, clear colour 0 0 0 0, as GL starts. */
void recorderInit(Recorder *r, const MatrixStacks *matrices);

/* Its arrays' memory given back (the layer's lives as long as the page). */
void recorderRelease(Recorder *r);

/* After any change to the matrices; a shape being kept is not kept. */
void recorderMatricesMoved(Recorder *r);

/* Each returns GL's error for the call (0 when it is taken): a primitive
 * begun inside another, or glEnd outside one, is GL_INVALID_OPERATION, an
 * unknown mode GL_INVALID_ENUM. */
unsigned recorderBegin(Recorder *r, unsigned mode);
unsigned recorderEnd(Recorder *r);
/* Outside glBegin ... glEnd a vertex draws nothing. */
void recorderVertex(Recorder *r, float x, float y, float z);
/* Kept as given and, for drawing, as 8-bit levels rounded to nearest. */
void recorderColour(Recorder *r, float red, float green, float blue, float alpha);

/* State that changes what is drawn after it; within a kept shape's drawing
 * it keeps the shape from being kept. */
unsigned recorderPointSize(Recorder *r, float size);
void recorderDepthTest(Recorder *r, int on);
void recorderClearColour(Recorder *r, float red, float green, float blue, float alpha);
unsigned recorderClear(Recorder *r, unsigned mask);

/* Client arrays: the vertex array alone is read, of three floats a vertex,
 * as freeglut's shapes give it (GL_INVALID_ENUM for another size or type
 * GL has, which no program here passes; GL_INVALID_VALUE, as in GL, for a
 * size GL lacks or a negative stride); indices of GL_UNSIGNED_SHORT alone,
 * likewise. */
void recorderVertexArray(Recorder *r, int enabled);
unsigned recorderVertexPointer(Recorder *r, int size, unsigned type, int stride,
                               const void *pointer);
unsigned recorderDrawArrays(Recorder *r, unsigned mode, int first, int count);
unsigned recorderDrawElements(Recorder *r, unsigned mode, int count, unsigned type,
                              const void *indices);

/* A shape's drawing kept: from here its vertices go to store and its
 * indices are noted in pieces (consecutive ones of a kind as one). */
void recorderCaptureBegin(Recorder *r, Vertices *store, Pieces *pieces);
/* Whether the shape drew without changing the matrices or the state: then
 * its pieces are pieces->v[firstPiece ...] to the end. */
int recorderCaptureEnd(Recorder *r, size_t *firstPiece);

/* count of the store's indices from first, of kind, drawn in the current
 * state, as if they had been drawn again. */
void recorderDrawStored(Recorder *r, unsigned kind, uint32_t first, uint32_t count);

/* Whether there is a frame to draw: runs, none of them still open. */
int recorderFrameReady(const Recorder *r);
/* The frame was drawn: the next one starts empty. */
void recorderFrameDrawn(Recorder *r);

#ifdef __cplusplus
}
#endif

#endif

/* The GL layer's store of kept shapes: GLU's quadrics and freeglut's shapes
 * drawn once by their library for each key, their vertices kept and drawn
 * again from there. Plain C, no GL calls: the library is a function handed
 * in, so that it builds and is tested on the desktop. */
#ifndef WEB_SHAPE_STORE_H
#define WEB_SHAPE_STORE_H

#include "recorder.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
    SHAPE_CYLINDER = 1, SHAPE_DISK, SHAPE_PARTIAL_DISK, SHAPE_SPHERE, SHAPE_SOLID_CUBE,
    SHAPE_WIRE_CUBE, SHAPE_SOLID_SPHERE, SHAPE_WIRE_SPHERE, SHAPE_SOLID_TEAPOT, SHAPE_WIRE_TEAPOT
};

/* A shape with its arguments and every state that changes what its library
 * draws: the same key draws the same vertices. Zeroed before it is filled,
 * so that it compares and hashes as bytes. */
typedef struct {
    int shape;
    unsigned style, orientation; /* a quadric's, as last set; 0 for the others */
    double sizes[4];
    int counts[2];
    uint8_t rgba[4];
} ShapeKey;

enum { SHAPE_UNUSED, SHAPE_KEPT, SHAPE_NOT_KEPT };

typedef struct {
    ShapeKey key;
    int status;
    uint32_t firstPiece, pieceCount;
} Shape;

/* Room for far more shapes and quadrics than a scene draws; with the table
 * or the store full a shape is drawn as it comes, and the store is emptied
 * at the frame's end to be filled again. */
enum { STORE_SHAPES = 1024, STORE_QUADRICS = 16 };

typedef struct {
    const void *quadric;
    unsigned style, orientation;
} QuadricState;

typedef struct {
    Shape shapes[STORE_SHAPES];
    Vertices vertices;
    Pieces pieces;
    size_t limit;        /* of vertices kept: 1 << 20 */
    int full;            /* this frame filled it */
    unsigned generation; /* counts the times kept vertices were dropped */
    QuadricState quadrics[STORE_QUADRICS];
} ShapeStore;

void storeInit(ShapeStore *s);

/* Its arrays' memory given back (the layer's lives as long as the page). */
void storeRelease(ShapeStore *s);

/* A quadric's draw style and orientation as the program sets them (GLU's
 * GLU_FILL and GLU_OUTSIDE to start), and its end. */
void storeQuadricStyle(ShapeStore *s, const void *quadric, unsigned style);
void storeQuadricOrientation(ShapeStore *s, const void *quadric, unsigned orientation);
void storeQuadricDeleted(ShapeStore *s, const void *quadric);

/* key zeroed and made a key of shape drawn with the quadric's state (its
 * sizes and counts to be filled in); 0 where the quadric is one too many to
 * follow, whose shapes are then drawn by the library each time, not by
 * storeDraw. */
int storeQuadricKey(ShapeStore *s, ShapeKey *key, int shape, const void *quadric);
/* A freeglut shape's key: one size and up to two counts. */
void storeGlutKey(ShapeKey *key, int shape, double size, int count0, int count1);

/* The library's drawing of the shape of key, with its calls going to the
 * layer. */
typedef void (*ShapeDrawer)(const ShapeKey *key, void *context);

typedef enum { DRAWN_BY_LIBRARY, DRAWN_AND_KEPT, DRAWN_FROM_STORE } ShapeDrawn;

/* The shape of key (its colour taken from the recorder here) drawn: from
 * the store if it was kept with the same key, else by the library with
 * its vertices kept as they come. A shape that changes the matrices or
 * other state as it draws, or is drawn inside glBegin ... glEnd, or that
 * the table or the store has no room for, is drawn by the library. */
ShapeDrawn storeDraw(ShapeStore *s, Recorder *r, ShapeKey *key, ShapeDrawer draw, void *context);

/* At the frame's end: a store filled past its limit is emptied. */
void storeFrameDrawn(ShapeStore *s);

#ifdef __cplusplus
}
#endif

#endif

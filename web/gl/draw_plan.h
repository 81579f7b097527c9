/* How the browser build's GL layer draws a frame's runs with few WebGL calls:
 * plain C over the module's memory, no GL calls, so that it builds and is
 * tested on the desktop too. */
#ifndef WEB_DRAW_PLAN_H
#define WEB_DRAW_PLAN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A vertex as WebGL reads it: object coordinates and an 8-bit colour. */
typedef struct {
    float x, y, z;
    uint8_t rgba[4];
} Vertex;

/* A growing array of vertices, each once, and of the indices of the points,
 * lines and triangles drawn with them. */
typedef struct {
    Vertex *v;
    size_t count, capacity;
    uint32_t *index;
    size_t indexCount, indexCapacity;
} Vertices;

enum { FRAME_VERTICES, STORED_VERTICES };

/* A stretch of the frame drawn with one state: a draw of points, lines or
 * triangles (count indices from first, in the frame's vertices or the
 * store's), or a clear. */
typedef struct {
    int clear;
    unsigned mode;    /* GL_POINTS, GL_LINES or GL_TRIANGLES */
    int source;       /* FRAME_VERTICES or STORED_VERTICES */
    uint32_t first, count;
    uint32_t matrix;  /* the frame's matrices, numbered from 0 in the order made */
    float pointSize;
    int depthTest;
    unsigned clearMask;
    float clearColour[4];
} Run;

/* A vertex of the plan: its run's vertex, and which of the matrices handed
 * to WebGL at once (a chunk) it is drawn with. */
typedef struct {
    float x, y, z;
    uint8_t rgba[4];
    uint8_t slot[4]; /* slot[0] */
} SlottedVertex;

typedef enum { STEP_CLEAR, STEP_MATRICES, STEP_DRAW } StepKind;

/* What the frame does, in order: a clear (its run's colour and mask, read
 * when drawn, as the clear colour does not change the plan); the matrices
 * first to first + count of the frame, handed to WebGL as the chunk the
 * following draws name by slot; or one draw of count of the plan's indices
 * from first. */
typedef struct {
    StepKind kind;
    uint32_t run;
    uint32_t first, count;
    unsigned mode;
    float pointSize;
    int depthTest;
} Step;

/* The runs a plan was made for, its steps, and its vertices and indices, to
 * be handed to WebGL once and drawn again as long as the plan fits. */
typedef struct {
    Run *runs;
    size_t runCount, runCapacity;
    Vertices frameVertices; /* a copy of those it was made with */
    unsigned storeGeneration;
    Step *steps;
    size_t stepCount, stepCapacity;
    SlottedVertex *v;
    size_t count, capacity;
    uint32_t *index;
    size_t indexCount, indexCapacity;
} Plan;

/* array grown, if need be, to hold needed elements of size bytes: its
 * capacity doubles from 1024; ends the program if memory is out. */
void *growArray(void *array, size_t *capacity, size_t needed, size_t size);

/* Whether size bytes at a and b are the same (memcmp's answer of 0), eight
 * bytes a step: the module's C library compares a byte a step, and the
 * layer compares each frame with the last. */
int sameBytes(const void *a, const void *b, size_t size);

/* Whether the plan draws these runs: the same runs, but for their clear
 * colours and masks, over the same frame vertices and the same store (its
 * generation changes whenever stored vertices are dropped). */
int planFits(const Plan *plan, const Run *runs, size_t runCount, const Vertices *frameVertices,
             unsigned storeGeneration);

/* The plan for the runs: each run's vertices (from frameVertices or store,
 * as its source says) copied once with its matrix's slot in a chunk of at
 * most slots matrices, and consecutive runs of the same kind, depth test
 * and point size (points alone) drawn as one, whatever their matrices,
 * when their matrices are in the same chunk. Runs of no vertices are left
 * out. Draw order is kept. */
void makePlan(Plan *plan, const Run *runs, size_t runCount, const Vertices *frameVertices,
              const Vertices *store, unsigned storeGeneration, int slots);

#ifdef __cplusplus
}
#endif

#endif

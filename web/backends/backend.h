/* What draws a frame: the GL layer hands the backend chosen the frame's plan
 * and the frame it was made from, and the viewport, and knows nothing of how
 * they reach the canvas. The layer knows the backends through this file
 * alone, and they know nothing of the layer's entry points. */
#ifndef WEB_BACKEND_H
#define WEB_BACKEND_H

#include "gl/draw_plan.h"
#include "gl/matrix_stack.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A frame as a backend receives it. The plan's steps in order are the
 * frame: a clear (runs[step.run]'s clearMask and clearColour), the
 * matrices[step.first ...] that the following draws name by their
 * vertices' slot, or a draw of step.count of the plan's indices from
 * step.first as step.mode (GL_POINTS, GL_LINES or GL_TRIANGLES) with
 * step.depthTest and step.pointSize. Each vertex of the plan has its
 * position in object coordinates and its colour in 8-bit levels. The runs
 * and their vertices (frameVertices, or storeVertices for a run of
 * STORED_VERTICES) are there too, for a backend that draws run by run. */
typedef struct {
    const Plan *plan;
    int planChanged; /* made again for this frame: its vertices are new */
    const Run *runs;
    size_t runCount;
    const Matrix *matrices;
    size_t matrixCount;
    const Vertices *frameVertices;
    const Vertices *storeVertices;
} FrameToDraw;

typedef struct {
    const char *name;
    /* Called once each time the backend is chosen: what it draws with
     * asked for, without waiting on the browser. */
    void (*prepare)(void);
    /* Called once before its first frame: NULL when it can draw, else why
     * not (the backend has told the page, unless the choice moved to
     * another backend meanwhile, which is then asked instead). */
    const char *(*ready)(void);
    /* How many matrices one draw may name; the plan is made for it. */
    int (*slots)(void);
    void (*draw)(const FrameToDraw *frame);
    /* The frame's drawing from here on lands in this part of the canvas,
     * in pixels from its lower left corner. */
    void (*viewport)(int x, int y, int width, int height);
    /* GL's state the layer does not keep itself (glGetFloatv of NAME):
     * what the backend draws with has it, or VALUES are left as they are. */
    void (*state)(unsigned name, float *values);
} Backend;

/* The backend to draw with now: the software one where the canvas has no
 * WebGL context or the page said so (until it hands back a restored one),
 * else WebGL's (backend_choice.c). */
const Backend *chosenBackend(void);

#ifdef __cplusplus
}
#endif

#endif

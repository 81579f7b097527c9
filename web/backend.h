/* What draws a frame: the GL layer hands each backend the frame's plan and
 * the frame it was made from, and the viewport, and knows nothing of how
 * they reach the canvas. */
#ifndef WEB_BACKEND_H
#define WEB_BACKEND_H

#include "draw_plan.h"
#include "matrix_stack.h"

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
    /* Called once, when the backend is chosen: what it draws with asked
     * for, without waiting on the browser. */
    void (*prepare)(void);
    /* Called once before the first frame: NULL when it can draw, else why
     * not (told to the page). */
    const char *(*ready)(void);
    /* How many matrices one draw may name; the plan is made for it. */
    int (*slots)(void);
    void (*draw)(const FrameToDraw *frame);
    /* The frame's drawing from here on lands in this part of the canvas,
     * in pixels from its lower left corner. */
    void (*viewport)(int x, int y, int width, int height);
} Backend;

/* Draws with WebGL 1 (backend_webgl.c). */
const Backend *webglBackend(void);

/* Draws in software into the canvas's 2D context (backend_software.c);
 * softwareDraws() says whether it is the one to draw with: the canvas has
 * no WebGL context, or the page said so (web_draw_in_software, when its
 * WebGL context is lost), until the page hands back a context the browser
 * restored (web_draw_with_webgl). */
const Backend *softwareBackend(void);
int softwareDraws(void);
void web_draw_in_software(void);
int web_draw_with_webgl(void);

/* The page told why nothing more is drawn, and the module stopped
 * (backend_webgl.js.in). */
void layerStopped(const char *why);

#ifdef __cplusplus
}
#endif

#endif

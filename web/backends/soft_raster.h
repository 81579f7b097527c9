/* The browser build's software drawing, where WebGL cannot be had: a frame's
 * runs rasterised as GL does into RGBA rows in the module's memory. Plain C
 * with no GL calls, so that it is tested on the desktop against Mesa. */
#ifndef WEB_SOFT_RASTER_H
#define WEB_SOFT_RASTER_H

#include "gl/draw_plan.h"

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The picture drawn: rows from the top, 4 bytes a pixel (alpha always 255,
 * as the page's canvas is opaque), and its depths in 24-bit steps. The
 * viewport is GL's: x and y of its lower left corner, from the picture's
 * lower left. */
typedef struct {
    uint8_t *rgba;
    uint32_t *depth;
    int width, height;
    size_t capacity; /* pixels */
    int viewport[4];
} SoftTarget;

/* The picture made width × height (at least 1 × 1), its contents undefined,
 * the viewport the whole of it. The rows and depths held grow as needed and
 * shrink to the picture's size when it needs a quarter or less of them. */
void softResize(SoftTarget *target, int width, int height);

/* GL_COLOR_BUFFER_BIT and GL_DEPTH_BUFFER_BIT of mask: the colour (each
 * component 0 to 1) and the depth 1 over the whole picture. */
void softClear(SoftTarget *target, unsigned mask, const float colour[4]);

/* What one draw takes: GL_POINTS, GL_LINES or GL_TRIANGLES; the clip matrix
 * (column-major projection × modelview); whether depths are tested (less)
 * and written; the point size in pixels. */
typedef struct {
    unsigned mode;
    const float *matrix;
    int depthTest;
    float pointSize;
} SoftDraw;

/* count indices into v, in whole points, lines or triangles, drawn as the
 * draw says: clipped to the view volume, each fragment at a pixel centre
 * the primitive covers by GL's rules (triangles: the top-left fill rule on
 * positions snapped to 1/256 of a pixel; lines one pixel wide: the
 * diamond-exit rule; points: the square of the point size), its colour and
 * depth interpolated from the vertices'. */
void softDrawIndexed(SoftTarget *target, const SoftDraw *draw, const Vertex *v,
                     const uint32_t *index, size_t count);

/* A frame's runs in order: clears, and draws of the frame's vertices or
 * the store's with the matrices given (16 floats each, numbered as the
 * runs name them). */
void softDrawRuns(SoftTarget *target, const Run *runs, size_t runCount, const float *matrices,
                  const Vertices *frameVertices, const Vertices *store);

#ifdef __cplusplus
}
#endif

#endif

/* The GL layer's second way to draw a frame: in software into the page's
 * canvas, where the canvas has no WebGL context (the browser offers none,
 * turned it off, or lost it). */
#ifndef WEB_SOFT_BACKEND_H
#define WEB_SOFT_BACKEND_H

#include "draw_plan.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Whether frames are drawn in software: the canvas has no current WebGL
 * context, or the page said so (web_draw_in_software). */
int softwareDraws(void);

/* GL's viewport for what is drawn next. */
void softwareViewport(int x, int y, int width, int height);

/* The frame's runs drawn over the picture kept from the last (GL keeps the
 * colour buffer until it is cleared), at the canvas's size, and shown in
 * its 2D context; the matrices 16 floats each. */
void softwareFrame(const Run *runs, size_t runCount, const float *matrices, const Vertices *frameVertices,
                   const Vertices *store);

/* Called by the page when its WebGL context is lost for good. */
void web_draw_in_software(void);

#ifdef __cplusplus
}
#endif

#endif

/* What the software rasteriser's files share: window vertices, the pixels
 * fragments may reach, a fragment's depth and colour, and the primitives. */
#ifndef WEB_SOFT_RASTER_INTERNAL_H
#define WEB_SOFT_RASTER_INTERNAL_H

#include "soft_raster.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

enum {
    SUBPIXEL = 256,          /* vertex positions are snapped to 1/256 pixel */
    MOST_DEPTH = 0xffffff,   /* a 24-bit depth buffer's 1 */
};

/* A vertex in window coordinates: x right and y down in pixels, z from 0 to
 * 1, 1/w for perspective-correct colours. */
typedef struct {
    float x, y, z, invW;
    float rgba[4];
} WindowVertex;

/* The pixels fragments may reach: the viewport within the picture, as
 * [x0, x1) × [y0, y1) in rows from the top. */
typedef struct {
    int x0, y0, x1, y1;
} Box;

static inline Box drawable(const SoftTarget *t)
{
    const int *vp = t->viewport;
    Box b = {vp[0], t->height - vp[1] - vp[3], vp[0] + vp[2], t->height - vp[1]};
    if (b.x0 < 0)
        b.x0 = 0;
    if (b.y0 < 0)
        b.y0 = 0;
    if (b.x1 > t->width)
        b.x1 = t->width;
    if (b.y1 > t->height)
        b.y1 = t->height;
    return b;
}

/* ---- Fragments ---- */

static inline uint32_t depthOf(float z)
{
    if (!(z > 0))
        return 0;
    if (z >= 1)
        return MOST_DEPTH;
    return (uint32_t)lrintf(z * (float)MOST_DEPTH);
}

/* A colour of 0 to 255 a channel as the picture's bytes, opaque. */
static inline void packColour(uint8_t *p, const float rgba[4])
{
    for (int k = 0; k < 3; ++k)
        p[k] = (uint8_t)lrintf(rgba[k] < 0 ? 0 : rgba[k] > 255 ? 255 : rgba[k]);
    p[3] = 255;
}

static inline int sameColour(const WindowVertex *a, const WindowVertex *b)
{
    return memcmp(a->rgba, b->rgba, sizeof a->rgba) == 0;
}

static inline int64_t snap(float a) { return (int64_t)llrintf(a * (float)SUBPIXEL); }

/* ---- Primitives in window coordinates ---- */

/* In soft_triangles.c. */
void softRasterTriangle(SoftTarget *t, const SoftDraw *d, const Box *box, const WindowVertex *v0,
                        const WindowVertex *v1, const WindowVertex *v2, int flat);

/* In soft_lines.c. */
void softRasterLine(SoftTarget *t, const SoftDraw *d, const WindowVertex *a, const WindowVertex *b);
void softRasterPoint(SoftTarget *t, const SoftDraw *d, const WindowVertex *p);

#endif

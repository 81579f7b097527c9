/* The software rasteriser's triangles: the pixel centres each covers by
 * GL's top-left fill rule, with depth and colour interpolated at each. */
#include "soft_raster_internal.h"

#include <stdint.h>
#include <string.h>

/* ---- Triangles ---- */

/* Whole pixels in a length of subpixel steps, rounded down and up (the
 * shift is a division by 256 rounded down, as a signed one shifts here). */
static int64_t floorSteps(int64_t a) { return a >> 8; }
static int64_t ceilSteps(int64_t a) { return -(-a >> 8); }

/* A triangle no wider than this many pixel centres finds each row's
 * centres by testing each one, with no division. */
enum { NARROW = 8 };

/* The centres [from, to] of row j within [i0, i1] inside every edge, where
 * e[k] is edge k at (i0, j) and step[k] its change from one centre to the
 * next: E = e + n step at the n-th centre is >= 0 inside (C's bias makes
 * an excluded edge -1). The centres inside all three are one run, as the
 * triangle is convex. */
static void rowInside(const int64_t e[3], const int64_t step[3], int64_t i0, int64_t i1, int64_t *from,
                      int64_t *to)
{
    int64_t first = i0, last = i1;
    if (i1 - i0 < NARROW) {
        int64_t e0 = e[0], e1 = e[1], e2 = e[2];
        first = i1 + 1;
        for (int64_t i = i0; i <= i1; ++i) {
            if ((e0 | e1 | e2) >= 0) { /* all three signs clear */
                first = i < first ? i : first;
                last = i;
            }
            e0 += step[0];
            e1 += step[1];
            e2 += step[2];
        }
        *from = first;
        *to = first <= i1 ? last : i0 - 1;
        return;
    }
    for (int k = 0; k < 3 && first <= last; ++k) {
        if (step[k] > 0) {
            if (e[k] < 0) {
                const int64_t n = i0 + (-e[k] + step[k] - 1) / step[k];
                first = n > first ? n : first;
            }
        } else if (step[k] < 0) {
            const int64_t n = e[k] < 0 ? i0 - 1 : i0 + e[k] / -step[k];
            last = n < last ? n : last;
        } else if (e[k] < 0) {
            last = first - 1;
        }
    }
    *from = first;
    *to = last;
}

/* A triangle that may cover a centre (coversNoCentre said otherwise);
 * flat when its three colours are the same. box: drawable(t). */
void softRasterTriangle(SoftTarget *t, const SoftDraw *d, const Box *box, const WindowVertex *v0,
                        const WindowVertex *v1, const WindowVertex *v2, int flat)
{
    const WindowVertex *v[3] = {v0, v1, v2};
    int64_t X[3], Y[3];
    for (int k = 0; k < 3; ++k) {
        X[k] = snap(v[k]->x);
        Y[k] = snap(v[k]->y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return;
    if (area < 0) {
        /* the same triangle turned the other way, so that inside is positive */
        const WindowVertex *s = v[1];
        v[1] = v[2];
        v[2] = s;
        int64_t sx = X[1], sy = Y[1];
        X[1] = X[2];
        Y[1] = Y[2];
        X[2] = sx;
        Y[2] = sy;
        area = -area;
    }
    int64_t least[2] = {X[0], Y[0]}, most[2] = {X[0], Y[0]};
    for (int k = 1; k < 3; ++k) {
        least[0] = X[k] < least[0] ? X[k] : least[0];
        least[1] = Y[k] < least[1] ? Y[k] : least[1];
        most[0] = X[k] > most[0] ? X[k] : most[0];
        most[1] = Y[k] > most[1] ? Y[k] : most[1];
    }
    /* the pixels whose centres (i + 1/2) lie within the bounds */
    int64_t i0 = ceilSteps(least[0] - SUBPIXEL / 2), i1 = floorSteps(most[0] - SUBPIXEL / 2);
    int64_t j0 = ceilSteps(least[1] - SUBPIXEL / 2), j1 = floorSteps(most[1] - SUBPIXEL / 2);
    if (i0 < box->x0) i0 = box->x0;
    if (j0 < box->y0) j0 = box->y0;
    if (i1 > box->x1 - 1) i1 = box->x1 - 1;
    if (j1 > box->y1 - 1) j1 = box->y1 - 1;
    if (i0 > i1 || j0 > j1)
        return;

    /* Edge k runs from vertex k+1 to k+2, and is 0 on it, positive inside:
     * E = A x + B y + C at a pixel's centre. GL's top edge (flat, inside
     * below it as GL's y runs up, above it in these rows) or a left edge
     * (inside to its right) keeps the centres on it. Each row's values at
     * its first centre follow from the last row's by B steps. */
    int64_t A[3], B[3], C[3], e[3], step[3], down[3];
    const int64_t px0 = i0 * SUBPIXEL + SUBPIXEL / 2, py0 = j0 * SUBPIXEL + SUBPIXEL / 2;
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        A[k] = -(Y[b] - Y[a]);
        B[k] = X[b] - X[a];
        const int keeps = A[k] > 0 || (A[k] == 0 && B[k] < 0);
        C[k] = -(A[k] * X[a] + B[k] * Y[a]) + (keeps ? 0 : -1);
        e[k] = A[k] * px0 + B[k] * py0 + C[k];
        step[k] = A[k] * SUBPIXEL;
        down[k] = B[k] * SUBPIXEL;
    }
    /* Depth and colour as planes over the unsnapped window position (made
     * at the first pixel covered, as most of a scene's triangles cover
     * none); colour through 1/w, as GL interpolates it. */
    const float fx0 = v[0]->x, fy0 = v[0]->y;
    const float z0 = v[0]->z, z1 = v[1]->z, z2 = v[2]->z;
    float gx[2] = {0, 0}, gy[2] = {0, 0};
    int planes = 0;
    uint32_t flatWord = 0;
    if (flat) {
        uint8_t rgba[4];
        packColour(rgba, v[0]->rgba);
        memcpy(&flatWord, rgba, 4);
    }
    const size_t width = (size_t)t->width;
    for (int64_t j = j0; j <= j1; ++j, e[0] += down[0], e[1] += down[1], e[2] += down[2]) {
        int64_t from, to;
        rowInside(e, step, i0, i1, &from, &to);
        if (from > to)
            continue;
        if (!planes) {
            const float e1x = v[1]->x - fx0, e1y = v[1]->y - fy0;
            const float e2x = v[2]->x - fx0, e2y = v[2]->y - fy0;
            const float det = e1x * e2y - e2x * e1y;
            if (det == 0)
                return;
            gx[0] = e2y / det;
            gx[1] = -e1y / det;
            gy[0] = -e2x / det;
            gy[1] = e1x / det;
            planes = 1;
        }
        /* b1 = gx[0] cx + gy[0] cy at the centre (cx, cy) from vertex 0,
         * b2 likewise, their row's part made once */
        const float cy = (float)j + 0.5f - fy0;
        const float rowB1 = gy[0] * cy, rowB2 = gy[1] * cy;
        uint32_t *depth = &t->depth[(size_t)j * width];
        uint32_t *colour = (uint32_t *)(void *)&t->rgba[(size_t)j * width * 4];
        if (flat && d->depthTest) {
            /* most of a scene's pixels: one colour, tested against depth */
            /* (float)i + 0.5f counted up by ones, each exact */
            const float gx0 = gx[0], gx1 = gx[1];
            float centre = (float)from + 0.5f;
            for (int i = (int)from, last = (int)to; i <= last; ++i, centre += 1) {
                const float cx = centre - fx0;
                const float b1 = gx0 * cx + rowB1, b2 = gx1 * cx + rowB2, b0 = 1 - b1 - b2;
                const uint32_t z = depthOf(b0 * z0 + b1 * z1 + b2 * z2);
                if (z < depth[i]) {
                    depth[i] = z;
                    colour[i] = flatWord;
                }
            }
            continue;
        }
        for (int64_t i = from; i <= to; ++i) {
            const float cx = (float)i + 0.5f - fx0;
            const float b1 = gx[0] * cx + rowB1, b2 = gx[1] * cx + rowB2, b0 = 1 - b1 - b2;
            if (d->depthTest) {
                const uint32_t z = depthOf(b0 * z0 + b1 * z1 + b2 * z2);
                if (!(z < depth[i]))
                    continue;
                depth[i] = z;
            }
            if (flat) {
                colour[i] = flatWord;
            } else {
                const float w0 = b0 * v[0]->invW, w1 = b1 * v[1]->invW, w2 = b2 * v[2]->invW;
                const float sum = w0 + w1 + w2;
                float rgba[4];
                for (int k = 0; k < 4; ++k)
                    rgba[k] = (w0 * v[0]->rgba[k] + w1 * v[1]->rgba[k] + w2 * v[2]->rgba[k]) / sum;
                packColour((uint8_t *)&colour[i], rgba);
            }
        }
    }
}

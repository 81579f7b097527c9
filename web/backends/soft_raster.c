/* GL's rasterisation of points, one-pixel lines and triangles into RGBA rows,
 * for the page where the browser offers no WebGL. Window coordinates here
 * run down from the picture's top row, as the rows are stored. */
#include "soft_raster.h"

#include <GL/gl.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

enum {
    SUBPIXEL = 256,          /* vertex positions are snapped to 1/256 pixel */
    MOST_DEPTH = 0xffffff,   /* a 24-bit depth buffer's 1 */
    CLIPPED_MOST = 9,        /* a triangle's vertices after six planes */
};

/* Clipping is against near and far and against a band far outside the
 * sides, which keeps window coordinates within the fixed-point range
 * without moving any edge that is seen. */
static const float GUARD_BAND = 8.0f;

void softResize(SoftTarget *target, int width, int height)
{
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    const size_t pixels = (size_t)width * (size_t)height;
    if (pixels > target->capacity) {
        size_t capacity = target->capacity;
        target->rgba = growArray(target->rgba, &capacity, pixels, 4);
        capacity = target->capacity;
        target->depth = growArray(target->depth, &capacity, pixels, sizeof(uint32_t));
        target->capacity = capacity;
    } else if (pixels <= target->capacity / 4) {
        /* A picture of a quarter or less of the pixels held gives the rest
         * back to the module's heap (a 4096 × 4096 canvas holds 128 MB);
         * sizes within a factor of four of each other keep what they have. */
        uint8_t *rgba = realloc(target->rgba, pixels * 4);
        uint32_t *depth = realloc(target->depth, pixels * sizeof(uint32_t));
        if (rgba)
            target->rgba = rgba;
        if (depth)
            target->depth = depth;
        if (rgba || depth) /* the smaller of the two is what is held */
            target->capacity = pixels;
    }
    target->width = width;
    target->height = height;
    target->viewport[0] = 0;
    target->viewport[1] = 0;
    target->viewport[2] = width;
    target->viewport[3] = height;
}

static uint8_t level(float c)
{
    if (!(c > 0))
        return 0;
    if (c >= 1)
        return 255;
    return (uint8_t)lrintf(c * 255.0f);
}

/* The first row of n words each word, the rest copies of the rows above:
 * a copy is much faster than a loop of stores in WebAssembly. */
static void fill(uint32_t *p, size_t n, size_t rows, uint32_t word)
{
    for (size_t i = 0; i < n; ++i)
        p[i] = word;
    for (size_t done = 1; done < rows;) {
        const size_t more = done < rows - done ? done : rows - done;
        memcpy(p + done * n, p, more * n * sizeof *p);
        done += more;
    }
}

void softClear(SoftTarget *target, unsigned mask, const float colour[4])
{
    const size_t width = (size_t)target->width, height = (size_t)target->height;
    if (mask & GL_COLOR_BUFFER_BIT) {
        const uint8_t rgba[4] = {level(colour[0]), level(colour[1]), level(colour[2]), 255};
        uint32_t word;
        memcpy(&word, rgba, 4);
        fill((uint32_t *)(void *)target->rgba, width, height, word);
    }
    if (mask & GL_DEPTH_BUFFER_BIT)
        fill(target->depth, width, height, MOST_DEPTH);
}

/* ---- Vertices through the matrix, the clip planes and the viewport ---- */

/* A vertex in clip coordinates with its colour (0 to 255 each). */
typedef struct {
    float c[4];
    float rgba[4];
} ClipVertex;

/* A vertex in window coordinates: x right and y down in pixels, z from 0 to
 * 1, 1/w for perspective-correct colours. */
typedef struct {
    float x, y, z, invW;
    float rgba[4];
} WindowVertex;

static ClipVertex toClip(const float *m, const Vertex *v)
{
    ClipVertex out;
    for (int r = 0; r < 4; ++r)
        out.c[r] = m[r] * v->x + m[4 + r] * v->y + m[8 + r] * v->z + m[12 + r];
    for (int k = 0; k < 4; ++k)
        out.rgba[k] = v->rgba[k];
    return out;
}

/* Signed distance of the vertex inside plane p: 0, 1 near and far; 2 to 5
 * the guard band's sides. */
static float inside(const ClipVertex *v, int p)
{
    const float w = v->c[3];
    switch (p) {
    case 0: return v->c[2] + w;
    case 1: return w - v->c[2];
    case 2: return GUARD_BAND * w - v->c[0];
    case 3: return GUARD_BAND * w + v->c[0];
    case 4: return GUARD_BAND * w - v->c[1];
    default: return GUARD_BAND * w + v->c[1];
    }
}

static ClipVertex between(const ClipVertex *a, const ClipVertex *b, float t)
{
    ClipVertex out;
    for (int k = 0; k < 4; ++k) {
        out.c[k] = a->c[k] + t * (b->c[k] - a->c[k]);
        out.rgba[k] = a->rgba[k] + t * (b->rgba[k] - a->rgba[k]);
    }
    return out;
}

/* The viewport's scale and offset from normalised device coordinates to
 * window coordinates (y down). */
typedef struct {
    float halfW, downHalfH, x, y;
} ViewScale;

static ViewScale viewScale(const SoftTarget *target)
{
    const int *vp = target->viewport;
    const float halfW = 0.5f * (float)vp[2], halfH = 0.5f * (float)vp[3];
    const ViewScale s = {halfW, -halfH, (float)vp[0] + halfW, (float)(target->height - vp[1]) - halfH};
    return s;
}

static WindowVertex toWindow(const SoftTarget *target, const ClipVertex *v)
{
    const ViewScale s = viewScale(target);
    const float invW = 1.0f / v->c[3];
    WindowVertex out;
    out.x = v->c[0] * invW * s.halfW + s.x;
    out.y = v->c[1] * invW * s.downHalfH + s.y;
    out.z = v->c[2] * invW * 0.5f + 0.5f;
    out.invW = invW;
    memcpy(out.rgba, v->rgba, sizeof out.rgba);
    return out;
}

/* The pixels fragments may reach: the viewport within the picture, as
 * [x0, x1) × [y0, y1) in rows from the top. */
typedef struct {
    int x0, y0, x1, y1;
} Box;

static Box drawable(const SoftTarget *t)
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

static uint32_t depthOf(float z)
{
    if (!(z > 0))
        return 0;
    if (z >= 1)
        return MOST_DEPTH;
    return (uint32_t)lrintf(z * (float)MOST_DEPTH);
}

/* A colour of 0 to 255 a channel as the picture's bytes, opaque. */
static void packColour(uint8_t *p, const float rgba[4])
{
    for (int k = 0; k < 3; ++k)
        p[k] = (uint8_t)lrintf(rgba[k] < 0 ? 0 : rgba[k] > 255 ? 255 : rgba[k]);
    p[3] = 255;
}

static void fragment(SoftTarget *t, const SoftDraw *d, int x, int y, float z, const float rgba[4])
{
    const size_t at = (size_t)y * (size_t)t->width + (size_t)x;
    if (d->depthTest) {
        const uint32_t depth = depthOf(z);
        if (!(depth < t->depth[at]))
            return;
        t->depth[at] = depth;
    }
    packColour(&t->rgba[at * 4], rgba);
}

static int sameColour(const WindowVertex *a, const WindowVertex *b)
{
    return memcmp(a->rgba, b->rgba, sizeof a->rgba) == 0;
}

/* ---- Triangles ---- */

static int64_t snap(float a) { return (int64_t)llrintf(a * (float)SUBPIXEL); }

/* Whole pixels in a length of subpixel steps, rounded down and up (the
 * shift is a division by 256 rounded down, as a signed one shifts here). */
static int64_t floorSteps(int64_t a) { return a >> 8; }
static int64_t ceilSteps(int64_t a) { return -(-a >> 8); }

/* Whether the triangle surely covers no pixel centre: most of a scene's
 * triangles are smaller than a pixel and cover none, told here from the
 * unsnapped positions (snapping moves them by half a step at most) before
 * anything else is made of them. */
static const float MARGIN = 1.0f / SUBPIXEL;

static int coversNoCentre(float x0, float y0, float x1, float y1, float x2, float y2)
{
    const float lx = fminf(x0, fminf(x1, x2)), hx = fmaxf(x0, fmaxf(x1, x2));
    const float ly = fminf(y0, fminf(y1, y2)), hy = fmaxf(y0, fmaxf(y1, y2));
    return ceilf(lx - 0.5f - MARGIN) > floorf(hx - 0.5f + MARGIN) ||
           ceilf(ly - 0.5f - MARGIN) > floorf(hy - 0.5f + MARGIN);
}

/* The same told from each vertex's own bounds, made once for the vertices
 * of a draw: ceilf(x - 0.5f - MARGIN) and floorf(x - 0.5f + MARGIN) rise
 * with x, so that of the least x is the least of the vertices', and so on;
 * for finite positions alone (where the least of two is either's). */
typedef struct {
    float x0, x1, y0, y1; /* the first and last column and row a centre may be in */
} CentreBounds;

static CentreBounds centreBounds(float x, float y)
{
    const CentreBounds b = {ceilf(x - 0.5f - MARGIN), floorf(x - 0.5f + MARGIN), ceilf(y - 0.5f - MARGIN),
                            floorf(y - 0.5f + MARGIN)};
    return b;
}

static float least3(float a, float b, float c)
{
    const float ab = a < b ? a : b;
    return ab < c ? ab : c;
}

static float most3(float a, float b, float c)
{
    const float ab = a > b ? a : b;
    return ab > c ? ab : c;
}

static int boundsCoverNoCentre(const CentreBounds *a, const CentreBounds *b, const CentreBounds *c)
{
    return least3(a->x0, b->x0, c->x0) > most3(a->x1, b->x1, c->x1) ||
           least3(a->y0, b->y0, c->y0) > most3(a->y1, b->y1, c->y1);
}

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
static void triangle(SoftTarget *t, const SoftDraw *d, const Box *box, const WindowVertex *v0,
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

/* ---- Lines ---- */

/* |x - cx| + |y - cy| at parameter s of the segment from a to b. */
static float diamondDistance(float ax, float ay, float bx, float by, float s, float cx, float cy)
{
    if (s < 0)
        s = 0;
    if (s > 1)
        s = 1;
    return fabsf(ax + s * (bx - ax) - cx) + fabsf(ay + s * (by - ay) - cy);
}

/* Whether the segment from a to b leaves the diamond |x - cx| + |y - cy| <
 * 1/2 of a pixel: it meets the diamond (the distance is least where the
 * segment crosses one of the diamond's axes, or at an end) and b is not
 * inside it. */
static int exitsDiamond(float ax, float ay, float bx, float by, float cx, float cy)
{
    if (diamondDistance(ax, ay, bx, by, 1, cx, cy) < 0.5f)
        return 0;
    float least = diamondDistance(ax, ay, bx, by, 0, cx, cy);
    if (bx != ax) {
        const float s = diamondDistance(ax, ay, bx, by, (cx - ax) / (bx - ax), cx, cy);
        least = s < least ? s : least;
    }
    if (by != ay) {
        const float s = diamondDistance(ax, ay, bx, by, (cy - ay) / (by - ay), cx, cy);
        least = s < least ? s : least;
    }
    return least < 0.5f;
}

/* The major axis's steps from a to b; on each, the one pixel of the minor
 * axis whose diamond the line crosses. Where the step's centre lies within
 * the segment, the pixel is drawn unless b is inside its diamond; at the
 * ends, if the segment leaves its diamond. */
static void line(SoftTarget *t, const SoftDraw *d, const WindowVertex *a, const WindowVertex *b)
{
    const float ax = (float)snap(a->x) / SUBPIXEL, ay = (float)snap(a->y) / SUBPIXEL;
    const float bx = (float)snap(b->x) / SUBPIXEL, by = (float)snap(b->y) / SUBPIXEL;
    const float dx = bx - ax, dy = by - ay;
    if (dx == 0 && dy == 0)
        return;
    const int xMajor = fabsf(dx) >= fabsf(dy);
    /* u along the major axis, w along the minor */
    const float au = xMajor ? ax : ay, aw = xMajor ? ay : ax;
    const float bu = xMajor ? bx : by, bw = xMajor ? by : bx;
    const float du = bu - au, dw = bw - aw;
    /* A line exactly between two pixels goes to the one GL's fill rule
     * gives the pixel-wide band it covers: a line along y to the left
     * pixel; one along x to the pixel whose centre its band's left or top
     * edge (GL's top, lower in these rows) meets. */
    const float nudge = 1.0f / (4 * SUBPIXEL);
    const float across = !xMajor ? -nudge : dx * dy >= 0 ? nudge : -nudge;
    const Box box = drawable(t);
    const int uLeast = xMajor ? box.x0 : box.y0, uMost = xMajor ? box.x1 : box.y1;
    const int wLeast = xMajor ? box.y0 : box.x0, wMost = xMajor ? box.y1 : box.x1;
    const float lo = du > 0 ? au : bu, hi = du > 0 ? bu : au;
    int k0 = (int)floorf(lo) - 1, k1 = (int)floorf(hi) + 1;
    if (k0 < uLeast)
        k0 = uLeast;
    if (k1 > uMost - 1)
        k1 = uMost - 1;
    const int flat = sameColour(a, b);
    for (int k = k0; k <= k1; ++k) {
        const float cu = (float)k + 0.5f;
        const float s = (cu - au) / du;
        const int m = (int)floorf(aw + s * dw + across);
        if (m < wLeast || m >= wMost)
            continue;
        const float cw = (float)m + 0.5f;
        const float cx = xMajor ? cu : cw, cy = xMajor ? cw : cu;
        const int drawn = s > 0 && s < 1 ? diamondDistance(ax, ay, bx, by, 1, cx, cy) >= 0.5f
                                         : exitsDiamond(ax, ay, bx, by, cx, cy);
        if (!drawn)
            continue;
        const float f = s < 0 ? 0 : s > 1 ? 1 : s;
        const float z = a->z + f * (b->z - a->z);
        float rgba[4];
        if (flat) {
            memcpy(rgba, a->rgba, sizeof rgba);
        } else {
            const float wa = (1 - f) * a->invW, wb = f * b->invW;
            for (int c = 0; c < 4; ++c)
                rgba[c] = (wa * a->rgba[c] + wb * b->rgba[c]) / (wa + wb);
        }
        fragment(t, d, xMajor ? k : m, xMajor ? m : k, z, rgba);
    }
}

/* ---- Points ---- */

/* The pixels whose centres lie in the square of the point size about the
 * point: of its edges, GL's right and top ones kept (the lower one in these
 * rows). */
static void point(SoftTarget *t, const SoftDraw *d, const WindowVertex *p)
{
    const float half = 0.5f * d->pointSize;
    const Box box = drawable(t);
    int i0 = (int)floorf(p->x - half - 0.5f) + 1, i1 = (int)floorf(p->x + half - 0.5f);
    int j0 = (int)ceilf(p->y - half - 0.5f), j1 = (int)ceilf(p->y + half - 0.5f) - 1;
    if (i0 < box.x0) i0 = box.x0;
    if (j0 < box.y0) j0 = box.y0;
    if (i1 > box.x1 - 1) i1 = box.x1 - 1;
    if (j1 > box.y1 - 1) j1 = box.y1 - 1;
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i)
            fragment(t, d, i, j, p->z, p->rgba);
}

/* ---- Primitives through the clip planes ---- */

static void clippedTriangle(SoftTarget *t, const SoftDraw *d, const Box *box, const ClipVertex in[3])
{
    ClipVertex a[CLIPPED_MOST], b[CLIPPED_MOST];
    ClipVertex *from = a, *to = b;
    int n = 3;
    memcpy(a, in, 3 * sizeof *in);
    for (int p = 0; p < 6 && n >= 3; ++p) {
        int out = 0;
        for (int k = 0; k < n; ++k) {
            const ClipVertex *u = &from[k], *v = &from[(k + 1) % n];
            const float du = inside(u, p), dv = inside(v, p);
            if (du >= 0)
                to[out++] = *u;
            if ((du >= 0) != (dv >= 0) && out < CLIPPED_MOST)
                to[out++] = between(u, v, du / (du - dv));
        }
        n = out;
        ClipVertex *s = from;
        from = to;
        to = s;
    }
    if (n < 3)
        return;
    WindowVertex w[CLIPPED_MOST];
    for (int k = 0; k < n; ++k)
        w[k] = toWindow(t, &from[k]);
    for (int k = 1; k + 1 < n; ++k) {
        if (!coversNoCentre(w[0].x, w[0].y, w[k].x, w[k].y, w[k + 1].x, w[k + 1].y))
            triangle(t, d, box, &w[0], &w[k], &w[k + 1], sameColour(&w[0], &w[k]) && sameColour(&w[0], &w[k + 1]));
    }
}

static void clippedLine(SoftTarget *t, const SoftDraw *d, const ClipVertex *a, const ClipVertex *b)
{
    float s0 = 0, s1 = 1;
    for (int p = 0; p < 6; ++p) {
        const float da = inside(a, p), db = inside(b, p);
        if (da < 0 && db < 0)
            return;
        if (da < 0)
            s0 = fmaxf(s0, da / (da - db));
        else if (db < 0)
            s1 = fminf(s1, da / (da - db));
    }
    if (s0 > s1)
        return;
    const ClipVertex u = between(a, b, s0), v = between(a, b, s1);
    const WindowVertex wu = toWindow(t, &u), wv = toWindow(t, &v);
    line(t, d, &wu, &wv);
}

/* The vertices a draw names, each through the matrix once: the planes it
 * is outside of (bits 0 to 5 as inside() numbers them, 6 to 9 the view
 * volume's sides, 10 and 11 as BEHIND and UNBOUNDED say) and, where it
 * needs no clipping, its window position and the bounds of the centres
 * about it. A vertex to be clipped is taken through the matrix
 * again, to the same clip coordinates. */
typedef struct {
    float x, y, z, invW;
    unsigned outside;
    CentreBounds centres;
} Transformed;

static struct {
    Transformed *v;
    size_t capacity;
} transformed;

enum {
    CLIPPING = 0x3f,
    VIEW_SIDES = 0x3c3, /* near, far and the sides at w */
    BEHIND = 0x400,     /* w not above 0 */
    UNBOUNDED = 0x800,  /* a window position not finite: no centre bounds */
};

/* The window vertex of a transformed one, with its colour. */
static WindowVertex windowOf(const Transformed *p, const Vertex *v)
{
    const WindowVertex out = {p->x, p->y, p->z, p->invW, {v->rgba[0], v->rgba[1], v->rgba[2], v->rgba[3]}};
    return out;
}

static int sameVertexColour(const Vertex *a, const Vertex *b)
{
    return memcmp(a->rgba, b->rgba, sizeof a->rgba) == 0;
}

/* Vertices least to most of v through the matrix m into tv (as toClip,
 * outsideOf and toWindow make them). */
static void transform(const SoftTarget *target, const float *m, const Vertex *v, uint32_t least, uint32_t most,
                      Transformed *tv)
{
    const ViewScale s = viewScale(target);
    for (uint32_t i = least; i <= most; ++i) {
        const Vertex *p = &v[i];
        const float c0 = m[0] * p->x + m[4] * p->y + m[8] * p->z + m[12];
        const float c1 = m[1] * p->x + m[5] * p->y + m[9] * p->z + m[13];
        const float c2 = m[2] * p->x + m[6] * p->y + m[10] * p->z + m[14];
        const float w = m[3] * p->x + m[7] * p->y + m[11] * p->z + m[15];
        const float band = GUARD_BAND * w;
        const unsigned outside =
            (unsigned)(c2 + w < 0) | (unsigned)(w - c2 < 0) << 1 | (unsigned)(band - c0 < 0) << 2 |
            (unsigned)(band + c0 < 0) << 3 | (unsigned)(band - c1 < 0) << 4 | (unsigned)(band + c1 < 0) << 5 |
            (unsigned)(c0 > w) << 6 | (unsigned)(c0 < -w) << 7 | (unsigned)(c1 > w) << 8 |
            (unsigned)(c1 < -w) << 9 | (unsigned)!(w > 0) << 10;
        Transformed *out = &tv[i];
        out->outside = outside;
        if (!(outside & CLIPPING)) {
            const float invW = 1.0f / w;
            out->x = c0 * invW * s.halfW + s.x;
            out->y = c1 * invW * s.downHalfH + s.y;
            out->z = c2 * invW * 0.5f + 0.5f;
            out->invW = invW;
            if (out->x - out->x == 0 && out->y - out->y == 0)
                out->centres = centreBounds(out->x, out->y);
            else
                out->outside |= UNBOUNDED;
        }
    }
}

void softDrawIndexed(SoftTarget *target, const SoftDraw *draw, const Vertex *v,
                     const uint32_t *index, size_t count)
{
    if (count == 0)
        return;
    uint32_t least = index[0], most = index[0];
    for (size_t k = 1; k < count; ++k) {
        least = index[k] < least ? index[k] : least;
        most = index[k] > most ? index[k] : most;
    }
    const size_t span = (size_t)(most - least) + 1;
    transformed.v = growArray(transformed.v, &transformed.capacity, span, sizeof *transformed.v);
    Transformed *tv = transformed.v - least;
    transform(target, draw->matrix, v, least, most, tv);
    const Box box = drawable(target);
    if (draw->mode == GL_TRIANGLES) {
        for (size_t k = 0; k + 2 < count; k += 3) {
            const uint32_t ia = index[k], ib = index[k + 1], ic = index[k + 2];
            const Transformed *a = &tv[ia], *b = &tv[ib], *c = &tv[ic];
            if (a->outside & b->outside & c->outside & VIEW_SIDES)
                continue; /* wholly outside one side of the view volume */
            const unsigned either = a->outside | b->outside | c->outside;
            if (!(either & CLIPPING)) {
                if (!(either & UNBOUNDED) ? boundsCoverNoCentre(&a->centres, &b->centres, &c->centres)
                                          : coversNoCentre(a->x, a->y, b->x, b->y, c->x, c->y))
                    continue;
                const WindowVertex wa = windowOf(a, &v[ia]), wb = windowOf(b, &v[ib]), wc = windowOf(c, &v[ic]);
                triangle(target, draw, &box, &wa, &wb, &wc,
                         sameVertexColour(&v[ia], &v[ib]) && sameVertexColour(&v[ia], &v[ic]));
            } else {
                const ClipVertex in[3] = {toClip(draw->matrix, &v[ia]), toClip(draw->matrix, &v[ib]),
                                          toClip(draw->matrix, &v[ic])};
                clippedTriangle(target, draw, &box, in);
            }
        }
    } else if (draw->mode == GL_LINES) {
        for (size_t k = 0; k + 1 < count; k += 2) {
            const uint32_t ia = index[k], ib = index[k + 1];
            const Transformed *a = &tv[ia], *b = &tv[ib];
            if (a->outside & b->outside & VIEW_SIDES)
                continue;
            if (!((a->outside | b->outside) & CLIPPING)) {
                const WindowVertex wa = windowOf(a, &v[ia]), wb = windowOf(b, &v[ib]);
                line(target, draw, &wa, &wb);
            } else {
                const ClipVertex ca = toClip(draw->matrix, &v[ia]), cb = toClip(draw->matrix, &v[ib]);
                clippedLine(target, draw, &ca, &cb);
            }
        }
    } else if (draw->mode == GL_POINTS) {
        /* A point whose centre is outside the view volume is not drawn. */
        for (size_t k = 0; k < count; ++k) {
            const Transformed *p = &tv[index[k]];
            if (!(p->outside & (VIEW_SIDES | BEHIND))) {
                const WindowVertex w = windowOf(p, &v[index[k]]);
                point(target, draw, &w);
            }
        }
    }
}

void softDrawRuns(SoftTarget *target, const Run *runs, size_t runCount, const float *matrices,
                  const Vertices *frameVertices, const Vertices *store)
{
    for (size_t i = 0; i < runCount; ++i) {
        const Run *run = &runs[i];
        if (run->clear) {
            softClear(target, run->clearMask, run->clearColour);
            continue;
        }
        const Vertices *from = run->source == STORED_VERTICES ? store : frameVertices;
        const SoftDraw draw = {run->mode, &matrices[16 * (size_t)run->matrix], run->depthTest,
                               run->pointSize};
        softDrawIndexed(target, &draw, from->v, &from->index[run->first], run->count);
    }
}

/* GL's rasterisation of points, one-pixel lines and triangles into RGBA rows,
 * for the page where the browser offers no WebGL: the picture, its clears and
 * the draws, whose vertices go through the matrix, the clip planes and the
 * viewport to soft_triangles.c and soft_lines.c. Window coordinates here
 * run down from the picture's top row, as the rows are stored. */
#include "soft_raster_internal.h"

#include <GL/gl.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>

enum {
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

/* ---- Triangles that surely cover no centre ---- */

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
            softRasterTriangle(t, d, box, &w[0], &w[k], &w[k + 1],
                               sameColour(&w[0], &w[k]) && sameColour(&w[0], &w[k + 1]));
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
    softRasterLine(t, d, &wu, &wv);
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
                softRasterTriangle(target, draw, &box, &wa, &wb, &wc,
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
                softRasterLine(target, draw, &wa, &wb);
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
                softRasterPoint(target, draw, &w);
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

/* The software rasteriser's one-pixel lines, by GL's diamond-exit rule, and
 * its points, the squares of the point size; fragment by fragment. */
#include "soft_raster_internal.h"

#include <math.h>
#include <string.h>

/* ---- Fragments ---- */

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
void softRasterLine(SoftTarget *t, const SoftDraw *d, const WindowVertex *a, const WindowVertex *b)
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
void softRasterPoint(SoftTarget *t, const SoftDraw *d, const WindowVertex *p)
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

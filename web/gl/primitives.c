/* GL's ten primitives taken apart into lists of points, lines and
 * triangles, each part given once it is whole. */
#include "primitives.h"

#include <GL/gl.h>

int primitiveKnown(unsigned mode) { return mode <= GL_POLYGON; }

unsigned primitiveKind(unsigned mode)
{
    switch (mode) {
    case GL_POINTS:
        return GL_POINTS;
    case GL_LINES:
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        return GL_LINES;
    default:
        return GL_TRIANGLES;
    }
}

void primitiveBegin(Primitive *p, unsigned mode)
{
    *p = (Primitive){.mode = mode};
}

static int put(uint32_t out[6], int n, uint32_t a, uint32_t b, uint32_t c)
{
    out[n] = a;
    out[n + 1] = b;
    out[n + 2] = c;
    return n + 3;
}

int primitiveVertex(Primitive *p, uint32_t v, uint32_t out[6])
{
    const size_t i = p->count++;
    const uint32_t *last = p->last; /* last[2] the vertex before v */
    int n = 0;
    switch (p->mode) {
    case GL_POINTS:
        out[n++] = v;
        break;
    case GL_LINES:
        if (i % 2 == 1) {
            out[n++] = last[2];
            out[n++] = v;
        }
        break;
    case GL_LINE_STRIP:
    case GL_LINE_LOOP:
        if (i >= 1) {
            out[n++] = last[2];
            out[n++] = v;
        }
        break;
    case GL_TRIANGLES:
        if (i % 3 == 2)
            n = put(out, n, last[1], last[2], v);
        break;
    case GL_TRIANGLE_STRIP:
        /* Every other triangle turned, so that all face the same way. */
        if (i >= 2)
            n = i % 2 ? put(out, n, last[2], last[1], v) : put(out, n, last[1], last[2], v);
        break;
    case GL_TRIANGLE_FAN:
    case GL_POLYGON:
        if (i >= 2)
            n = put(out, n, p->first, last[2], v);
        break;
    case GL_QUADS:
        /* Quad a b c d as a b c, then a c d. */
        if (i % 4 == 3) {
            n = put(out, n, last[0], last[1], last[2]);
            n = put(out, n, last[0], last[2], v);
        }
        break;
    case GL_QUAD_STRIP:
        /* Quad a b d c of the strip a b c d as the triangle strip's pair a b c, c b d. */
        if (i >= 3 && i % 2 == 1) {
            n = put(out, n, last[0], last[1], last[2]);
            n = put(out, n, last[2], last[1], v);
        }
        break;
    default:
        break;
    }
    if (i == 0)
        p->first = v;
    p->last[0] = p->last[1];
    p->last[1] = p->last[2];
    p->last[2] = v;
    return n;
}

int primitiveEnd(const Primitive *p, uint32_t out[2])
{
    if (p->mode != GL_LINE_LOOP || p->count < 2)
        return 0;
    out[0] = p->last[2];
    out[1] = p->first;
    return 2;
}

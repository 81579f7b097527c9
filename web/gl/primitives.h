/* GL's primitives as the points, lines and triangles they are made of, in
 * GL's order: plain C, no GL calls, so that it builds and is tested on the
 * desktop too. */
#ifndef WEB_PRIMITIVES_H
#define WEB_PRIMITIVES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The primitive between glBegin and glEnd: its GL mode, how many vertices
 * it has had, its first (a fan's or polygon's centre, a loop's start), and
 * the last three, newest last. */
typedef struct {
    unsigned mode;
    size_t count;
    uint32_t first, last[3];
} Primitive;

/* Whether mode is one of GL's ten primitives. */
int primitiveKnown(unsigned mode);

/* What mode is drawn as: GL's number of points, lines or triangles. */
unsigned primitiveKind(unsigned mode);

void primitiveBegin(Primitive *p, unsigned mode);

/* Vertex v (its number where it is kept) added: the indices of the whole
 * points, lines or triangles it completes written to out, their number
 * returned (at most 6). A part GL would leave incomplete gives none. */
int primitiveVertex(Primitive *p, uint32_t v, uint32_t out[6]);

/* glEnd: the line that closes a loop, in out; the number of indices. */
int primitiveEnd(const Primitive *p, uint32_t out[2]);

#ifdef __cplusplus
}
#endif

#endif

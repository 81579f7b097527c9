/* The store of kept shapes: a hash table of keys (FNV-1a, open addressing)
 * over pieces of vertices in one array, and the quadrics' state. */
#include "shape_store.h"

#include <GL/glu.h>

#include <stdlib.h>
#include <string.h>

void storeInit(ShapeStore *s)
{
    memset(s, 0, sizeof *s);
    s->limit = (size_t)1 << 20;
}

void storeRelease(ShapeStore *s)
{
    free(s->vertices.v);
    free(s->vertices.index);
    free(s->pieces.v);
    storeInit(s);
}

/* Reads padding bytes as well as fields, so a key that was not zeroed first could miss its own
   entry. Sizes 0.0 and -0.0 differ in bytes and so count as two keys. */
static uint32_t hashOf(const ShapeKey *key)
{
    const uint8_t *b = (const uint8_t *)key;
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < sizeof *key; ++i)
        h = (h ^ b[i]) * 16777619u;
    return h;
}

/* The key's entry, made if it is new; NULL if a quarter of the table
 * searched from its hash finds neither it nor room. */
static Shape *lookup(ShapeStore *s, const ShapeKey *key)
{
    /* At most 256 of the 1024 slots are tried, wrapping from 1023 to 0. */
    for (uint32_t i = hashOf(key) % STORE_SHAPES, n = 0; n < STORE_SHAPES / 4;
         i = (i + 1) % STORE_SHAPES, ++n) {
        Shape *shape = &s->shapes[i];
        /* Entries are never freed singly, so an unused slot proves the key is not further along.
           The slot stays unused until storeDraw sets its status; until then another key may take
           it over. */
        if (shape->status == SHAPE_UNUSED) {
            shape->key = *key;
            return shape;
        }
        if (sameBytes(&shape->key, key, sizeof *key))
            return shape;
    }
    return NULL;
}

static QuadricState *quadricState(ShapeStore *s, const void *quadric)
{
    QuadricState *free = NULL;
    for (int i = 0; i < STORE_QUADRICS; ++i) {
        if (s->quadrics[i].quadric == quadric)
            return &s->quadrics[i];
        /* The first free slot is only remembered, since the quadric's own entry may lie beyond one
           freed by a deletion. */
        if (free == NULL && s->quadrics[i].quadric == NULL)
            free = &s->quadrics[i];
    }
    if (free)
        *free = (QuadricState){quadric, GLU_FILL, GLU_OUTSIDE};
    return free;
}

void storeQuadricStyle(ShapeStore *s, const void *quadric, unsigned style)
{
    QuadricState *q = quadricState(s, quadric);
    if (q)
        q->style = style;
}

void storeQuadricOrientation(ShapeStore *s, const void *quadric, unsigned orientation)
{
    QuadricState *q = quadricState(s, quadric);
    if (q)
        q->orientation = orientation;
}

void storeQuadricDeleted(ShapeStore *s, const void *quadric)
{
    for (int i = 0; i < STORE_QUADRICS; ++i) {
        /* A later quadric at the same address thus starts again from GLU's defaults. */
        if (s->quadrics[i].quadric == quadric)
            s->quadrics[i].quadric = NULL;
    }
}

int storeQuadricKey(ShapeStore *s, ShapeKey *key, int shape, const void *quadric)
{
    memset(key, 0, sizeof *key);
    key->shape = shape;
    const QuadricState *q = quadricState(s, quadric);
    if (q == NULL)
        return 0;
    key->style = q->style;
    key->orientation = q->orientation;
    return 1;
}

void storeGlutKey(ShapeKey *key, int shape, double size, int count0, int count1)
{
    memset(key, 0, sizeof *key);
    key->shape = shape;
    key->sizes[0] = size;
    key->counts[0] = count0;
    key->counts[1] = count1;
}

ShapeDrawn storeDraw(ShapeStore *s, Recorder *r, ShapeKey *key, ShapeDrawer draw, void *context)
{
    /* Kept vertices carry their colour, so this must precede the lookup: a red and a blue sphere
       are two entries. */
    memcpy(key->rgba, r->rgba, sizeof key->rgba);
    Shape *shape = r->inside || r->capture.active ? NULL : lookup(s, key);
    if (shape && shape->status == SHAPE_KEPT) {
        for (uint32_t i = 0; i < shape->pieceCount; ++i) {
            const Piece *piece = &s->pieces.v[shape->firstPiece + i];
            recorderDrawStored(r, piece->kind, piece->first, piece->count);
        }
        return DRAWN_FROM_STORE;
    }
    /* Tested after the replay above, so a full store still serves the shapes it has kept. */
    if (!shape || shape->status == SHAPE_NOT_KEPT || s->full) {
        draw(key, context);
        return DRAWN_BY_LIBRARY;
    }
    recorderCaptureBegin(r, &s->vertices, &s->pieces);
    draw(key, context);
    size_t firstPiece;
    if (!recorderCaptureEnd(r, &firstPiece)) {
        shape->status = SHAPE_NOT_KEPT;
        return DRAWN_BY_LIBRARY;
    }
    /* Checked only after the drawing, so the last shape may overrun the limit. Its status stays
       unused. */
    if (s->vertices.count > s->limit) {
        /* Drawn this frame from the store's vertices; kept no longer. */
        s->full = 1;
        return DRAWN_BY_LIBRARY;
    }
    shape->status = SHAPE_KEPT;
    shape->firstPiece = (uint32_t)firstPiece;
    /* With firstPiece 5 and 7 pieces now, the shape owns 2: pieces 5 and 6. */
    shape->pieceCount = (uint32_t)(s->pieces.count - firstPiece);
    return DRAWN_AND_KEPT;
}

/* Must wait until the frame is drawn, because its runs still refer to the store's indices. */
void storeFrameDrawn(ShapeStore *s)
{
    if (!s->full)
        return;
    memset(s->shapes, 0, sizeof s->shapes);
    /* Only the counts are reset; the arrays stay allocated for refilling. */
    s->vertices.count = 0;
    s->vertices.indexCount = 0;
    s->pieces.count = 0;
    ++s->generation;
    s->full = 0;
}

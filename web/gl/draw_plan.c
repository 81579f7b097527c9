/* The plan of a frame's draws: the runs' vertices copied once with the slot
 * of their matrix, so that a stretch of runs of one kind is one draw. */
#include "draw_plan.h"

#include <GL/gl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Callers must store the returned pointer over the old one, since realloc may move the block and
   leave pointers into it dangling. needed is the total number of elements, not the number to add:
   with a capacity of 1024 and 3000 needed, the size doubles to 2048, then 4096. Added elements are
   uninitialised. */
void *growArray(void *array, size_t *capacity, size_t needed, size_t size)
{
    if (needed <= *capacity)
        return array;
    size_t next = *capacity ? *capacity : 1024;
    while (next < needed)
        next *= 2;
    void *grown = realloc(array, next * size);
    if (grown == NULL) {
        fprintf(stderr, "the frame's drawing does not fit in the module's memory\n");
        abort();
    }
    *capacity = next;
    return grown;
}

int sameBytes(const void *a, const void *b, size_t size)
{
    const unsigned char *p = a, *q = b;
    size_t i = 0;
    for (; i + sizeof(uint64_t) <= size; i += sizeof(uint64_t)) {
        uint64_t x, y;
        /* Copied out rather than read through a cast pointer, as neither address need be aligned
           for a uint64_t. */
        memcpy(&x, p + i, sizeof x);
        memcpy(&y, q + i, sizeof y);
        if (x != y)
            return 0;
    }
    /* The last bytes short of a word: of 20 bytes, two words cover 16 and this loop the other 4. */
    for (; i < size; ++i) {
        if (p[i] != q[i])
            return 0;
    }
    return 1;
}

/* Two runs that the same plan draws: the clear colour and mask are read
 * when the frame is drawn. */
static int sameRun(const Run *a, const Run *b)
{
    /* Two clears match whatever their other fields hold; a clear never matches a draw. */
    if (a->clear || b->clear)
        return a->clear == b->clear;
    /* The matrix is compared by number, not by its 16 floats, so a plan still fits when only the
       matrices' values have moved. */
    return a->mode == b->mode && a->source == b->source && a->first == b->first &&
        a->count == b->count && a->matrix == b->matrix && a->depthTest == b->depthTest &&
        (a->mode != GL_POINTS || a->pointSize == b->pointSize);
}

/* The counts are compared first, so both arrays hold the bytes then read, and empty arrays, whose
   pointers may be null, are not touched. */
static int sameVertices(const Vertices *a, const Vertices *b)
{
    return a->count == b->count && a->indexCount == b->indexCount &&
        (a->count == 0 || sameBytes(a->v, b->v, a->count * sizeof(Vertex))) &&
        (a->indexCount == 0 || sameBytes(a->index, b->index, a->indexCount * sizeof(uint32_t)));
}

int planFits(const Plan *plan, const Run *runs, size_t runCount, const Vertices *frameVertices,
             unsigned storeGeneration)
{
    /* Equal run counts also keep the loop below within both arrays. */
    if (plan->runCount != runCount || plan->storeGeneration != storeGeneration)
        return 0;
    for (size_t i = 0; i < runCount; ++i) {
        if (!sameRun(&plan->runs[i], &runs[i]))
            return 0;
    }
    return sameVertices(&plan->frameVertices, frameVertices);
}

/* A deep copy that reuses the memory already held, so the source may change afterwards without
   altering what planFits compares against. */
static void copyVertices(Vertices *to, const Vertices *from)
{
    to->v = growArray(to->v, &to->capacity, from->count, sizeof(Vertex));
    to->index = growArray(to->index, &to->indexCapacity, from->indexCount, sizeof(uint32_t));
    if (from->count)
        memcpy(to->v, from->v, from->count * sizeof(Vertex));
    if (from->indexCount)
        memcpy(to->index, from->index, from->indexCount * sizeof(uint32_t));
    to->count = from->count;
    to->indexCount = from->indexCount;
}

static void addStep(Plan *plan, Step step)
{
    plan->steps = growArray(plan->steps, &plan->stepCapacity, plan->stepCount + 1, sizeof *plan->steps);
    plan->steps[plan->stepCount++] = step;
}

/* The run's vertices, those from the least to the greatest it names, copied
 * with their slot; its indices, made to count in the copy, added. */
static void copyRun(Plan *plan, const Run *run, const Vertices *from, uint8_t slot)
{
    /* The run must have at least one index, as index[0] is read at once; makePlan skips empty
       runs. */
    const uint32_t *index = &from->index[run->first];
    uint32_t least = index[0], greatest = index[0];
    for (uint32_t k = 1; k < run->count; ++k) {
        if (index[k] < least)
            least = index[k];
        if (index[k] > greatest)
            greatest = index[k];
    }
    const size_t base = plan->count;
    /* Indices 10, 12, 11 give least 10 and n 3; with base 100 they become 100, 102, 101. Vertices
       within the range that no index names are copied too. */
    const size_t n = (size_t)(greatest - least) + 1;
    plan->v = growArray(plan->v, &plan->capacity, base + n, sizeof *plan->v);
    for (size_t k = 0; k < n; ++k) {
        const Vertex *v = &from->v[least + k];
        plan->v[base + k] = (SlottedVertex){v->x, v->y, v->z,
                                            {v->rgba[0], v->rgba[1], v->rgba[2], v->rgba[3]},
                                            {slot, 0, 0, 0}};
    }
    plan->count += n;
    plan->index = growArray(plan->index, &plan->indexCapacity, plan->indexCount + run->count,
                            sizeof *plan->index);
    for (uint32_t k = 0; k < run->count; ++k)
        plan->index[plan->indexCount++] = (uint32_t)(index[k] - least + base);
}

void makePlan(Plan *plan, const Run *runs, size_t runCount, const Vertices *frameVertices,
              const Vertices *store, unsigned storeGeneration, int slots)
{
    plan->runs = growArray(plan->runs, &plan->runCapacity, runCount, sizeof *plan->runs);
    if (runCount)
        memcpy(plan->runs, runs, runCount * sizeof *runs);
    plan->runCount = runCount;
    copyVertices(&plan->frameVertices, frameVertices);
    plan->storeGeneration = storeGeneration;
    /* Only the counts return to 0; the arrays keep their capacity for the new plan. */
    plan->stepCount = plan->count = plan->indexCount = 0;

    /* The matrices step of the chunk open, and the draw a like run may
     * join, as indices: steps move as they grow. */
    const size_t none = SIZE_MAX;
    size_t chunk = none, draw = none;
    for (size_t i = 0; i < runCount; ++i) {
        const Run *run = &runs[i];
        if (run->clear) {
            addStep(plan, (Step){.kind = STEP_CLEAR, .run = (uint32_t)i});
            /* A later run must not join a draw made before the clear, or it would be drawn too
               early. The chunk stays open, as a clear leaves the matrices alone. */
            draw = none;
            continue;
        }
        if (run->count == 0)
            continue;
        /* The subtraction is unsigned, so a matrix numbered below the chunk's first wraps to a
           huge value and opens a new chunk too. With 8 slots and first 5, matrix 12 fits as slot 7
           and 13 does not. The slot is stored in a byte, so slots must be at most 256. */
        if (chunk == none || run->matrix - plan->steps[chunk].first >= (uint32_t)slots) {
            chunk = plan->stepCount;
            addStep(plan, (Step){.kind = STEP_MATRICES, .first = run->matrix, .count = 1});
            draw = none;
        }
        const uint32_t slot = run->matrix - plan->steps[chunk].first;
        /* The chunk reaches to the highest slot used, gaps included: matrices 5 and 7 make a count
           of 3. */
        if (slot + 1 > plan->steps[chunk].count)
            plan->steps[chunk].count = slot + 1;
        const Step *last = draw == none ? NULL : &plan->steps[draw];
        /* The matrix is not compared, as each copied vertex carries its own slot. */
        if (last == NULL || last->mode != run->mode || last->depthTest != run->depthTest ||
            (run->mode == GL_POINTS && last->pointSize != run->pointSize)) {
            draw = plan->stepCount;
            /* first is taken before copyRun appends this run's indices; count starts at 0 and is
               added to below, for new and joined draws alike. */
            addStep(plan, (Step){.kind = STEP_DRAW, .first = (uint32_t)plan->indexCount,
                                 .mode = run->mode, .pointSize = run->pointSize,
                                 .depthTest = run->depthTest});
        }
        copyRun(plan, run, run->source == STORED_VERTICES ? store : frameVertices, (uint8_t)slot);
        plan->steps[draw].count += run->count;
    }
}

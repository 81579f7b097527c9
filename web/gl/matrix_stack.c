/* The modelview and projection stacks with Mesa's arithmetic: the same
 * products, in the same order, and the same shortcuts where a matrix is
 * known to keep 0 0 0 1 as its bottom row. */
#include "matrix_stack.h"

#include <GL/gl.h>

#include <math.h>
#include <string.h>

/* Keeps two stacks of float matrices and applies each GL matrix call to the top of the one
   matrixMode picked last. Beside each matrix sits a flag in general that says whether its bottom
   row may differ from 0 0 0 1, and multiplyTop reads it to choose between the full and the short
   product. matrixStacksInit has to run first, since the other calls multiply or copy what is
   already on top. A call that can fail tests its arguments or the depth first and returns a GL
   error with the stacks untouched. */
static const Matrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

/* Columns lie one after another: row 1, column 3 is element 3 * 4 + 1 = 13, the y of a
   translation. */
#define AT(p, row, col) (p)[(col) * 4 + (row)]

void matrixStacksInit(MatrixStacks *s)
{
    /* Zeroing also sets both depths to 0, picks modelview and clears the flags. Levels above the
       first need no identity, because matrixPush fills a level before it is used. */
    memset(s, 0, sizeof *s);
    s->stack[0][0] = identity;
    s->stack[1][0] = identity;
}

const Matrix *matrixTop(const MatrixStacks *s, unsigned glMode)
{
    const int i = glMode == GL_PROJECTION ? 1 : 0;
    return &s->stack[i][s->depth[i]];
}

static Matrix *top(MatrixStacks *s) { return &s->stack[s->mode][s->depth[s->mode]]; }
static unsigned char *general(MatrixStacks *s) { return &s->general[s->mode][s->depth[s->mode]]; }

/* Row by row, each row of a read before it is written, so p may be a. */
static void product4(float *p, const float *a, const float *b)
{
    for (int i = 0; i < 4; ++i) {
        /* p must not be b: each row of the result reads all of b, so writing row 0 would spoil the
           rows after it. */
        const float ai0 = AT(a, i, 0), ai1 = AT(a, i, 1), ai2 = AT(a, i, 2), ai3 = AT(a, i, 3);
        for (int j = 0; j < 4; ++j)
            AT(p, i, j) = ai0 * AT(b, 0, j) + ai1 * AT(b, 1, j) + ai2 * AT(b, 2, j) +
                ai3 * AT(b, 3, j);
    }
}

/* Both bottom rows 0 0 0 1: their terms are left out. */
static void product34(float *p, const float *a, const float *b)
{
    for (int i = 0; i < 3; ++i) {
        const float ai0 = AT(a, i, 0), ai1 = AT(a, i, 1), ai2 = AT(a, i, 2), ai3 = AT(a, i, 3);
        for (int j = 0; j < 3; ++j)
            AT(p, i, j) = ai0 * AT(b, 0, j) + ai1 * AT(b, 1, j) + ai2 * AT(b, 2, j);
        /* b's corner element is 1, so ai3 is added as it is. */
        AT(p, i, 3) = ai0 * AT(b, 0, 3) + ai1 * AT(b, 1, 3) + ai2 * AT(b, 2, 3) + ai3;
    }
    AT(p, 3, 0) = 0;
    AT(p, 3, 1) = 0;
    AT(p, 3, 2) = 0;
    AT(p, 3, 3) = 1;
}

void matrixProduct(Matrix *out, const Matrix *a, const Matrix *b)
{
    /* Worked out in a local because product4 lets its result overlay a but not b. */
    Matrix r;
    product4(r.m, a->m, b->m);
    *out = r;
}

/* The top times m, on the right; m's bottom row is 0 0 0 1 unless
 * mGeneral. */
static void multiplyTop(MatrixStacks *s, const float *m, int mGeneral)
{
    /* The flag is raised before it is tested and is not lowered here, so one general factor keeps
       later products on this entry in the full form. */
    if (mGeneral)
        *general(s) = 1;
    if (*general(s))
        product4(top(s)->m, top(s)->m, m);
    else
        product34(top(s)->m, top(s)->m, m);
}

unsigned matrixMode(MatrixStacks *s, unsigned glMode)
{
    switch (glMode) {
    case GL_MODELVIEW:
        s->mode = 0;
        return 0;
    case GL_PROJECTION:
        s->mode = 1;
        return 0;
    default:
        return GL_INVALID_ENUM;
    }
}

unsigned matrixLoadIdentity(MatrixStacks *s)
{
    *top(s) = identity;
    *general(s) = 0;
    return 0;
}

unsigned matrixPush(MatrixStacks *s)
{
    int *d = &s->depth[s->mode];
    /* Depth counts from 0, so 31 pushes succeed and the one at depth 31 is refused. */
    if (*d + 1 >= MATRIX_STACK_DEPTH)
        return GL_STACK_OVERFLOW;
    s->stack[s->mode][*d + 1] = s->stack[s->mode][*d];
    /* The flag travels with its matrix; otherwise one left from an earlier push to this level
       would choose the product. */
    s->general[s->mode][*d + 1] = s->general[s->mode][*d];
    ++*d;
    return 0;
}

unsigned matrixPop(MatrixStacks *s)
{
    if (s->depth[s->mode] == 0)
        return GL_STACK_UNDERFLOW;
    --s->depth[s->mode];
    return 0;
}

unsigned matrixLoad(MatrixStacks *s, const float m[16])
{
    /* Mesa keeps the matrix, and what it knows of it, when it is the same. */
    if (memcmp(top(s)->m, m, sizeof top(s)->m) != 0) {
        /* Bytes are compared, so -0 in place of 0 counts as a change. A new matrix is marked
           general without a look at its bottom row. */
        memcpy(top(s)->m, m, sizeof top(s)->m);
        *general(s) = 1;
    }
    return 0;
}

unsigned matrixMultiply(MatrixStacks *s, const float m[16])
{
    multiplyTop(s, m, 1);
    return 0;
}

unsigned matrixTranslate(MatrixStacks *s, float x, float y, float z)
{
    float *m = top(s)->m;
    /* Multiplying by a translation on the right changes the last column alone. After a scale by 2,
       moving x by 3 adds 2 * 3 = 6 here. */
    m[12] = m[0] * x + m[4] * y + m[8] * z + m[12];
    m[13] = m[1] * x + m[5] * y + m[9] * z + m[13];
    m[14] = m[2] * x + m[6] * y + m[10] * z + m[14];
    m[15] = m[3] * x + m[7] * y + m[11] * z + m[15];
    return 0;
}

unsigned matrixScale(MatrixStacks *s, float x, float y, float z)
{
    float *m = top(s)->m;
    /* A scale on the right multiplies whole columns, and the fourth stays as it is. */
    for (int row = 0; row < 4; ++row) {
        m[row] *= x;
        m[4 + row] *= y;
        m[8 + row] *= z;
    }
    return 0;
}

unsigned matrixRotate(MatrixStacks *s, float angle, float x, float y, float z)
{
    if (angle == 0.0f)
        return 0;
    /* The angle's radians in double, then rounded to float, as Mesa has it. */
    const float sine = sinf((float)(angle * M_PI / 180.0));
    const float c = cosf((float)(angle * M_PI / 180.0));
    Matrix r = identity;
    float *m = r.m;
    /* About a single axis only the sign of its component counts, so (0, 0, 5) turns as (0, 0, 1)
       does and nothing is normalised. */
    if (x == 0 && y == 0 && z != 0) {
        AT(m, 0, 0) = c;
        AT(m, 1, 1) = c;
        AT(m, 0, 1) = z < 0 ? sine : -sine;
        AT(m, 1, 0) = z < 0 ? -sine : sine;
    } else if (x == 0 && z == 0 && y != 0) {
        AT(m, 0, 0) = c;
        AT(m, 2, 2) = c;
        AT(m, 0, 2) = y < 0 ? -sine : sine;
        AT(m, 2, 0) = y < 0 ? sine : -sine;
    } else if (y == 0 && z == 0 && x != 0) {
        AT(m, 1, 1) = c;
        AT(m, 2, 2) = c;
        AT(m, 1, 2) = x < 0 ? sine : -sine;
        AT(m, 2, 1) = x < 0 ? -sine : sine;
    } else {
        /* An all-zero axis ends up here too, and has to leave before the divisions. */
        const float length = sqrtf(x * x + y * y + z * z);
        if (length <= 1.0e-4f)
            return 0;
        x /= length;
        y /= length;
        z /= length;
        const float xx = x * x, yy = y * y, zz = z * z;
        const float xy = x * y, yz = y * z, zx = z * x;
        const float xs = x * sine, ys = y * sine, zs = z * sine;
        const float k = 1.0f - c;
        AT(m, 0, 0) = (k * xx) + c;
        AT(m, 0, 1) = (k * xy) - zs;
        AT(m, 0, 2) = (k * zx) + ys;
        AT(m, 1, 0) = (k * xy) + zs;
        AT(m, 1, 1) = (k * yy) + c;
        AT(m, 1, 2) = (k * yz) - xs;
        AT(m, 2, 0) = (k * zx) - ys;
        AT(m, 2, 1) = (k * yz) + xs;
        AT(m, 2, 2) = (k * zz) + c;
    }
    multiplyTop(s, m, 0);
    return 0;
}

unsigned matrixOrtho(MatrixStacks *s, double left, double right, double bottom, double top_,
                     double nearVal, double farVal)
{
    /* Equal planes would divide by zero below. */
    if (left == right || bottom == top_ || nearVal == farVal)
        return GL_INVALID_VALUE;
    const float l = (float)left, r = (float)right, b = (float)bottom, t = (float)top_;
    const float n = (float)nearVal, f = (float)farVal;
    Matrix o = identity;
    /* With left 0 and right 800 the scale is 0.0025 and the offset -1, so x = 0 goes to -1 and x =
       800 to 1. */
    AT(o.m, 0, 0) = 2.0f / (r - l);
    AT(o.m, 0, 3) = -(r + l) / (r - l);
    AT(o.m, 1, 1) = 2.0f / (t - b);
    AT(o.m, 1, 3) = -(t + b) / (t - b);
    /* Negative because the view looks down -z: with near 1 and far 3, z = -1 goes to -1 and z = -3
       to 1. */
    AT(o.m, 2, 2) = -2.0f / (f - n);
    AT(o.m, 2, 3) = -(f + n) / (f - n);
    multiplyTop(s, o.m, 0);
    return 0;
}

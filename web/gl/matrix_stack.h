/* The GL layer's modelview and projection stacks: plain C, no GL calls, each
 * call computed as Mesa computes it, in float, so that the matrices are the
 * desktop's to the bit. */
#ifndef WEB_MATRIX_STACK_H
#define WEB_MATRIX_STACK_H

#ifdef __cplusplus
extern "C" {
#endif

/* A column-major 4 x 4 matrix, as GL stores one. */
typedef struct {
    float m[16];
} Matrix;

/* GL's least depth of the modelview and projection stacks, Mesa's own. */
enum { MATRIX_STACK_DEPTH = 32 };

/* Each stack's matrices and whether each may have a bottom row other than
 * 0 0 0 1 (then a product takes all four of its rows, as Mesa's does). */
typedef struct {
    Matrix stack[2][MATRIX_STACK_DEPTH];
    unsigned char general[2][MATRIX_STACK_DEPTH];
    int depth[2];
    int mode; /* 0 modelview, 1 projection */
} MatrixStacks;

/* Both stacks one deep, holding the identity; the modelview current. */
void matrixStacksInit(MatrixStacks *s);

/* The top of the stack of GL_MODELVIEW or GL_PROJECTION (else modelview). */
const Matrix *matrixTop(const MatrixStacks *s, unsigned glMode);

/* out = a × b in full, as GL multiplies 4 x 4 matrices; out may be a or b. */
void matrixProduct(Matrix *out, const Matrix *a, const Matrix *b);

/* Each returns GL's error for the call (0, GL_INVALID_ENUM, GL_INVALID_VALUE,
 * GL_STACK_OVERFLOW, GL_STACK_UNDERFLOW); a call with an error changes
 * nothing. GL_TEXTURE is refused: nothing the programs draw is textured. */
unsigned matrixMode(MatrixStacks *s, unsigned glMode);
unsigned matrixLoadIdentity(MatrixStacks *s);
unsigned matrixPush(MatrixStacks *s);
unsigned matrixPop(MatrixStacks *s);
unsigned matrixLoad(MatrixStacks *s, const float m[16]);
unsigned matrixMultiply(MatrixStacks *s, const float m[16]);
unsigned matrixTranslate(MatrixStacks *s, float x, float y, float z);
unsigned matrixScale(MatrixStacks *s, float x, float y, float z);
/* angle in degrees about (x, y, z); no change for a zero angle or an axis
 * of length 1e-4 or less, as in Mesa. */
unsigned matrixRotate(MatrixStacks *s, float angle, float x, float y, float z);
/* Compared in double, as GL's arguments are, and computed in float. */
unsigned matrixOrtho(MatrixStacks *s, double left, double right, double bottom, double top,
                     double nearVal, double farVal);

#ifdef __cplusplus
}
#endif

#endif

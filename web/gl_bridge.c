/* The GL calls of the browser build that Emscripten 3.1.6's emulation gets
 * wrong, passed on in a form it draws right. */
#include "gl_bridge.h"

/* The real entry point, which the bridge's own macro stands for elsewhere. */
#undef glBegin

void webBegin(GLenum mode)
{
    /* A convex polygon's fan and a quad strip's triangle strip, over the
     * same vertices in the same order, cover the same triangles. */
    switch (mode) {
    case GL_QUAD_STRIP:
        mode = GL_TRIANGLE_STRIP;
        break;
    case GL_POLYGON:
        mode = GL_TRIANGLE_FAN;
        break;
    default:
        break;
    }
    glBegin(mode);
}

void webDropNormal3f(GLfloat x, GLfloat y, GLfloat z)
{
    (void)x;
    (void)y;
    (void)z;
}

static GLsizei componentBytes(GLenum type)
{
    switch (type) {
    case GL_SHORT:
        return 2;
    case GL_DOUBLE:
        return 8;
    default:
        return 4; /* GL_INT and GL_FLOAT */
    }
}

void webVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer)
{
    /* Stride 0 means tightly packed: the same array, said outright. */
    if (stride == 0)
        stride = size * componentBytes(type);
    glVertexPointer(size, type, stride, pointer);
}

void webDropNormalPointer(GLenum type, GLsizei stride, const void *pointer)
{
    (void)type;
    (void)stride;
    (void)pointer;
}

void webEnableClientState(GLenum array)
{
    if (array != GL_NORMAL_ARRAY)
        glEnableClientState(array);
}

void webDisableClientState(GLenum array)
{
    if (array != GL_NORMAL_ARRAY)
        glDisableClientState(array);
}

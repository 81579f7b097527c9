/* The GL calls of the browser build that Emscripten 3.1.6's emulation gets
 * wrong, passed on in a form it draws right. */
#include <GL/gl.h>

void webBegin(GLenum mode);
void webDropNormal3f(GLfloat x, GLfloat y, GLfloat z);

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

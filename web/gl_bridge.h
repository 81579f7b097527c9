/* Forced into every source of the browser build that draws, ahead of its own
 * includes: what Emscripten's fixed-function emulation cannot draw is handed
 * to it in a form it can (see gl_bridge.c). */
#pragma once

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

/* glBegin, with quad strips drawn as triangle strips and polygons as
 * triangle fans: the same triangles, in modes the emulation knows. */
void webBegin(GLenum mode);

/* Takes GLU's normals, which the emulation would interleave wrongly with the
 * vertices; nothing is lit, so normals never change the picture. */
void webDropNormal3f(GLfloat x, GLfloat y, GLfloat z);

/* glVertexPointer with a tightly packed array's stride spelled out, which
 * the emulation takes as one interleaved array. */
void webVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer);
/* The normal array is left out as the normals are (see webDropNormal3f). */
void webDropNormalPointer(GLenum type, GLsizei stride, const void *pointer);
void webEnableClientState(GLenum array);
void webDisableClientState(GLenum array);

#ifdef __cplusplus
}
#endif

#define glBegin webBegin

/* Forced into every source of the browser build that draws, ahead of its own
 * includes: the fixed-function GL calls of the programs, GLU's quadrics and
 * look-at and freeglut's shapes are routed to the build's own
 * fixed-function layer (entry points in gl_bridge.c), which draws them
 * through a backend (WebGL, by Emscripten's plain bindings), and the
 * programs' calls of GLU's and freeglut's shapes to the layer's store of
 * shapes already drawn. */
#pragma once

#include <GL/gl.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Matrices: the modelview and projection stacks, in float as GL keeps them
 * (GL_TEXTURE is refused). */
void webMatrixMode(GLenum mode);
void webLoadIdentity(void);
void webPushMatrix(void);
void webPopMatrix(void);
void webLoadMatrixf(const GLfloat *m);
void webMultMatrixf(const GLfloat *m);
void webMultMatrixd(const GLdouble *m);
void webTranslatef(GLfloat x, GLfloat y, GLfloat z);
void webTranslated(GLdouble x, GLdouble y, GLdouble z);
void webRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z);
void webRotated(GLdouble angle, GLdouble x, GLdouble y, GLdouble z);
void webScalef(GLfloat x, GLfloat y, GLfloat z);
void webScaled(GLdouble x, GLdouble y, GLdouble z);
void webOrtho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top,
              GLdouble nearVal, GLdouble farVal);

/* Immediate mode: points, lines, triangles, strips, fans, quads, quad strips
 * and convex polygons, in the current colour. */
void webBegin(GLenum mode);
void webEnd(void);
void webVertex3f(GLfloat x, GLfloat y, GLfloat z);
void webVertex3fv(const GLfloat *v);
void webColor3f(GLfloat r, GLfloat g, GLfloat b);
void webColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void webColor4fv(const GLfloat *c);
/* Nothing is lit or textured, so normals and texture coordinates never
 * change the picture: taken and dropped. */
void webNormal3f(GLfloat x, GLfloat y, GLfloat z);
void webNormal3fv(const GLfloat *v);
void webTexCoord2f(GLfloat s, GLfloat t);

/* Client vertex arrays (the vertex array alone is read, of three floats a
 * vertex; indices of GL_UNSIGNED_SHORT). */
void webEnableClientState(GLenum array);
void webDisableClientState(GLenum array);
void webVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer);
void webNormalPointer(GLenum type, GLsizei stride, const void *pointer);
void webTexCoordPointer(GLint size, GLenum type, GLsizei stride, const void *pointer);
void webDrawArrays(GLenum mode, GLint first, GLsizei count);
void webDrawElements(GLenum mode, GLsizei count, GLenum type, const void *indices);

/* State: point size, the depth test, clearing, the viewport. */
void webPointSize(GLfloat size);
void webEnable(GLenum cap);
void webDisable(GLenum cap);
void webClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void webClear(GLbitfield mask);
void webViewport(GLint x, GLint y, GLsizei width, GLsizei height);
/* The current colour and the matrices; other names are WebGL's. */
void webGetFloatv(GLenum name, GLfloat *values);

/* The frame recorded so far goes to WebGL: at glFlush, glFinish, the swap,
 * and when the display handler returns (the browser shows the canvas when
 * the task that drew it ends). */
void webFlush(void);
void webFinish(void);
void webSwapBuffers(void);
void webDisplayFunc(void (*display)(void));

/* GLU's quadrics and freeglut's shapes, drawn by the libraries the first
 * time for each set of arguments, colour and draw style, and from the
 * vertices kept then each time after. The quadric's draw style and
 * orientation are followed as they are set. */
#ifdef __cplusplus
class GLUquadric; /* as GLU's header declares it */
#else
typedef struct GLUquadric GLUquadric;
#endif
void webQuadricDrawStyle(GLUquadric *quadric, GLenum style);
void webQuadricOrientation(GLUquadric *quadric, GLenum orientation);
void webDeleteQuadric(GLUquadric *quadric);
void webCylinder(GLUquadric *quadric, GLdouble base, GLdouble top, GLdouble height,
                 GLint slices, GLint stacks);
void webDisk(GLUquadric *quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops);
void webPartialDisk(GLUquadric *quadric, GLdouble inner, GLdouble outer, GLint slices,
                    GLint loops, GLdouble start, GLdouble sweep);
void webSphere(GLUquadric *quadric, GLdouble radius, GLint slices, GLint stacks);
void webSolidCube(double size);
void webWireCube(double size);
void webSolidSphere(double radius, GLint slices, GLint stacks);
void webWireSphere(double radius, GLint slices, GLint stacks);
void webSolidTeapot(double size);
void webWireTeapot(double size);

#ifdef __cplusplus
}
#endif

#define glMatrixMode webMatrixMode
#define glLoadIdentity webLoadIdentity
#define glPushMatrix webPushMatrix
#define glPopMatrix webPopMatrix
#define glLoadMatrixf webLoadMatrixf
#define glMultMatrixf webMultMatrixf
#define glMultMatrixd webMultMatrixd
#define glTranslatef webTranslatef
#define glTranslated webTranslated
#define glRotatef webRotatef
#define glRotated webRotated
#define glScalef webScalef
#define glScaled webScaled
#define glOrtho webOrtho
#define glBegin webBegin
#define glEnd webEnd
#define glVertex3f webVertex3f
#define glVertex3fv webVertex3fv
#define glColor3f webColor3f
#define glColor4f webColor4f
#define glColor4fv webColor4fv
#define glNormal3f webNormal3f
#define glNormal3fv webNormal3fv
#define glTexCoord2f webTexCoord2f
#define glEnableClientState webEnableClientState
#define glDisableClientState webDisableClientState
#define glVertexPointer webVertexPointer
#define glNormalPointer webNormalPointer
#define glTexCoordPointer webTexCoordPointer
#define glDrawArrays webDrawArrays
#define glDrawElements webDrawElements
#define glPointSize webPointSize
#define glEnable webEnable
#define glDisable webDisable
#define glClearColor webClearColor
#define glClear webClear
#define glViewport webViewport
#define glGetFloatv webGetFloatv
#define glFlush webFlush
#define glFinish webFinish
#define glutSwapBuffers webSwapBuffers
#define glutDisplayFunc webDisplayFunc

/* Not in the libraries' own sources, which define the real shapes. */
#ifndef WEB_LIBRARY_SOURCE
#define gluQuadricDrawStyle webQuadricDrawStyle
#define gluQuadricOrientation webQuadricOrientation
#define gluDeleteQuadric webDeleteQuadric
#define gluCylinder webCylinder
#define gluDisk webDisk
#define gluPartialDisk webPartialDisk
#define gluSphere webSphere
#define glutSolidCube webSolidCube
#define glutWireCube webWireCube
#define glutSolidSphere webSolidSphere
#define glutWireSphere webWireSphere
#define glutSolidTeapot webSolidTeapot
#define glutWireTeapot webWireTeapot
#endif

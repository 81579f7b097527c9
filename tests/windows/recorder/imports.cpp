// The import slots of the GL entry points the recorder defines. MinGW's gl.h
// declares them dllimport, so the scene code calls through __imp_NAME; slots
// defined here point those calls at the recorder before the linker would
// take them from opengl32's import library. Compiled with _GDI32_, which
// drops dllimport from the declarations.
#include <GL/gl.h>

#define RECORDED(name) decltype(&name) __imp_##name = &name;

extern "C" {

RECORDED(glClear)
RECORDED(glClearColor)
RECORDED(glEnable)
RECORDED(glMatrixMode)
RECORDED(glLoadIdentity)
RECORDED(glPushMatrix)
RECORDED(glPopMatrix)
RECORDED(glTranslatef)
RECORDED(glRotatef)
RECORDED(glScalef)
RECORDED(glColor3f)
RECORDED(glBegin)
RECORDED(glEnd)
RECORDED(glVertex3f)
RECORDED(glPointSize)
RECORDED(glFlush)
RECORDED(glViewport)
RECORDED(glOrtho)

}  // extern "C"

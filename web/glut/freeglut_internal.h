/* Stands in for freeglut's internal header when its shape files
 * (fg_geometry.c, fg_teapot.c) are built for the browser, where Emscripten's
 * own GLUT keeps the window: forced in ahead of them, it takes the real
 * header's include guard and gives those two files the little state they
 * read. With no current window they draw through the GL 1.1 client arrays. */
#ifndef FREEGLUT_INTERNAL_H
#define FREEGLUT_INTERNAL_H

#include <GL/freeglut.h>

#include <stddef.h>

typedef struct {
    GLint attribute_v_coord, attribute_v_normal, attribute_v_texture;
} SFG_WindowGL;

typedef struct {
    GLboolean VisualizeNormals;
} SFG_WindowState;

typedef struct {
    SFG_WindowGL Window;
    SFG_WindowState State;
} SFG_Window;

typedef struct {
    SFG_Window *CurrentWindow; /* always null here */
} SFG_Structure;

typedef struct {
    GLboolean Initialised;
    GLboolean HasOpenGL20;
} SFG_State;

extern SFG_Structure fgStructure;
extern SFG_State fgState;

void fgError(const char *fmt, ...);
void fgWarning(const char *fmt, ...);

#define FREEGLUT_EXIT_IF_NOT_INITIALISED(string) \
    if (!fgState.Initialised)                    \
        fgError("Function <%s> called without first calling 'glutInit'.", (string));

#endif

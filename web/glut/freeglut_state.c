/* The state and error functions that freeglut's shape files read, for the
 * browser build where Emscripten's GLUT owns the window and the loop. */
#include "freeglut_internal.h"
#include "fg_gl2.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

/* Shapes are only drawn from a display handler, after glutInit. */
SFG_Structure fgStructure = {NULL};
SFG_State fgState = {GL_TRUE, GL_FALSE};

/* The GL 2.0 buffer entry points of the shape files' shader path, which runs
 * only with a current freeglut window; there never is one. */
FGH_PFNGLGENBUFFERSPROC fghGenBuffers = NULL;
FGH_PFNGLDELETEBUFFERSPROC fghDeleteBuffers = NULL;
FGH_PFNGLBINDBUFFERPROC fghBindBuffer = NULL;
FGH_PFNGLBUFFERDATAPROC fghBufferData = NULL;
FGH_PFNGLENABLEVERTEXATTRIBARRAYPROC fghEnableVertexAttribArray = NULL;
FGH_PFNGLDISABLEVERTEXATTRIBARRAYPROC fghDisableVertexAttribArray = NULL;
FGH_PFNGLVERTEXATTRIBPOINTERPROC fghVertexAttribPointer = NULL;

static void report(const char *kind, const char *fmt, va_list args)
{
    fprintf(stderr, "freeglut %s: ", kind);
    vfprintf(stderr, fmt, args);
    fputc('\n', stderr);
}

void fgError(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    report("error", fmt, args);
    va_end(args);
    abort();
}

void fgWarning(const char *fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    report("warning", fmt, args);
    va_end(args);
}

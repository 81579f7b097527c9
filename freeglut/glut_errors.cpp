// freeglut's error function for the programs; see glut_errors.h.
#include "glut_errors.h"

#include "viewer/command_line.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

StartWatch watched;

// freeglut returns from fgError into its own half-done work when an error
// function is set, so this one must not return.
[[noreturn]] void onGlutError(const char *format, va_list args)
{
    if (watched.refusedCommandLine) {
        std::fprintf(stderr, "%s\n", watched.refusedCommandLine->c_str());
        std::exit(badCommandLineStatus);
    }
    std::fprintf(stderr, "freeglut (%s): ", watched.program.c_str());
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::exit(1);
}

}  // namespace

void watchGlutErrors(const StartWatch &watch)
{
    watched = watch;
    glutInitErrorFunc(onGlutError);
}

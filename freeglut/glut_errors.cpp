// freeglut's error function for the programs; see glut_errors.h.
#include "glut_errors.h"

#include "viewer/command_line.h"

#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

StartWatch watched;

// The program ends here without the exit handlers: freeglut's own would
// destroy a half-made window and context, and the X server's refusal of that
// would add a second line, and a false one, to the one true line.
[[noreturn]] void endNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// freeglut returns from fgError into its own half-done work when an error
// function is set, so this one must not return.
[[noreturn]] void onGlutError(const char *format, va_list args)
{
    if (watched.refusedCommandLine) {
        std::fprintf(stderr, "%s\n", watched.refusedCommandLine->c_str());
        endNow(badCommandLineStatus);
    }
    std::fprintf(stderr, "freeglut (%s): ", watched.program.c_str());
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    endNow(1);
}

}  // namespace

void watchGlutErrors(const StartWatch &watch)
{
    watched = watch;
    glutInitErrorFunc(onGlutError);
}

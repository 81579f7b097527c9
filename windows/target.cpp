// The Windows programs' watch over their start: freeglut's errors, and no
// display name taken from X's DISPLAY; the manual is the read-me in the ZIP.
#include "freeglut/glut_errors.h"

#include <cstdlib>

void watchTarget(const StartWatch &watch)
{
    // Wine hands the Unix environment's DISPLAY (":0") to a Windows program,
    // and freeglut takes it for a display device's name, which CreateDC
    // refuses, with a warning of a bad '-display' parameter. A Windows
    // program draws on the desktop it runs on: the name is dropped from the
    // program's own environment before glutInit reads it. A -display given
    // on the command line still goes to freeglut.
    _putenv("DISPLAY=");
    watchGlutErrors(watch);
}

std::string manualPlace(const std::string &)
{
    return "README.txt, beside the program";
}

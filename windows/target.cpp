// The Windows programs' watch over their start: freeglut's errors; the
// manual is the read-me in the ZIP.
#include "freeglut/glut_errors.h"

void watchTarget(const StartWatch &watch)
{
    watchGlutErrors(watch);
}

std::string manualPlace(const std::string &)
{
    return "README.txt, beside the program";
}

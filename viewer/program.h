// The programs' main: the command line answered or refused, then the viewer.
#pragma once

#include "frame.h"
#include "viewer_facts_table.h"

// --help and --version answered with status 0 before GLUT starts; the whole
// command line then goes to glutInit; an argument it could not use ends the
// program with a line naming it and status 2, before any window opens.
int runProgram(int argc, char **argv, const ViewerSettings &settings, const facts::Viewer &table);

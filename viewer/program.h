// The programs' main: the command line answered or refused, then the viewer.
#pragma once

#include "frame.h"
#include "viewer_facts_table.h"

// A command line GLUT could not use ends the program with a line naming the
// argument and status 2, before GLUT starts (so with no display too); then
// --help and --version are answered with status 0; else the whole command
// line goes to glutInit, and an argument it left is refused as before.
int runProgram(int argc, char **argv, const ViewerSettings &settings, const facts::Viewer &table);

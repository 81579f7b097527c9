// freeglut's fatal errors as the programs report them, on the targets that
// build on freeglut (linux/, windows/).
#pragma once

#include "viewer/target.h"

// Installs freeglut's error function (glutInitErrorFunc, before glutInit):
// a command line GLUT stops on is reported with the watch's line and the
// bad-command-line status; any other error as freeglut words it, status 1.
void watchGlutErrors(const StartWatch &watch);

/* Forced into freeglut's shape files in the browser build, after
 * gl_bridge.h. Emscripten's emulation copies separate vertex and normal
 * arrays into one buffer only as far as the first draw's index count, so a
 * shape drawn in several strips (the sphere) reads stale vertices in its
 * later strips. Without the normal array, and with the vertex array's
 * stride given, it draws from the vertex array itself. */
#pragma once

#include "gl_bridge.h"

#define glVertexPointer webVertexPointer
#define glNormalPointer webDropNormalPointer
#define glEnableClientState webEnableClientState
#define glDisableClientState webDisableClientState

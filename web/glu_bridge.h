/* Forced into GLU's quadric source in the browser build, after gl_bridge.h:
 * its normals are left out (see webDropNormal3f). */
#pragma once

#include "gl_bridge.h"

#define glNormal3f webDropNormal3f

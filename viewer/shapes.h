// Drawing pieces both scenes use.
#pragma once

// A solid GLUT cube in the current colour with its edges drawn in black over
// it; leaves the colour black.
void outlinedCube(double size);

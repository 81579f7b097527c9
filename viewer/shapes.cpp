// Drawing pieces both scenes use.
#include "shapes.h"

#include <GL/glut.h>

void outlinedCube(double size)
{
    glutSolidCube(size);
    glColor3f(0.0f, 0.0f, 0.0f);
    glutWireCube(size);
}

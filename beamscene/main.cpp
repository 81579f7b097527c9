// beamscene: the beam scene under an orbiting camera.
#include "beamscene.h"

int main(int argc, char **argv)
{
    return runViewer(argc, argv, beamscene::settings);
}

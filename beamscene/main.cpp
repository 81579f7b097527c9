// beamscene: the beam scene under an orbiting camera.
#include "beamscene.h"
#include "viewer/program.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv, beamscene::settings, facts::beamscene);
}

// blockscene: the block scene under an orbiting camera.
#include "blockscene.h"
#include "viewer/program.h"

int main(int argc, char **argv)
{
    return runProgram(argc, argv, blockscene::settings, facts::blockscene);
}

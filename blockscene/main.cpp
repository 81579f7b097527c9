// blockscene: the block scene under an orbiting camera.
#include "blockscene.h"

int main(int argc, char **argv)
{
    return runViewer(argc, argv, blockscene::settings);
}

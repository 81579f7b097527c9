// viewer_picture: the harness's comparison of pictures on the command line,
// for the checks written in shell (tests/packaging/check-snapshot); its usage and
// output are pictureCommand's (image.h).
#include "image.h"

#include <string>
#include <vector>

int main(int argc, char **argv)
{
    return window_harness::pictureCommand(std::vector<std::string>(argv + 1, argv + argc), "viewer_picture");
}

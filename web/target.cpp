// The browser's programs have no command line and no window system of their
// own to watch; the page holds their keys in place of a manual.
#include "viewer/target.h"

void watchTarget(const StartWatch &) {}

std::string manualPlace(const std::string &)
{
    return "";
}

// The Linux programs' watch over their start and their X connection: freeglut's
// errors, X's errors, a window destroyed by another client and a lost server
// each told in one line, status 1, in place of Xlib's dump of the failed
// request; the window's names; and where the manual is.
#include "freeglut/glut_errors.h"
#include "manual_place.h"
#include "window_identity.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string program;

// Xlib's handlers may not call back into Xlib to talk to the server, and the
// libraries' exit handlers would: the program ends at once.
int onXError(Display *display, XErrorEvent *error)
{
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fflush(stdout);
    std::fprintf(stderr,
                 "%s: the X server refused request %d.%d on its window (%s); "
                 "was the window destroyed by another program?\n",
                 program.c_str(), error->request_code, error->minor_code, text);
    std::_Exit(1);
}

int onXConnectionLost(Display *display)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s: lost the connection to the X server %s\n", program.c_str(),
                 DisplayString(display));
    std::_Exit(1);
}

}  // namespace

// freeglut ignores the DestroyNotify of its own window, and after the
// UnmapNotify before it draws nothing more, so a program whose window another
// client destroyed between two frames would run on for ever with no window
// (one that is mid-frame hears of it as a refused request). The program
// stands in for Xlib's XNextEvent, which freeglut's library calls through the
// dynamic linker, as for XMapWindow (window_identity.cpp). freeglut destroys
// its window only on the way out, after its last event.
extern "C" int XNextEvent(Display *display, XEvent *event)
{
    using Next = int (*)(Display *, XEvent *);
    static const Next xlibNext = reinterpret_cast<Next>(xlibsOwn("XNextEvent"));
    const int result = xlibNext(display, event);
    // The window's own notice, not one of a child's to its parent.
    if (event->type == DestroyNotify && event->xdestroywindow.event == event->xdestroywindow.window) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s: the window was destroyed by another program\n", program.c_str());
        std::_Exit(1);
    }
    return result;
}

void watchTarget(const StartWatch &watch)
{
    program = watch.program;
    watchGlutErrors(watch);
    nameWindows(watch.program, watch.windowClass);
    XSetErrorHandler(onXError);
    XSetIOErrorHandler(onXConnectionLost);
}

std::string manualPlace(const std::string &name)
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "";
    return manualPlaceFor(executable.parent_path().string(), name,
                          ManualFolders{VIEWERS_INSTALLED_MANUALS, VIEWERS_BUILT_MANUALS},
                          [](const std::string &path) {
                              std::error_code e;
                              return std::filesystem::is_regular_file(path, e);
                          });
}

// The window's class, process and icon; see window_identity.h. freeglut sets
// none of WM_CLASS or _NET_WM_ICON, and _NET_WM_PID only under a window
// manager found at glutInit, and it maps its window inside glutCreateWindow,
// where a window manager reads what it will show. So the program stands in
// for Xlib's XMapWindow, which freeglut's library calls through the dynamic
// linker: the executable's own definition comes first in the lookup, and it
// sets the properties on the window, then maps it with Xlib's own.
#include "window_identity.h"

#include "window_icon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::string instanceName, className;
bool named = false;  // nameWindows was called

void setIdentity(Display *display, Window window)
{
    // Xlib's XClassHint takes writable strings, which it only reads.
    std::vector<char> instance(instanceName.begin(), instanceName.end());
    std::vector<char> windowClass(className.begin(), className.end());
    instance.push_back('\0');
    windowClass.push_back('\0');
    XClassHint hint{instance.data(), windowClass.data()};
    XSetClassHint(display, window, &hint);

    // A process id names a process on one machine only: the two go together.
    char host[HOST_NAME_MAX + 1] = "";
    if (gethostname(host, sizeof host) == 0) {
        host[HOST_NAME_MAX] = '\0';
        char *hosts[] = {host};
        XTextProperty machine;
        if (XStringListToTextProperty(hosts, 1, &machine)) {
            XSetWMClientMachine(display, window, &machine);
            XFree(machine.value);
        }
        const unsigned long pid = static_cast<unsigned long>(getpid());
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char *>(&pid), 1);
    }

    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(windowIcon),
                    static_cast<int>(windowIconLength));
}

}  // namespace

void nameWindows(const std::string &instance, const std::string &windowClass)
{
    instanceName = instance;
    className = windowClass;
    named = true;
}

void *xlibsOwn(const char *function)
{
    void *own = dlsym(RTLD_NEXT, function);
    if (own == nullptr) {
        std::fprintf(stderr, "%s: Xlib's %s is not to be found\n", instanceName.c_str(), function);
        std::_Exit(1);
    }
    return own;
}

extern "C" int XMapWindow(Display *display, Window window)
{
    using Map = int (*)(Display *, Window);
    static const Map xlibMap = reinterpret_cast<Map>(xlibsOwn("XMapWindow"));
    // Top-level windows only: the programs make no other, but a menu or a
    // sub-window would be no window a desktop shows in its list.
    if (named) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, window, &root, &parent, &children, &count)) {
            if (children)
                XFree(children);
            if (parent == root)
                setIdentity(display, window);
        }
    }
    return xlibMap(display, window);
}

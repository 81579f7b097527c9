// The Linux programs' window as a desktop knows it: its class and instance
// (WM_CLASS), its process (_NET_WM_PID, WM_CLIENT_MACHINE) and its icon
// (_NET_WM_ICON), set on freeglut's window just before freeglut maps it.
#pragma once

#include <string>

// Called before glutCreateWindow: instance is the name the program was
// started by, windowClass the name its launcher gives (StartupWMClass).
void nameWindows(const std::string &instance, const std::string &windowClass);

// Xlib's own definition of a function the program stands in for (as for
// XMapWindow here and XNextEvent in x_watch.cpp), the next in the dynamic
// linker's lookup; the program ends with a line if there is none.
void *xlibsOwn(const char *function);

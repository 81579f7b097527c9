// The Linux programs' window as a desktop knows it: its class and instance
// (WM_CLASS), its process (_NET_WM_PID, WM_CLIENT_MACHINE) and its icon
// (_NET_WM_ICON), set on freeglut's window just before freeglut maps it.
#pragma once

#include <string>

// Called before glutCreateWindow: instance is the name the program was
// started by, windowClass the name its launcher gives (StartupWMClass).
void nameWindows(const std::string &instance, const std::string &windowClass);

// What each target's own folder supplies to the programs' start (linux/,
// windows/, web/): its watch over GLUT's and the window system's fatal
// errors, and where its users find the manual.
#pragma once

#include <optional>
#include <string>

struct StartWatch {
    std::string program;      // as the messages name it
    std::string windowClass;  // the window's class, which the launchers name
    // The line for a command line GLUT stops on (refusedByGlut), printed in
    // place of GLUT's own message with the bad-command-line status.
    std::optional<std::string> refusedCommandLine;
};

// Called once, before glutInit.
void watchTarget(const StartWatch &watch);

// Where the manual is, for the usage's last line; empty where there is none.
std::string manualPlace(const std::string &program);

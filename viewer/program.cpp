// The programs' main, on the command line's decisions (command_line.h) and
// the target's watch (target.h).
#include "program.h"

#include "command_line.h"
#include "target.h"

#include <GL/glut.h>

#include <cstdio>

int runProgram(int argc, char **argv, const ViewerSettings &settings, const facts::Viewer &table)
{
    const std::string program = programName(argc > 0 ? argv[0] : nullptr, table);
    const std::vector<std::string> given(argv + (argc > 0 ? 1 : 0), argv + argc);
    // Decided on the words alone, so that a bad line is named even where
    // there is no display for GLUT to open.
    if (const auto refused = commandLineRefusal(program, given)) {
        std::fprintf(stderr, "%s\n", refused->c_str());
        return badCommandLineStatus;
    }
    switch (earlyAnswer(given)) {
    case EarlyAnswer::help:
        std::fputs(usageText(program, table, manualPlace(table.program)).c_str(), stdout);
        return 0;
    case EarlyAnswer::version:
        std::fputs(versionText(program).c_str(), stdout);
        return 0;
    case EarlyAnswer::none:
        break;
    }

    watchTarget(StartWatch{program, table.program, refusedByGlut(program, given)});
    glutInit(&argc, argv);
    const std::vector<std::string> left(argv + (argc > 0 ? 1 : 0), argv + argc);
    if (const auto unused = unusedArgument(program, given, left)) {
        std::fprintf(stderr, "%s\n", unused->c_str());
        return badCommandLineStatus;
    }
    return runViewerAfterInit(argc, argv, settings);
}

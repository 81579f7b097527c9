// What the programs make of their command line: the two words answered before
// GLUT starts, the usage text, and the arguments GLUT took but cannot use or
// left unread. Pure: no GLUT, no window.
#pragma once

#include "viewer_facts_table.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// GLUT's options as freeglut reads them; those with a value take the next
// argument, whatever it is.
struct GlutOption {
    const char *name;
    const char *value;  // the value's name in the usage; null for a flag
    const char *words;
};
std::span<const GlutOption> glutOptions();

// --help and --version are answered before GLUT starts, so that they need no
// display; they must be a whole argument, anywhere after the program's name.
// The first of the two on the line wins.
enum class EarlyAnswer { none, help, version };
EarlyAnswer earlyAnswer(std::span<const std::string> arguments);

// The program's name as its messages give it: the last part of argv[0]
// after a slash or backslash, without ".exe", or the table's name when
// nothing is left.
std::string programName(const char *argv0, const facts::Viewer &table);

// The usage: the line, GLUT's options, the keys from the facts table, and
// where the manual is (a line left out when manualPlace is empty).
std::string usageText(const std::string &program, const facts::Viewer &table,
                      std::string_view manualPlace);
std::string versionText(const std::string &program);

// Whether XParseGeometry reads anything from the text: [=][W[xH]][{+-}X{+-}Y]
// with nothing after it. freeglut passes a text that reads as nothing over in
// silence; the programs refuse it.
bool geometryReads(std::string_view text);

// The line for a command line GLUT would stop on: an option missing its
// value, -direct with -indirect. Checked on the arguments before glutInit,
// and printed in place of freeglut's own message. Empty when GLUT takes it.
std::optional<std::string> refusedByGlut(const std::string &program,
                                         std::span<const std::string> arguments);

// The line for what GLUT took but cannot use (a -geometry that reads as
// nothing) or left unread (any argument still in argv after glutInit:
// unknown options and stray words). given: the arguments before glutInit;
// left: those GLUT left. Empty when every argument was used.
std::optional<std::string> unusedArgument(const std::string &program,
                                          std::span<const std::string> given,
                                          std::span<const std::string> left);

// The arguments glutInit leaves in argv: all but its own options and their
// values.
std::vector<std::string> argumentsGlutLeaves(std::span<const std::string> arguments);

// The line for a command line the programs refuse, decided from the words
// alone, before GLUT looks for a display: what refusedByGlut or
// unusedArgument names, with --help and --version left out wherever they
// stand. Empty when the line is one the program runs with (or answers).
std::optional<std::string> commandLineRefusal(const std::string &program,
                                              std::span<const std::string> arguments);

// An argument as a message quotes it: between single quotes, its control
// bytes, backslashes, quotes and bytes that are no UTF-8 character shown as
// escapes (\n, \t, \r, \\, \', \xHH); past quotedBytes of the argument, cut
// before the character that would cross them, with "..." and its length.
inline constexpr size_t quotedBytes = 64;
std::string quotedArgument(std::string_view word);

// Exit statuses: a command line refused is 2, as the shell's own tools do.
inline constexpr int badCommandLineStatus = 2;

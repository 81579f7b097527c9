// Where the Linux programs' manual is, for the usage's last line: the page a
// package installed beside the program, or the page its build tree made.
#pragma once

#include <functional>
#include <string>

struct ManualFolders {
    std::string installed;  // the installed pages' folder, from the program's folder
    std::string built;      // the made pages' folder in the build tree, from the program's folder
};

// The command that shows the manual of the program whose executable is in
// programFolder (an absolute path): "man NAME" for a page installed where
// man looks by default (under /usr or /usr/local), "man -l PATH" for one
// installed elsewhere (NAME.1.gz) or made in the build tree (NAME.1), the
// path quoted for a shell where it needs it; empty when neither exists.
std::string manualPlaceFor(const std::string &programFolder, const std::string &name,
                           const ManualFolders &folders,
                           const std::function<bool(const std::string &)> &exists);

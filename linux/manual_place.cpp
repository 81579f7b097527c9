// The manual's place from the program's own folder; see manual_place.h. The
// folders are relative, so that a build made in any folder is the same.
#include "manual_place.h"

#include <filesystem>

namespace {

std::string forShell(const std::string &path)
{
    if (path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_./+-") ==
        std::string::npos)
        return path;
    std::string quoted = "'";
    for (char c : path)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string under(const std::string &folder, const std::string &relative, const std::string &file)
{
    return (std::filesystem::path(folder) / relative / file).lexically_normal().string();
}

}  // namespace

std::string manualPlaceFor(const std::string &programFolder, const std::string &name,
                           const ManualFolders &folders,
                           const std::function<bool(const std::string &)> &exists)
{
    const std::string installed = under(programFolder, folders.installed, name + ".1.gz");
    if (exists(installed)) {
        // Where man-db looks with no MANPATH set (its manpath.config).
        for (const char *standard : {"/usr/share/man/man1/", "/usr/local/share/man/man1/"})
            if (installed == standard + name + ".1.gz")
                return "man " + name;
        return "man -l " + forShell(installed);
    }
    const std::string built = under(programFolder, folders.built, name + ".1");
    if (exists(built))
        return "man -l " + forShell(built);
    return "";
}

// The entries the viewers' folders register as the program starts.
#include "viewer_entry.h"

#include <map>

namespace window_harness {

namespace {

std::map<std::string, ViewerEntry> &entries()
{
    static std::map<std::string, ViewerEntry> all;  // made at its first use, before any lookup
    return all;
}

}  // namespace

const ViewerEntry *viewerEntry(const std::string &name)
{
    const auto found = entries().find(name);
    return found == entries().end() ? nullptr : &found->second;
}

ViewerEntryRegistration::ViewerEntryRegistration(ViewerEntry entry)
{
    std::string name = entry.name;
    entries().insert_or_assign(std::move(name), std::move(entry));
}

}  // namespace window_harness

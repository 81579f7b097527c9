// The part of <link.h> the GL call recorder uses, for Windows: the modules
// loaded into the process, each by its full file name.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <cstddef>

struct dl_phdr_info {
    const char *dlpi_name;
};

// Calls back once per loaded module until the callback returns non-zero.
inline int dl_iterate_phdr(int (*callback)(dl_phdr_info *info, std::size_t size, void *data), void *data)
{
    HMODULE modules[1024];
    DWORD bytes = 0;
    if (!EnumProcessModules(GetCurrentProcess(), modules, sizeof modules, &bytes))
        return 0;
    const DWORD count = bytes / sizeof(HMODULE);
    for (DWORD k = 0; k < count && k < 1024; ++k) {
        char name[MAX_PATH + 1] = {};
        if (GetModuleFileNameA(modules[k], name, MAX_PATH) == 0)
            continue;
        dl_phdr_info info{name};
        if (const int stop = callback(&info, sizeof info, data))
            return stop;
    }
    return 0;
}

// Linked into each draw-list test on Windows: neither Windows' opengl32 nor
// its glu32 may be in the process, or calls could pass the recorder by.
#include <windows.h>

#include <gtest/gtest.h>

namespace {

TEST(WindowsRecorder, NoSystemGlLibraryIsLoaded)
{
    for (const char *name : {"opengl32.dll", "glu32.dll"}) {
        char path[MAX_PATH + 1] = {};
        const HMODULE module = GetModuleHandleA(name);
        if (module != nullptr)
            GetModuleFileNameA(module, path, MAX_PATH);
        EXPECT_EQ(module, nullptr) << name << " is loaded from " << path;
    }
}

}  // namespace

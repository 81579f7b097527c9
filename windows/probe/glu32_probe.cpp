// A glu32.dll put beside a test's copy of a viewer under Wine, where the
// preloaded probe cannot reach: it passes every GLU call on to Windows' own
// glu32 and counts frames (gluLookAt) and typed characters (WM_CHAR taken
// from the program's message queue, each of which freeglut hands to the
// keyboard handler) into the test's ProbeRecord. Idle calls are inside the
// program's static freeglut, out of its sight: it counts none and never holds.
#include "viewer_probe.h"

#include "record_look_at.h"

#include <windows.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

window_harness::ProbeRecord *record = nullptr;
HMODULE realGlu = nullptr;
HHOOK messageHook = nullptr;
INIT_ONCE attached = INIT_ONCE_STATIC_INIT;

// The record: the descriptor VIEWER_PROBE_FD that Wine's process inherited,
// made a handle by Wine's own wine_server_fd_to_handle.
HANDLE openRecordFile()
{
    const char *fd = std::getenv(window_harness::probeFdVariable);
    if (fd == nullptr)
        return INVALID_HANDLE_VALUE;
    using FdToHandle = LONG(CDECL *)(int, unsigned int, unsigned int, HANDLE *);
    const auto fdToHandle = reinterpret_cast<FdToHandle>(reinterpret_cast<void *>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_server_fd_to_handle")));
    HANDLE file = nullptr;
    if (fdToHandle != nullptr &&
        fdToHandle(std::atoi(fd), GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE, 0, &file) == 0)
        return file;
    return INVALID_HANDLE_VALUE;
}

LRESULT CALLBACK countCharacters(int code, WPARAM removal, LPARAM message)
{
    const MSG *m = reinterpret_cast<const MSG *>(message);
    if (code == HC_ACTION && removal == PM_REMOVE && record != nullptr &&
        (m->message == WM_CHAR || m->message == WM_SYSCHAR)) {
        record->keyCounts[m->wParam & 0xff].fetch_add(1);
        record->keys.fetch_add(1);
    }
    return CallNextHookEx(messageHook, code, removal, message);
}

BOOL CALLBACK attach(PINIT_ONCE, PVOID, PVOID *)
{
    wchar_t system[MAX_PATH];
    const UINT n = GetSystemDirectoryW(system, MAX_PATH);
    if (n > 0 && n < MAX_PATH - 12)
        realGlu = LoadLibraryW((std::wstring(system, n) + L"\\glu32.dll").c_str());
    const HANDLE file = openRecordFile();
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    const HANDLE mapping = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0,
                                              sizeof(window_harness::ProbeRecord), nullptr);
    if (mapping != nullptr) {
        record = static_cast<window_harness::ProbeRecord *>(
            MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, sizeof(window_harness::ProbeRecord)));
        CloseHandle(mapping);
    }
    CloseHandle(file);
    // The first GLU call (gluNewQuadric) comes from the thread that then
    // runs GLUT's loop, so the hook sees that thread's queue.
    if (record != nullptr)
        messageHook = SetWindowsHookExW(WH_GETMESSAGE, countCharacters, nullptr, GetCurrentThreadId());
    return TRUE;
}

template <typename F>
F real(const char *name)
{
    InitOnceExecuteOnce(&attached, attach, nullptr, nullptr);
    FARPROC p = realGlu != nullptr ? GetProcAddress(realGlu, name) : nullptr;
    if (p == nullptr) {
        std::fprintf(stderr, "glu32 probe: Windows' glu32 has no %s\n", name);
        std::exit(70);
    }
    return reinterpret_cast<F>(reinterpret_cast<void *>(p));
}

}  // namespace

extern "C" {

void APIENTRY gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                        GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ)
{
    static const auto pass = real<decltype(&gluLookAt)>("gluLookAt");
    if (record != nullptr)
        window_harness::recordLookAt(*record, {eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ});
    pass(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}

GLUquadric *APIENTRY gluNewQuadric()
{
    static const auto pass = real<decltype(&gluNewQuadric)>("gluNewQuadric");
    return pass();
}

void APIENTRY gluQuadricDrawStyle(GLUquadric *quadric, GLenum style)
{
    static const auto pass = real<decltype(&gluQuadricDrawStyle)>("gluQuadricDrawStyle");
    pass(quadric, style);
}

void APIENTRY gluCylinder(GLUquadric *quadric, GLdouble base, GLdouble top, GLdouble height,
                          GLint slices, GLint stacks)
{
    static const auto pass = real<decltype(&gluCylinder)>("gluCylinder");
    pass(quadric, base, top, height, slices, stacks);
}

void APIENTRY gluDisk(GLUquadric *quadric, GLdouble inner, GLdouble outer, GLint slices, GLint loops)
{
    static const auto pass = real<decltype(&gluDisk)>("gluDisk");
    pass(quadric, inner, outer, slices, loops);
}

}  // extern "C"

// The tests' own X client: finds the program's window, moves and resizes it,
// reads its pixels and types into it with XTest, as a user's input would.
#pragma once

#include "image.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

struct _XDisplay;  // Xlib's Display, kept out of here: its macros (None,
                   // Bool, Status) break GoogleTest's headers

namespace window_harness {

using XWindow = unsigned long;  // Xlib's Window and KeySym
using XKeySym = unsigned long;

struct Geometry {
    int x, y;  // relative to the root window
    int width, height;
    std::string describe() const;
};

// One key press as a user would make it: a keysym, with Control held if set.
// Shift is added when the keysym sits on the shifted level.
struct KeyStroke {
    XKeySym keysym;
    bool control = false;
};

// The stroke that makes XLookupString return the given byte, if any does:
// control characters come from Control with a letter or punctuation, or
// from BackSpace, Tab, Return, Escape and Delete; 0x80..0x9f have none.
std::optional<KeyStroke> strokeForByte(unsigned char byte);

// Who puts the keyboard on the window typed into: the tests themselves, or
// the pointer, where the window manager takes back any focus it did not give
// (weston's, which has none to give without a seat) and leaves the server's
// PointerRoot focus in place.
enum class KeyboardFocus { setByTests, followsPointer };

class XClient {
public:
    explicit XClient(const std::string &displayName,
                     KeyboardFocus keyboardFocus = KeyboardFocus::setByTests);
    ~XClient();
    XClient(const XClient &) = delete;
    XClient &operator=(const XClient &) = delete;

    _XDisplay *display() const { return dpy_; }
    XWindow root() const;

    // A window whose WM_NAME is title, polled for up to timeout. The whole
    // tree is searched: a window manager reparents the window into a frame.
    std::optional<XWindow> findWindow(const std::string &title, std::chrono::milliseconds timeout);
    std::vector<XWindow> windowsTitled(const std::string &title);
    // Whether a window manager runs: the root's _NET_SUPPORTING_WM_CHECK
    // names a window that names itself there too.
    bool windowManagerRunning();
    Geometry geometry(XWindow w);
    bool viewable(XWindow w);
    // The window's parent: the root, or a window manager's frame.
    XWindow parent(XWindow w);
    // WM_STATE's state, set by a window manager (1: normal, 3: iconic);
    // empty if the window has none.
    std::optional<long> wmState(XWindow w);

    void move(XWindow w, int x, int y);
    // Returns once the window has the size; a window manager may take a
    // while to grant the request, and throws if it never does.
    void resize(XWindow w, int width, int height);
    void unmap(XWindow w);
    void map(XWindow w);
    // A small top-level window of this client's own, not yet mapped; the
    // server destroys it with the client's connection.
    XWindow makeWindow();
    // What another client can do to the window behind its owner's back:
    // destroy it (its owner's next request on it fails), or close the
    // owner's connection (XKillClient, as xkill does).
    void destroy(XWindow w);
    // Windows made on the screen from now on: watchNewWindows starts the
    // count (CreateNotify on the root), windowsMade reads it.
    void watchNewWindows();
    size_t windowsMade();
    void killOwner(XWindow w);
    // The request a window manager sends when the user closes the window.
    void sendDeleteWindow(XWindow w);
    // A pager's _NET_CLOSE_WINDOW request to the window manager, which then
    // sends the window WM_DELETE_WINDOW.
    void requestClose(XWindow w);
    // Pointer to the root position (x, y), synchronised.
    void pointTo(int x, int y);
    // Press and release of the first button where the pointer is.
    void click();

    // The window's pixels; it must lie wholly on the screen.
    Image grab(XWindow w);

    // Pointer into the window and, unless the keyboard follows the pointer,
    // keyboard focus on it.
    void focus(XWindow w);
    // Gives every keysym a keycode, borrowing unused keycodes for the ones
    // the keymap lacks, so that typing them later changes no mapping.
    void bindKeysyms(const std::vector<XKeySym> &keysyms);
    // Press and release; flushed but not synchronised, so bursts stay fast.
    void tap(KeyStroke stroke);
    void sync();

private:
    struct KeyPlace {
        unsigned char code;  // a KeyCode
        bool shifted;
    };
    std::optional<KeyPlace> findKey(XKeySym keysym);
    KeyPlace placeFor(XKeySym keysym);
    void loadKeymap();

    _XDisplay *dpy_ = nullptr;
    KeyboardFocus keyboardFocus_;
    int minKeycode_ = 0, maxKeycode_ = 0, symsPerCode_ = 0;
    std::vector<XKeySym> keymap_;
    size_t windowsMade_ = 0;
};

}  // namespace window_harness

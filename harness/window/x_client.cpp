// Xlib and XTest calls behind the window tests.
#include "x_client.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <bit>
#include <stdexcept>
#include <thread>

namespace window_harness {

namespace {

// Xlib's default handler ends the process on any protocol error; the tests
// want to report it instead; each test drives X from one thread.
thread_local int lastErrorCode = 0;

// Xlib calls this while it reads the server's answers, which may be well after the request that
// failed. A later error overwrites an earlier one, so one check reports the last of several. Xlib
// ignores the returned value.
int recordError(Display *, XErrorEvent *event)
{
    lastErrorCode = event->error_code;
    return 0;
}

// Xlib buffers requests and errors come back asynchronously, so the round trip of XSync is what
// makes an error of the preceding calls arrive before the code is read. An error left by an
// earlier, unchecked request is reported here too, under this caller's label. The code is cleared
// before the throw so that the next check starts fresh.
void checkNoError(Display *dpy, const char *what)
{
    XSync(dpy, False);
    if (lastErrorCode != 0) {
        char text[256];
        XGetErrorText(dpy, lastErrorCode, text, sizeof text);
        lastErrorCode = 0;
        throw std::runtime_error(std::string(what) + ": X error " + text);
    }
}

// Converts one channel of a pixel under a visual's mask to 0..255.
int channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no lowest set bit to shift down to, and would make the division below one by
    // zero.
    if (mask == 0)
        return 0;
    // With mask 0xf800 the shift is 11 and max is 31, so pixel 0x8000 gives 16 * 255 / 31 = 131,
    // and a full channel gives exactly 255. This relies on the mask being one unbroken run of
    // bits.
    const int shift = std::countr_zero(mask);
    const unsigned long max = mask >> shift;
    return int(((pixel & mask) >> shift) * 255 / max);
}

// A client message of the named type about window w, with its first two
// 32-bit values.
XEvent clientMessage(Display *dpy, Window w, const char *type, long first, long second)
{
    // Zeroed first, so the three data values that are not set here go out as 0.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, type, False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = first;
    e.xclient.data.l[1] = second;
    return e;
}

}  // namespace

XWindow XClient::root() const
{
    return DefaultRootWindow(dpy_);
}

std::string Geometry::describe() const
{
    return std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" +
           std::to_string(y);
}

std::optional<KeyStroke> strokeForByte(unsigned char byte)
{
    // Control with space is what XLookupString turns into a zero byte.
    if (byte == 0x00)
        return KeyStroke{XK_space, true};
    // Byte 0x03, for example, becomes XK_a + 2, which is XK_c, with Control.
    if (byte >= 0x01 && byte <= 0x1a) {
        // Tab, Linefeed and Return would do for three of these, but the
        // letter with Control is what a user types.
        return KeyStroke{KeySym(XK_a + (byte - 1)), true};
    }
    // These keysyms say nothing of Shift: where the layout has one on the shifted level, tap()
    // finds that out and adds it.
    switch (byte) {
    case 0x1b: return KeyStroke{XK_Escape, false};
    case 0x1c: return KeyStroke{XK_backslash, true};
    case 0x1d: return KeyStroke{XK_bracketright, true};
    case 0x1e: return KeyStroke{XK_asciicircum, true};
    case 0x1f: return KeyStroke{XK_underscore, true};
    case 0x7f: return KeyStroke{XK_Delete, false};
    default: break;
    }
    // Capitals need no case of their own: 'A' is keysym 0x41, and tap() holds Shift if the keymap
    // has it on the shifted level. Bytes 0x80 to 0x9f fall through to the empty result.
    if ((byte >= 0x20 && byte <= 0x7e) || byte >= 0xa0)
        return KeyStroke{KeySym(byte), false};  // Latin-1 keysyms equal their codes
    return std::nullopt;
}

XClient::XClient(const std::string &displayName, KeyboardFocus keyboardFocus)
    : keyboardFocus_(keyboardFocus)
{
    // The handler belongs to the whole process, not to one display, so it also covers any other
    // connection opened through Xlib here.
    XSetErrorHandler(recordError);
    dpy_ = XOpenDisplay(displayName.c_str());
    if (dpy_ == nullptr)
        throw std::runtime_error("cannot open display " + displayName);
    int eventBase, errorBase, major, minor;
    if (!XTestQueryExtension(dpy_, &eventBase, &errorBase, &major, &minor))
        throw std::runtime_error("the X server has no XTest extension");
    loadKeymap();
}

XClient::~XClient()
{
    if (dpy_ != nullptr)
        XCloseDisplay(dpy_);
}

// Fills keymap_ as a flat table with one row of symsPerCode_ keysyms per keycode, starting at
// minKeycode_. With a minimum of 8 and 7 keysyms per code, level 1 of keycode 38 is at (38 - 8) *
// 7 + 1 = 211. The row width can change with the mapping, so the table and symsPerCode_ must be
// reloaded together.
void XClient::loadKeymap()
{
    XDisplayKeycodes(dpy_, &minKeycode_, &maxKeycode_);
    KeySym *syms = XGetKeyboardMapping(dpy_, KeyCode(minKeycode_), maxKeycode_ - minKeycode_ + 1,
                                       &symsPerCode_);
    keymap_.assign(syms, syms + (maxKeycode_ - minKeycode_ + 1) * symsPerCode_);
    XFree(syms);
}

std::vector<Window> XClient::windowsTitled(const std::string &title)
{
    std::vector<Window> found;
    std::vector<Window> pending{root()};
    while (!pending.empty()) {
        const Window w = pending.back();
        pending.pop_back();
        Window rootReturn, parent;
        Window *children = nullptr;
        unsigned int n = 0;
        // A window that vanished since it was listed fails here and is skipped, along with its
        // subtree.
        if (!XQueryTree(dpy_, w, &rootReturn, &parent, &children, &n))
            continue;
        for (unsigned int i = 0; i < n; ++i) {
            char *name = nullptr;
            if (XFetchName(dpy_, children[i], &name) && name != nullptr) {
                if (title == name)
                    found.push_back(children[i]);
                XFree(name);
            }
            // Pushed whether or not its title matched, since a match may have children with the
            // same title.
            pending.push_back(children[i]);
        }
        if (children != nullptr)
            XFree(children);
    }
    lastErrorCode = 0;  // a window may vanish between the query and the fetch
    // One being reparented meanwhile may have been seen in both places.
    std::sort(found.begin(), found.end());
    // The result is in order of window id, so findWindow() picks the lowest id when several
    // windows match.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

namespace {

// The first value of w's 32-bit property of that name and type, if it has one.
std::optional<long> firstValue(Display *dpy, Window w, Atom property, Atom type)
{
    // Asks for a single 32-bit unit. A property that is missing or of another type still makes the
    // call return Success, which is why the type, format and count are checked before the data is
    // read.
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::optional<long> value;
    if (XGetWindowProperty(dpy, w, property, 0, 1, False, type, &actual, &format, &count, &after,
                           &data) == Success &&
        actual == type && format == 32 && count == 1)
        value = *reinterpret_cast<long *>(data);  // format 32 comes as longs
    if (data != nullptr)
        XFree(data);
    return value;
}

// A WINDOW property of w, if w has one by that name.
std::optional<Window> windowProperty(Display *dpy, Window w, Atom property)
{
    if (const std::optional<long> v = firstValue(dpy, w, property, XA_WINDOW))
        return Window(*v);
    return std::nullopt;
}

}  // namespace

bool XClient::windowManagerRunning()
{
    const Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", False);
    const std::optional<Window> named = windowProperty(dpy_, root(), check);
    // The second lookup guards against a property left on the root by a window manager that has
    // ended: the window named must exist and name itself. If it has no such property, the empty
    // result differs from named.
    const bool running = named && windowProperty(dpy_, *named, check) == named;
    lastErrorCode = 0;  // a stale property may name a window that is gone
    return running;
}

std::optional<Window> XClient::findWindow(const std::string &title, std::chrono::milliseconds timeout)
{
    // The deadline is tested after each search, so even a zero timeout searches once.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const std::vector<Window> found = windowsTitled(title);
        if (!found.empty())
            return found.front();
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Geometry XClient::geometry(Window w)
{
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a))
        throw std::runtime_error("XGetWindowAttributes failed");
    // The position in the attributes is relative to the parent, which may be a window manager's
    // frame, so the window's own origin is translated to root coordinates instead.
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy_, w, root(), 0, 0, &x, &y, &child);
    checkNoError(dpy_, "geometry");
    return {x, y, a.width, a.height};
}

bool XClient::viewable(Window w)
{
    XWindowAttributes a;
    // IsViewable needs every ancestor mapped as well, so a mapped window inside an unmapped frame
    // gives false.
    return XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable;
}

Window XClient::parent(Window w)
{
    Window rootReturn = 0, parentReturn = 0;
    Window *children = nullptr;
    unsigned int n = 0;
    const Status ok = XQueryTree(dpy_, w, &rootReturn, &parentReturn, &children, &n);
    // Freed before the checks below, either of which may throw.
    if (children != nullptr)
        XFree(children);
    checkNoError(dpy_, "XQueryTree");
    if (!ok)
        throw std::runtime_error("XQueryTree failed");
    return parentReturn;
}

std::optional<long> XClient::wmState(Window w)
{
    const Atom wmStateAtom = XInternAtom(dpy_, "WM_STATE", False);
    // The property's type is the atom of the same name, so one atom serves for both.
    const std::optional<long> state = firstValue(dpy_, w, wmStateAtom, wmStateAtom);
    checkNoError(dpy_, "WM_STATE");
    return state;
}

void XClient::move(Window w, int x, int y)
{
    // The check shows that the server took the request, not that the window has moved: a window
    // manager may act on it later.
    XMoveWindow(dpy_, w, x, y);
    checkNoError(dpy_, "XMoveWindow");
}

void XClient::resize(Window w, int width, int height)
{
    XResizeWindow(dpy_, w, unsigned(width), unsigned(height));
    checkNoError(dpy_, "XResizeWindow");
    // Without a window manager the size changes at once; with one, the
    // request goes to it and it configures the window when it has acted.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The size must match exactly, so a window manager that grants some other size leads to the
    // throw after ten seconds.
    for (;;) {
        const Geometry g = geometry(w);
        if (g.width == width && g.height == height)
            return;
        if (std::chrono::steady_clock::now() >= deadline)
            throw std::runtime_error("asked for " + std::to_string(width) + "x" +
                                     std::to_string(height) + ", the window stayed at " +
                                     g.describe());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void XClient::unmap(Window w)
{
    XUnmapWindow(dpy_, w);
    checkNoError(dpy_, "XUnmapWindow");
}

void XClient::destroy(Window w)
{
    XDestroyWindow(dpy_, w);
    checkNoError(dpy_, "XDestroyWindow");
}

void XClient::watchNewWindows()
{
    XSelectInput(dpy_, DefaultRootWindow(dpy_), SubstructureNotifyMask);
    checkNoError(dpy_, "XSelectInput");
    windowsMade_ = 0;
}

// The sync brings in the events of windows made so far, and the loop then takes them from the
// queue without blocking. CreateNotify is reported on the parent, so matching on the root counts
// top-level windows, including those from makeWindow(). The total keeps growing until
// watchNewWindows() resets it.
size_t XClient::windowsMade()
{
    XSync(dpy_, False);
    XEvent event;
    while (XCheckTypedWindowEvent(dpy_, DefaultRootWindow(dpy_), CreateNotify, &event))
        ++windowsMade_;
    return windowsMade_;
}

void XClient::killOwner(Window w)
{
    XKillClient(dpy_, w);
    checkNoError(dpy_, "XKillClient");
}

void XClient::map(Window w)
{
    XMapWindow(dpy_, w);
    checkNoError(dpy_, "XMapWindow");
}

XWindow XClient::makeWindow()
{
    const Window w = XCreateSimpleWindow(dpy_, root(), 0, 0, 16, 16, 0, 0, 0);
    checkNoError(dpy_, "XCreateSimpleWindow");
    return w;
}

void XClient::sendDeleteWindow(Window w)
{
    XEvent e = clientMessage(dpy_, w, "WM_PROTOCOLS", long(XInternAtom(dpy_, "WM_DELETE_WINDOW", False)),
                             CurrentTime);
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    checkNoError(dpy_, "XSendEvent WM_DELETE_WINDOW");
}

void XClient::requestClose(Window w)
{
    // Source indication 2: a pager, acting for the user.
    XEvent e = clientMessage(dpy_, w, "_NET_CLOSE_WINDOW", CurrentTime, 2);
    // Sent to the root with the substructure masks, because that is where a window manager
    // listens; the window to close is named inside the event.
    XSendEvent(dpy_, root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    checkNoError(dpy_, "XSendEvent _NET_CLOSE_WINDOW");
}

void XClient::pointTo(int x, int y)
{
    // The last argument of the XTest calls is a delay in milliseconds; CurrentTime is 0, so the
    // event happens at once.
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), x, y, CurrentTime);
    checkNoError(dpy_, "pointer motion");
}

void XClient::click()
{
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    checkNoError(dpy_, "click");
}

Image XClient::grab(Window w)
{
    const Geometry g = geometry(w);
    XImage *xi = XGetImage(dpy_, w, 0, 0, unsigned(g.width), unsigned(g.height), AllPlanes, ZPixmap);
    if (xi == nullptr) {
        // The failed request has already been recorded by the handler; left there, it would be
        // blamed on the next checked call.
        lastErrorCode = 0;
        throw std::runtime_error("XGetImage failed for a window at " + g.describe() +
                                 " (it must lie wholly on the screen)");
    }
    Image image{g.width, g.height, {}};
    image.pixels.reserve(size_t(g.width) * size_t(g.height));
    // Pixels are stored row by row, so (x, y) ends up at index y * width + x.
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) {
            const unsigned long p = XGetPixel(xi, x, y);
            image.pixels.push_back(
                {channel(p, xi->red_mask), channel(p, xi->green_mask), channel(p, xi->blue_mask)});
        }
    XDestroyImage(xi);
    return image;
}

void XClient::focus(Window w)
{
    const Geometry g = geometry(w);
    // Aims at the centre: a window at 100,50 of size 640x480 puts the pointer at 420,290. This
    // happens in both focus modes, and is all that is needed when the keyboard follows the
    // pointer.
    XTestFakeMotionEvent(dpy_, DefaultScreen(dpy_), g.x + g.width / 2, g.y + g.height / 2, CurrentTime);
    // The server refuses focus on a window that is not viewable, and the check below then throws,
    // so the window must be mapped first.
    if (keyboardFocus_ == KeyboardFocus::setByTests)
        XSetInputFocus(dpy_, w, RevertToPointerRoot, CurrentTime);
    checkNoError(dpy_, "focus");
}

std::optional<XClient::KeyPlace> XClient::findKey(KeySym keysym)
{
    // The level is the outer loop, so a key that gives the keysym without Shift wins over one that
    // needs it. Levels past the second would need other modifiers, which tap() does not press; the
    // minimum keeps a one-column table from being read into the next row.
    for (int level = 0; level < std::min(symsPerCode_, 2); ++level)
        for (int code = minKeycode_; code <= maxKeycode_; ++code)
            if (keymap_[size_t((code - minKeycode_) * symsPerCode_ + level)] == keysym)
                return KeyPlace{KeyCode(code), level == 1};
    return std::nullopt;
}

void XClient::bindKeysyms(const std::vector<KeySym> &keysyms)
{
    bool changed = false;
    for (KeySym ks : keysyms) {
        // Looked up afresh for each keysym, so a duplicate in the list finds the binding just made
        // and uses no second keycode.
        if (findKey(ks))
            continue;
        // A keycode is free if it has no keysym or only vendor ones (the
        // XF86 media keys), which neither viewer handles.
        int freeCode = 0;
        for (int code = maxKeycode_; code >= minKeycode_ && freeCode == 0; --code) {
            bool spare = true;
            for (int i = 0; i < symsPerCode_; ++i) {
                const KeySym held = keymap_[size_t((code - minKeycode_) * symsPerCode_ + i)];
                spare = spare && (held == NoSymbol || held >= 0x10000000);
            }
            if (spare)
                freeCode = code;
        }
        if (freeCode == 0)
            throw std::runtime_error("no free keycode left for keysym " + std::to_string(ks));
        // The keysym goes on both levels so that Shift makes no difference. A lone letter would be
        // treated by X as a lower and upper case pair, and a capital would then need Shift.
        KeySym both[2] = {ks, ks};
        XChangeKeyboardMapping(dpy_, freeCode, 2, both, 1);
        XSync(dpy_, False);
        // Without the reload the next keysym would see this keycode as still free and overwrite
        // it.
        loadKeymap();
        changed = true;
    }
    if (changed)
        checkNoError(dpy_, "XChangeKeyboardMapping");
}

XClient::KeyPlace XClient::placeFor(KeySym keysym)
{
    if (std::optional<KeyPlace> place = findKey(keysym))
        return *place;
    bindKeysyms({keysym});
    // bindKeysyms() either binds the keysym and reloads the table or throws, so this lookup is
    // expected to succeed.
    return *findKey(keysym);
}

void XClient::tap(KeyStroke stroke)
{
    // All three keys are placed before the first event is sent, since placing one may change the
    // mapping or throw, and that must not happen with a modifier held down. Modifiers are then
    // released in reverse order: a shifted key with Control goes Control down, Shift down, key
    // down, key up, Shift up, Control up.
    const KeyPlace key = placeFor(stroke.keysym);
    const KeyCode shift = placeFor(XK_Shift_L).code;
    const KeyCode control = placeFor(XK_Control_L).code;
    if (stroke.control)
        XTestFakeKeyEvent(dpy_, control, True, CurrentTime);
    if (key.shifted)
        XTestFakeKeyEvent(dpy_, shift, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, key.code, True, CurrentTime);
    XTestFakeKeyEvent(dpy_, key.code, False, CurrentTime);
    if (key.shifted)
        XTestFakeKeyEvent(dpy_, shift, False, CurrentTime);
    if (stroke.control)
        XTestFakeKeyEvent(dpy_, control, False, CurrentTime);
    XFlush(dpy_);
}

// Call this after a burst of taps to collect their errors. It waits for the server to process the
// requests, not for the program to handle the keys.
void XClient::sync()
{
    checkNoError(dpy_, "XSync");
}

}  // namespace window_harness

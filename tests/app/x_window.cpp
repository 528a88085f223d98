// A top-level window of another program, found by its title on the display
// that DISPLAY names, for the scripts and measuring programs that drive the
// real viewer:
//   x_window wait TITLE [SECONDS]   waits until such a window is shown
//   x_window close TITLE            asks it to close, as its close box does
//   x_window size TITLE W H [SECONDS]  waits for it, then moves it to the
//                                   screen's top-left corner at W x H pixels
//                                   (with no window manager, the server
//                                   honours the request) and waits until it
//                                   has that size
// Exits 0 on success, 1 when there is no such window (in time) or it did not
// take the size, 2 on a usage or display error.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

std::string TitleOf(Display* dpy, Window w) {
    // Qt sets the UTF-8 _NET_WM_NAME beside WM_NAME; either serves an ASCII
    // title.
    const Atom netName = XInternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(dpy, w, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
        return title;
    }
    char* name = nullptr;
    if (XFetchName(dpy, w, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

/// A viewable child of the root window titled `title`, or None.
Window Find(Display* dpy, const std::string& title) {
    Window root = DefaultRootWindow(dpy), parent = None, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(dpy, root, &root, &parent, &children, &n) == 0) {
        return None;
    }
    Window found = None;
    for (unsigned int i = 0; i < n && found == None; ++i) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(dpy, children[i], &attrs) != 0 && attrs.map_state == IsViewable &&
            TitleOf(dpy, children[i]) == title) {
            found = children[i];
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

/// Waits up to `seconds` for a window titled `title`; None if none shows.
Window WaitFor(Display* dpy, const std::string& title, double seconds) {
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (const Window w = Find(dpy, title); w != None) {
            return w;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return None;
}

/// Moves the window to (0, 0) at width x height and waits until the server
/// reports that size.
bool SetSize(Display* dpy, Window w, int width, int height, double seconds) {
    XMoveResizeWindow(dpy, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(dpy, False);
    const auto until = std::chrono::steady_clock::now() +
                       std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    do {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(dpy, w, &attrs) != 0 && attrs.width == width &&
            attrs.height == height) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const bool size = argc >= 5 && std::strcmp(argv[1], "size") == 0;
    if (!size &&
        (argc < 3 || (std::strcmp(argv[1], "wait") != 0 && std::strcmp(argv[1], "close") != 0))) {
        std::fprintf(stderr,
                     "usage: x_window wait|close TITLE [SECONDS]\n"
                     "       x_window size TITLE WIDTH HEIGHT [SECONDS]\n");
        return 2;
    }
    Display* dpy = XOpenDisplay(nullptr);
    if (dpy == nullptr) {
        std::fprintf(stderr, "x_window: cannot open the display\n");
        return 2;
    }
    const std::string title = argv[2];
    int status = 1;
    if (size) {
        const double seconds = argc > 5 ? std::atof(argv[5]) : 20.0;
        const Window w = WaitFor(dpy, title, seconds);
        if (w != None && SetSize(dpy, w, std::atoi(argv[3]), std::atoi(argv[4]), 5.0)) {
            status = 0;
        }
    } else if (std::strcmp(argv[1], "wait") == 0) {
        const double seconds = argc > 3 ? std::atof(argv[3]) : 20.0;
        status = WaitFor(dpy, title, seconds) != None ? 0 : 1;
    } else if (const Window w = Find(dpy, title); w != None) {
        // What a window manager sends when the user presses the close box.
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(dpy, w, False, NoEventMask, &ev);
        XSync(dpy, False);
        status = 0;
    }
    XCloseDisplay(dpy);
    return status;
}

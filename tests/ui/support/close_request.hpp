#pragma once
// Asks a top-level window to close, as a window manager does when its close
// button is pressed: the WM_DELETE_WINDOW message of WM_PROTOCOLS.

#include <X11/Xlib.h>

namespace tovra::testing {

inline void ask_to_close(Display* display, Window window) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &ev);
}

}  // namespace tovra::testing

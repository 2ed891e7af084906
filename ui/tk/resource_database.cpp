#include "ui/tk/resource_database.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <dlfcn.h>

#include <cstdlib>

#include "ui/canvas.hpp"

namespace tovra::tk {
namespace {

// How many shut-outs live on this thread.
thread_local int shut_out = 0;

bool is_root_window(Display* display, Window w) {
    for (int screen = 0; screen < ScreenCount(display); ++screen)
        if (RootWindow(display, screen) == w) return true;
    return false;
}

}  // namespace

ResourceDatabaseShutOut::ResourceDatabaseShutOut() noexcept { ++shut_out; }

ResourceDatabaseShutOut::~ResourceDatabaseShutOut() { --shut_out; }

void ResourceDatabaseShutOut::empty_defaults(Display* display) {
    // One empty database for every display: Xlib frees only a database it
    // built itself, so this one lives as long as the process.
    static const XrmDatabase empty = XrmGetStringDatabase("");
    if (empty == nullptr) throw ui::TkError("cannot make an empty resource database");
    if (XrmGetDatabase(display) != empty) XrmSetDatabase(display, empty);
}

}  // namespace tovra::tk

// Tk reads the display's resource database with this call, from the root
// window's RESOURCE_MANAGER property, and no public setting of Tk's turns that
// read off. This program's own definition takes the place of Xlib's for every
// caller in the process; it answers that one question itself while a
// shut-out lives on the calling thread (a property of type STRING holding no
// text: a database with no entries), and hands every other request to Xlib's.
extern "C" __attribute__((visibility("default"))) int XGetWindowProperty(
    Display* display, Window w, Atom property, long long_offset, long long_length, Bool remove, Atom req_type,
    Atom* actual_type_return, int* actual_format_return, unsigned long* nitems_return,
    unsigned long* bytes_after_return, unsigned char** prop_return) {
    if (tovra::tk::shut_out > 0 && property == XA_RESOURCE_MANAGER && tovra::tk::is_root_window(display, w)) {
        // The caller frees the value with XFree, which is free().
        auto* text = static_cast<unsigned char*>(std::malloc(1));
        if (text == nullptr) return BadAlloc;
        *text = 0;
        *actual_type_return = XA_STRING;
        *actual_format_return = 8;
        *nitems_return = 0;
        *bytes_after_return = 0;
        *prop_return = text;
        return Success;
    }
    using Call = int (*)(Display*, Window, Atom, long, long, Bool, Atom, Atom*, int*, unsigned long*,
                         unsigned long*, unsigned char**);
    static const auto xlib = reinterpret_cast<Call>(dlsym(RTLD_NEXT, "XGetWindowProperty"));
    if (xlib == nullptr) return BadImplementation;
    return xlib(display, w, property, long_offset, long_length, remove, req_type, actual_type_return,
                actual_format_return, nitems_return, bytes_after_return, prop_return);
}

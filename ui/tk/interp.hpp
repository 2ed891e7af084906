#pragma once
// The one Tcl interpreter with Tk, on the UI thread. Commands are lists of
// words run without parsing; every C++ callback (command, binding, menu entry,
// timer) enters through one guard that catches every exception, prints
// "Exception in Tk callback: <what>" on standard error and lets the event loop
// go on, so no error dialog ever opens and no exception crosses a C frame.

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/tk/obj.hpp"
#include "ui/tk/resource_database.hpp"

struct Tcl_Interp;
struct Tk_ErrorHandler_;

namespace tovra::tk {

using TkError = ui::TkError;

// The words a callback receives after its command name (substituted event
// fields, or the arguments a menu entry was given).
class Args {
public:
    Args(int objc, Tcl_Obj* const* objv) : objc_(objc), objv_(objv) {}
    std::size_t size() const noexcept { return static_cast<std::size_t>(objc_); }
    // Checked accessors: a missing or malformed word throws TkError.
    int int_at(std::size_t i) const;
    std::string str_at(std::size_t i) const;

private:
    int objc_;
    Tcl_Obj* const* objv_;
};

using Callback = std::function<void(const Args&)>;

// Runs fn; any exception is printed on standard error as an exception in a
// Tk callback and goes no further.
void run_guarded(const std::function<void()>& fn) noexcept;

class Interp {
public:
    // Starts Tcl and Tk on this thread; the main window is named after
    // `app_name` (its class is the name capitalised). Throws TkError when Tk
    // cannot start, for instance without a display.
    //
    // Other clients on the display get no way in: Tk's `send` is removed, so
    // the interpreter is registered under no name and no other program can
    // run commands in it. Nothing may name it again ("tk appname <name>"
    // would register it and bring `send` back). Nothing from the display's
    // resource database (or ~/.Xdefaults) reaches the window: Tk's option
    // database and Xlib's defaults for the display start empty (see
    // resource_database.hpp), so every widget option the code does not set
    // keeps Tk's own default. A window made too large to draw does not end
    // the process: the display's refusal of the canvas's off-screen image is
    // skipped (see refused_images()).
    explicit Interp(std::string_view app_name = "tovra");
    // Deletes the interpreter; destroys the main window first if it still
    // exists (whose <Destroy> bindings then run).
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // Runs one command given as words; its result, or TkError.
    Obj eval(std::span<const Obj> words);
    Obj eval(std::initializer_list<Obj> words) { return eval(std::span<const Obj>(words.begin(), words.size())); }

    // A new command that runs `fn` with its arguments; returns its name.
    std::string add_command(Callback fn);
    // Binds `sequence` on a widget (or "." for the main window) to `fn`; the
    // event fields (such as "%x", "%y", "%w", "%h", "%W") are passed in order.
    void bind(std::string_view widget, std::string_view sequence, std::initializer_list<std::string_view> fields,
              Callback fn);

    // The font families Tk can use on this display.
    std::vector<std::string> font_families();

    // Runs the event loop until the main window is gone.
    void main_loop();
    // Handles every pending event and idle task (the "update" command).
    void update();
    // Handles at most one event without waiting; true when one was handled.
    bool do_one_event();
    // Destroys the main window if it still exists.
    void destroy_main_window();
    bool main_window_exists() const;

    Tcl_Interp* raw() const noexcept { return interp_; }

    // How many off-screen images the display has refused this process (each
    // a redisplay of a window too large to draw, skipped).
    static unsigned long refused_images() noexcept;

private:
    ResourceDatabaseShutOut resources_shut_out_;  // first in, last out: it covers Tk's whole life
    Tcl_Interp* interp_ = nullptr;
    Tk_ErrorHandler_* refused_image_filter_ = nullptr;
    unsigned long next_command_ = 0;
};

}  // namespace tovra::tk

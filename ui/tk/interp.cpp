#include "ui/tk/interp.hpp"

#include <tcl.h>
#include <tk.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

#include "common/console_text.hpp"
#include "ui/tk/refused_images.hpp"
#include "ui/tk/resource_database.hpp"

#if defined(__SANITIZE_ADDRESS__)
// Tk's fonts keep a small, constant amount of fontconfig memory until exit.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace tovra::tk {

namespace {

void print_callback_error(const char* what) noexcept {
    std::fprintf(stderr, "Exception in Tk callback: %s\n", console_safe(what).c_str());
    std::fflush(stderr);
}

int command_trampoline(ClientData data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
    auto* fn = static_cast<Callback*>(data);
    const Args args(objc - 1, objv + 1);
    run_guarded([&] { (*fn)(args); });
    Tcl_ResetResult(interp);
    return TCL_OK;  // never TCL_ERROR: Tk would open its error dialog
}

void delete_callback(ClientData data) { delete static_cast<Callback*>(data); }

TkError error_of(Tcl_Interp* interp) { return TkError(Tcl_GetStringResult(interp)); }

// A window too large to draw: the display refuses a canvas redisplay its
// off-screen image (see refused_images.hpp), and Xlib's default handler would
// end the process there. The refusal and the errors of its redisplay are
// skipped instead: that redisplay is lost, and once the window is small
// enough the next one draws everything. Every other error goes on to Tk.
struct RefusedImages {
    RefusedImageErrors errors;
    unsigned long count = 0;
};
RefusedImages refused;  // touched only by the UI thread's X error handling

int skip_refused_image(ClientData, XErrorEvent* e) {
    switch (refused.errors.classify({e->error_code, e->request_code, e->resourceid})) {
        case RefusedImageErrors::Verdict::Refusal:
            if (refused.count++ == 0) {
                std::fputs("The display cannot draw a window this large; it is drawn again once smaller.\n", stderr);
                std::fflush(stderr);
            }
            return 0;
        case RefusedImageErrors::Verdict::OfRedisplay:
            return 0;
        case RefusedImageErrors::Verdict::NotOurs:
            break;
    }
    return -1;  // Tk's next handler, or the default one
}

}  // namespace

unsigned long Interp::refused_images() noexcept { return refused.count; }

void run_guarded(const std::function<void()>& fn) noexcept {
    try {
        fn();
    } catch (const std::exception& e) {
        print_callback_error(e.what());
    } catch (...) {
        print_callback_error("unknown exception");
    }
}

int Args::int_at(std::size_t i) const {
    if (i >= size()) throw TkError("missing callback argument");
    int v = 0;
    if (Tcl_GetIntFromObj(nullptr, objv_[i], &v) != TCL_OK) throw TkError("callback argument is not an integer");
    return v;
}

std::string Args::str_at(std::size_t i) const {
    if (i >= size()) throw TkError("missing callback argument");
    return Obj::ref(objv_[i]).str();
}

Interp::Interp(std::string_view app_name) {
    // Once per process, before the first interpreter: without it Tcl takes
    // iso8859-1 as the system encoding and UTF-8 file names break.
    static std::once_flag found;
    std::call_once(found, [] { Tcl_FindExecutable(nullptr); });

    interp_ = Tcl_CreateInterp();
    try {
        // argv0 names the main window and its class ("Tovra", not "Tk").
        if (!Tcl_SetVar2Ex(interp_, "argv0", nullptr, Obj(app_name).get(), TCL_GLOBAL_ONLY))
            throw error_of(interp_);
        if (Tcl_Init(interp_) != TCL_OK) throw error_of(interp_);
        // Tk opens the display and makes the main window here, with an
        // option database that the shut-out keeps empty of the display's
        // resources. Xlib's own defaults for the display are emptied before
        // anything asks them (the first font or cursor comes later).
        if (Tk_Init(interp_) != TCL_OK) throw error_of(interp_);
        ResourceDatabaseShutOut::empty_defaults(Tk_Display(Tk_MainWindow(interp_)));
        // Tk_Init registered the interpreter's name on the display for `send`,
        // through which any other client could run commands here. Deleting the
        // command withdraws the name as well.
        Tcl_DeleteCommand(interp_, "send");
        // Background errors go to standard error, never to a dialog.
        const std::string printer = add_command([](const Args& a) {
            print_callback_error(a.size() > 0 ? a.str_at(0).c_str() : "background error");
        });
        eval({"interp", "bgerror", "", printer});
    } catch (...) {
        Tcl_DeleteInterp(interp_);
        throw;
    }
    Display* display = Tk_Display(Tk_MainWindow(interp_));
    int opcode = 0, first_event = 0, first_error = 0;
    refused.errors = XQueryExtension(display, "RENDER", &opcode, &first_event, &first_error)
                         ? RefusedImageErrors(opcode, first_error)
                         : RefusedImageErrors();
    refused_image_filter_ = Tk_CreateErrorHandler(display, -1, -1, -1, skip_refused_image, nullptr);
}

Interp::~Interp() {
    Tk_DeleteErrorHandler(refused_image_filter_);
    destroy_main_window();
    Tcl_DeleteInterp(interp_);
}

Obj Interp::eval(std::span<const Obj> words) {
    std::vector<Tcl_Obj*> objv;
    objv.reserve(words.size());
    for (const Obj& w : words) objv.push_back(w.get());
    if (Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
        throw error_of(interp_);
    return Obj::ref(Tcl_GetObjResult(interp_));
}

std::string Interp::add_command(Callback fn) {
    std::string name = "::tovra_cb" + std::to_string(++next_command_);
    auto holder = std::make_unique<Callback>(std::move(fn));
    Tcl_CreateObjCommand(interp_, name.c_str(), command_trampoline, holder.release(), delete_callback);
    return name;
}

void Interp::bind(std::string_view widget, std::string_view sequence, std::initializer_list<std::string_view> fields,
                  Callback fn) {
    std::vector<Obj> script;
    script.emplace_back(add_command(std::move(fn)));
    for (std::string_view f : fields) script.emplace_back(f);
    eval({"bind", widget, sequence, Obj::list(script)});
}

std::vector<std::string> Interp::font_families() {
    const Obj list = eval({"font", "families"});
    int n = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(interp_, list.get(), &n, &elems) != TCL_OK) throw error_of(interp_);
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.push_back(Obj::ref(elems[i]).str());
    return out;
}

void Interp::main_loop() { Tk_MainLoop(); }

void Interp::update() { eval({"update"}); }

bool Interp::do_one_event() { return Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0; }

bool Interp::main_window_exists() const { return Tk_MainWindow(interp_) != nullptr; }

void Interp::destroy_main_window() {
    if (!main_window_exists()) return;
    try {
        eval({"destroy", "."});
    } catch (const TkError& e) {
        print_callback_error(e.what());
    }
}

}  // namespace tovra::tk

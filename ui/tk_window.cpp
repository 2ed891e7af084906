/*
 * Builds the main window through Tcl commands, routes its events into the GUI, and joins both with
 * the engine and the timers in App. The TkWindow constructor only lays out widgets that do not
 * react yet. The GUI needs the window's canvas to be built, and attach needs the finished GUI, so
 * binding is a separate later step. From then on events run from Tk through small lambdas to GUI
 * methods, while the show and apply methods write state back into the widgets.
 */
#include "ui/tk_window.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "ui/ui_config.hpp"

namespace tovra::ui {

namespace {
using tk::Obj;

// The window grows no larger than the screen (and never below its minimum
// size, min_w x min_h): a huge size asked for from outside stops where the
// display can still draw it.
void limit_to_screen(tk::Interp& in, int min_w, int min_h) {
    // With a minimum width of 900, a screen 1920 wide gives a maximum of 1920, while one 800 wide
    // gives max(900, 800) = 900, so the maximum never falls below the minimum.
    const int screen_w = std::stoi(in.eval({"winfo", "screenwidth", "."}).str());
    const int screen_h = std::stoi(in.eval({"winfo", "screenheight", "."}).str());
    in.eval({"wm", "maxsize", ".", std::max(min_w, screen_w), std::max(min_h, screen_h)});
}

std::unique_ptr<Engine> make_engine(DataFolders folders, std::unique_ptr<AudioOutput> output, EngineOptions options) {
    // A null output takes the constructor without an output argument, so the null pointer is never
    // passed on.
    if (!output) return std::make_unique<Engine>(std::move(folders), options);
    return std::make_unique<Engine>(std::move(folders), std::move(output), options);
}
}  // namespace

TkWindow::TkWindow(tk::Interp& interp) : in_(interp), canvas_(interp, CANVAS) {
    in_.eval({"wm", "title", ".", WINDOW_TITLE});
    in_.eval({"wm", "geometry", ".", std::to_string(DEFAULT_W) + "x" + std::to_string(DEFAULT_H)});
    in_.eval({".", "configure", "-background", CREAM});

    in_.eval({"frame", TOP_FRAME, "-background", CREAM, "-height", 24});
    in_.eval({"pack", TOP_FRAME, "-side", "top", "-fill", "x"});

    onoff_ = make_button(BTN_ONOFF, "OFF");
    clear_ = make_button(BTN_CLEAR, "CLR");
    rnd_ = make_button(BTN_RND, "RND");
    for (const LabelButton* b : {&onoff_, &clear_, &rnd_})
        in_.eval({"pack", b->path, "-side", "left", "-padx", 3, "-pady", 3});

    const Obj menu_font = Obj::list({"Monaco", 9});
    const std::string menu = std::string(DEVICE_MENU) + ".m";
    // The menubutton displays this variable and the radio entries added in attach write it, so a
    // choice changes the button's text with no further code. The starting value equals the label
    // that device_options puts first.
    in_.eval({"set", DEVICE_VAR, "default"});
    in_.eval({"menubutton", DEVICE_MENU, "-textvariable", DEVICE_VAR, "-menu", menu, "-indicatoron", 1,
              "-background", CREAM, "-foreground", INK, "-activebackground", AMBER, "-activeforeground", BLACK,
              "-font", menu_font, "-relief", "flat", "-borderwidth", 1, "-highlightthickness", 0});
    in_.eval({"menu", menu, "-tearoff", 0, "-background", CREAM, "-foreground", INK, "-activebackground", AMBER,
              "-activeforeground", BLACK, "-font", menu_font});
    in_.eval({"pack", DEVICE_MENU, "-side", "left", "-padx", 6, "-pady", 2});

    in_.eval({"label", TITLE_LABEL, "-text", TITLE_TEXT, "-background", CREAM, "-foreground", INK, "-font",
              Obj::list({"Monaco", 11, "bold"}), "-anchor", "center"});
    in_.eval({"pack", TITLE_LABEL, "-side", "left", "-expand", 1, "-fill", "x", "-padx", 10});
    in_.eval({"label", STATUS_LABEL, "-text", "offline", "-background", CREAM, "-foreground", INK, "-font",
              menu_font});
    in_.eval({"pack", STATUS_LABEL, "-side", "right", "-padx", 6});

    // The canvas is laid out for at least MIN_H pixels, so the window's
    // smallest height adds the top bar's, known once the bar has been packed.
    in_.eval({"update", "idletasks"});
    const int bar_h = std::stoi(in_.eval({"winfo", "reqheight", TOP_FRAME}).str());
    // If the bar asks for 30 pixels, the smallest height is 560 + 30 = 590, which leaves the
    // canvas its full 560.
    in_.eval({"wm", "minsize", ".", MIN_W, MIN_H + bar_h});
    limit_to_screen(in_, MIN_W, MIN_H + bar_h);

    in_.eval({"canvas", CANVAS, "-background", CREAM, "-highlightthickness", 0});
    // Packed after the bar, so the bar keeps its strip at the top and the canvas takes the space
    // that is left.
    in_.eval({"pack", CANVAS, "-fill", "both", "-expand", 1});
}

TkWindow::LabelButton TkWindow::make_button(const char* path, const char* text) {
    in_.eval({"label", path, "-text", text, "-background", BLACK, "-foreground", CREAM, "-font",
              Obj::list({"Monaco", 8, "bold"}),
              "-width", 4, "-height", 1, "-padx", 2, "-pady", 2, "-cursor", "hand2", "-borderwidth", 0,
              "-highlightthickness", 0});
    // These must match the colours given to the label above, because leaving the button restores
    // them from this record.
    return {path, std::string(BLACK), std::string(CREAM)};
}

// Makes a label act as a button with hover colours. The hover handlers keep a reference to `b`, so
// it must stay in place as long as the bindings do, as the three member records do; a local one
// would dangle.
void TkWindow::bind_button(LabelButton& b, std::function<void()> command) {
    in_.bind(b.path, "<Button-1>", {}, [command = std::move(command)](const tk::Args&) { command(); });
    in_.bind(b.path, "<Enter>", {}, [this, &b](const tk::Args&) {
        in_.eval({b.path, "configure", "-background", AMBER, "-foreground", BLACK});
    });
    // The colours to return to are read when the pointer leaves, so they follow
    // the button's state.
    in_.bind(b.path, "<Leave>", {}, [this, &b](const tk::Args&) {
        in_.eval({b.path, "configure", "-background", b.base_bg, "-foreground", b.base_fg});
    });
}

// The handlers hold `gui` by reference, so it must outlive the bindings. Call this once: a second
// call would add every device entry to the menu again.
void TkWindow::attach(GUI& gui) {
    bind_button(onoff_, [&gui] { gui.toggle_onoff(); });
    bind_button(clear_, [&gui] { gui.clear_all(); });
    bind_button(rnd_, [&gui] { gui.randomize(); });

    const std::string menu = std::string(DEVICE_MENU) + ".m";
    const auto& options = gui.device_options();
    for (std::size_t k = 0; k < options.size(); ++k) {
        // The entry passes its index; the label travels only as a word.
        const std::string cmd = in_.add_command([&gui, k](const tk::Args&) {
            gui.on_device_change(gui.device_options().at(k).label);
        });
        // The value is the label itself, so the entry whose label is in DEVICE_VAR shows as
        // selected; at the start that is "default".
        in_.eval({menu, "add", "radiobutton", "-label", options[k].label, "-variable", DEVICE_VAR, "-value",
                  options[k].label, "-command", Obj::list({cmd})});
    }

    // Makes a handler from any GUI method that takes a position: %x and %y arrive as arguments 0
    // and 1, are read as integers and widen to double.
    const auto xy = [](void (GUI::*handler)(double, double), GUI& g) {
        return [handler, &g](const tk::Args& a) { (g.*handler)(a.int_at(0), a.int_at(1)); };
    };
    in_.bind(CANVAS, "<Button-1>", {"%x", "%y"}, xy(&GUI::on_click, gui));
    in_.bind(CANVAS, "<B1-Motion>", {"%x", "%y"}, xy(&GUI::on_drag, gui));
    in_.bind(CANVAS, "<ButtonRelease-1>", {"%x", "%y"}, xy(&GUI::on_release, gui));
    in_.bind(CANVAS, "<Button-3>", {"%x", "%y"}, xy(&GUI::on_right_click, gui));
    // Tk has numbered the right button 2 on macOS and 3 elsewhere, so both lead to the same
    // handler.
    in_.bind(CANVAS, "<Button-2>", {"%x", "%y"}, xy(&GUI::on_right_click, gui));
    in_.bind(CANVAS, "<Configure>", {"%W", "%w", "%h"}, [&gui](const tk::Args& a) {
        if (a.str_at(0) == CANVAS) gui.on_configure(a.int_at(1), a.int_at(2));
    });

    // Tk also runs a toplevel's bindings for keys pressed in its child widgets, so these work
    // wherever the focus is in the window.
    in_.bind(".", "<F11>", {}, [&gui](const tk::Args&) { gui.toggle_fullscreen(); });
    in_.bind(".", "<f>", {}, [&gui](const tk::Args&) { gui.toggle_fullscreen(); });
    in_.bind(".", "<Escape>", {}, [&gui](const tk::Args&) { gui.set_fullscreen(false); });
}

void TkWindow::show_power(bool on) {
    // The record changes along with the widget, so the next <Leave> restores the new state's
    // colours. While on, they equal the hover colours, and hovering changes nothing visible.
    onoff_.base_bg = on ? AMBER : BLACK;
    onoff_.base_fg = on ? BLACK : CREAM;
    in_.eval({onoff_.path, "configure", "-text", on ? "ON" : "OFF", "-background", onoff_.base_bg, "-foreground",
              onoff_.base_fg});
}

void TkWindow::show_status(const std::string& text) { in_.eval({STATUS_LABEL, "configure", "-text", text}); }

void TkWindow::apply_fullscreen(bool on) { in_.eval({"wm", "attributes", ".", "-fullscreen", on ? 1 : 0}); }

std::vector<std::string> TkWindow::font_families() {
    try {
        return in_.font_families();
    } catch (const TkError&) {
        return {};
    }
}

// Members are built in the order the class declares them, so the engine exists before the toolkit
// starts. It then moves into gui_, which leaves engine_ empty: reach the engine through the GUI.
App::App(DataFolders folders, std::unique_ptr<AudioOutput> output, EngineOptions options,
         std::optional<std::uint64_t> ui_seed)
    : engine_(make_engine(std::move(folders), std::move(output), options)),
      interp_(),
      window_(interp_),
      timers_(),
      rng_(ui_seed ? Rng(*ui_seed) : Rng::from_entropy()),
      gui_(std::move(engine_), window_.canvas(), timers_, window_, rng_, window_.font_families()) {
    window_.attach(gui_);
}

// The members go afterwards in reverse order, so timers_ deletes its pending handlers before
// interp_ is destroyed.
App::~App() { interp_.destroy_main_window(); }

void App::run() { interp_.main_loop(); }

}  // namespace tovra::ui

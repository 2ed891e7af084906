// What another client on the same display can do to the real window: it can
// reach no interpreter to run commands in, what it puts in the display's
// resource database (or a user's ~/.Xdefaults) changes nothing in the window,
// and a huge size forced on the window neither ends the program nor stops it
// drawing once smaller again. The window's size on a screen smaller than its
// smallest size is here too.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/support/temp_folder.hpp"
#include "tests/ui/support/private_display.hpp"
#include "ui/tk_window.hpp"

// Last: its macros (None, Status, ...) would clash with the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/ui/support/close_request.hpp"

extern char** environ;

namespace tovra::ui {
namespace {

namespace fs = std::filesystem;

// A display of this program's own, for all its tests: no other program's
// windows cover this one, no other interpreter is registered on it, and a
// root window property that a test sets outlives the connection that set it.
void use_own_display() {
    static testing::PrivateDisplay display{"1600x1000x24", testing::PrivateDisplay::Reset::Never};
}

class OutsideClient : public ::testing::Test {
protected:
    void SetUp() override {
        use_own_display();
        for (int i = 1; i <= 3; ++i) testing::write_dc(dirs.out(std::to_string(i) + "a.wav"), 4410, 0.2f);
    }
    // Opens the window on this test's display.
    void start() {
        app = std::make_unique<App>(dirs.folders(), std::make_unique<testing::FakeOutput>(log),
                                    EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false});
        in().update();
    }
    tk::Interp& in() { return app->interp(); }
    // Handles events until `done` holds or `limit` passes; true if done.
    bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (!in().do_one_event()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void pump_for(std::chrono::milliseconds span) {
        pump_until([] { return false; }, span);
    }
    int number(std::initializer_list<tk::Obj> command) { return std::stoi(in().eval(command).str()); }
    // Drags the first pool icon onto the canvas: a new player when the window works.
    void drop_a_player(int x, int y) {
        const PoolIcon& icon = app->gui().pool_icons().at(0);
        in().eval({"event", "generate", CANVAS, "<ButtonPress-1>", "-x", icon.x + 8, "-y", icon.y + 8});
        in().eval({"event", "generate", CANVAS, "<Motion>", "-x", x, "-y", y, "-state", 0x100});
        in().eval({"event", "generate", CANVAS, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 0x100});
    }

    // The elements of a Tcl list.
    std::vector<std::string> elements(const tk::Obj& list) {
        std::vector<std::string> out;
        const int n = number({"llength", list});
        for (int i = 0; i < n; ++i) out.push_back(in().eval({"lindex", list, i}).str());
        return out;
    }
    // `widget` and every widget below it.
    std::vector<std::string> widgets_from(const std::string& widget) {
        std::vector<std::string> out = {widget};
        for (const std::string& child : elements(in().eval({"winfo", "children", widget}))) {
            const std::vector<std::string> below = widgets_from(child);
            out.insert(out.end(), below.begin(), below.end());
        }
        return out;
    }

    testing::EngineDirs dirs;
    testing::TempFolder scratch;
    std::shared_ptr<testing::FakeLog> log = std::make_shared<testing::FakeLog>();
    std::unique_ptr<App> app;
};

// A separate Tk program on the display (wish, from the tk8.6 package that
// tk8.6-dev brings) tries `send` to this interpreter with a command that would
// leave a file behind. It reaches itself (so `send` works on this display),
// but not Tovra.
TEST_F(OutsideClient, AnotherProgramCannotSendCommands) {
    start();
    const std::string name = in().eval({"tk", "appname"}).str();
    const fs::path script = scratch / "client.tcl";
    const fs::path marker = scratch / "ran";
    const fs::path report = scratch / "report";
    std::ofstream(script) << R"(wm withdraw .
lassign $argv target marker report
set out [open $report w]
puts $out [list [winfo interps]]
puts $out [list [catch {send -- [tk appname] {expr {6 * 7}}} r] $r]
set command [string map [list @M@ [list $marker]] {close [open @M@ w]}]
puts $out [list [catch {send -- $target $command} r] $r]
close $out
exit 0
)";
    std::vector<std::string> args = {"wish8.6", script.string(), name, marker.string(), report.string()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "wish8.6", nullptr, nullptr, argv.data(), environ), 0);
    // The command would run only while this side handles its events.
    int status = 0;
    const bool ended = pump_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(20));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(ended) << "the client did not finish";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::ifstream lines(report);
    std::string interps, to_itself, to_tovra;
    std::getline(lines, interps);
    std::getline(lines, to_itself);
    std::getline(lines, to_tovra);
    EXPECT_EQ(to_itself, "0 42");
    // Unknown name, or (when another test's interpreter held the same name
    // for the instant between Tk naming it and the command's removal) a name
    // whose interpreter no longer answers to it.
    EXPECT_EQ(in().eval({"lindex", to_tovra, 0}).str(), "1") << to_tovra;
    EXPECT_TRUE(to_tovra.find("no application named") != std::string::npos ||
                to_tovra.find("never heard of interpreter") != std::string::npos)
        << to_tovra << "; registered: " << interps;
    pump_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(marker));
    // Nor can this interpreter send anywhere.
    EXPECT_THROW(in().eval({"send", name, "set x 1"}), TkError);
}

// One entry of a hostile resource table: what it would run, or the variable
// it would name.
struct Hostile {
    std::string pattern;
    std::string value;
    bool variable;
};

// The widget classes of Tk, classic and themed; the window makes a Toplevel
// (its main window, of class Tovra), a Frame, Labels, a Menubutton, a Menu
// and a Canvas.
const std::vector<std::string> kClassicWidgets = {
    "toplevel", "frame", "labelframe", "label", "button", "checkbutton", "radiobutton", "menubutton", "menu",
    "canvas", "entry", "spinbox", "listbox", "scale", "scrollbar", "text", "message", "panedwindow"};
const std::vector<std::string> kThemedWidgets = {
    "button", "checkbutton", "radiobutton", "menubutton", "entry", "combobox", "spinbox", "scale", "scrollbar",
    "progressbar", "notebook", "panedwindow", "treeview", "label", "frame", "labelframe", "separator", "sizegrip"};

// The options that take a script, a command or a variable name.
const std::set<std::string> kScriptOptions = {
    "-takefocus", "-command", "-postcommand", "-tearoffcommand", "-xscrollcommand", "-yscrollcommand",
    "-validatecommand", "-invalidcommand", "-textvariable", "-variable", "-listvariable"};

// Every script- or variable-valued option of every widget class, by option
// name and by option class, alone, under the window's name or class, under a
// widget class (in both forms, and capitalised as a class would be) and at
// exact paths of the window. Each script leaves a file named after its entry
// and ignores the words Tk adds to it; each variable name is one of its own.
std::vector<Hostile> hostile_table(const fs::path& dir) {
    struct Option {
        std::string name;
        std::string option_class;
        bool variable;
        std::vector<std::string> widget_classes;
    };
    const std::vector<Option> options = {
        {"takeFocus", "TakeFocus", false,
         {"Tovra", "Toplevel", "Frame", "Labelframe", "Label", "Button", "Checkbutton", "Radiobutton", "Menubutton",
          "Menu", "Canvas", "Entry", "Spinbox", "Listbox", "Scale", "Scrollbar", "Text", "Message", "Panedwindow",
          "TButton", "TCheckbutton", "TRadiobutton", "TMenubutton", "TEntry", "TCombobox", "TSpinbox", "TScale",
          "TScrollbar", "TProgressbar", "TNotebook", "TPanedwindow", "Treeview", "TLabel", "TFrame", "TLabelframe",
          "TSeparator", "TSizegrip"}},
        {"command", "Command", false,
         {"Button", "Checkbutton", "Radiobutton", "Scale", "Scrollbar", "Spinbox", "TButton", "TCheckbutton",
          "TRadiobutton", "TScale", "TScrollbar", "TSpinbox"}},
        {"postCommand", "Command", false, {"Menu"}},
        {"postCommand", "PostCommand", false, {"TCombobox"}},
        {"tearOffCommand", "TearOffCommand", false, {"Menu"}},
        {"xScrollCommand", "ScrollCommand", false,
         {"Canvas", "Entry", "Spinbox", "Listbox", "Text", "TEntry", "TCombobox", "TSpinbox", "Treeview"}},
        {"yScrollCommand", "ScrollCommand", false, {"Canvas", "Listbox", "Text", "Treeview"}},
        {"validateCommand", "ValidateCommand", false, {"Entry", "Spinbox", "TEntry", "TCombobox", "TSpinbox"}},
        {"invalidCommand", "InvalidCommand", false, {"Entry", "Spinbox", "TEntry", "TCombobox", "TSpinbox"}},
        {"textVariable", "Variable", true,
         {"Label", "Button", "Checkbutton", "Radiobutton", "Menubutton", "Entry", "Spinbox", "Message", "TButton",
          "TCheckbutton", "TRadiobutton", "TMenubutton", "TEntry", "TCombobox", "TSpinbox", "TLabel"}},
        {"variable", "Variable", true,
         {"Checkbutton", "Radiobutton", "Scale", "TCheckbutton", "TRadiobutton", "TScale", "TProgressbar"}},
        {"listVariable", "Variable", true, {"Listbox"}},
    };
    std::vector<Hostile> out;
    std::set<std::string> seen;
    const auto add = [&](const std::string& pattern, bool variable) {
        if (!seen.insert(pattern).second) return;
        const std::string k = std::to_string(out.size());
        out.push_back({pattern,
                       variable ? "tovra_from_resources_" + k : "close [open {" + (dir / ("ran-" + k)).string() + "} w];#",
                       variable});
    };
    for (const Option& o : options) {
        std::string capitalised = o.name;
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
        for (const std::string prefix : {"*", "tovra*", "Tovra*"}) {
            add(prefix + o.name, o.variable);
            add(prefix + o.option_class, o.variable);
        }
        for (const std::string& w : o.widget_classes)
            for (const std::string& leaf : {o.name, capitalised, o.option_class}) add("*" + w + "." + leaf, o.variable);
    }
    for (const std::string path : {"tovra.takeFocus", "tovra.c.takeFocus", "tovra.c.xScrollCommand",
                                   "tovra.top.device.m.postCommand"})
        add(path, false);
    for (const std::string path : {"tovra.top.title.textVariable", "tovra.top.status.textVariable"}) add(path, true);
    return out;
}

// Where Tk finds the display's resources: the root window's RESOURCE_MANAGER
// (what xrdb sets), or ~/.Xdefaults when the display has none.
enum class ResourceSource { RootWindow, HomeFile };

std::string name_of(ResourceSource source) { return source == ResourceSource::RootWindow ? "RootWindow" : "HomeFile"; }
void PrintTo(ResourceSource source, std::ostream* os) { *os << name_of(source); }

// A program started by a test, on the test's display and with its
// environment, its output and errors in `log`; killed with the test if it is
// still running then.
class Child {
public:
    Child(std::vector<std::string> args, const fs::path& log) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = ::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            pid_ = -1;
            throw std::runtime_error("cannot start " + args[0]);
        }
    }
    ~Child() {
        if (running() && pid_ > 1) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Whether it has not ended yet; once it has, status() is its wait status.
    bool running() {
        if (!status_ && pid_ > 1) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        }
        return pid_ > 1 && !status_;
    }
    // Waits up to `limit` for it to end; false if it is still running.
    bool wait(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (running()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    int status() const { return status_.value_or(-1); }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

std::string describe_status(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Offers resources where Tk and Xlib look for them. HOME points at a home of
// the test's own throughout, so a start without resources reads no file of
// the machine's user either.
class WithResources : public OutsideClient {
protected:
    void SetUp() override {
        OutsideClient::SetUp();
        if (const char* h = std::getenv("HOME")) old_home = h;
        use_home(scratch / "plain-home");
    }
    void TearDown() override {
        app.reset();
        if (Display* d = XOpenDisplay(nullptr)) {
            XDeleteProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER);
            XCloseDisplay(d);
        }
        if (old_home)
            ::setenv("HOME", old_home->c_str(), 1);
        else
            ::unsetenv("HOME");
    }
    void use_home(const fs::path& home) {
        fs::create_directories(home);
        ::setenv("HOME", home.c_str(), 1);
    }
    void offer(ResourceSource source, const std::string& text) {
        if (source == ResourceSource::RootWindow) {
            Display* d = XOpenDisplay(nullptr);
            ASSERT_NE(d, nullptr);
            XChangeProperty(d, DefaultRootWindow(d), XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
            XCloseDisplay(d);
        } else {
            use_home(scratch / "home");
            std::ofstream(scratch / "home" / ".Xdefaults") << text;
        }
    }
    // What a plain Tk program on this display finds in its option database
    // for `name` (of class `option_class`).
    std::string plain_tk_program_reads(const std::string& name, const std::string& option_class) {
        const fs::path script = scratch / "read-option.tcl";
        std::ofstream(script) << "wm withdraw .\nputs [option get . [lindex $argv 0] [lindex $argv 1]]\nexit 0\n";
        const fs::path out = scratch / "read-option.out";
        Child wish({"wish8.6", script.string(), name, option_class}, out);
        if (!wish.wait(std::chrono::seconds(60))) return "(no answer)";
        std::string text = read_all(out);
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    std::optional<std::string> old_home;
};

class FromResources : public WithResources, public ::testing::WithParamInterface<ResourceSource> {
protected:
    void offer(const std::string& text) { WithResources::offer(GetParam(), text); }
};

// A table over every script- and variable-valued option of every widget
// class is on the display when the window opens (a plain Tk program reads
// it; the window's option database holds none of it). Opening the device menu,
// Tab traversal both ways (which asks each widget's -takefocus), a resize
// (which updates the canvas's scroll commands) and closing run none of it and
// name none of its variables; every such option, of the window's widgets and
// of widgets of every class made later, keeps Tk's own default.
TEST_P(FromResources, NothingFromTheResourceDatabaseRunsOrNamesAVariable) {
    const std::vector<Hostile> table = hostile_table(scratch.path());
    std::string text = "*tovraProbe:\tread\n";
    for (const Hostile& h : table) text += h.pattern + ":\t" + h.value + "\n";
    offer(text);
    ASSERT_EQ(plain_tk_program_reads("tovraProbe", "TovraProbe"), "read") << "the resources are not on the display";
    start();
    EXPECT_EQ(in().eval({"option", "get", ".", "tovraProbe", "TovraProbe"}).str(), "");

    const std::string menu = std::string(DEVICE_MENU) + ".m";
    in().eval({"event", "generate", DEVICE_MENU, "<Enter>"});
    in().eval({"event", "generate", DEVICE_MENU, "<ButtonPress-1>"});
    in().eval({"event", "generate", DEVICE_MENU, "<ButtonRelease-1>"});
    in().update();
    EXPECT_EQ(number({"winfo", "ismapped", menu}), 1) << "the device menu did not open";
    in().eval({"event", "generate", menu, "<Escape>"});
    in().update();
    EXPECT_EQ(number({"winfo", "ismapped", menu}), 0) << "the device menu did not close";

    in().eval({"focus", "-force", "."});
    in().eval({"event", "generate", ".", "<Tab>"});
    in().eval({"event", "generate", ".", "<Shift-Tab>"});
    in().update();

    in().eval({"wm", "geometry", ".", "1000x700"});
    ASSERT_TRUE(pump_until([&] { return app->gui().context().cw == 1000; }, std::chrono::seconds(5)));
    in().update();

    // An emptied option database is filled again from the display's
    // resources when next asked: the widgets made below ask it.
    in().eval({"option", "clear"});

    // No widget holds a value of the table, and every script- or
    // variable-valued option keeps Tk's own default unless the window gives
    // one: the window's widgets, and one of every class made now, as Tk's
    // own dialogs would make them.
    std::vector<std::string> widgets = widgets_from(".");
    std::size_t made = 0;
    for (const std::string& kind : kClassicWidgets) {
        widgets.push_back(".later" + std::to_string(made++));
        in().eval({kind, widgets.back()});
    }
    for (const std::string& kind : kThemedWidgets) {
        widgets.push_back(".later" + std::to_string(made++));
        in().eval({"ttk::" + kind, widgets.back()});
    }
    std::set<std::string> hostile_values;
    for (const Hostile& h : table) hostile_values.insert(h.value);
    for (const std::string& w : widgets) {
        for (const std::string& description : elements(in().eval({w, "configure"}))) {
            const std::vector<std::string> f = elements(description);
            if (f.size() != 5) continue;  // a synonym
            const std::string& option = f[0];
            const std::string& built_in = f[3];
            const std::string& value = f[4];
            EXPECT_FALSE(hostile_values.contains(value)) << w << " " << option << " " << value;
            if (!kScriptOptions.contains(option)) continue;
            if (w == DEVICE_MENU && option == "-textvariable") {
                EXPECT_EQ(value, DEVICE_VAR);
            } else if (option == "-variable" && built_in.empty() && (value == w || "." + value == w)) {
                // A checkbutton given no variable takes one named after itself.
            } else {
                EXPECT_EQ(value, built_in) << w << " " << option;
            }
        }
    }
    for (const Hostile& h : table) {
        if (!h.variable) continue;
        EXPECT_EQ(number({"info", "exists", "::" + h.value}), 0) << h.pattern;
    }
    EXPECT_EQ(in().eval({"option", "get", ".", "tovraProbe", "TovraProbe"}).str(), "");

    app.reset();  // closes the window
    std::vector<std::string> ran;
    for (std::size_t k = 0; k < table.size(); ++k)
        if (fs::exists(scratch / ("ran-" + std::to_string(k)))) ran.push_back(table[k].pattern);
    EXPECT_TRUE(ran.empty()) << "ran: " << ::testing::PrintToString(ran);
}

INSTANTIATE_TEST_SUITE_P(Sources, FromResources, ::testing::Values(ResourceSource::RootWindow, ResourceSource::HomeFile),
                         [](const auto& row) { return name_of(row.param); });

// A value of the resource database that would break a start: crash it,
// block it for good, refuse it, or make the window huge. In the entry,
// "@ROOT@" stands for the root window's id and "@FIFO@" for a FIFO of the
// test's own, which nothing may open; "@THEME@" names the cursor theme
// whose "hand2" is that FIFO.
struct HostileValue {
    std::string name;
    std::string entry;
};

void PrintTo(const HostileValue& v, std::ostream* os) { *os << v.entry; }

const std::vector<HostileValue> kHostileValues = {
    {"UseAnotherWindow", "*use: @ROOT@"},
    {"CursorFromFile", "*cursor: @@FIFO@ black"},
    {"LabelBitmapFromFile", "*Label.bitmap: @@FIFO@"},
    {"UnknownColour", "*background: nosuchcolour"},
    {"BogusRelief", "*relief: bogus"},
    {"BogusVisual", "*visual: bogus"},
    {"Container", "*container: 1"},
    {"HugeBorder", "*borderWidth: 100000"},
    {"HugePadding", "*padY: 100000"},
    {"HugeHighlight", "*highlightThickness: 9999"},
    {"TallLabels", "*Label.height: 30000"},
    // Read by Xlib's clients rather than by Tk: the font renderer's
    // resolution, and the theme the pointer's shapes are read from.
    {"FontResolution", "Xft.dpi: 300"},
    {"CursorTheme", "Xcursor.theme: @THEME@"},
};

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// What a start showed, in a process of its own: the report's facts (every
// widget's class, geometry and settings, the main window's geometry and size
// limits), the top bar's pixels (none when they could not be read), and how
// it went.
struct Start {
    std::vector<std::string> facts;
    int bar_w = 0;
    int bar_h = 0;
    std::vector<unsigned long> bar_pixels;
    std::vector<std::string> faults;  // empty: it showed its window and closed with exit 0
};

// An X error of the test's own requests (a top bar that came out too large
// to read, or reaches past the screen's edge) leaves it unread instead of
// ending the test program.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// Starts the window in a process of its own with files under `dir` named
// after `name`, waits for its report, reads its top bar and closes it as a
// window manager does. A reader of `fifo` (when given) is a fault.
Start start_and_close(const fs::path& dir, const std::string& name, const std::optional<fs::path>& fifo = {}) {
    Start seen;
    const fs::path report = dir / (name + ".report");
    const fs::path said = dir / (name + ".log");
    Child child({TOVRA_WINDOW_REPORT, (dir / (name + "-data")).string(), report.string()}, said);
    // Only a start that never gets there meets the limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!fs::exists(report)) {
        // A reader blocked on the FIFO is let go at once: the fault is
        // that it opened the file at all.
        const int writer = fifo ? ::open(fifo->c_str(), O_WRONLY | O_NONBLOCK) : -1;
        if (writer >= 0) {
            seen.faults.push_back("opened " + fifo->string());
            ::close(writer);
        }
        if (!child.running()) {
            seen.faults.push_back("ended before its window was drawn: " + describe_status(child.status()) +
                                  ", saying: " + read_all(said));
            return seen;
        }
        if (std::chrono::steady_clock::now() > end) {
            seen.faults.push_back("drew no window within 120 s");
            return seen;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    Window frame = 0, bar = 0;
    std::istringstream lines(read_all(report));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("id frame "))
            frame = std::stoul(line.substr(9), nullptr, 16);
        else if (line.starts_with("id bar "))
            bar = std::stoul(line.substr(7), nullptr, 16);
        else
            seen.facts.push_back(line);
    }
    for (const std::string& f : seen.facts)
        if (f.starts_with(std::string(TOP_FRAME) + " geometry "))
            std::sscanf(f.c_str() + std::string(TOP_FRAME).size() + 10, "%dx%d", &seen.bar_w, &seen.bar_h);

    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) throw std::runtime_error("no display");
    const auto previous_handler = XSetErrorHandler(ignore_x_error);
    if (seen.bar_w > 0 && seen.bar_h > 0 && seen.bar_w <= 4096 && seen.bar_h <= 4096) {
        if (XImage* image = XGetImage(d, bar, 0, 0, static_cast<unsigned>(seen.bar_w),
                                      static_cast<unsigned>(seen.bar_h), AllPlanes, ZPixmap)) {
            for (int y = 0; y < seen.bar_h; ++y)
                for (int x = 0; x < seen.bar_w; ++x) seen.bar_pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
            XDestroyImage(image);
        }
    }
    testing::ask_to_close(d, frame);
    XSync(d, False);
    XSetErrorHandler(previous_handler);
    XCloseDisplay(d);

    if (!child.wait(std::chrono::seconds(60)))
        seen.faults.push_back("did not end within 60 s of being closed");
    else if (!WIFEXITED(child.status()) || WEXITSTATUS(child.status()) != 0)
        seen.faults.push_back("closed with " + describe_status(child.status()) + ", saying: " + read_all(said));
    return seen;
}

class HostileResources : public WithResources,
                         public ::testing::WithParamInterface<std::tuple<ResourceSource, HostileValue>> {
protected:
    void SetUp() override {
        WithResources::SetUp();
        fs::create_directories(scratch / "theme" / "cursors");
        fifo = scratch / "theme" / "cursors" / "hand2";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }

    // The entry of this row, for this display and test.
    std::string entry() {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr) throw std::runtime_error("no display");
        char root[32];
        std::snprintf(root, sizeof root, "0x%lx", DefaultRootWindow(d));
        XCloseDisplay(d);
        // Cursor themes are looked for under folders such as
        // /usr/share/icons; enough steps up from any of them reach "/".
        std::string up;
        for (int i = 0; i < 32; ++i) up += "../";
        std::string text = std::get<1>(GetParam()).entry;
        text = replaced(text, "@ROOT@", root);
        text = replaced(text, "@FIFO@", fifo.string());
        text = replaced(text, "@THEME@", up + (scratch / "theme").relative_path().string());
        return text + "\n";
    }

    fs::path fifo;
};

// The lines of `a` that `b` lacks.
std::vector<std::string> missing_from(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    const std::set<std::string> in_b(b.begin(), b.end());
    std::vector<std::string> out;
    for (const std::string& line : a)
        if (!in_b.contains(line)) out.push_back(line);
    return out;
}

// With one hostile value in the database, the window starts, opens no file,
// has the size, the top bar (to the pixel) and every widget setting of a
// start without resources, and closes with exit 0.
TEST_P(HostileResources, TheWindowStartsLooksAndClosesAsWithoutThem) {
    const Start plain = start_and_close(scratch.path(), "plain", fifo);
    ASSERT_TRUE(plain.faults.empty()) << ::testing::PrintToString(plain.faults);
    ASSERT_FALSE(plain.bar_pixels.empty());
    ASSERT_TRUE(std::any_of(plain.facts.begin(), plain.facts.end(),
                            [](const std::string& f) { return f.starts_with(". geometry 1200x740+"); }))
        << ::testing::PrintToString(plain.facts);

    offer(std::get<0>(GetParam()), entry());
    const Start hostile = start_and_close(scratch.path(), "hostile", fifo);
    EXPECT_TRUE(hostile.faults.empty()) << ::testing::PrintToString(hostile.faults);
    if (hostile.facts.empty()) return;  // it showed nothing to compare
    EXPECT_EQ(hostile.facts, plain.facts) << "only without resources: "
                                          << ::testing::PrintToString(missing_from(plain.facts, hostile.facts))
                                          << "\nonly with them: "
                                          << ::testing::PrintToString(missing_from(hostile.facts, plain.facts));
    ASSERT_EQ(hostile.bar_pixels.size(), plain.bar_pixels.size()) << "the top bar's pixels could not be read alike";
    std::size_t differing = 0;
    for (std::size_t i = 0; i < plain.bar_pixels.size(); ++i) differing += hostile.bar_pixels[i] != plain.bar_pixels[i];
    EXPECT_EQ(differing, 0u) << "pixels of the top bar differ";
}

INSTANTIATE_TEST_SUITE_P(Values, HostileResources,
                         ::testing::Combine(::testing::Values(ResourceSource::RootWindow, ResourceSource::HomeFile),
                                            ::testing::ValuesIn(kHostileValues)),
                         [](const auto& row) {
                             return name_of(std::get<0>(row.param)) + "_" + std::get<1>(row.param).name;
                         });

// 32767 x 32767 is larger than the display can draw the canvas into. Asked
// for as a geometry, the window stops at the screen's size.
TEST_F(OutsideClient, AHugeGeometryStopsAtTheScreen) {
    start();
    const unsigned long refused_before = tk::Interp::refused_images();
    in().eval({"wm", "geometry", ".", "32767x32767"});
    pump_for(std::chrono::milliseconds(400));
    EXPECT_LE(number({"winfo", "width", "."}), std::max(MIN_W, number({"winfo", "screenwidth", "."})));
    EXPECT_LE(number({"winfo", "height", "."}), std::max(MIN_H, number({"winfo", "screenheight", "."})));
    EXPECT_EQ(tk::Interp::refused_images(), refused_before);
    drop_a_player(400, 300);
    EXPECT_EQ(app->gui().players().size(), 1u);
}

// On a screen smaller than the window's smallest size (900 wide, 560 plus the
// top bar high) the window keeps that width, wider than the screen, and grows
// no taller than the screen: 900 x 600 on an 800 x 600 screen.
TEST_F(OutsideClient, OnASmallScreenTheSmallestWidthStands) {
    const testing::PrivateDisplay small{"800x600x24"};
    const Start seen = start_and_close(scratch.path(), "small");
    ASSERT_TRUE(seen.faults.empty()) << ::testing::PrintToString(seen.faults);
    const std::set<std::string> facts(seen.facts.begin(), seen.facts.end());
    const std::string bar = std::to_string(seen.bar_h);
    for (const std::string& fact :
         {std::string("built 1"), std::string("wm geometry 900x600+0+0"), std::string(". geometry 900x600+0+0"),
          "wm minsize 900 " + std::to_string(560 + seen.bar_h), std::string("wm maxsize 900 600"),
          ".c geometry 900x" + std::to_string(600 - seen.bar_h) + "+0+" + bar})
        EXPECT_TRUE(facts.contains(fact)) << fact << " in " << ::testing::PrintToString(seen.facts);
}

// A window size the display cannot draw the canvas at.
struct HugeSize {
    int width;
    int height;
};

class TooLargeToDraw : public OutsideClient, public ::testing::WithParamInterface<HugeSize> {
protected:
    // Handles events until the canvas has been built again since the last
    // call (the readout is made anew by every build) and drawn.
    void await_rebuild() {
        ASSERT_TRUE(pump_until([&] { return app->gui().readout_id() != last_readout; }, std::chrono::seconds(60)))
            << "no rebuild";
        last_readout = app->gui().readout_id();
        in().update();  // draws, and waits for the display's answers
    }
    std::optional<ItemId> last_readout;
};

// A window made that large anyway (without a window manager any client can
// resize it; a window manager may ignore the limit) is refused the canvas's
// off-screen image by the display: one too large to allocate, or one past
// the 16 bits an image's width and height have. The program goes on, plays,
// answers, and draws again once resized back.
TEST_P(TooLargeToDraw, KeepsPlayingAndDrawsAgainOnceSmaller) {
    const HugeSize size = GetParam();
    start();
    last_readout = app->gui().readout_id();
    const unsigned long refused_before = tk::Interp::refused_images();
    in().eval({"wm", "maxsize", ".", 0, 0});  // no limit
    in().eval({"wm", "geometry", ".", std::to_string(size.width) + "x" + std::to_string(size.height)});
    await_rebuild();
    ASSERT_EQ(number({"winfo", "width", "."}), size.width);
    ASSERT_EQ(number({"winfo", "height", "."}), size.height);
    ASSERT_GT(tk::Interp::refused_images(), refused_before) << "the display drew the huge window after all";
    EXPECT_EQ(app->gui().context().cw, size.width);
    in().eval({"event", "generate", BTN_ONOFF, "<Button-1>"});
    EXPECT_TRUE(app->gui().engine().running());

    in().eval({"wm", "geometry", ".", "1200x800"});
    await_rebuild();
    EXPECT_EQ(app->gui().context().cw, 1200);
    drop_a_player(400, 300);
    EXPECT_EQ(app->gui().players().size(), 1u);
    EXPECT_TRUE(app->gui().engine().running());

    // An item drawn now, never drawn before, reaches the screen.
    const unsigned long refused_small = tk::Interp::refused_images();
    app->window().canvas().create_rectangle(40, 150, 80, 190, ItemOptions{}.set_fill("#00ff00").set_outline(""));
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const auto canvas_window = static_cast<Window>(std::stoul(in().eval({"winfo", "id", CANVAS}).str(), nullptr, 16));
    const auto pixel_at = [&](int x, int y) {
        in().update();
        XImage* image = XGetImage(display, canvas_window, x, y, 1, 1, AllPlanes, ZPixmap);
        const unsigned long p = image ? XGetPixel(image, 0, 0) : 0;
        if (image) XDestroyImage(image);
        return p & 0xffffff;
    };
    EXPECT_TRUE(pump_until([&] { return pixel_at(60, 170) == 0x00ff00; }, std::chrono::seconds(5)));
    XCloseDisplay(display);
    EXPECT_EQ(tk::Interp::refused_images(), refused_small);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooLargeToDraw,
                         ::testing::Values(HugeSize{32767, 32767}, HugeSize{1200, 65535}, HugeSize{65535, 800}),
                         [](const auto& row) {
                             return std::to_string(row.param.width) + "x" + std::to_string(row.param.height);
                         });

}  // namespace
}  // namespace tovra::ui

// A start of the real window in a process of its own, for tests that compare
// what a start shows under different conditions (and survive a start that
// crashes or hangs). It opens the window on $DISPLAY with the engine on a
// fake output and data folders under <data folder>, lets it map, build its
// canvas and draw, writes what the window shows to <report> and then runs
// until the window is closed.
//
// The report, one fact a line, written under another name and renamed once
// complete: "id frame <window>" and "id bar <window>" (the main window's
// frame, to close it, and the top bar's X window, to read its pixels; both
// differ from start to start), "built 1" when the window's first mapping
// built the canvas ("built 0" if not), "wm <what> <value>" for the main
// window's geometry and size limits, and for every widget "<path> class <class>",
// "<path> geometry <WxH+X+Y>" and "<path> <option> <value>" for each option
// its `configure` lists.
//
// Usage: tovra_window_report <data folder> <report>
// Exit status: 0 once the window is closed; 1, with one line on standard
// error, when the start fails; 2 for a wrong command line.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"
#include "ui/tk_window.hpp"
#include "ui/visual_random.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tovra;

std::vector<std::string> elements(tk::Interp& in, const tk::Obj& list) {
    std::vector<std::string> out;
    const int n = std::stoi(in.eval({"llength", list}).str());
    for (int i = 0; i < n; ++i) out.push_back(in.eval({"lindex", list, i}).str());
    return out;
}

void describe(tk::Interp& in, const std::string& widget, std::ostream& out) {
    out << widget << " class " << in.eval({"winfo", "class", widget}).str() << "\n";
    out << widget << " geometry " << in.eval({"winfo", "geometry", widget}).str() << "\n";
    for (const std::string& description : elements(in, in.eval({widget, "configure"}))) {
        const std::vector<std::string> f = elements(in, tk::Obj(description));
        if (f.size() == 5) out << widget << " " << f[0] << " " << f[4] << "\n";  // not a synonym
    }
    for (const std::string& child : elements(in, in.eval({"winfo", "children", widget}))) describe(in, child, out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: tovra_window_report <data folder> <report>\n";
        return 2;
    }
    try {
        const fs::path data = argv[1];
        const fs::path report = argv[2];
        DataFolders folders{data, data / "out", data / "skip_out", data / "micro_out"};
        for (const fs::path& p : {folders.sample_folder, folders.skip_folder, folders.micro_folder})
            fs::create_directories(p);

        // Every generator seeded: two starts under the same conditions draw
        // the same window, to the pixel.
        ui::set_hash_salt_for_testing(4);
        ui::set_wall_clock_for_testing(1'700'000'000'000);
        ui::App app(folders, std::make_unique<tovra::testing::FakeOutput>(std::make_shared<tovra::testing::FakeLog>()),
                    EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false}, 3);
        tk::Interp& in = app.interp();
        in.update();  // mapped: the canvas's first size report builds it
        const bool built = app.gui().built();
        in.update();  // drawn, and the display has done what it was asked

        const fs::path partial = report.string() + ".partial";
        {
            std::ofstream out(partial);
            out << "id frame " << in.eval({"wm", "frame", "."}).str() << "\n";
            out << "id bar " << in.eval({"winfo", "id", ui::TOP_FRAME}).str() << "\n";
            out << "built " << built << "\n";
            for (const char* what : {"geometry", "minsize", "maxsize"})
                out << "wm " << what << " " << in.eval({"wm", what, "."}).str() << "\n";
            describe(in, ".", out);
            if (!out.flush()) throw std::runtime_error("cannot write " + partial.string());
        }
        fs::rename(partial, report);
        app.run();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Tovra: " << e.what() << std::endl;
        return 1;
    }
}

// Tovra's launcher: fixes the data folders, regenerates the three sample banks
// from one clock seed, then opens the window (which builds the audio engine
// first) and runs it until it is closed. Leaving the window stops the stream
// and joins the loader before the engine goes; nothing is saved.

#include <exception>
#include <iostream>

#include "app/data_folders.hpp"
#include "app/startup.hpp"
#include "audio/fresh_sounds.hpp"
#include "common/console_text.hpp"
#include "ui/tk_window.hpp"

int main() {
    try {
        const tovra::DataFolders folders = tovra::prepare_data_folders();
        // The one-shot banks pass straight to the engine's voices as well:
        // they need not read back the 400 files just written.
        tovra::FreshSounds fresh;
        tovra::ensure_samples(folders, tovra::clock_seed(), tovra::default_bank_generators(&fresh), std::cout);
        tovra::EngineOptions options;
        options.fresh_sounds = &fresh;
        tovra::ui::App app(folders, nullptr, options);
        app.run();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Tovra: " << tovra::console_safe(e.what()) << std::endl;
        return 1;
    }
}

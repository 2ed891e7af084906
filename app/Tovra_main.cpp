// Tovra's launcher: fixes the data folders, regenerates the three sample banks
// from one clock seed, then builds the audio engine. The window that drives the
// engine is not part of the program yet, so the launcher ends once the engine
// stands (its destructor closes the stream and joins the loader).

#include <exception>
#include <iostream>

#include "app/data_folders.hpp"
#include "app/engine.hpp"
#include "app/startup.hpp"

int main() {
    try {
        const tovra::DataFolders folders = tovra::prepare_data_folders();
        tovra::ensure_samples(folders, tovra::clock_seed(), tovra::default_bank_generators(), std::cout);
        tovra::Engine engine(folders);
        std::cout << "[engine] pronto: " << engine.files()->size() << " file tonali" << std::endl;
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Tovra: " << e.what() << std::endl;
        return 1;
    }
}

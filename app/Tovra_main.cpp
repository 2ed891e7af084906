// Tovra's launcher: fixes the data folders, regenerates the three sample banks
// from one clock seed, then builds the audio engine.

#include <exception>
#include <iostream>

#include "app/data_folders.hpp"
#include "app/startup.hpp"

int main() {
    try {
        const tovra::DataFolders folders = tovra::prepare_data_folders();
        tovra::ensure_samples(folders, tovra::clock_seed(), tovra::default_bank_generators(), std::cout);
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "Tovra: " << e.what() << std::endl;
        return 1;
    }
}

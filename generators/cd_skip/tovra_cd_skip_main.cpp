// tovra_cd_skip: writes one CD-skip bank into a folder.
#include <iostream>
#include <span>

#include "generators/cd_skip/cd_skip.hpp"

int main(int argc, char** argv) {
    return tovra::cdskip::run_cli(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout,
                                  std::cerr);
}

// tovra_micro: writes one micro-sound bank into a folder.
#include <iostream>
#include <span>

#include "generators/micro/micro.hpp"

int main(int argc, char** argv) {
    return tovra::micro::run_cli(std::span<const char* const>(argv, static_cast<std::size_t>(argc)), std::cout,
                                 std::cerr);
}

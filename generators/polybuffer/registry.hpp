#pragma once
// The archetype registry: every archetype the tonal bank deals out, with its
// allocation weight and the flags that steer how the pipeline renders it.

#include <array>
#include <span>
#include <string_view>

#include "generators/polybuffer/core.hpp"

namespace tovra::poly {

struct GeneratorEntry {
    std::string_view name;    // the archetype's name, as .archetypes.json records it
    ArchetypeFn fn;
    int w;                    // allocation weight, positive
    bool low_ok;              // may render a low-register buffer
    bool micro = false;       // cut down to one short window in the first second
    bool continuous = false;  // one call renders the whole buffer; otherwise pasted one-second tiles
};

inline constexpr std::size_t GENERATOR_COUNT = 49;

// The 49 entries in their fixed order: the order decides who gets the buffers
// left over after the whole-number shares, and the low-register subset keeps it.
extern const std::array<GeneratorEntry, GENERATOR_COUNT> GENERATORS;

}  // namespace tovra::poly

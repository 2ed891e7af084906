#pragma once
// The fourteen micro-sound archetypes. Each takes the file's draw source, a
// sample count n and the sample rate, makes its draws in a fixed order and
// returns exactly n floats: one short event from sample 0, silence after it.
//
// Archetypes 0-5 (the soft, pitched ones) need n at least as long as their
// event and throw std::invalid_argument otherwise; archetypes 6-13 build their
// event over n samples when n is shorter. Every one throws std::invalid_argument
// for sr <= 0 or an n too small for its event's structure (an impulse wider than
// n, a burst shorter than one click, a glitch shorter than a dropout window).

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "generators/common/lcg.hpp"

namespace tovra::micro {

using ArchetypeFn = std::vector<float> (*)(gen::DrawSource& rng, std::size_t n, int sr);

std::vector<float> gen_sine_grain(gen::DrawSource& rng, std::size_t n, int sr);    // 0
std::vector<float> gen_soft_bell(gen::DrawSource& rng, std::size_t n, int sr);     // 1
std::vector<float> gen_pulsar(gen::DrawSource& rng, std::size_t n, int sr);        // 2
std::vector<float> gen_chirp(gen::DrawSource& rng, std::size_t n, int sr);         // 3
std::vector<float> gen_micro_chime(gen::DrawSource& rng, std::size_t n, int sr);   // 4
std::vector<float> gen_tap(gen::DrawSource& rng, std::size_t n, int sr);           // 5
std::vector<float> gen_sine_tone_hf(gen::DrawSource& rng, std::size_t n, int sr);  // 6
std::vector<float> gen_impulse(gen::DrawSource& rng, std::size_t n, int sr);       // 7
std::vector<float> gen_data_burst(gen::DrawSource& rng, std::size_t n, int sr);    // 8
std::vector<float> gen_noise_gate(gen::DrawSource& rng, std::size_t n, int sr);    // 9
std::vector<float> gen_square_blip(gen::DrawSource& rng, std::size_t n, int sr);   // 10
std::vector<float> gen_bit_glitch(gen::DrawSource& rng, std::size_t n, int sr);    // 11
std::vector<float> gen_hf_tick(gen::DrawSource& rng, std::size_t n, int sr);       // 12
std::vector<float> gen_sub_thump(gen::DrawSource& rng, std::size_t n, int sr);     // 13

struct Archetype {
    ArchetypeFn fn;
    std::string_view label;
};

// The archetypes in the order gen_micro picks them by draw.
inline constexpr std::array<Archetype, 14> ARCHETYPES = {{
    {gen_sine_grain, "SINE_GRAIN"},
    {gen_soft_bell, "SOFT_BELL"},
    {gen_pulsar, "PULSAR"},
    {gen_chirp, "CHIRP"},
    {gen_micro_chime, "MICRO_CHIME"},
    {gen_tap, "TAP"},
    {gen_sine_tone_hf, "SINE_TONE_HF"},
    {gen_impulse, "IMPULSE"},
    {gen_data_burst, "DATA_BURST"},
    {gen_noise_gate, "NOISE_GATE"},
    {gen_square_blip, "SQUARE_BLIP"},
    {gen_bit_glitch, "BIT_GLITCH"},
    {gen_hf_tick, "HF_TICK"},
    {gen_sub_thump, "SUB_THUMP"},
}};

namespace detail {
// Rounds each sample to the nearest multiple of 1 / levels (halfway to even), in float.
void quantize(std::span<float> sig, double levels) noexcept;
}  // namespace detail

}  // namespace tovra::micro

#pragma once
// Players with sound files written by the test itself.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/player.hpp"
#include "tests/audio/sound_fixtures.hpp"

namespace tovra::testing {

// Writes a mono 32-bit float WAV at 44100 Hz and returns its path.
inline std::filesystem::path mono_file(const TempFolder& dir, const std::string& name, const std::vector<float>& v,
                                       int rate = 44100) {
    const auto path = dir / name;
    write_sound(path, v, 1, rate);
    return path;
}

// `n` frames of the constant `value`.
inline std::vector<float> constant(std::size_t n, float value) { return std::vector<float>(n, value); }

// A player holding the given mono samples, centred, clock division 16.
inline std::unique_ptr<Player> loaded_player(const TempFolder& dir, const std::vector<float>& v, Rng& rng,
                                             const std::string& name = "loop.wav") {
    auto p = std::make_unique<Player>(rng);
    EXPECT_TRUE(p->load_file(mono_file(dir, name, v), rng));
    p->set_clock_div(16);
    return p;
}

// Interleaved stereo block of `frames` frames, filled with a value that no
// render produces, so a row left unwritten shows.
inline std::vector<float> garbage_block(std::size_t frames) { return std::vector<float>(2 * frames, 123.0f); }

}  // namespace tovra::testing

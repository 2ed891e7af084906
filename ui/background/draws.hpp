#pragma once
// The random draws of a background layer, one call per draw, in the order the
// layer makes them. The window hands a layer a generator seeded as the layer
// wants (the wall clock, a fixed number, a position); tests hand it scripted
// or recorded draws, so a drawing can be checked draw by draw.

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "ui/visual_random.hpp"

namespace tovra::ui {

class Draws {
public:
    virtual ~Draws() = default;

    // An integer from a to b, both ends included.
    virtual long long randint(long long a, long long b) = 0;
    // a + (b - a) * u with u a unit draw; the bounds may come in either order.
    virtual double uniform(double a, double b) = 0;
    // A unit draw u, 0 <= u < 1.
    virtual double random() = 0;
    // The index of a uniform pick among n elements.
    virtual std::size_t pick_index(std::size_t n) = 0;

    // A uniform pick of one element of a sequence (std::array, vector, span).
    template <class Seq>
    const auto& choice(const Seq& items) {
        const std::size_t i = pick_index(items.size());
        if (i >= items.size()) throw std::out_of_range("pick past the end of its list");
        return items[i];
    }
};

// Draws from a private seeded generator.
class SeededDraws final : public Draws {
public:
    explicit SeededDraws(std::uint32_t seed) : rng_(seed) {}
    explicit SeededDraws(VisualRng rng) : rng_(rng) {}

    long long randint(long long a, long long b) override { return rng_.randint(a, b); }
    double uniform(double a, double b) override { return rng_.uniform(a, b); }
    double random() override { return rng_.random(); }
    std::size_t pick_index(std::size_t n) override { return rng_.pick_index(n); }

private:
    VisualRng rng_;
};

// The seed of the layers that change at every build: the wall clock in
// milliseconds, low 32 bits.
inline std::uint32_t wall_clock_seed() noexcept {
    return static_cast<std::uint32_t>(static_cast<unsigned long long>(wall_clock_ms()) & 0xFFFFFFFFull);
}

}  // namespace tovra::ui

#pragma once
// A draw source for tests: returns scripted values in order (the last one
// repeating once the script runs out) and counts how many draws were taken.

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#include "generators/common/lcg.hpp"

namespace tovra::testing {

class ScriptedDraws final : public gen::DrawSource {
public:
    explicit ScriptedDraws(std::vector<double> script) : script_(std::move(script)) {
        if (script_.empty()) throw std::invalid_argument("ScriptedDraws needs at least one value");
    }
    double operator()() override {
        const double v = script_[std::min(taken_, script_.size() - 1)];
        ++taken_;
        return v;
    }
    std::size_t taken() const { return taken_; }

private:
    std::vector<double> script_;
    std::size_t taken_ = 0;
};

}  // namespace tovra::testing

#pragma once
// Draw sources for background tests: ScriptedDraws answers from a script and
// then from a rule, RecordingDraws passes a seeded generator's draws through;
// both keep a log of every draw made (its kind, its bounds and its result), so
// a test can check the order and the bounds of a layer's draws.

#include <cstddef>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/background/draws.hpp"

namespace tovra::testing {

struct DrawCall {
    char kind = '?';  // 'I' randint(a, b), 'U' uniform(a, b), 'R' random(), 'P' pick among b
    double a = 0.0;
    double b = 0.0;
    double result = 0.0;
};

class ScriptedDraws final : public ui::Draws {
public:
    // Answers past the script: the value for a draw of this kind and bounds.
    using Rule = std::function<double(char kind, double a, double b)>;

    // The lowest value of every draw: a for randint and uniform, 0 otherwise.
    static double lowest(char kind, double a, double) { return kind == 'I' || kind == 'U' ? a : 0.0; }

    explicit ScriptedDraws(std::vector<double> script = {}, Rule rule = lowest)
        : script_(script.begin(), script.end()), rule_(std::move(rule)) {}

    long long randint(long long a, long long b) override {
        const double v = next('I', static_cast<double>(a), static_cast<double>(b));
        if (v < static_cast<double>(a) || v > static_cast<double>(b)) {
            throw std::logic_error("scripted randint " + std::to_string(v) + " outside " + std::to_string(a) + ".." +
                                   std::to_string(b) + " at draw " + std::to_string(log.size()));
        }
        return static_cast<long long>(v);
    }
    double uniform(double a, double b) override { return next('U', a, b); }
    double random() override { return next('R', 0.0, 1.0); }
    std::size_t pick_index(std::size_t n) override {
        const double v = next('P', 0.0, static_cast<double>(n));
        if (v < 0 || v >= static_cast<double>(n)) throw std::logic_error("scripted pick outside its list");
        return static_cast<std::size_t>(v);
    }

    std::size_t script_left() const { return script_.size(); }
    std::vector<DrawCall> log;

private:
    double next(char kind, double a, double b) {
        double v = 0.0;
        if (!script_.empty()) {
            v = script_.front();
            script_.pop_front();
        } else {
            v = rule_(kind, a, b);
        }
        log.push_back({kind, a, b, v});
        return v;
    }

    std::deque<double> script_;
    Rule rule_;
};

class RecordingDraws final : public ui::Draws {
public:
    explicit RecordingDraws(std::uint32_t seed) : inner_(seed) {}

    long long randint(long long a, long long b) override {
        const long long v = inner_.randint(a, b);
        log.push_back({'I', static_cast<double>(a), static_cast<double>(b), static_cast<double>(v)});
        return v;
    }
    double uniform(double a, double b) override {
        const double v = inner_.uniform(a, b);
        log.push_back({'U', a, b, v});
        return v;
    }
    double random() override {
        const double v = inner_.random();
        log.push_back({'R', 0.0, 1.0, v});
        return v;
    }
    std::size_t pick_index(std::size_t n) override {
        const std::size_t v = inner_.pick_index(n);
        log.push_back({'P', 0.0, static_cast<double>(n), static_cast<double>(v)});
        return v;
    }

    std::vector<DrawCall> log;

private:
    ui::SeededDraws inner_;
};

}  // namespace tovra::testing

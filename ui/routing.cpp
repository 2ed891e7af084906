/*
 * Maps each key to a pair of functions, one scaling 0..1 to an engine setter's range and one
 * scaling the engine's value back. Sending and reading find their row through the same lookup, so
 * a key's scaling is changed in the table alone. The two halves of a row must stay inverse, since
 * nothing is stored here and a read returns what the engine reports.
 */
#include "ui/routing.hpp"

#include <array>
#include <cmath>

#include "common/numeric.hpp"

namespace tovra::ui {

namespace {

constexpr double SKIP_SPEED_LO = 0.5;
constexpr double SKIP_SPEED_SPAN = 1.5;
// A value of 0.4 sends 1.0, and 1 sends 2.5.
constexpr double MASTER_VOLUME_SPAN = 2.5;
constexpr double SKIP_AMP_SPAN = 2.0;
constexpr double LOOP_CEIL_LO_SEC = 0.1;
constexpr double LOOP_CEIL_SPAN_SEC = 2.9;

// These are plain function pointers, so the lambdas in the table must capture nothing. A round
// trip can lose a fraction: for "bpm", 0.504 gives 120.48, is cut to 120 and reads back as 0.5.
struct Route {
    std::string_view key;
    void (*send)(Engine&, double v);  // v already in 0..1
    double (*read)(const Engine&);
};

// In the order of GLOBAL_KEYS, which is also the order both directions test.
constexpr std::array<Route, 16> kRoutes = {{
    {"bpm", [](Engine& e, double v) { e.set_bpm(std::trunc(60.0 + v * 120.0)); },
     [](const Engine& e) { return (e.bpm() - 60) / 120.0; }},
    {"spd", [](Engine& e, double v) { e.set_speed(SPEED_MIN + v * (SPEED_MAX - SPEED_MIN)); },
     [](const Engine& e) { return (e.speed() - SPEED_MIN) / (SPEED_MAX - SPEED_MIN); }},
    {"skp", [](Engine& e, double v) { e.set_skip_prob(v); }, [](const Engine& e) { return e.skip().prob(); }},
    {"sks", [](Engine& e, double v) { e.set_skip_speed(SKIP_SPEED_LO + v * SKIP_SPEED_SPAN); },
     [](const Engine& e) { return (e.skip().speed() - SKIP_SPEED_LO) / SKIP_SPEED_SPAN; }},
    {"pls", [](Engine& e, double v) { e.set_pulse_prob(v); }, [](const Engine& e) { return e.pulse().prob(); }},
    {"mch", [](Engine& e, double v) { e.set_pulse_change_prob(v); },
     [](const Engine& e) { return e.pulse().change_prob(); }},
    {"mcv", [](Engine& e, double v) { e.set_pulse_change_var(v); },
     [](const Engine& e) { return e.pulse().change_var(); }},
    {"mdv", [](Engine& e, double v) { e.set_pulse_div_change_prob(v); },
     [](const Engine& e) { return e.pulse().div_change_prob(); }},
    {"tap", [](Engine& e, double v) { e.set_tape_amount(v); }, [](const Engine& e) { return e.tape_amount(); }},
    {"bit", [](Engine& e, double v) { e.set_bit_amount(v); }, [](const Engine& e) { return e.bitcrusher().amount(); }},
    {"nse", [](Engine& e, double v) { e.set_noise_amount(v); },
     [](const Engine& e) { return e.noise_inject().amount(); }},
    {"vol", [](Engine& e, double v) { e.set_master_volume(v * MASTER_VOLUME_SPAN); },
     [](const Engine& e) { return std::min(1.0, e.master_volume() / MASTER_VOLUME_SPAN); }},
    {"scv", [](Engine& e, double v) { e.set_skip_amp(v * SKIP_AMP_SPAN); },
     [](const Engine& e) { return e.skip_amp() / SKIP_AMP_SPAN; }},
    {"plv", [](Engine& e, double v) { e.set_pulse_amp(v); }, [](const Engine& e) { return e.pulse().amp(); }},
    {"lpm",
     [](Engine& e, double v) {
         // Seconds are turned into samples before the cut, so only a part of one sample is lost; a
         // value of 0.5 means 1.55 s.
         e.set_max_loop_dur(std::trunc((LOOP_CEIL_LO_SEC + v * LOOP_CEIL_SPAN_SEC) * SAMPLE_RATE));
     },
     [](const Engine& e) {
         const double d = static_cast<double>(e.max_loop_dur_smp()) / SAMPLE_RATE;
         // A duration outside 0.1..3.0 s would leave the 0..1 scale: 6.0 s would read as about
         // 2.03 and is held at 1.
         return std::max(0.0, std::min(1.0, (d - LOOP_CEIL_LO_SEC) / LOOP_CEIL_SPAN_SEC));
     }},
    {"rvl", [](Engine& e, double v) { e.set_rvb_decay(v); }, [](const Engine& e) { return e.rvb_decay(); }},
}};

const Route* route_of(std::string_view key) noexcept {
    for (const Route& r : kRoutes)
        if (r.key == key) return &r;
    return nullptr;
}

}  // namespace

void send_global(Engine& engine, std::string_view key, double value) {
    // Clamped once here, so the rows can rely on 0..1 and need no checks of their own.
    const double v = clamp_hi_first(value, 0.0, 1.0);
    if (const Route* r = route_of(key)) r->send(engine, v);
}

double norm_get(const Engine& engine, std::string_view key) {
    const Route* r = route_of(key);
    // The fallback equals a real middle setting, so the caller cannot tell an unknown key by the
    // result.
    return r ? r->read(engine) : 0.5;
}

}  // namespace tovra::ui

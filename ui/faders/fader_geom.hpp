#pragma once
// Where a fader stands and how big it is. Each style reads only its own keys:
// a key it needs and does not find stops the fader's build with
// MissingGeometryKey before anything is drawn; a key it can do without falls
// back to the style's default. Keys no style reads are ignored.
//
// The members are declared so that every style's keys can be given in their
// natural order with designated initializers, e.g.
//   FaderGeom{.x = 72, .y_top = 610, .y_bot = 690, .color = "#d4453e"}
//   FaderGeom{.x0 = 48, .x1 = 408, .y = 580}

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tovra::ui {

class MissingGeometryKey : public std::out_of_range {
public:
    explicit MissingGeometryKey(std::string_view key);
};

struct FaderGeom {
    std::optional<double> x{};        // antenna pole, bottle's straight side, stepped column
    std::optional<double> x0{};       // left edge: signal line, staircase, zigzag, checker, stamp
    std::optional<double> x1{};       // right end of a signal line
    std::optional<double> y{};        // height of a signal line
    std::optional<double> y0{};       // top edge: staircase, bottle, stepped, zigzag, checker, stamp
    std::optional<double> y1{};       // bottom of a bottle
    std::optional<double> y_top{};    // antenna pole, top end
    std::optional<double> y_bot{};    // antenna pole, bottom end
    std::optional<double> cx{};       // centre: pie, spiral, blobs, vinyl, burst, pyramid axis
    std::optional<double> cy{};       // centre: pie, spiral, blobs, vinyl, burst
    std::optional<double> cy_apex{};  // pyramid top edge
    std::optional<double> r{};        // radius: pie, vinyl
    std::optional<double> r_out{};    // burst, long points
    std::optional<double> r_in{};     // burst, short points
    std::optional<double> w{};        // width: zigzag, checker, stamp, pyramid
    std::optional<double> h{};        // height: zigzag, checker, stamp, pyramid
    std::optional<std::string> color{};    // antenna cap, pyramid body
    std::optional<std::string> pattern{};  // pyramid decoration
    std::optional<std::string> orient{};   // pyramid: "up" or anything else (pointing down)
};

// The value of a key the style cannot do without.
inline double require(const std::optional<double>& v, std::string_view key) {
    if (!v) throw MissingGeometryKey(key);
    return *v;
}

}  // namespace tovra::ui

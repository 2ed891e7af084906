/*
 * Converts between pointer positions, stored values and the angles at which a figure's parts are
 * drawn. The functions keep no state, so results depend on the arguments and constants alone.
 * Pointer input goes through canvas_angle to a ring test or a probability, and change_arc_shape
 * runs that probability mapping backwards for drawing. Loop offsets and playhead share one scale,
 * which keeps the dot and the arc aligned.
 */
#include "ui/patch/geometry.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/config.hpp"
#include "ui/ui_config.hpp"
#include "common/numeric.hpp"

namespace tovra::ui {

namespace {
constexpr double kDegToRad = std::numbers::pi / 180.0;
}  // namespace

double canvas_angle(double cx, double cy, double x, double y) noexcept {
    // Dividing by the radians per degree (rather than multiplying by its
    // inverse) keeps the diagonals at exactly 45 and 135 degrees.
    const double deg = std::atan2(-(y - cy), x - cx) / kDegToRad;
    // atan2 gives -180 to 180, and the floor modulo lifts the negative half: a point straight
    // below the centre reads -90, then 270.
    return floor_mod(deg, 360.0);
}

Point point_at_angle(double cx, double cy, double r, double deg) noexcept {
    const double a = deg * kDegToRad;
    return {cx + r * std::cos(a), cy - r * std::sin(a)};
}

bool in_square(double cx, double cy, double half, double x, double y) noexcept {
    return cx - half <= x && x <= cx + half && cy - half <= y && y <= cy + half;
}

bool in_diamond(double cx, double cy, double w, double h, double x, double y) noexcept {
    // The two axis shares add up to 1 on the outline. Both w and h must be above zero because they
    // divide.
    return std::fabs(x - cx) / (w / 2.0) + std::fabs(y - cy) / (h / 2.0) <= 1.05;
}

bool in_circle_reach(double cx, double cy, double r, double x, double y) noexcept {
    const double dx = x - cx;
    const double dy = y - cy;
    const double reach = r + 3.0;
    return dx * dx + dy * dy <= reach * reach;
}

bool in_icon_square(double x0, double y0, double sz, double x, double y) noexcept {
    return x0 <= x && x <= x0 + sz && y0 <= y && y <= y0 + sz;
}

bool change_ring_hit(double cx, double cy, double x, double y, double inner, double outer, double start,
                     double extent_max) noexcept {
    const double dx = x - cx;
    const double dy = y - cy;
    const double dist = std::sqrt(dx * dx + dy * dy);
    if (dist < inner || dist > outer) return false;
    const double ang = canvas_angle(cx, cy, x, y);
    // With the defaults the end is 405 mod 360 = 45, below the start of 135, so the arc passes
    // through 0 and the second test applies: 90 misses, 200 and 20 hit.
    const double end = floor_mod(start + extent_max, 360.0);
    if (start <= end) return start <= ang && ang <= end;
    return ang >= start || ang <= end;
}

double change_prob_from_angle(double deg, double start, double extent_max) noexcept {
    double rel = floor_mod(deg - start, 360.0);
    // The 45 is half of the 90 degree gap that an extent of 270 leaves. An angle of 60 gives rel
    // 285 and snaps to 270; the exact middle, 90, gives 315 and falls to 0.
    if (rel > extent_max) rel = rel < extent_max + 45.0 ? extent_max : 0.0;
    const double k = clamp_hi_first(rel / extent_max, 0.0, 1.0);
    return std::pow(k, CHANGE_PROB_EXPONENT);
}

ChangeArcShape change_arc_shape(double prob, double start, double extent_max) noexcept {
    // Clamping comes before the root, since pow of a negative number with a fractional exponent is
    // NaN.
    const double p = clamp_hi_first(prob, 0.0, 1.0);
    const double k = std::pow(p, 1.0 / CHANGE_PROB_EXPONENT);
    const double active = extent_max * k;
    // The knob angle is not wrapped: a probability of 1 puts it at 405 degrees.
    return {active, start + active};
}

double sample_degrees(double samples) noexcept {
    return samples / static_cast<double>(SAMPLE_RATE) / SAMPLE_DUR_SEC * 360.0;
}

LoopArc loop_arc(long long loop_in, long long loop_dur) noexcept {
    const double in_n = static_cast<double>(loop_in) / static_cast<double>(SAMPLE_RATE) / SAMPLE_DUR_SEC;
    const double dur_n = static_cast<double>(loop_dur) / static_cast<double>(SAMPLE_RATE) / SAMPLE_DUR_SEC;
    return {360.0 * in_n, 360.0 * std::max(0.05, std::min(0.95, dur_n))};
}

std::optional<double> playhead_degrees(double position, long long loop_in, long long loop_dur) noexcept {
    if (loop_dur <= 0) return std::nullopt;
    const double in = static_cast<double>(loop_in);
    const double dur = static_cast<double>(loop_dur);
    const double f = clamp_hi_first((position - in) / dur, 0.0, 1.0);
    const double in_n = in / static_cast<double>(SAMPLE_RATE) / SAMPLE_DUR_SEC;
    const double dur_n = dur / static_cast<double>(SAMPLE_RATE) / SAMPLE_DUR_SEC;
    // This uses the true loop length, not the clamped one of loop_arc, so in a very short loop the
    // dot covers less than the drawn arc. Start 44100, length 88200 and position 88200 give f =
    // 0.5 and 240 degrees.
    return (in_n + f * dur_n) * 360.0;
}

std::string player_label_text(std::size_t idx, int clock_div) {
    std::string number = std::to_string(idx + 1);
    // Index 0 becomes "01", 9 becomes "10" and 99 becomes "100".
    if (number.size() < 2) number.insert(0, 2 - number.size(), '0');
    switch (clock_div) {
        case 2: case 4: case 8: case 16: case 32:
            return number + " " + std::to_string(clock_div) + "n";
        default:
            return number;
    }
}

}  // namespace tovra::ui

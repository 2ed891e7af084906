/*
 * Places the faders by the layout tables, gives each its starting value from the engine and keeps
 * them in a row searched by key or by point. The pulse-division buttons take their position from
 * the "plv" fader's geometry, so the faders must be built before them. Presses and drags change
 * the engine's settings and bring the canvas into line.
 */
#include "ui/faders/fader_row.hpp"

#include <string>

#include "ui/routing.hpp"

namespace tovra::ui {

namespace {

constexpr std::array<int, 5> kDivisions = {2, 4, 8, 16, 32};
constexpr double kButtonSize = 12;
// Two pixels more than a button's size, so the boxes never touch and a point lies in one button at
// most.
constexpr double kButtonStep = 14;
constexpr double kButtonGap = 10;  // from the pole to the buttons' left edge

// Integer part of w x fraction, as a double product: w * 58 / 100 and
// w * 0.58 do not truncate alike for every width.
double layout_x(int w, double fraction) { return static_cast<double>(static_cast<long long>(w * fraction)); }

// Replacing in place keeps the order in which presses are tested. It also destroys the old Fader,
// so pointers to it from find_fader or fader_at must not be kept across a rebuild; adding another
// key leaves such pointers valid, as only the owning entries move.
void put(FaderRow& faders, std::string_view key, std::unique_ptr<Fader> fader) {
    for (FaderEntry& e : faders) {
        if (e.key == key) {
            e.fader = std::move(fader);
            return;
        }
    }
    faders.push_back({std::string(key), std::move(fader)});
}

}  // namespace

Fader* find_fader(const FaderRow& faders, std::string_view key) noexcept {
    for (const FaderEntry& e : faders)
        if (e.key == key) return e.fader.get();
    return nullptr;
}

Fader* fader_at(const FaderRow& faders, double x, double y) noexcept {
    for (const FaderEntry& e : faders)
        if (e.fader && e.fader->hit_test(x, y)) return e.fader.get();
    return nullptr;
}

void build_fg_faders(WindowContext& ctx, FaderRow& faders) {
    const int w = ctx.cw;
    const double h = ctx.ch;
    // The pole is 80 pixels long at any canvas height: for 740 it runs from 610 to 690.
    const double ant_y_top = h - ANT_TOP_UP;
    const double ant_y_bot = h - ANT_BOT_UP;

    for (const AntennaSlot& a : ANT_CFG) {
        FaderGeom geom{.x = layout_x(w, a.x), .y_top = ant_y_top, .y_bot = ant_y_bot, .color = std::string(a.cap_color)};
        const double value = norm_get(ctx.engine, a.key);
        put(faders, a.key, std::make_unique<Fader>(ctx, std::string(a.key), "antenna", std::move(geom), value));
    }
    // Above the bottom edge, antenna hit boxes span 145 to 46 pixels, these lines' boxes 168 to
    // 152 or 33 to 17. They never overlap, so building the antennas first takes no presses from
    // the lines.
    for (const SignalLineSlot& s : SL_CFG) {
        FaderGeom geom{.x0 = layout_x(w, s.x0), .x1 = layout_x(w, s.x1), .y = h - s.up_from_bottom};
        const double value = norm_get(ctx.engine, s.key);
        put(faders, s.key, std::make_unique<Fader>(ctx, std::string(s.key), "signal_line", std::move(geom), value));
    }
}

void build_fg_pulse_div_buttons(WindowContext& ctx, const FaderRow& faders, std::vector<PulseDivButton>& btns) {
    // Emptied before the early return, so without a "plv" fader no old button can still be hit.
    btns.clear();
    const Fader* plv = find_fader(faders, "plv");
    if (!plv) return;
    const double pole_x = require(plv->geom().x, "x");
    const double y_top = require(plv->geom().y_top, "y_top");
    const double bx = pole_x + kButtonGap;
    // The audio thread may change the division at any time: read it once, so
    // exactly one button is amber.
    const int active = ctx.engine.pulse().div();

    btns.reserve(kDivisions.size());
    for (std::size_t i = 0; i < kDivisions.size(); ++i) {
        const int div = kDivisions[i];
        // With y_top at 610 the buttons start at 610, 624, 638, 652 and 666; the last ends at 678,
        // above the pole's foot at 690.
        const double y0 = y_top + kButtonStep * static_cast<double>(i);
        const bool on = div == active;
        ctx.canvas.create_rectangle(bx, y0, bx + kButtonSize, y0 + kButtonSize,
                                    ItemOptions{}
                                        .set_fill(on ? "#dba128" : "#1c1c1c")
                                        .set_outline("#1c1c1c")
                                        .set_width(0.5)
                                        .tag(std::string(PULSE_DIV_TAG)));
        ctx.canvas.create_text(bx + kButtonSize / 2, y0 + kButtonSize / 2,
                               ItemOptions{}
                                   .set_anchor("c")
                                   .set_text(std::to_string(div))
                                   .set_fill(on ? "#1c1c1c" : "#f3ecda")
                                   .set_font(Font{"Monaco", 7, true})
                                   .tag(std::string(PULSE_DIV_TAG)));
        btns.push_back({div, bx, y0, kButtonSize});
    }
}

std::optional<int> pulse_div_hit_test(std::span<const PulseDivButton> btns, double x, double y) noexcept {
    for (const PulseDivButton& b : btns)
        if (b.x <= x && x <= b.x + b.size && b.y <= y && y <= b.y + b.size) return b.div;
    return std::nullopt;
}

void press_pulse_div(WindowContext& ctx, const FaderRow& faders, std::vector<PulseDivButton>& btns, int div) {
    ctx.engine.set_pulse_div(div);
    // Must come before the redraw, because the new buttons carry the same tag and would be erased
    // too.
    ctx.canvas.erase(PULSE_DIV_TAG);
    build_fg_pulse_div_buttons(ctx, faders, btns);
}

void drag_fader(WindowContext& ctx, Fader& fader, double dx, double dy) {
    // Upward motion has a negative dy, hence the minus: from 0.4, a dy of -25 gives 0.65. Each
    // step starts from the clamped value, so motion past an end is not saved up and turning back
    // takes effect at once.
    const double v = fader.drag_axis() == 'y' ? fader.value() - dy / 100.0 : fader.value() + dx / 100.0;
    fader.set_value(v);
    // Sends the stored value rather than v, so a v of 1.3 reaches the engine as 1.
    send_global(ctx.engine, fader.key(), fader.value());
}

}  // namespace tovra::ui

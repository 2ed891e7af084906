/*
 * Draws clock diamonds and keeps pointer tests, moves and deletion in step with what was drawn.
 * Templates and objects share one drawing routine, and a non-null PlacedTexts pointer marks an
 * object. Each item carries its owner's tag, which includes the identity number, so a single
 * canvas call reaches the whole figure. Hit tests read only the stored centre, which therefore has
 * to change together with the items.
 */
#include "ui/patch/clock_objects.hpp"

#include "ui/patch/geometry.hpp"
#include "ui/patch/identity.hpp"
#include "ui/patch/first_hit.hpp"

namespace tovra::ui {

namespace {

std::string clock_tag(std::string_view prefix, int div, const CanvasIdentity& id) {
    return std::string(prefix) + std::to_string(div) + "_" + std::to_string(id.value());
}

// The diamond, the hatch lines (objects only) and the label, in stacking order;
// an object keeps its label in `texts`.
void draw_clock(Canvas& c, int div, double cx, double cy, int w, int h, const std::string& color,
                const std::string& tag, PlacedTexts* texts) {
    const bool object = texts != nullptr;
    const double hw = w / 2.0;
    const double hh = h / 2.0;
    // Corners run top, right, bottom, left: a 38 px object at (100, 100) gives (100, 81), (119,
    // 100), (100, 119), (81, 100).
    c.create_polygon({cx, cy - hh, cx + hw, cy, cx, cy + hh, cx - hw, cy},
                     ItemOptions{}.set_fill(color).set_outline(std::string(BLACK)).set_width(object ? 1.4 : 1.2).tag(tag));
    if (object) {
        for (int k = -1; k <= 1; ++k) {
            // Each line is half the width long and shifts 5 px left for every 5 px down, which
            // slants the stack.
            const double offset = 5.0 * k;
            c.create_line({cx - w / 4.0 - offset, cy + offset, cx + w / 4.0 - offset, cy + offset},
                          ItemOptions{}.set_fill(std::string(CREAM)).set_width(1).tag(tag));
        }
    }
    const ItemOptions label = ItemOptions{}
                                  .set_anchor("c")
                                  .set_text(std::to_string(div) + "n")
                                  .set_fill(std::string(CREAM))
                                  .set_font(Font{"Monaco", object ? 10 : 9, true})
                                  .tag(tag);
    // Only objects move, so only their label needs a record that move_by can update.
    if (texts)
        texts->create(c, cx, cy, label);
    else
        c.create_text(cx, cy, label);
}

}  // namespace

std::string_view clock_template_color(int div) noexcept {
    for (const auto& tpl : CLOCK_TEMPLATES)
        if (tpl.div == div) return tpl.color;
    return CLOCK_DEFAULT_COLOR;
}

// `identity` is declared before `tag`, so the number is already taken when clock_tag reads it;
// swapping the two members would break this.
ClockSource::ClockSource(WindowContext& context, int division, double x, double y, std::string_view col)
    : ctx(context), div(division), cx(x), cy(y), color(col), tag(clock_tag("clocksrc_", division, identity)) {
    draw_clock(ctx.canvas, div, cx, cy, w, h, color, tag, nullptr);
}

bool ClockSource::hit_test(double x, double y) const noexcept { return in_diamond(cx, cy, w, h, x, y); }

ClockObject::ClockObject(WindowContext& context, int division, double x, double y, std::string_view col)
    : ctx(context), div(division), cx(x), cy(y), color(col), tag(clock_tag("clock_", division, identity)) {
    draw_clock(ctx.canvas, div, cx, cy, w, h, color, tag, &texts_);
}

bool ClockObject::hit_test(double x, double y) const noexcept { return in_diamond(cx, cy, w, h, x, y); }

void ClockObject::move_by(double dx, double dy) {
    cx += dx;
    cy += dy;
    ctx.canvas.move(tag, dx, dy);
    texts_.moved(ctx.canvas, dx, dy);
}

// The centre and the identity number survive this call, so hit_test still answers until the caller
// drops the object.
void ClockObject::destroy() { ctx.canvas.erase(tag); }

ClockSources build_fg_clocks(WindowContext& ctx) {
    ClockSources sources;
    for (std::size_t i = 0; i < CLOCK_TEMPLATES.size(); ++i) {
        const auto& tpl = CLOCK_TEMPLATES[i];
        sources.push_back(std::make_unique<ClockSource>(
            ctx, tpl.div, CLOCK_COLUMN_X, CLOCK_COLUMN_TOP + CLOCK_COLUMN_STEP * static_cast<double>(i), tpl.color));
    }
    return sources;
}

ClockSource* clock_source_hit_test(const ClockSources& sources, double x, double y) noexcept {
    return first_hit(sources, x, y);
}

ClockObject* clock_hit_test(const ClockObjects& objects, double x, double y) noexcept {
    return first_hit(objects, x, y);
}

}  // namespace tovra::ui

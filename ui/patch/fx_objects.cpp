/*
 * Draws effect circles, each with a pattern and a code label, and handles their pointer tests,
 * moves and deletion. Templates and objects go through the same routine, which takes a non-null
 * PlacedTexts pointer as the sign of an object. The order is circle, pattern, label, so that each
 * lies above the one before. All items share the owner's tag, and moving or erasing works through
 * it, while hit tests use the stored centre and radius alone.
 */
#include "ui/patch/fx_objects.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "ui/patch/geometry.hpp"
#include "ui/patch/identity.hpp"
#include "ui/visual_random.hpp"
#include "ui/patch/first_hit.hpp"

namespace tovra::ui {

namespace {

constexpr double kPi = std::numbers::pi;

std::string fx_tag(std::string_view prefix, FxKind kind, const CanvasIdentity& id) {
    return std::string(prefix) + std::string(fx_code(kind)) + "_" + std::to_string(id.value());
}

// A filled cream disc without outline.
void disc(Canvas& c, double x, double y, double rho, const std::string& tag) {
    c.create_oval(x - rho, y - rho, x + rho, y + rho,
                  ItemOptions{}.set_fill(std::string(CREAM)).set_outline("").tag(tag));
}

// The circle, the pattern and the code label of a template or an object; an
// object keeps its label in `texts`.
void draw_fx(Canvas& c, FxKind kind, const std::string& color, double cx, double cy, double r, const std::string& tag,
             PlacedTexts* texts) {
    const bool object = texts != nullptr;
    c.create_oval(cx - r, cy - r, cx + r, cy + r,
                  ItemOptions{}.set_fill(color).set_outline(std::string(BLACK)).set_width(object ? 1.4 : 1.2).tag(tag));
    fx_draw_pattern(c, kind, cx, cy, r, tag, object ? 1.0 : 0.6);
    // An object's label sits inside the circle, 11.55 px right of and below the centre at r = 21;
    // a template's is centred 20 px below its centre at r = 13, outside the circle.
    const double lx = object ? cx + 0.55 * r : cx;
    const double ly = object ? cy + 0.55 * r : cy + r + 7.0;
    const ItemOptions label = ItemOptions{}
                                  .set_anchor("c")
                                  .set_text(std::string(fx_code(kind)))
                                  .set_fill(std::string(object ? BLACK : INK))
                                  .set_font(Font{"Monaco", 7, true})
                                  .tag(tag);
    if (texts)
        texts->create(c, lx, ly, label);
    else
        c.create_text(lx, ly, label);
}

}  // namespace

// Positions follow `r`, while dot radii and line widths follow `scale`; the half-disc and the
// triangles depend on `r` alone. A new kind needs its own case here, since there is no default and
// it would otherwise draw nothing.
void fx_draw_pattern(Canvas& c, FxKind kind, double cx, double cy, double r, const std::string& tag, double scale) {
    switch (kind) {
        case FxKind::REV: {
            // Three discs over the top, shrinking clockwise from 9 o'clock.
            constexpr std::array<double, 3> fractions = {0.0, 0.4, 0.8};
            for (int k = 0; k < 3; ++k) {
                // The angles come out as 180, 108 and 36 degrees, with radii 3.5, 2.8 and 2.1
                // before scaling. The sine is subtracted because canvas y grows downward.
                const double a = kPi * (1.0 - fractions[static_cast<std::size_t>(k)]);
                disc(c, cx + std::cos(a) * r * 0.55, cy - std::sin(a) * r * 0.55, (3.5 - 0.7 * k) * scale, tag);
            }
            break;
        }
        case FxKind::RVB:
            for (int k = 0; k < 4; ++k) {
                // Ring radii are 0.25, 0.43, 0.61 and 0.79 of r, so the widest stays inside the
                // circle.
                const double rho = r * (0.25 + 0.18 * k);
                c.create_oval(cx - rho, cy - rho, cx + rho, cy + rho,
                              ItemOptions{}.set_outline(std::string(CREAM)).set_fill("").set_width(1.2 * scale).tag(tag));
            }
            break;
        case FxKind::GRN: {
            // One grain layout for the whole run, in proportion to r.
            VisualRng rng(static_cast<std::uint32_t>(salted_hash("GRN") & 0xFFFFu));
            for (int g = 0; g < 11; ++g) {
                // Three separate statements fix the order of the draws; as arguments of one call
                // their order would be unspecified in C++ and the layout could differ between
                // builds.
                const double u1 = rng.random();
                const double u2 = rng.random();
                const double u3 = rng.random();
                const double angle = u1 * 2.0 * kPi;
                // The distance is proportional to the draw itself, not to its square root, so
                // grains gather toward the centre.
                const double distance = u2 * r * 0.75;
                disc(c, cx + std::cos(angle) * distance, cy + std::sin(angle) * distance, (1.2 + u3 * 1.8) * scale, tag);
            }
            break;
        }
        case FxKind::BIT:
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) disc(c, cx + i * 0.45 * r, cy + j * 0.45 * r, 1.8 * scale, tag);
            break;
        case FxKind::LPF:
        case FxKind::HPF: {
            // A half-disc (the lower one for LPF) and a dot on the other side.
            const bool low = kind == FxKind::LPF;
            // Arcs run counter-clockwise from their start, so 180 to 360 degrees is the lower half
            // on screen and 0 to 180 the upper.
            c.create_arc(cx - 0.7 * r, cy - 0.7 * r, cx + 0.7 * r, cy + 0.7 * r,
                         ItemOptions{}
                             .set_start(low ? 180.0 : 0.0)
                             .set_extent(180.0)
                             .set_fill(std::string(CREAM))
                             .set_outline("")
                             .tag(tag));
            disc(c, cx, low ? cy - 0.5 * r : cy + 0.5 * r, 2.0 * scale, tag);
            break;
        }
        case FxKind::BPF: {
            // Three triangles with bases 0.4 r wide stand 0.45 r apart, leaving a gap of 0.05 r
            // between neighbours. They reach from 0.3 r below the centre to 0.25 r above it.
            const double hw = 0.2 * r;
            const double ph = 0.55 * r;
            const double y_b = cy + 0.3 * r;
            const double y_a = y_b - ph;
            for (const double x_p : {cx - 0.45 * r, cx, cx + 0.45 * r}) {
                c.create_polygon({x_p - hw, y_b, x_p + hw, y_b, x_p, y_a},
                                 ItemOptions{}.set_fill(std::string(CREAM)).set_outline("").tag(tag));
            }
            break;
        }
        case FxKind::DLY:
            // The echoes run from 0.65 r left of the centre to 0.7 r right of it, with radii
            // falling from 3.2 to 1.25 before scaling.
            for (int k = 0; k < 4; ++k) disc(c, cx - 0.65 * r + k * 0.45 * r, cy, (3.2 - 0.65 * k) * scale, tag);
            break;
    }
}

// The tag initialiser reads `identity`, which works because that member is declared, and so built,
// before `tag`.
FxSource::FxSource(WindowContext& context, FxKind k, double x, double y)
    : ctx(context), kind(k), color(fx_color(k)), cx(x), cy(y), tag(fx_tag("fxsrc_", k, identity)) {
    draw_fx(ctx.canvas, kind, color, cx, cy, r, tag, nullptr);
}

bool FxSource::hit_test(double x, double y) const noexcept { return in_circle_reach(cx, cy, r, x, y); }

FxObject::FxObject(WindowContext& context, FxKind k, double x, double y)
    : ctx(context), kind(k), color(fx_color(k)), cx(x), cy(y), tag(fx_tag("fx_", k, identity)) {
    draw_fx(ctx.canvas, kind, color, cx, cy, r, tag, &texts_);
}

bool FxObject::hit_test(double x, double y) const noexcept { return in_circle_reach(cx, cy, r, x, y); }

// The centre, the canvas items and the label's record must all shift by the same amount, or the
// pointer would grab the object away from where it is drawn.
void FxObject::move_by(double dx, double dy) {
    cx += dx;
    cy += dy;
    ctx.canvas.move(tag, dx, dy);
    texts_.moved(ctx.canvas, dx, dy);
}

// The identity number is released only when the object itself is destroyed, so no new object can
// take this tag while the old one is still in a list.
void FxObject::destroy() { ctx.canvas.erase(tag); }

FxSources build_fg_fx(WindowContext& ctx) {
    FxSources sources;
    // The canvas width is read once, here; templates already built keep their x if it changes
    // later.
    const double x = ctx.cw - FX_COLUMN_RIGHT_INSET;
    for (std::size_t i = 0; i < FX_KINDS.size(); ++i) {
        sources.push_back(
            std::make_unique<FxSource>(ctx, FX_KINDS[i], x, FX_COLUMN_TOP + FX_COLUMN_STEP * static_cast<double>(i)));
    }
    return sources;
}

FxSource* fx_source_hit_test(const FxSources& sources, double x, double y) noexcept {
    return first_hit(sources, x, y);
}

FxObject* fx_hit_test(const FxObjects& objects, double x, double y) noexcept {
    return first_hit(objects, x, y);
}

}  // namespace tovra::ui

#pragma once
// Effect templates and effect objects: circles in an effect kind's colour with
// a cream inner pattern and the kind's code. The eight templates stand in a
// column near the canvas's right edge; an effect object is dragged out of one,
// moved about, and gives its effect to every player figure within reach
// (proximity.hpp).

#include <memory>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "ui/patch/identity.hpp"
#include "ui/placed_texts.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

inline constexpr double FX_SOURCE_R = 13.0;
inline constexpr double FX_OBJECT_R = 21.0;
inline constexpr double FX_COLUMN_RIGHT_INSET = 32.0;  // x = cw - 32
inline constexpr double FX_COLUMN_TOP = 215.0;
inline constexpr double FX_COLUMN_STEP = 46.0;

// Draws the cream pattern of `kind` for a circle of radius r about (cx, cy),
// every item tagged `tag`. `scale` sizes the dots and line widths (1 for
// objects, 0.6 for templates). The grains of GRN come from a generator keyed
// by the salted hash of "GRN", so every GRN pattern of a run looks alike.
void fx_draw_pattern(Canvas& canvas, FxKind kind, double cx, double cy, double r, const std::string& tag,
                     double scale = 1.0);

// An effect template (radius 13), drawn at construction.
class FxSource {
public:
    FxSource(WindowContext& ctx, FxKind kind, double cx, double cy);
    FxSource(const FxSource&) = delete;
    FxSource& operator=(const FxSource&) = delete;

    // Within r + 3 of the centre, the edge included.
    bool hit_test(double x, double y) const noexcept;

    WindowContext& ctx;
    FxKind kind;
    std::string color;
    double cx;
    double cy;
    double r = FX_SOURCE_R;
    CanvasIdentity identity;  // held while the object lives
    std::string tag;  // "fxsrc_{KIND}_{identity}"
};

// An effect object (radius 21, 42 x 42), drawn at construction.
class FxObject {
public:
    FxObject(WindowContext& ctx, FxKind kind, double cx, double cy);
    FxObject(const FxObject&) = delete;
    FxObject& operator=(const FxObject&) = delete;

    bool hit_test(double x, double y) const noexcept;
    void move_by(double dx, double dy);
    // Deletes every item of the object; the caller drops it from its list.
    void destroy();

    WindowContext& ctx;
    FxKind kind;
    std::string color;
    double cx;
    double cy;
    double r = FX_OBJECT_R;
    double w = 2 * FX_OBJECT_R;
    double h = 2 * FX_OBJECT_R;
    CanvasIdentity identity;  // held while the object lives
    std::string tag;  // "fx_{KIND}_{identity}"

private:
    PlacedTexts texts_;  // the label
};

using FxSources = std::vector<std::unique_ptr<FxSource>>;
using FxObjects = std::vector<std::unique_ptr<FxObject>>;

// The eight templates of the right column in FX_KINDS order, top to bottom, at
// x = cw - 32 and y = 215 + 46 i. The window replaces its template list with
// the result and empties its effect objects.
FxSources build_fg_fx(WindowContext& ctx);

// The first template (in list order) or effect object under (x, y), else nullptr.
FxSource* fx_source_hit_test(const FxSources& sources, double x, double y) noexcept;
FxObject* fx_hit_test(const FxObjects& objects, double x, double y) noexcept;

}  // namespace tovra::ui

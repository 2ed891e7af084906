#pragma once
// Clock templates and clock objects: coloured diamonds labelled with a clock
// division. The five templates stand in a column at the canvas's left edge and
// never move; a clock object is dragged out of one, moved about, and gives its
// division to the player figures nearest to it (proximity.hpp).

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/patch/identity.hpp"
#include "ui/placed_texts.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

struct ClockTemplateSpec {
    int div;
    std::string_view color;
};
// The template column, top to bottom, at x 32 and y 230 + 50 i.
inline constexpr std::array<ClockTemplateSpec, 5> CLOCK_TEMPLATES = {{
    {2, "#d4453e"}, {4, "#e87930"}, {8, "#dba128"}, {16, "#4a8a5a"}, {32, "#3a5e9a"}}};
inline constexpr double CLOCK_COLUMN_X = 32.0;
inline constexpr double CLOCK_COLUMN_TOP = 230.0;
inline constexpr double CLOCK_COLUMN_STEP = 50.0;
inline constexpr std::string_view CLOCK_DEFAULT_COLOR = "#3a5e9a";

// The colour of the template of division `div` (the default colour for any other).
std::string_view clock_template_color(int div) noexcept;

// A clock template: a 26 px diamond with its label. Drawn at construction.
class ClockSource {
public:
    ClockSource(WindowContext& ctx, int div, double cx, double cy, std::string_view color = CLOCK_DEFAULT_COLOR);
    ClockSource(const ClockSource&) = delete;
    ClockSource& operator=(const ClockSource&) = delete;

    // Inside the diamond enlarged by 5 % about its centre.
    bool hit_test(double x, double y) const noexcept;

    WindowContext& ctx;
    int div;
    double cx;
    double cy;
    std::string color;
    int w = 26;
    int h = 26;
    CanvasIdentity identity;  // held while the object lives
    std::string tag;  // "clocksrc_{div}_{identity}"
};

// A clock object: a 38 px diamond with three cream hatch lines and its label.
class ClockObject {
public:
    ClockObject(WindowContext& ctx, int div, double cx, double cy, std::string_view color = CLOCK_DEFAULT_COLOR);
    ClockObject(const ClockObject&) = delete;
    ClockObject& operator=(const ClockObject&) = delete;

    bool hit_test(double x, double y) const noexcept;
    // Shifts the centre and every item of the object.
    void move_by(double dx, double dy);
    // Deletes every item of the object; the caller drops it from its list.
    void destroy();

    WindowContext& ctx;
    int div;
    double cx;
    double cy;
    std::string color;
    int w = 38;
    int h = 38;
    CanvasIdentity identity;  // held while the object lives
    std::string tag;  // "clock_{div}_{identity}"

private:
    PlacedTexts texts_;  // the label
};

using ClockSources = std::vector<std::unique_ptr<ClockSource>>;
using ClockObjects = std::vector<std::unique_ptr<ClockObject>>;

// The five templates of the left column, drawn in column order. The window
// replaces its template list with the result and empties its clock objects.
ClockSources build_fg_clocks(WindowContext& ctx);

// The first template (in list order) or clock object under (x, y), else nullptr;
// an earlier entry wins although a later one is drawn above it.
ClockSource* clock_source_hit_test(const ClockSources& sources, double x, double y) noexcept;
ClockObject* clock_hit_test(const ClockObjects& objects, double x, double y) noexcept;

}  // namespace tovra::ui

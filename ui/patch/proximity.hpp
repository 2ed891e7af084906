#pragma once
// The patch by distance: every player takes the clock division of the nearest
// clock object whose centre lies strictly within 110 px of its figure's centre
// (0, silent, when there is none), and the effects of every effect object
// within 110 px, in the order the objects were made, each kind once. Each pass
// recomputes everything from the positions, writes it into the engine's
// players and redraws a dashed link from every assigning object to the figure
// it serves (tags "clockconn" and "fxconn").

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "app/config.hpp"
#include "ui/patch/clock_objects.hpp"
#include "ui/patch/fx_objects.hpp"
#include "ui/patch/player_stack.hpp"

namespace tovra::ui {

using PlayerStacks = std::vector<std::unique_ptr<PlayerStack>>;

// Index of the nearest point strictly closer than `reach` to `from`; the first
// of equally near points wins.
std::optional<std::size_t> nearest_within(Point from, std::span<const Point> points, double reach) noexcept;

// The effect kinds that the objects at `points` (kinds alongside) give a
// figure at `from`: those strictly within `reach`, in list order, each once.
std::vector<FxKind> fx_kinds_within(Point from, std::span<const Point> points, std::span<const FxKind> kinds,
                                    double reach);

// End points of a link from an object (centre `o`, size ow x oh) to a figure
// (centre `f`, body half-side `half`): ow/2 + 2 (and oh/2 + 2) from the object's
// centre, `half` from the figure's, on the line between. Nullopt when the
// centres are less than 1 px apart.
struct LinkEnds {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
};
std::optional<LinkEnds> link_ends(Point o, double ow, double oh, Point f, double half) noexcept;

// A link's three items (the dashed line and a square at each end), added to
// `into`; nothing when the centres are less than 1 px apart.
void draw_clock_link(Canvas& canvas, const ClockObject& co, const PlayerStack& ps, ItemGroup& into);
void draw_fx_link(Canvas& canvas, const FxObject& fo, const PlayerStack& ps, ItemGroup& into);

// The clock pass: deletes the clock links (ctx.clock_links), then for each figure in list order
// finds its clock, stores the division into its player when it changed (then
// relabels the figure), and draws the link. A figure without a player is
// passed over quietly; its link is drawn all the same. With `draw_links`
// false the links already on the canvas are kept as they are (the caller knows
// nothing they depend on has moved) and only the divisions are assigned.
void apply_clock_assignments(WindowContext& ctx, const PlayerStacks& players, const ClockObjects& clocks,
                             bool draw_links = true);

// The effect pass: deletes the effect links (ctx.fx_links), then for each figure stores its effect
// kinds (every pass, also when empty) and draws one link per object in reach;
// `draw_links` as for the clock pass.
void apply_fx_assignments(WindowContext& ctx, const PlayerStacks& players, const FxObjects& fx_objects,
                          bool draw_links = true);

}  // namespace tovra::ui

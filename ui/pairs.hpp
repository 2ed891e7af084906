#pragma once
// Player figures lined up on the canvas act on each other: one above the
// other pulls their play positions together, side by side their loops, on a
// diagonal they swap positions now and then. Pairs are found afresh at every
// detection from the figures' centres.

#include <span>
#include <vector>

#include "app/engine.hpp"
#include "common/rng.hpp"
#include "ui/canvas.hpp"
#include "ui/item_group.hpp"
#include "ui/scanline.hpp"

namespace tovra::ui {

inline constexpr const char* PAIR_TAG = "pairconn";

// Every pair (i < j) of the centres, in order i, then j, with its kind: the
// first of sync_pos, sync_loop, jump whose strict bounds hold.
std::vector<ConnectionPair> detect_pairs(std::span<const Point> centres);

// Each pair acts on engine players i and j in list order, reading what earlier
// pairs wrote; a pair naming a player the engine does not have is passed over.
// `rng` draws the jump's chance.
void apply_pair_influence(Engine& engine, std::span<const ConnectionPair> pairs, Rng& rng);

// The labelled line between two figure centres, ending `half` pixels from
// each centre (half a figure's body side), tag "pairconn"; its items are
// added to `into`.
void draw_pair_line(Canvas& canvas, Point a, double half_a, Point b, double half_b, PairKind kind,
                    ItemGroup& into);

}  // namespace tovra::ui

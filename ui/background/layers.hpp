#pragma once
// The window's decorative background layers besides the scene, and the lists
// the window keeps of them: a tile carpet, bands that sway, thin tracings and
// drifting symbol clusters (the hatched patterns and the shapes keep no list).
// A normal run lays none of them; the window still steps and resets the lists
// at its tick, its rebuild and its RND command, walking them empty.

#include <memory>
#include <utility>
#include <vector>

#include "ui/background/clusters.hpp"
#include "ui/canvas.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

// A void of the tile carpet: a rectangle, boundary included.
struct VoidRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    friend bool operator==(const VoidRect&, const VoidRect&) = default;
};
// A void of the tile carpet: a disc, boundary excluded.
struct VoidDisc {
    int cx = 0, cy = 0, r2 = 0;
    friend bool operator==(const VoidDisc&, const VoidDisc&) = default;
};

// One band: its line item and the 22 base coordinates it sways about.
struct BandRecord {
    ItemId id = 0;
    std::vector<double> base;
};

struct BackgroundLayers {
    // The carpet, one entry per tile drawn: its base square, its top-left
    // corner and its pattern items.
    std::vector<ItemId> bg_tile_ids;
    std::vector<std::pair<int, int>> bg_tile_coords;
    std::vector<std::vector<ItemId>> bg_tile_extra_ids;
    std::vector<BandRecord> bg_bands;
    std::vector<double> bg_band_phases;
    std::vector<std::unique_ptr<BgCluster>> bg_clusters;
    std::vector<ItemId> bg_tracing_ids;
    // The carpet's voids of its last build, set by the carpet alone.
    std::vector<VoidRect> bg_voids;
    std::vector<VoidDisc> bg_disc_voids;
};

// The UI tick's steps for the layers, in the tick's order: every cluster
// drifts one step, then every band sways.
void tick_layers(WindowContext& ctx, BackgroundLayers& layers);
// Every cluster, in list order, one drift step; errors pass on.
void drift_clusters(BackgroundLayers& layers);
// Every band's phase advances by 0.012 and its line takes its base
// coordinates shifted down by 5 sin(phase); a toolkit error for one band's
// item is ignored and the next band still moves.
void sway_bands(Canvas& canvas, BackgroundLayers& layers);

// The full rebuild's reset, after every canvas item was deleted: new empty
// tile and band lists, every cluster destroyed in list order (errors pass
// on) and the list emptied, then new empty tracing and signal-line lists.
void reset_layers_for_rebuild(WindowContext& ctx, BackgroundLayers& layers);
// The RND command's reset, after the scene's items were deleted: every
// cluster destroyed (a toolkit error of one is ignored), then new empty lists
// of clusters, tiles, bands, tracings and signal lines.
void reset_layers_for_renewal(WindowContext& ctx, BackgroundLayers& layers);
// The RND command's background renewal up to the figures' refresh: deletes
// the scene's items, resets the lists as above, draws a new scene and puts it
// beneath every other item.
void renew_background(WindowContext& ctx, BackgroundLayers& layers);

}  // namespace tovra::ui

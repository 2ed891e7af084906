/*
 * Animates the background on each tick and empties its records before it is drawn anew. A tick
 * moves the clusters by differences but recomputes the bands from their stored base points. The
 * reset functions drop the records, and renew_background wraps one of them between erasing the old
 * scene and building the next.
 */
#include "ui/background/layers.hpp"

#include <cmath>

#include "ui/background/scene.hpp"

namespace tovra::ui {

namespace {
// A new empty list in place of the old one.
template <class List>
void renew(List& list) {
    // Unlike clear(), the swap also gives back the memory; the old elements die with the
    // temporary.
    List().swap(list);
}
}  // namespace

void drift_clusters(BackgroundLayers& layers) {
    for (const auto& cluster : layers.bg_clusters) cluster->tick_drift();
}

void sway_bands(Canvas& canvas, BackgroundLayers& layers) {
    std::vector<double> xy;
    for (std::size_t i = 0; i < layers.bg_bands.size() && i < layers.bg_band_phases.size(); ++i) {
        double& phase = layers.bg_band_phases[i];
        // About 524 ticks make one full sway of 5 pixels up and down.
        phase += 0.012;
        const double dy = 5 * std::sin(phase);
        const BandRecord& band = layers.bg_bands[i];
        // Starting from the base each time keeps the sway from adding up. The buffer is reused
        // between bands.
        xy = band.base;
        for (std::size_t k = 1; k < xy.size(); k += 2) xy[k] += dy;
        try {
            canvas.coords(band.id, xy);
        } catch (const TkError&) {
            // A band whose item is gone stays still; the others move on.
        }
    }
}

void tick_layers(WindowContext& ctx, BackgroundLayers& layers) {
    drift_clusters(layers);
    sway_bands(ctx.canvas, layers);
}

void reset_layers_for_rebuild(WindowContext& ctx, BackgroundLayers& layers) {
    renew(layers.bg_tile_ids);
    renew(layers.bg_tile_coords);
    renew(layers.bg_tile_extra_ids);
    renew(layers.bg_bands);
    renew(layers.bg_band_phases);
    // Must come before the list is dropped, as the tags go with the objects. The other lists only
    // forget their ids.
    for (const auto& cluster : layers.bg_clusters) cluster->destroy();
    renew(layers.bg_clusters);
    renew(layers.bg_tracing_ids);
    renew(ctx.bg_signal_lines);
}

void reset_layers_for_renewal(WindowContext& ctx, BackgroundLayers& layers) {
    for (const auto& cluster : layers.bg_clusters) {
        try {
            cluster->destroy();
        } catch (const TkError&) {
            // The cluster's items may already be gone; the others go on.
        }
    }
    renew(layers.bg_clusters);
    renew(layers.bg_tile_ids);
    renew(layers.bg_tile_coords);
    renew(layers.bg_tile_extra_ids);
    renew(layers.bg_bands);
    renew(layers.bg_band_phases);
    renew(layers.bg_tracing_ids);
    renew(ctx.bg_signal_lines);
}

void renew_background(WindowContext& ctx, BackgroundLayers& layers) {
    ctx.canvas.erase(BG_SCENE_TAG);
    reset_layers_for_renewal(ctx, layers);
    build_bg_tovra_scene(ctx);
    // New Tk items go on top, so the scene is pushed to the bottom once it is built.
    ctx.canvas.lower(BG_SCENE_TAG);
}

}  // namespace tovra::ui

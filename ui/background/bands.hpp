#pragma once
// Two layers drawn from fixed seeds, so that at one canvas size they look the
// same in every run: eight smooth earth-coloured bands across the canvas
// (which the UI tick sways) and ten thin arcs with eight L marks or brackets.

#include "ui/background/draws.hpp"
#include "ui/background/layers.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

// Eight bands tagged "bgbands", from the seed 7; appends their records to
// layers.bg_bands and their phases to layers.bg_band_phases.
void build_bg_bands(WindowContext& ctx, BackgroundLayers& layers);
void build_bg_bands(WindowContext& ctx, BackgroundLayers& layers, Draws& draws);

// Ten arcs and eight marks tagged "bgtracings", from the seed 31; appends
// their ids to layers.bg_tracing_ids.
void build_bg_tracings(WindowContext& ctx, BackgroundLayers& layers);
void build_bg_tracings(WindowContext& ctx, BackgroundLayers& layers, Draws& draws);

}  // namespace tovra::ui

#pragma once
// The bounding box of a recorded oval or rectangle (its first four
// coordinates, x0 y0 x1 y1).

#include "ui/recording_canvas.hpp"
#include "ui/scanline.hpp"

namespace tovra::testing {

// Centre of an item's bounding box.
inline ui::Point box_centre(const ui::RecordingCanvas::Item& it) {
    return {(it.coords.at(0) + it.coords.at(2)) / 2.0, (it.coords.at(1) + it.coords.at(3)) / 2.0};
}
// Half the width of an item's bounding box.
inline double box_radius(const ui::RecordingCanvas::Item& it) { return (it.coords.at(2) - it.coords.at(0)) / 2.0; }

}  // namespace tovra::testing

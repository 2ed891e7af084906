#pragma once
// One slider on the window's canvas for one global parameter key. It holds a
// value from 0 to 1, draws itself once in the style named by its kind, moves
// (or restyles) its marker when the value changes and tells whether a canvas
// point lies on it. It knows nothing of the engine: the window gives it its
// first value and forwards every change.
//
// Every item of a fader carries the one tag "fader_<key>". The marker is the
// last item drawn, created at the origin and then placed by the marker step,
// which only moves or restyles items and never creates one. A change of value
// therefore costs one coordinate update (the stamp: five restyles).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/faders/fader_geom.hpp"
#include "ui/scanline.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

// The drawing styles, in the order in which a kind is matched.
enum class FaderStyle {
    Staircase,
    Pie,
    Bottle,
    Stepped,
    Spiral,
    Zigzag,
    Blobs,
    Checker,
    Stamp,
    Vinyl,
    Burst,
    Pyramid,
    Antenna,
    SignalLine,
};

inline constexpr std::array<std::string_view, 14> FADER_KINDS = {
    "staircase", "pie", "bottle", "stepped", "spiral", "zigzag", "blobs",
    "checker", "stamp", "vinyl", "burst", "pyramid", "antenna", "signal_line"};

// The style a kind names; nullopt for any other text (such a fader draws nothing).
std::optional<FaderStyle> fader_style_of(std::string_view kind) noexcept;

// The colours the antenna and signal-line decorations pick from.
inline constexpr std::array<std::string_view, 8> ACCENT_PAL = {
    "#d4453e", "#e87930", "#dba128", "#3f8a9c", "#6a4a8a", "#a64a7e", "#4a8a5a", "#c89ab8"};

// Radius factor of corner k (0..23) of the burst star: 0.88 + ((17 k) mod 30) / 100.
double burst_factor(int k) noexcept;

// A fader's hit box, edges included.
struct FaderBox {
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    friend bool operator==(const FaderBox&, const FaderBox&) = default;
};

class Fader {
public:
    // Stores `value` as given (no clamp), draws the fader and places its
    // marker. A required geometry key that is missing throws
    // MissingGeometryKey before anything is drawn.
    Fader(WindowContext& gui, std::string key, std::string kind, FaderGeom geom, double value = 0.5);
    Fader(const Fader&) = delete;
    Fader& operator=(const Fader&) = delete;

    // Stores max(0, min(1, v)) (so NaN gives 1) and places the marker.
    void set_value(double v);
    // Places the marker for the current value.
    void update_marker();
    // True when the point lies in the hit box, edges included.
    bool hit_test(double x, double y) const noexcept {
        return bbox_.x0 <= x && x <= bbox_.x1 && bbox_.y0 <= y && y <= bbox_.y1;
    }

    WindowContext& gui() const noexcept { return gui_; }
    const std::string& key() const noexcept { return key_; }
    const std::string& kind() const noexcept { return kind_; }
    const FaderGeom& geom() const noexcept { return geom_; }
    double value() const noexcept { return value_; }
    const std::string& tag() const noexcept { return tag_; }
    const std::vector<ItemId>& marker_ids() const noexcept { return marker_ids_; }
    const FaderBox& bbox() const noexcept { return bbox_; }
    // 'y': an upward drag raises the value; 'x': a drag to the right does.
    char drag_axis() const noexcept { return drag_axis_; }

    // What a few styles keep for their marker step.
    std::optional<ItemId> wedge_id() const noexcept { return wedge_id_; }              // pie
    const std::vector<Point>& spiral_points() const noexcept { return sp_pts_; }       // spiral
    const std::vector<ItemId>& stamp_bars() const noexcept { return st_bars_; }        // stamp

private:
    void build();
    ItemOptions own() const { return ItemOptions{}.tag(tag_); }
    ItemId marker() const { return marker_ids_.at(0); }
    void place_box_marker(double x0, double y0, double x1, double y1);

    void build_staircase();
    void marker_staircase();
    void build_pie();
    void marker_pie();
    void build_bottle();
    void marker_bottle();
    void build_stepped();
    void marker_stepped();
    void build_spiral();
    void marker_spiral();
    void build_zigzag();
    void marker_zigzag();
    void build_blobs();
    void marker_blobs();
    void build_checker();
    void marker_checker();
    void build_stamp();
    void marker_stamp();
    void build_vinyl();
    void marker_vinyl();
    void build_burst();
    void marker_burst();
    void build_pyramid();
    void marker_pyramid();
    void build_antenna();
    void marker_antenna();
    void build_signal_line();
    void marker_signal_line();

    WindowContext& gui_;
    Canvas& canvas_;
    std::string key_;
    std::string kind_;
    FaderGeom geom_;
    double value_;
    std::string tag_;
    std::vector<ItemId> marker_ids_;
    FaderBox bbox_;
    char drag_axis_ = 'y';
    std::optional<FaderStyle> style_;

    // Written by one style's build, read by its marker step.
    double ant_x_ = 0, ant_y_top_ = 0, ant_y_bot_ = 0;
    double sl_x0_ = 0, sl_x1_ = 0, sl_y_ = 0;
    double bs_cx_ = 0, bs_cy_ = 0, bs_max_r_ = 0;
    std::optional<ItemId> wedge_id_;
    double bot_x_ = 0, bot_y0_ = 0, bot_y1_ = 0;
    double step_x_ = 0, step_y0_ = 0;
    std::vector<Point> sp_pts_;
    double zz_x0_ = 0, zz_w_ = 0, zz_y0_ = 0;
    double bl_cx_ = 0, bl_cy_ = 0;
    double ck_x0_ = 0, ck_w_ = 0, ck_y0_ = 0;
    double py_cx_ = 0, py_cy_apex_ = 0, py_w_ = 0, py_h_ = 0;
    std::string py_orient_;
    std::vector<ItemId> st_bars_;
    double vn_cx_ = 0, vn_cy_ = 0, vn_r_ = 0;
};

}  // namespace tovra::ui

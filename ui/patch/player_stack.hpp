#pragma once
// The canvas figure of one engine player: a pixel body with a pole and a cap,
// the loop arc with its playhead dot, a link to the nearest signal line of the
// background, the number label, the auto-change and speed buttons, the
// change-probability arc (while auto-change is on) and three verse lines.
//
// A figure reaches its player only through its index, looked up anew at every
// use, so after a removal lowers the index (renumber) it still drives the same
// player. Every item carries the figure's tag "player_{idx}"; the change arc's
// items also carry "player_{idx}_cparc".

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/item_group.hpp"
#include "ui/patch/geometry.hpp"
#include "ui/placed_texts.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

class PlayerStack {
public:
    static constexpr int qr_size = 10;      // cells per side of the body
    static constexpr int qr_pixel = 4;      // pixels per cell: the body is 40 x 40
    static constexpr int loop_radius = 36;  // the loop arc's and the playhead's circle
    static constexpr double body_half = qr_size * qr_pixel / 2.0;  // 20

    struct SpeedButton {
        double value = 1.0;  // 0.5, 1.0 or 2.0
        double x = 0.0;      // centre
        double y = 0.0;
        ItemId item = 0;     // its square
    };

    // Draws the figure at once. `w` and `h` are accepted as callers pass them
    // and ignored: the figure's nominal size is always 100 x 100. Throws
    // std::out_of_range when `idx` names no engine player (nothing is drawn
    // then); a build that fails later takes back what it drew and rethrows.
    PlayerStack(WindowContext& ctx, std::size_t idx, double cx, double cy, double w = PLAYER_DEF_W,
                double h = PLAYER_DEF_H);
    PlayerStack(const PlayerStack&) = delete;
    PlayerStack& operator=(const PlayerStack&) = delete;

    // Draws the whole figure under `tag` from the current fields and the engine
    // player's state, on top of the canvas; deletes nothing. Throws
    // std::out_of_range before drawing when the index names no player.
    void build();
    // "NN" or "NN {div}n" for the player's current division.
    std::string label_text() const;
    // Rewrites the label; a toolkit error is ignored.
    void update_label();

    // Moves the playhead dot to the play position (toolkit errors ignored);
    // a dot that would be drawn on the same pixels is left alone.
    void update_playhead();
    // Sets the loop arc's start and extent from the loop (toolkit errors
    // ignored); an arc that would be drawn the same is left alone.
    void update_loop_bracket();
    // Deletes the change arc and, while auto-change is on, draws it anew.
    void build_change_arc();

    // Redraws the figure when its player has loaded a file since the last check.
    void check_load_flash();

    // The 40 px body, edges included.
    bool hit_test(double x, double y) const noexcept;
    // Within 5 px of the auto-change button's centre (false before it is drawn).
    bool auto_btn_hit_test(double x, double y) const noexcept;
    // The value of the first speed button within 4 px, else nullopt.
    std::optional<double> speed_btn_hit_test(double x, double y) const noexcept;
    // Stores the speed factor into the player and fills the matching button.
    void set_speed_mult(double v);
    // Flips the player's auto-change, fills or empties the button, redraws the arc.
    void toggle_auto_change();
    // In the change arc's grab ring while auto-change is on; false for an
    // index that names no player.
    bool change_arc_hit_test(double x, double y) const;
    // Sets the player's change probability from the pointer's angle and redraws
    // the arc; nothing while auto-change is off or without a player.
    void set_change_prob_from_xy(double x, double y);

    // Shifts the centre and every item of the figure.
    void move_by(double dx, double dy);
    // Deletes the figure's items and draws it anew.
    void refresh();
    // Deletes the figure's items; the caller drops the figure from its list.
    void destroy();
    // The removal remap: deletes the items of the old tag, takes the new index
    // and its tag, and draws anew (the colour stays).
    void renumber(std::size_t new_idx);

    WindowContext& ctx;
    std::size_t idx;
    double cx;
    double cy;
    int w = 100;
    int h = 100;
    std::string color;  // PAL_PLAYERS[idx mod 8] at construction, kept for life
    std::string tag;    // "player_{idx}"
    long long last_load_count = 0;

    std::optional<ItemId> playhead_id;
    std::optional<ItemId> loop_arc_id;
    std::optional<ItemId> label_id;
    std::optional<ItemId> auto_btn_id;
    double auto_btn_cx = 0.0;
    double auto_btn_cy = 0.0;
    std::vector<SpeedButton> speed_btns;
    int cp_arc_r = CP_ARC_R;
    int cp_arc_inner = CP_ARC_INNER;
    int cp_arc_start = CP_ARC_START;
    int cp_arc_extent_max = CP_ARC_EXTENT_MAX;

private:
    std::shared_ptr<Player> player() const;
    // Where the playhead dot and the loop arc were last put on the canvas
    // (unset: not known, so the next update sends its values).
    std::optional<std::array<double, 4>> playhead_at_;
    std::optional<std::array<double, 2>> loop_arc_at_;  // start, extent
    // The change arc's items on the canvas, so they go by id.
    ItemGroup cp_arc_items_;
    // The label, the speed buttons' labels and the verse lines, kept on
    // whole pixels when the figure moves.
    PlacedTexts texts_;

    std::string key() const;
    std::string cparc_tag() const { return tag + "_cparc"; }
    void draw_signal_link();
    // Before the figure's items are deleted by its tag.
    void forget_items() noexcept;
};

// "player_{idx}".
std::string player_tag(std::size_t idx);

// The nearest background signal line to (cx, cy) and the contact point on it:
// cx clamped to the line's span; the first of equally near lines wins.
struct SignalContact {
    std::size_t line = 0;
    double contact_x = 0.0;
    double y = 0.0;
};
std::optional<SignalContact> nearest_signal_line(const std::vector<SignalLine>& lines, double cx, double cy) noexcept;

}  // namespace tovra::ui

/*
 * Draws the figure of one player on the canvas and keeps it in step with that player. Building
 * looks the player up, draws the items from its current state and notes where the playhead and
 * loop arc were put; later updates compare with those notes and send the toolkit only real
 * changes. Pointer actions write the new value into the player first and then redraw the affected
 * part. The drawing step deletes nothing, so a redraw first forgets the remembered items, then
 * erases by tag, then builds.
 */
#include "ui/patch/player_stack.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "ui/drawn_position.hpp"
#include "ui/patch/pixel_pattern.hpp"
#include "ui/patch/verses.hpp"

namespace tovra::ui {

namespace {

constexpr const char* kMonaco = "Monaco";

std::string str(std::string_view s) { return std::string(s); }

}  // namespace

std::string player_tag(std::size_t idx) { return "player_" + std::to_string(idx); }

// Measures from the given centre to the closest point of each line's span. For a line from x 100
// to 300 at y 170 and a centre at (350, 200), the contact is (300, 170), hypot(50, 30) or about
// 58.3 away. An empty list gives nullopt.
std::optional<SignalContact> nearest_signal_line(const std::vector<SignalLine>& lines, double cx, double cy) noexcept {
    std::optional<SignalContact> best;
    double best_d = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const SignalLine& l = lines[i];
        const double contact_x = std::max(static_cast<double>(l.x0), std::min(static_cast<double>(l.x1), cx));
        const double d = std::hypot(cx - contact_x, cy - static_cast<double>(l.y));
        if (d < best_d) {  // strictly nearer: the earlier of two equal lines stays
            best_d = d;
            best = SignalContact{i, contact_x, static_cast<double>(l.y)};
        }
    }
    return best;
}

// The colour wraps around the palette: with 8 colours, index 9 takes entry 1.
PlayerStack::PlayerStack(WindowContext& context, std::size_t index, double x, double y, double /*w*/, double /*h*/)
    : ctx(context), idx(index), cx(x), cy(y), color(PAL_PLAYERS[index % PAL_PLAYERS.size()]), tag(player_tag(index)) {
    try {
        build();
    } catch (...) {
        // A figure that cannot be made leaves no half-drawn items behind.
        try {
            // The failed build may have drawn some items already, all under this tag. A toolkit
            // error during this cleanup is swallowed so that the first exception is the one
            // rethrown.
            ctx.canvas.erase(tag);
        } catch (const TkError&) {
        }
        throw;
    }
}

std::shared_ptr<Player> PlayerStack::player() const {
    // The engine takes a signed index. A value above its range would not survive the cast, so it
    // is refused here with the same exception type that callers catch for a missing player.
    if (idx > static_cast<std::size_t>(std::numeric_limits<long long>::max())) {
        throw std::out_of_range("player index " + std::to_string(idx) + " out of range");
    }
    return ctx.engine.player_at(static_cast<long long>(idx));
}

// Feeds both the body pattern and the verse. It depends on the index alone, so a renumbered figure
// takes the pattern and verse of its new index although it keeps its player and colour.
std::string PlayerStack::key() const { return "placeholder_" + std::to_string(idx); }

// Items created later lie over earlier ones, so the order of the calls below is also the stacking
// order.
void PlayerStack::build() {
    (void)player();  // an index without a player fails here, before anything is drawn
    Canvas& c = ctx.canvas;
    const std::string k = key();
    const PixelPattern pattern = qr_for_path(k, qr_size);
    const std::string accent(pattern.accent);
    const double qx0 = cx - body_half;
    const double qy0 = cy - body_half;

    // Body; fray cells fall up to 12 px outside it.
    for (const PatternCell& cell : pattern.cells) {
        // Cells sit 4 px apart but are drawn 3 px wide, which leaves a gap between them. With the
        // centre at x 200 the body starts at 180, so column 3 runs from 192 to 195, and a fray
        // cell in column -3 starts at 168.
        const double px = qx0 + cell.col * qr_pixel;
        const double py = qy0 + cell.row * qr_pixel;
        const std::string& fill = cell.kind == 'k' ? str(BLACK) : (cell.kind == 'a' ? accent : color);
        c.create_rectangle(px, py, px + (qr_pixel - 1), py + (qr_pixel - 1),
                           ItemOptions{}.set_fill(fill).set_outline("").tag(tag));
    }

    // The pole ends 2 px above the body. With cy 200 the body's top is 180, the pole runs from 156
    // to 178, the cap from 147 to 156, and the label's bottom is at 142.
    const double pole_top = qy0 - 24.0;
    const double pole_bot = qy0 - 2.0;
    c.create_line({cx, pole_top, cx, pole_bot}, ItemOptions{}.set_fill("#6e5a3a").set_width(1.4).tag(tag));
    c.create_rectangle(cx - 6.0, pole_top - 9.0, cx + 6.0, pole_top,
                       ItemOptions{}.set_fill(color).set_outline(str(BLACK)).set_width(1).tag(tag));
    c.create_rectangle(cx - 2.0, pole_bot - 8.0, cx + 2.0, pole_bot - 4.0,
                       ItemOptions{}.set_fill(accent).set_outline("").tag(tag));

    // Loop arc and playhead, placed for real at the end of the build.
    const double lr = loop_radius;
    loop_arc_id = c.create_arc(
        cx - lr, cy - lr, cx + lr, cy + lr,
        ItemOptions{}.set_start(0).set_extent(180).set_style("arc").set_outline(color).set_width(3).tag(tag));
    // Noted exactly as sent, so the bracket update at the end of the build can skip a loop whose
    // arc already looks like this.
    loop_arc_at_ = {0.0, 180.0};
    const std::array<double, 4> dot = {cx + lr - 3.0, cy - 3.0, cx + lr + 3.0, cy + 3.0};
    playhead_id = c.create_oval(dot[0], dot[1], dot[2], dot[3],
                                ItemOptions{}.set_fill(str(BLACK)).set_outline("").tag(tag));
    playhead_at_ = dot;

    draw_signal_link();

    c.create_oval(cx - 2.0, cy - 2.0, cx + 2.0, cy + 2.0, ItemOptions{}.set_fill(str(BLACK)).set_outline("").tag(tag));
    // Texts are made through texts_ so that a later move can place them again; the returned id is
    // the one update_label() writes to.
    label_id = texts_.create(c, cx, pole_top - 14.0,
                             ItemOptions{}
                                 .set_anchor("s")
                                 .set_text(label_text())
                                 .set_fill(str(BLACK))
                                 .set_font(Font{kMonaco, 9, false})
                                 .tag(tag));

    // Auto-change button, from the player's state as it is now.
    const auto p = player();
    auto_btn_cx = cx + 14.0;
    auto_btn_cy = pole_top - 18.0;
    auto_btn_id = c.create_rectangle(auto_btn_cx - 4.0, auto_btn_cy - 4.0, auto_btn_cx + 4.0, auto_btn_cy + 4.0,
                                     ItemOptions{}
                                         .set_fill(p->auto_change() ? color : std::string())
                                         .set_outline(str(BLACK))
                                         .set_width(1)
                                         .tag(tag));

    // A rebuild would otherwise keep the buttons of the erased figure, which would come first in
    // hit tests and hold ids of deleted items.
    speed_btns.clear();
    static constexpr std::array<double, 3> kSpeeds = {0.5, 1.0, 2.0};
    static constexpr std::array<const char*, 3> kSpeedLabels = {"\u00bd", "1", "2"};
    const double sp_y = pole_top - 18.0;
    const double sp_x0 = cx - 24.0;
    const double speed_mult = p->speed_mult();
    for (std::size_t i = 0; i < kSpeeds.size(); ++i) {
        const double x = sp_x0 + static_cast<double>(i) * 9.0;
        // The tolerance absorbs small rounding differences: 1.004 marks the button for 1, while
        // 0.75 marks none.
        const bool selected = std::fabs(speed_mult - kSpeeds[i]) < 0.01;
        const ItemId item = c.create_rectangle(
            x - 3.0, sp_y - 3.0, x + 3.0, sp_y + 3.0,
            ItemOptions{}.set_fill(selected ? color : std::string()).set_outline(str(BLACK)).set_width(1).tag(tag));
        texts_.create(c, x, sp_y + 9.0,
                      ItemOptions{}
                          .set_anchor("c")
                          .set_text(kSpeedLabels[i])
                          .set_fill(str(INK))
                          .set_font(Font{kMonaco, 7, false})
                          .tag(tag));
        speed_btns.push_back({kSpeeds[i], x, sp_y, item});
    }

    // These are set before build_change_arc() runs because it reads the fields, as do the arc's
    // hit test and the drag.
    cp_arc_r = CP_ARC_R;
    cp_arc_inner = CP_ARC_INNER;
    cp_arc_start = CP_ARC_START;
    cp_arc_extent_max = CP_ARC_EXTENT_MAX;
    build_change_arc();

    const Verse verse = tovra_for_path(k);
    // The body ends 20 px below the centre, so the three verse lines are centred 34, 46 and 58 px
    // below it.
    const double qr_bot = qy0 + qr_size * qr_pixel;
    const std::string family = ctx.jp_font.empty() ? std::string(DEFAULT_FONT_FAMILY) : ctx.jp_font;
    const std::array<std::string_view, 3> lines = {verse.first, verse.middle, verse.last};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        texts_.create(c, cx, qr_bot + 14.0 + 12.0 * static_cast<double>(i),
                      ItemOptions{}
                          .set_anchor("c")
                          .set_text(std::string(lines[i]))
                          .set_fill(str(INK))
                          .set_font(Font{family, 9, false})
                          .tag(tag));
    }

    // The dot and the arc were created with start values; these two calls need their ids and bring
    // them to the player's real play position and loop.
    update_playhead();
    update_loop_bracket();
}

// Runs vertically from the body to the height of the line, then sideways if the contact point is
// off to the side, and ends in a small square. With no signal lines nothing is drawn.
void PlayerStack::draw_signal_link() {
    const auto contact = nearest_signal_line(ctx.bg_signal_lines, cx, cy);
    if (!contact) return;
    Canvas& c = ctx.canvas;
    const double y = contact->y;
    const double x = contact->contact_x;
    // A line at exactly the centre's height counts as below the body.
    const double y_start = y < cy ? cy - body_half - 2.0 : cy + body_half + 2.0;
    const ItemOptions line = ItemOptions{}.set_fill(color).set_width(1.5).tag(tag);
    c.create_line({cx, y_start, cx, y}, line);
    // The sideways part is needed only when the centre lies beyond an end of the line; within the
    // span the contact x equals cx. An offset under 2 px is covered by the end square, which
    // reaches 3 px to each side.
    if (std::fabs(x - cx) >= 2.0) c.create_line({cx, y, x, y}, line);
    c.create_rectangle(x - 3.0, y - 3.0, x + 3.0, y + 3.0,
                       ItemOptions{}.set_fill(color).set_outline(str(BLACK)).set_width(1).tag(tag));
}

std::string PlayerStack::label_text() const { return player_label_text(idx, player()->clock_div()); }

void PlayerStack::update_label() {
    const std::string text = label_text();  // an index error goes to the caller
    if (!label_id) return;
    try {
        // texts_ is told only after the toolkit has taken the new text, so a refused call leaves
        // both at the old one.
        ctx.canvas.itemconfigure(*label_id, ItemOptions{}.set_text(text));
        texts_.set_text(*label_id, text);
    } catch (const TkError&) {
    }
}

void PlayerStack::update_playhead() {
    const auto p = player();
    const auto deg = playhead_degrees(p->position(), p->loop_in(), p->loop_dur());
    // Without an angle for the current position and loop, the dot stays where it was last put.
    if (!deg || !playhead_id) return;
    const Point m = point_at_angle(cx, cy, loop_radius, *deg);
    const std::array<double, 4> dot = {m.x - 3.0, m.y - 3.0, m.x + 3.0, m.y + 3.0};
    if (!ctx.redraw_unchanged && playhead_at_ && same_pixels(dot, *playhead_at_)) return;
    playhead_at_.reset();  // unknown until the toolkit has taken it
    try {
        ctx.canvas.coords(*playhead_id, dot);
        playhead_at_ = dot;
    } catch (const TkError&) {
    }
}

void PlayerStack::update_loop_bracket() {
    const auto p = player();
    const LoopArc arc = loop_arc(p->loop_in(), p->loop_dur());
    if (!loop_arc_id) return;
    if (!ctx.redraw_unchanged && loop_arc_at_ &&
        same_arc_angles(arc.start, arc.extent, (*loop_arc_at_)[0], (*loop_arc_at_)[1]))
        return;
    // Cleared before the call, so that after a toolkit error the next update does not take the old
    // angles for current and sends its values again.
    loop_arc_at_.reset();
    try {
        ctx.canvas.itemconfigure(*loop_arc_id, ItemOptions{}.set_start(arc.start).set_extent(arc.extent));
        loop_arc_at_ = {arc.start, arc.extent};
    } catch (const TkError&) {
    }
}

void PlayerStack::build_change_arc() {
    Canvas& c = ctx.canvas;
    const std::string arc_tag = cparc_tag();
    // Every item carrying the arc's tag is one this figure drew here (the
    // tag holds the figure's index, and a figure's items go with it), so
    // they go by id: a tag would make the toolkit look at every item.
    cp_arc_items_.erase(c);
    const auto p = player();
    // Checked after the old items are gone, so a call made after auto-change is switched off just
    // removes the arc.
    if (!p->auto_change()) return;
    const double r = cp_arc_r;
    // The figure's tag makes a move or an erase of the whole figure take the arc along.
    const auto tags = [&](ItemOptions o) { return o.tag(tag).tag(arc_tag); };
    cp_arc_items_.add(c.create_arc(cx - r, cy - r, cx + r, cy + r,
                                   tags(ItemOptions{}
                                            .set_style("arc")
                                            .set_start(cp_arc_start)
                                            .set_extent(cp_arc_extent_max)
                                            .set_outline(str(INK))
                                            .set_width(1))));
    const ChangeArcShape shape = change_arc_shape(p->change_prob(), cp_arc_start, cp_arc_extent_max);
    // An active part shorter than 1 degree is left out; then only the thin full-length arc and the
    // knob are drawn.
    if (shape.active >= 1.0) {
        cp_arc_items_.add(c.create_arc(cx - r, cy - r, cx + r, cy + r,
                                       tags(ItemOptions{}
                                                .set_style("arc")
                                                .set_start(cp_arc_start)
                                                .set_extent(shape.active)
                                                .set_outline(color)
                                                .set_width(3))));
    }
    const Point knob = point_at_angle(cx, cy, r, shape.knob_deg);
    cp_arc_items_.add(c.create_oval(knob.x - 4.0, knob.y - 4.0, knob.x + 4.0, knob.y + 4.0,
                                    tags(ItemOptions{}.set_fill(color).set_outline(str(BLACK)).set_width(1))));
}

// The count is stored before the redraw, so a redraw that throws is not repeated at the next check
// for the same load. Counting starts at 0, so a figure made for a player that has already loaded
// something is redrawn once at its first check.
void PlayerStack::check_load_flash() {
    const long long count = player()->load_count();
    if (count != last_load_count) {
        last_load_count = count;
        refresh();
    }
}

bool PlayerStack::hit_test(double x, double y) const noexcept { return in_square(cx, cy, body_half, x, y); }

bool PlayerStack::auto_btn_hit_test(double x, double y) const noexcept {
    // The drawn square reaches 4 px from its centre, so the grab area adds 1 px on each side.
    return auto_btn_id.has_value() && in_square(auto_btn_cx, auto_btn_cy, 5.0, x, y);
}

std::optional<double> PlayerStack::speed_btn_hit_test(double x, double y) const noexcept {
    // Neighbouring buttons are 9 px apart and each is grabbed up to 4 px from its centre, so no
    // two grab areas overlap.
    for (const SpeedButton& b : speed_btns)
        if (in_square(b.x, b.y, 4.0, x, y)) return b.value;
    return std::nullopt;
}

void PlayerStack::set_speed_mult(double v) {
    const auto p = player();
    p->set_speed_mult(v);
    // Reads the factor back so that the buttons show what the player really holds. If it holds
    // 1.5, no button matches and all three are emptied.
    const double now = p->speed_mult();
    for (const SpeedButton& b : speed_btns) {
        // Each button has its own try block, so one refused by the toolkit does not keep the
        // others from being updated.
        try {
            ctx.canvas.itemconfigure(b.item,
                                     ItemOptions{}.set_fill(std::fabs(now - b.value) < 0.01 ? color : std::string()));
        } catch (const TkError&) {
        }
    }
}

void PlayerStack::toggle_auto_change() {
    const auto p = player();
    const bool on = !p->auto_change();
    // Written to the player before anything is redrawn, because build_change_arc() asks the player
    // whether an arc is wanted.
    p->set_auto_change(on);
    if (auto_btn_id) {
        try {
            ctx.canvas.itemconfigure(*auto_btn_id, ItemOptions{}.set_fill(on ? color : std::string()));
        } catch (const TkError&) {
        }
    }
    build_change_arc();
}

bool PlayerStack::change_arc_hit_test(double x, double y) const {
    std::shared_ptr<Player> p;
    try {
        p = player();
    } catch (const std::out_of_range&) {
        return false;
    }
    if (!p->auto_change()) return false;
    // The outer limit of 6 px past the arc takes in the knob, which reaches 4 px beyond it.
    return change_ring_hit(cx, cy, x, y, cp_arc_inner, cp_arc_r + 6.0, cp_arc_start, cp_arc_extent_max);
}

void PlayerStack::set_change_prob_from_xy(double x, double y) {
    std::shared_ptr<Player> p;
    try {
        p = player();
    } catch (const std::out_of_range&) {
        return;
    }
    if (!p->auto_change()) return;
    // While the arc is dragged only the pointer's angle counts, wherever it is.
    p->set_change_prob(change_prob_from_angle(canvas_angle(cx, cy, x, y), cp_arc_start, cp_arc_extent_max));
    // The knob and the active part both follow from the probability just stored, so the arc is
    // redrawn as a whole.
    build_change_arc();
}

void PlayerStack::move_by(double dx, double dy) {
    cx += dx;
    cy += dy;
    playhead_at_.reset();  // the toolkit moves it by its own arithmetic
    // The remembered loop arc angles stay valid, since a shift changes neither start nor extent.
    ctx.canvas.move(tag, dx, dy);
    texts_.moved(ctx.canvas, dx, dy);
}

// Since build() only adds items, leaving out the erase would put a second figure on top of the
// first.
void PlayerStack::refresh() {
    forget_items();
    ctx.canvas.erase(tag);
    build();
}

// The class has no destructor of its own that erases, so the figure's items need this call before
// the object is dropped.
void PlayerStack::destroy() {
    forget_items();
    ctx.canvas.erase(tag);
}

// The erase must come before the tag changes. It removes every item with the old tag, whichever
// figure drew it, so when several figures move down they must go lowest first: if 3 became 2 while
// 2 was still waiting, the later erase of player_2 would take both.
void PlayerStack::renumber(std::size_t new_idx) {
    forget_items();
    ctx.canvas.erase(tag);
    idx = new_idx;
    tag = player_tag(idx);
    build();
}

// Drops only the records; erasing the items is the caller's next step. Kept records would let
// later code compare with, or delete by id, items that no longer exist.
void PlayerStack::forget_items() noexcept {
    playhead_at_.reset();
    loop_arc_at_.reset();
    cp_arc_items_.forget();
    texts_.forget();
}

}  // namespace tovra::ui

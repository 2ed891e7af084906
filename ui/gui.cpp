/*
 * Runs the instrument's window: it builds the canvas scene, turns pointer events into drags and
 * drops, and keeps the drawn objects in step with the engine's players. The first resize event
 * builds everything and starts a timer tick that re-arms itself; later resizes save the objects'
 * positions, wipe the canvas and build again. Each figure in players_ stands for the engine player
 * with the same index, so creation, removal and rebuilding change both sides together. Clicks fill
 * drag_ with raw pointers into the object lists, which is why a drag is cancelled before its
 * object goes. Every sixth tick recomputes the connections and draws or restacks their lines.
 */
#include "ui/gui.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>

#include "common/console_text.hpp"
#include "ui/background/scene.hpp"
#include "ui/pairs.hpp"
#include "ui/placement.hpp"
#include "ui/routing.hpp"

namespace tovra::ui {

namespace {

// Size every caller passes a new figure; the figure uses its own 100 x 100.
constexpr double FIGURE_W = 90;
constexpr double FIGURE_H = 60;
constexpr const char* READOUT_TAG = "readout";
constexpr const char* GHOST_TAG = "dragghost";

// A failed device query is printed and yields the options for an empty device list, so
// constructing the window does not fail for want of audio devices.
std::vector<DeviceOption> list_devices(const Engine& engine) {
    try {
        const std::vector<OutputDevice> devices = engine.output_devices();
        return device_options(devices);
    } catch (const std::exception& e) {
        std::cout << "[device list] errore: " << console_safe(e.what()) << std::endl;
        return device_options({});
    }
}

// A fixed-point number, as the C locale would print it, whatever locale the
// toolkit has set.
std::string fixed(double v, int decimals) {
    std::array<char, 64> buf{};
    // to_chars writes no terminating zero, so the string is cut at res.ptr: 0.5 with two decimals
    // gives the four characters 0.50.
    const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    return std::string(buf.data(), res.ptr);
}

// An error that ends one step of a callback, printed as the event loop prints
// the errors of a callback, so the next step still runs.
void report(const std::exception& e) {
    std::fprintf(stderr, "Exception in Tk callback: %s\n", console_safe(e.what()).c_str());
    std::fflush(stderr);
}

// True when the step ran to its end.
template <class F>
bool guarded_step(F&& step) {
    // Only std::exception and its descendants are caught; anything else thrown by the step leaves
    // through the caller.
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        report(e);
        return false;
    }
}

template <class T>
void erase_object(std::vector<std::unique_ptr<T>>& list, const T* obj) {
    // Objects are matched by address, and erasing the owning pointer frees the object, so the
    // caller's pointer must not be used afterwards.
    std::erase_if(list, [obj](const std::unique_ptr<T>& p) { return p.get() == obj; });
}

}  // namespace

// Only the speed and the bpm vary; the buffer and note parts are fixed text. A speed of 0.5 and
// 120 bpm end the line with 0.50s, 200buf, 120bpm and 16n.
std::string readout_text(double speed, int bpm) {
    return "Kesso-Ulmae / Tovra \u00b7 " + fixed(speed, 2) + "s \u00b7 200buf \u00b7 " + std::to_string(bpm) +
           "bpm \u00b7 16n";
}

// ctx_ and device_options_ are built from *engine_, so engine_ must be declared before them in the
// class: members are initialised in declaration order, not in the order written here.
GUI::GUI(std::unique_ptr<Engine> engine, Canvas& canvas, Timers& timers, Shell& shell, Rng& rng,
         std::span<const std::string> font_families)
    : engine_(std::move(engine)),
      canvas_(canvas),
      timers_(timers),
      shell_(shell),
      ctx_(canvas, *engine_, rng),
      device_options_(list_devices(*engine_)) {
    ctx_.jp_font = choose_jp_font(font_families);
    // From here on the canvas records new items in drawn_since_pass_, which lines_pass reads to
    // learn whether anything may now cover the connection lines.
    canvas_.set_creation_log(&drawn_since_pass_);
}

// The canvas and the timers are only referenced here and can outlive this object. The log pointer
// and the callbacks that captured this are withdrawn first, or they would reach freed memory.
GUI::~GUI() {
    canvas_.set_creation_log(nullptr);
    if (after_id_) timers_.cancel(*after_id_);
    if (build_pending_after_) timers_.cancel(*build_pending_after_);
}

// ---------------------------------------------------------------- top bar

void GUI::show_engine_state() { shell_.show_power(engine_->running()); }

// Stopping ends in the first branch. A start that throws shows its message and still falls through
// to the last line, so the power button shows what the engine reports rather than what was asked
// for.
void GUI::toggle_onoff() {
    if (engine_->running()) {
        engine_->stop();
        show_engine_state();
        shell_.show_status("offline");
        return;
    }
    try {
        // A start refused for want of sound files changes nothing, so the top
        // bar is left exactly as it is (a hovered button stays lit).
        if (!engine_->start()) return;
        shell_.show_status("running");
    } catch (const std::exception& e) {
        shell_.show_status(std::string("err: ") + e.what());
    }
    show_engine_state();
}

// The label is turned back into a device index through the same option list the constructor made.
// The power state is read again after success and failure alike.
void GUI::on_device_change(std::string_view label) {
    try {
        engine_->set_output_device(device_index_for(device_options_, label));
        shell_.show_status("dev: " + short_device_label(label));
    } catch (const std::exception& e) {
        shell_.show_status(std::string("dev err: ") + e.what());
    }
    show_engine_state();
}

void GUI::set_fullscreen(bool on) {
    is_fullscreen_ = on;
    try {
        shell_.apply_fullscreen(on);
    } catch (const TkError&) {
        // The window manager may refuse; the state the window keeps is what counts.
    }
}

// ---------------------------------------------------------------- canvas life cycle

void GUI::on_configure(int width, int height) {
    // Sizes below the minimum are raised to it, so the layout code works with at least MIN_W by
    // MIN_H even while the window is smaller.
    const int new_w = std::max(MIN_W, width);
    const int new_h = std::max(MIN_H, height);
    if (!built_) {
        try {
            first_setup(new_w, new_h);
        } catch (...) {
            // The next resize event builds again, on a clean canvas.
            reset_canvas_content();
            throw;
        }
        // The tick starts only after a complete first build; a failed one throws before this line,
        // so a later successful attempt starts a single tick chain.
        schedule_tick();
        return;
    }
    // The comparison is with the last accepted size, not with the previous event, so a slow resize
    // in tiny steps still adds up to a rebuild. The new size is stored at once, while the rebuild
    // itself waits.
    if (std::abs(new_w - ctx_.cw) > RESIZE_THRESHOLD_PX || std::abs(new_h - ctx_.ch) > RESIZE_THRESHOLD_PX) {
        ctx_.cw = new_w;
        ctx_.ch = new_h;
        // Dropping the rebuild already waiting turns a burst of resize events into one rebuild,
        // REBUILD_DELAY_MS after the last accepted change.
        if (build_pending_after_) timers_.cancel(*build_pending_after_);
        build_pending_after_ = timers_.after(REBUILD_DELAY_MS, [this] { rebuild_all(); });
    }
}

// Build order is also stacking order, since a new canvas item lies above the older ones: the
// background comes first. The pulse division buttons are handed faders_, so the faders must exist
// before them. built_ is set last, so a first build that throws leaves it false.
void GUI::first_setup(int w, int h) {
    ctx_.cw = w;
    ctx_.ch = h;
    build_bg_tovra_scene(ctx_);
    pool_icons_ = build_fg_sample_pool(ctx_);
    clock_sources_ = build_fg_clocks(ctx_);
    clock_objects_.clear();
    fx_sources_ = build_fg_fx(ctx_);
    fx_objects_.clear();
    build_fg_faders(ctx_, faders_);
    build_fg_pulse_div_buttons(ctx_, faders_, pulse_div_btns_);
    build_fg_readout();
    tovra_stream_ = std::make_unique<TovraStream>(ctx_);
    built_ = true;
}

// The drag goes first because drag_ points into the lists cleared below. The line groups only
// forget their ids, as the items themselves went with the erase of everything. Emptying
// drawn_shape_ forces the next lines pass to draw afresh, so it never restacks logged items that
// the erase has removed.
void GUI::reset_canvas_content() {
    cancel_drag();
    drawn_shape_.reset();
    canvas_.erase("all");
    pair_lines_.forget();
    ctx_.clock_links.forget();
    ctx_.fx_links.forget();
    reset_layers_for_rebuild(ctx_, bg_layers_);
    ctx_.bg_signal_lines.clear();
    players_.clear();
    faders_.clear();
    readout_id_.reset();
    readout_shown_.reset();
    pool_icons_.clear();
    clock_sources_.clear();
    clock_objects_.clear();
    fx_sources_.clear();
    fx_objects_.clear();
    pulse_div_btns_.clear();
    tovra_stream_.reset();
}

void GUI::build_fg_readout() {
    std::string text = readout_text(engine_->speed(), engine_->bpm());
    readout_id_ = canvas_.create_text(20, ctx_.ch - 12,
                                      ItemOptions{}
                                          .set_anchor("w")
                                          .set_fill(std::string(INK))
                                          .set_font({"Monaco", 9})
                                          .set_text(text)
                                          .tag(READOUT_TAG));
    // The shown text is noted only once the item exists, so tick_ui can compare against what is
    // really on the canvas.
    readout_shown_ = std::move(text);
}

// Works in three phases: copy what is needed to recreate the objects, wipe and rebuild the canvas,
// then create the objects anew at adjusted centres. The copies are values because the reset
// destroys the objects they come from. The engine keeps its players throughout; only their figures
// are made again.
void GUI::rebuild_all() {
    struct SavedClock {
        int div;
        Point at;
        std::string color;
    };
    struct SavedFx {
        FxKind kind;
        Point at;
    };
    std::vector<Point> figures;
    // This list follows the order of players_, which is the engine's index order, and the matching
    // further down depends on that.
    for (const auto& ps : players_) figures.push_back({ps->cx, ps->cy});
    std::vector<SavedClock> clocks;
    for (const auto& c : clock_objects_) clocks.push_back({c->div, {c->cx, c->cy}, c->color});
    std::vector<SavedFx> fxs;
    for (const auto& f : fx_objects_) fxs.push_back({f->kind, {f->cx, f->cy}});

    reset_canvas_content();
    first_setup(ctx_.cw, ctx_.ch);

    for (const SavedClock& c : clocks) {
        const Point at = rebuild_object_centre(c.at, ctx_.cw, ctx_.ch);
        clock_objects_.push_back(std::make_unique<ClockObject>(ctx_, c.div, at.x, at.y, c.color));
    }
    for (const SavedFx& f : fxs) {
        const Point at = rebuild_object_centre(f.at, ctx_.cw, ctx_.ch);
        fx_objects_.push_back(std::make_unique<FxObject>(ctx_, f.kind, at.x, at.y));
    }
    std::size_t saved = 0;  // figure centres are matched to engine players by position
    // saved advances on every round, i only when a figure was made. If player 1 of 0, 1, 2 fails
    // twice, it is removed from the engine and the former player 2 becomes number 1; i stays 1
    // while saved moves to 2, so that player still gets its own old centre. A player without a
    // saved centre gets the zone's default.
    for (std::size_t i = 0; i < engine_->player_count(); ++saved) {
        const std::optional<Point> was = saved < figures.size() ? std::optional<Point>(figures[saved]) : std::nullopt;
        const Point at = rebuild_figure_centre(was, ctx_.cw, ctx_.ch);
        try {
            players_.push_back(std::make_unique<PlayerStack>(ctx_, i, at.x, at.y, FIGURE_W, FIGURE_H));
            ++i;
            continue;
        } catch (const std::exception& e) {
            std::cout << "[rebuild] errore ricreazione player " << i << " @ (" << fixed(at.x, 0) << ","
                      << fixed(at.y, 0) << "): " << console_safe(e.what()) << std::endl;
        }
        // Every engine player keeps a figure: the zone's centre, else the
        // player goes, so later figures still drive their own players.
        const Point centre = rebuild_figure_centre(std::nullopt, ctx_.cw, ctx_.ch);
        try {
            players_.push_back(std::make_unique<PlayerStack>(ctx_, i, centre.x, centre.y, FIGURE_W, FIGURE_H));
            ++i;
        } catch (const std::exception& e) {
            std::cout << "[rebuild] player " << i << " rimosso: " << console_safe(e.what()) << std::endl;
            // i is left alone here: after the removal the same index names the next player, and
            // the shrinking count ends the loop.
            engine_->remove_player(static_cast<long long>(i));
        }
    }
}

// The timer fires once per call, so each tick has to ask for the next. The id is kept for the
// destructor to cancel.
void GUI::schedule_tick() {
    after_id_ = timers_.after(TICK_MS, [this] { tick_ui(); });
}

void GUI::tick_ui() {
    // The tick re-arms itself whatever happens in it: one failing step is
    // reported and the next tick runs.
    struct Rearm {
        // A destructor does the re-arming, so it also happens when an exception leaves the tick.
        GUI& gui;
        ~Rearm() { gui.schedule_tick(); }
    } rearm{*this};

    // The counter is raised before use, so the first tick is number 1. The slower jobs run on its
    // multiples: brackets and load flashes every 5th tick, lines every 6th, the readout every
    // 25th.
    const long long frame = ++ctx_.frame;
    // A stream whose server or device has gone is ended, and the top bar says so.
    guarded_step([&] {
        if (const std::optional<std::string> lost = engine_->check_stream()) {
            show_engine_state();
            shell_.show_status("err: " + *lost);
        }
    });
    for (const auto& ps : players_) {
        // Each figure has its own guard, so one that fails to draw does not freeze the playheads
        // of those after it.
        guarded_step([&] {
            ps->update_playhead();
            if (frame % 5 == 0) {
                ps->update_loop_bracket();
                ps->check_load_flash();
            }
        });
    }
    if (frame % 6 == 0) lines_pass();
    guarded_step([&] { tick_layers(ctx_, bg_layers_); });
    if (tovra_stream_) {
        // The log is off while the verse stream draws. Otherwise its new items would count as
        // drawings that may cover the lines, and the next lines pass would restack for them.
        canvas_.set_creation_log(nullptr);
        try {
            tovra_stream_->tick();
        } catch (const std::exception&) {
            // The verse stream is decoration: its errors are ignored.
        }
        canvas_.set_creation_log(&drawn_since_pass_);
    }
    if (frame % 25 == 0 && readout_id_) {
        // The same text again would only make the toolkit repaint it.
        std::string text = readout_text(engine_->speed(), engine_->bpm());
        if (ctx_.redraw_unchanged || readout_shown_ != text) {
            // The noted text is cleared before the update and set again only after it succeeds, so
            // a failed update is tried again 25 ticks later even if the text has not changed.
            readout_shown_.reset();
            try {
                canvas_.itemconfigure(*readout_id_, ItemOptions{}.set_text(text));
                readout_shown_ = std::move(text);
            } catch (const TkError&) {
            }
        }
    }
    // Players the engine has let go of are freed here, off the audio thread.
    guarded_step([&] { engine_->reclaim(); });
}

void GUI::lines_pass() {
    // The lines must lie above every item that existed before the pass. They
    // are drawn anew when what they hang on moved; when only something was
    // drawn since (a figure redrawn after a file change, a click, an arc, a
    // button, a new object), the same items are put back on top, which looks
    // the same and costs a fraction; when nothing was drawn they stay.
    PatchShape shape = patch_shape();
    // drawn_shape_ is empty after a reset or a failed pass, and an empty optional differs from any
    // shape, so those cases redraw.
    const bool redraw = shape != drawn_shape_;
    drawn_shape_.reset();  // until the whole pass has gone through
    // The steps run even without a redraw, because they also serve the engine's connections.
    // Combining the results with &= rather than && lets the later steps run after an earlier one
    // has failed.
    bool done = guarded_step([&] { detect_and_draw_pairs(redraw); });
    done &= guarded_step([&] { apply_clock_assignments(ctx_, players_, clock_objects_, redraw); });
    done &= guarded_step([&] { apply_fx_assignments(ctx_, players_, fx_objects_, redraw); });
    if (done && !redraw && drawn_since_pass_.any()) done = guarded_step([&] { put_lines_on_top(); });
    // A pass that failed part-way is not taken as drawn: the next one draws
    // every line again.
    if (!done) return;
    drawn_shape_ = std::move(shape);
    // The log is emptied only after a complete pass; after a failure it keeps its entries.
    drawn_since_pass_.clear();
}

void GUI::put_lines_on_top() {
    const std::array<const ItemGroup*, 3> groups = {&pair_lines_, &ctx_.clock_links, &ctx_.fx_links};
    std::size_t lines = 0;
    std::optional<ItemId> lowest_line;  // the lines lie together, in drawing order
    for (const ItemGroup* g : groups) {
        // The groups are listed in the order lines_pass draws them, so the first id of the first
        // group that has any is the lowest line of all.
        if (!lowest_line && !g->empty()) lowest_line = g->ids().front();
        lines += g->ids().size();
    }
    if (!lowest_line) return;
    // With 3 new items and 40 lines this takes 3 moves instead of 40. When the log cannot list its
    // items, or holds at least as many as there are lines, the lines are raised instead.
    if (drawn_since_pass_.listed() && drawn_since_pass_.ids().size() < lines) {
        // Fewer new items than lines: the new items go right beneath the
        // lowest line, in the order they were made. The stacking that gives is
        // the one lifting every line would give.
        for (const ItemId id : drawn_since_pass_.ids()) canvas_.lower_below(id, *lowest_line);
        return;
    }
    // Raising group by group in drawing order keeps the effect links above the clock links and
    // those above the pair lines.
    for (const ItemGroup* g : groups) g->raise(canvas_);
}

// ---------------------------------------------------------------- pointer

void GUI::start_drag(Drag d, double x, double y) {
    // The press position becomes the base for the first movement that on_drag measures.
    drag_ = d;
    drag_last_x_ = x;
    drag_last_y_ = y;
}

// The outlines are a 16-pixel square for a pool sample, a 28-pixel diamond for a clock and a 36 by
// 24 box for an effect. place_ghost repeats the same offsets, so a change here has to be made
// there too, or the ghost changes size on the first move.
void GUI::draw_ghost(DragKind kind, double x, double y) {
    const ItemOptions look = ItemOptions{}.set_fill("").set_outline(std::string(BLACK)).set_width(1).set_dash({2, 2})
                                 .tag(GHOST_TAG);
    switch (kind) {
        case DragKind::Pool: drag_ghost_id_ = canvas_.create_rectangle(x - 8, y - 8, x + 8, y + 8, look); break;
        case DragKind::NewClock:
            drag_ghost_id_ = canvas_.create_polygon({x, y - 14, x + 14, y, x, y + 14, x - 14, y}, look);
            break;
        case DragKind::NewFx: drag_ghost_id_ = canvas_.create_rectangle(x - 18, y - 12, x + 18, y + 12, look); break;
        default: break;
    }
}

void GUI::place_ghost(double x, double y) {
    if (!drag_ghost_id_) return;
    try {
        switch (drag_.kind) {
            case DragKind::Pool: canvas_.coords(*drag_ghost_id_, {x - 8, y - 8, x + 8, y + 8}); break;
            case DragKind::NewClock:
                canvas_.coords(*drag_ghost_id_, {x, y - 14, x + 14, y, x, y + 14, x - 14, y});
                break;
            case DragKind::NewFx: canvas_.coords(*drag_ghost_id_, {x - 18, y - 12, x + 18, y + 12}); break;
            default: break;
        }
    } catch (const TkError&) {
        // The ghost may be gone already.
    }
}

void GUI::delete_ghost() {
    if (drag_ghost_id_) {
        try {
            canvas_.erase(*drag_ghost_id_);
        } catch (const TkError&) {
        }
    }
    // The id is dropped even when the erase failed, so no later call works on a stale item.
    drag_ghost_id_.reset();
}

void GUI::cancel_drag() {
    delete_ghost();
    drag_ = {};
}

// The order of the tests is the priority where areas overlap: the first hit wins and ends the
// click. The small controls of the figures are tried before their bodies; with the body first, a
// press on a button inside it would start moving the figure.
void GUI::on_click(double x, double y) {
    if (const auto div = pulse_div_hit_test(pulse_div_btns_, x, y)) {
        press_pulse_div(ctx_, faders_, pulse_div_btns_, *div);
        return;
    }
    if (const PoolIcon* icon = pool_icon_hit_test(pool_icons_, x, y)) {
        // The drag keeps a pointer into pool_icons_, which holds until reset_canvas_content clears
        // that list, and that cancels the drag first.
        start_drag({.kind = DragKind::Pool, .icon = icon}, x, y);
        draw_ghost(DragKind::Pool, x, y);
        return;
    }
    if (const ClockSource* src = clock_source_hit_test(clock_sources_, x, y)) {
        start_drag({.kind = DragKind::NewClock, .clock_source = src}, x, y);
        draw_ghost(DragKind::NewClock, x, y);
        return;
    }
    if (ClockObject* clock = clock_hit_test(clock_objects_, x, y)) {
        start_drag({.kind = DragKind::Clock, .clock = clock}, x, y);
        return;
    }
    if (const FxSource* src = fx_source_hit_test(fx_sources_, x, y)) {
        start_drag({.kind = DragKind::NewFx, .fx_source = src}, x, y);
        draw_ghost(DragKind::NewFx, x, y);
        return;
    }
    if (FxObject* fx = fx_hit_test(fx_objects_, x, y)) {
        start_drag({.kind = DragKind::Fx, .fx = fx}, x, y);
        return;
    }
    for (const auto& ps : players_) {
        if (ps->auto_btn_hit_test(x, y)) {
            ps->toggle_auto_change();
            drag_ = {};
            return;
        }
    }
    for (const auto& ps : players_) {
        if (const auto speed = ps->speed_btn_hit_test(x, y)) {
            ps->set_speed_mult(*speed);
            drag_ = {};
            return;
        }
    }
    for (const auto& ps : players_) {
        if (ps->change_arc_hit_test(x, y)) {
            start_drag({.kind = DragKind::ChangeProb, .figure = ps.get()}, x, y);
            // The probability is set on the press already, so a click without any movement counts
            // too.
            ps->set_change_prob_from_xy(x, y);
            return;
        }
    }
    if (Fader* f = fader_at(faders_, x, y)) {
        start_drag({.kind = DragKind::Fader, .fader = f}, x, y);
        return;
    }
    for (const auto& ps : players_) {
        if (ps->hit_test(x, y)) {
            start_drag({.kind = DragKind::Player, .figure = ps.get()}, x, y);
            return;
        }
    }
    drag_ = {};
}

void GUI::on_drag(double x, double y) {
    if (drag_.kind == DragKind::None) return;
    // Faders, figures, clocks and effects move by the distance since the last event, which keeps
    // the point where they were grabbed. Ghosts and the probability arc follow the pointer's
    // absolute position.
    const double dx = x - drag_last_x_, dy = y - drag_last_y_;
    drag_last_x_ = x;
    drag_last_y_ = y;
    switch (drag_.kind) {
        case DragKind::Fader: drag_fader(ctx_, *drag_.fader, dx, dy); break;
        case DragKind::Player:
            drag_.figure->move_by(dx, dy);
            // Pan and gain follow the figure's position, so they are sent on every movement and
            // are heard during the drag.
            update_player_pan_gain(*drag_.figure);
            break;
        case DragKind::Clock: drag_.clock->move_by(dx, dy); break;
        case DragKind::Fx: drag_.fx->move_by(dx, dy); break;
        case DragKind::Pool:
        case DragKind::NewClock:
        case DragKind::NewFx: place_ghost(x, y); break;
        case DragKind::ChangeProb: drag_.figure->set_change_prob_from_xy(x, y); break;
        case DragKind::None: break;
    }
}

void GUI::on_release(double x, double y) {
    if (drag_.kind == DragKind::None) return;
    // A copy is used because deleting the dragged object calls cancel_drag, which empties drag_ in
    // the middle of the drop.
    const Drag d = drag_;
    // Whatever the drop does, the drag is over (also when it fails).
    struct End {
        GUI& gui;
        ~End() { gui.drag_ = {}; }
    } end{*this};
    switch (d.kind) {
        case DragKind::Player:
            // The pointer decides, not the figure's centre, which update_player_pan_gain may have
            // shifted back into the zone. Letting go above the pool bar's lower edge deletes the
            // figure.
            if (y < POOL_BAR_BOT)
                remove_player_with_remap(d.figure);
            else
                d.figure->refresh();
            break;
        case DragKind::Pool: {
            const PoolIcon icon = *d.icon;
            delete_ghost();
            // A sample let go on the bar, or exactly on its edge, creates nothing.
            if (y > POOL_BAR_BOT) release_pool(icon, x, y);
            break;
        }
        case DragKind::NewClock:
            delete_ghost();
            // The clock column works both ways: a new clock must be dropped to the right of its
            // edge to exist, and an existing one dropped to the left of it is deleted. Exactly on
            // the edge neither happens.
            if (x > CLOCK_COL_RIGHT)
                clock_objects_.push_back(
                    std::make_unique<ClockObject>(ctx_, d.clock_source->div, x, y, d.clock_source->color));
            break;
        case DragKind::Clock:
            if (x < CLOCK_COL_RIGHT) remove_clock(d.clock);
            break;
        case DragKind::NewFx:
            delete_ghost();
            // The effect column mirrors this at the right side, FX_COL_INSET pixels in from the
            // canvas edge.
            if (x < ctx_.cw - FX_COL_INSET)
                fx_objects_.push_back(std::make_unique<FxObject>(ctx_, d.fx_source->kind, x, y));
            break;
        case DragKind::Fx:
            if (x > ctx_.cw - FX_COL_INSET) remove_fx(d.fx);
            break;
        case DragKind::Fader:
        case DragKind::ChangeProb:
        case DragKind::None: break;
    }
}

// The engine player is made first because the figure needs its index. If the figure then fails,
// add_figure takes the player back out before the error is printed here.
void GUI::release_pool(const PoolIcon& icon, double x, double y) {
    try {
        const std::size_t idx = engine_->create_player(icon.path, ctx_.rng);
        add_figure(idx, x, y);
    } catch (const std::exception& e) {
        std::cout << "[drop pool] errore: " << console_safe(e.what()) << std::endl;
    }
}

// The returned reference stays valid when players_ grows, since the vector holds pointers to the
// figures; it ends with the figure's removal.
PlayerStack& GUI::add_figure(std::size_t idx, double cx, double cy) {
    try {
        players_.push_back(std::make_unique<PlayerStack>(ctx_, idx, cx, cy, FIGURE_W, FIGURE_H));
    } catch (...) {
        // Without this the engine would keep a player that has no figure, and the two numberings
        // would drift apart.
        engine_->remove_player(static_cast<long long>(idx));
        throw;
    }
    return *players_.back();
}

void GUI::remove_clock(ClockObject* clock) {
    // drag_ must let go of the clock before it is freed, or the next pointer event would use a
    // dead pointer.
    if (drag_.clock == clock) cancel_drag();
    clock->destroy();
    erase_object(clock_objects_, static_cast<const ClockObject*>(clock));
}

void GUI::remove_fx(FxObject* fx) {
    if (drag_.fx == fx) cancel_drag();
    fx->destroy();
    erase_object(fx_objects_, static_cast<const FxObject*>(fx));
}

void GUI::on_right_click(double x, double y) {
    for (const auto& ps : players_) {
        if (ps->hit_test(x, y)) {
            // The removal changes players_, which this loop is walking, so the return straight
            // after it is required.
            remove_player_with_remap(ps.get());
            return;
        }
    }
}

// ---------------------------------------------------------------- patch

void GUI::remove_player_with_remap(const PlayerStack* figure) {
    // The pointer is looked up by address before anything is read through it, so a figure that has
    // already gone is not touched.
    const auto it = std::find_if(players_.begin(), players_.end(),
                                 [figure](const std::unique_ptr<PlayerStack>& p) { return p.get() == figure; });
    if (it == players_.end()) return;  // no longer listed: nothing to do
    if (drag_.figure == figure) cancel_drag();
    // The index is copied now because the figure is gone by the time the others are renumbered.
    const std::size_t removed = figure->idx;
    try {
        engine_->remove_player(static_cast<long long>(removed));
    } catch (const std::exception& e) {
        std::cout << "[remove_player] engine: " << console_safe(e.what()) << std::endl;
    }
    // The figure leaves the list before its items are destroyed, and gone keeps it alive until the
    // end of the function.
    std::unique_ptr<PlayerStack> gone = std::move(*it);
    players_.erase(it);
    gone->destroy();
    // Closes the gap as the engine's numbering does: with 0, 1, 2, 3 and number 1 removed, 2
    // becomes 1 and 3 becomes 2.
    for (const auto& other : players_)
        if (other->idx > removed) other->renumber(other->idx - 1);
}

// place_in_zone returns an adjusted centre along with pan and gain. The figure is shifted by the
// difference only when there is one, and both sound values go to the player with the figure's
// index.
void GUI::update_player_pan_gain(PlayerStack& figure) {
    const Placement p = place_in_zone({figure.cx, figure.cy}, figure.w, figure.h, ctx_.cw, ctx_.ch);
    if (p.centre.x != figure.cx || p.centre.y != figure.cy)
        figure.move_by(p.centre.x - figure.cx, p.centre.y - figure.cy);
    const auto idx = static_cast<long long>(figure.idx);
    engine_->set_player_pan(idx, p.pan);
    engine_->set_player_gain(idx, p.gain);
}

// Flattens what the lines depend on into number triples of identity, x and y: figures 0 at (100,
// 200) and 1 at (300, 200) give 0, 100, 200, 1, 300, 200. An object moved, added, removed or
// renumbered therefore changes the shape. Exact comparison of the doubles works because objects
// that did not move keep the same values.
GUI::PatchShape GUI::patch_shape() const {
    PatchShape s;
    for (const auto& ps : players_) s.figures.insert(s.figures.end(), {static_cast<double>(ps->idx), ps->cx, ps->cy});
    for (const auto& c : clock_objects_) s.clocks.insert(s.clocks.end(), {static_cast<double>(c->div), c->cx, c->cy});
    for (const auto& f : fx_objects_) s.fx.insert(s.fx.end(), {static_cast<double>(static_cast<unsigned>(f->kind)), f->cx, f->cy});
    return s;
}

// Finds the pairs on every pass and hands them to the engine; draw only decides whether the old
// lines are replaced.
void GUI::detect_and_draw_pairs(bool draw) {
    if (draw) pair_lines_.erase(canvas_);
    if (players_.size() < 2) {
        // An empty list has to be sent, or the engine would keep the pairs of figures that have
        // since gone.
        engine_->set_connection_pairs({});
        return;
    }
    std::vector<Point> centres;
    centres.reserve(players_.size());
    for (const auto& ps : players_) centres.push_back({ps->cx, ps->cy});
    const std::vector<ConnectionPair> found = detect_pairs(centres);
    // Pairs name players by the figures' indexes, which equal their places.
    std::vector<ConnectionPair> pairs;
    pairs.reserve(found.size());
    for (const ConnectionPair& p : found) pairs.push_back({players_[p.a]->idx, players_[p.b]->idx, p.kind});
    engine_->set_connection_pairs(pairs);
    // The influence is applied on each pass with two or more figures, moved or not, so its rhythm
    // is that of lines_pass.
    apply_pair_influence(*engine_, pairs, ctx_.rng);
    if (!draw) return;
    // The lines use found, whose numbers are places in players_; pairs carries the engine's
    // indexes instead.
    for (const ConnectionPair& p : found) {
        const PlayerStack& a = *players_[p.a];
        const PlayerStack& b = *players_[p.b];
        draw_pair_line(canvas_, {a.cx, a.cy}, PlayerStack::body_half, {b.cx, b.cy}, PlayerStack::body_half, p.kind,
                       pair_lines_);
    }
}

// Works from the back, so no remaining figure needs a new number.
void GUI::clear_all() {
    while (!players_.empty()) {
        PlayerStack* last = players_.back().get();
        try {
            remove_player_with_remap(last);
        } catch (const std::exception&) {
            // After a failed removal the figure is dropped by hand, but only if it is still the
            // last one. This keeps the loop from running forever on the same figure and from
            // taking a second one by mistake.
            if (!players_.empty() && players_.back().get() == last) {
                if (drag_.figure == last) cancel_drag();
                try {
                    last->destroy();
                } catch (const std::exception&) {
                }
                players_.pop_back();
                if (engine_->player_count() > 0) engine_->pop_last_player();
            }
        }
    }
    for (const auto& c : clock_objects_) {
        try {
            c->destroy();
        } catch (const std::exception&) {
        }
    }
    for (const auto& f : fx_objects_) {
        try {
            f->destroy();
        } catch (const std::exception&) {
        }
    }
    // These two kinds point at objects about to be freed. Drags that create a clock or an effect
    // point at the column sources, which stay.
    if (drag_.kind == DragKind::Clock || drag_.kind == DragKind::Fx) cancel_drag();
    clock_objects_.clear();
    fx_objects_.clear();
    engine_->set_connection_pairs({});
    // The lines are erased right away instead of at the next pass, and the empty shape makes that
    // pass start afresh.
    drawn_shape_.reset();
    pair_lines_.erase(canvas_);
    ctx_.clock_links.erase(canvas_);
    ctx_.fx_links.erase(canvas_);
}

void GUI::rebuild_bg_only() {
    renew_background(ctx_, bg_layers_);
    for (const auto& ps : players_) {
        try {
            ps->refresh();
        } catch (const std::exception&) {
            // One figure that cannot be drawn again does not stop the others.
        }
    }
}

// Makes a new random patch: new background, everything removed, new global settings, then players
// each with a clock nearby, and last a few effects. The global keys are drawn before the check for
// samples, so they change even when the pool is empty.
void GUI::randomize() {
    rebuild_bg_only();
    clear_all();
    Rng& rng = ctx_.rng;
    for (std::string_view key : GLOBAL_KEYS) {
        // The volume is left as the user set it.
        if (key == "vol") continue;
        const double u = rng.uniform();
        double v = u;
        // Four settings get a narrower range than the raw draw: a draw of 0.5 gives 0.25 for tap,
        // 0.2 for nse, 0.3 for bit and 0.5 for spd.
        if (key == "tap") v = u * 0.5;
        else if (key == "nse") v = u * 0.4;
        else if (key == "bit") v = u * 0.6;
        else if (key == "spd") v = 0.25 + u * 0.5;
        // The engine gets the value first, so a fader that is absent or cannot be redrawn does not
        // stop the setting.
        send_global(*engine_, key, v);
        if (Fader* f = find_fader(faders_, key)) {
            try {
                f->set_value(v);
            } catch (const std::exception&) {
            }
        }
    }
    if (pool_icons_.empty()) return;

    constexpr std::array<double, 3> kSpeeds = {0.5, 1.0, 2.0};
    constexpr std::array<int, 5> kDivs = {2, 4, 8, 16, 32};
    constexpr std::array<int, 2> kSigns = {-1, 1};
    // The upper bound of integers is exclusive, which makes the result a valid index for n
    // entries; n must not be zero.
    const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng.integers(0, static_cast<long long>(n))); };
    // One to ten players, the upper bound being exclusive.
    const long long n = rng.integers(1, 11);
    for (long long k = 0; k < n; ++k) {
        const PoolIcon& icon = pool_icons_[pick(pool_icons_.size())];
        std::size_t idx = 0;
        try {
            idx = engine_->create_player(icon.path, rng);
        } catch (const std::exception& e) {
            std::cout << "[rnd] errore create_player: " << console_safe(e.what()) << std::endl;
            // A sample that cannot be loaded costs one player; the remaining rounds still run.
            continue;
        }
        // The + 1 brings the last pixel into the range: a canvas 1000 wide and 800 high gives x
        // from 110 to 880 and y from 130 to 600.
        const double fx = static_cast<double>(rng.integers(110, ctx_.cw - 120 + 1));
        const double fy = static_cast<double>(rng.integers(130, ctx_.ch - 200 + 1));
        PlayerStack& ps = add_figure(idx, fx, fy);
        const std::shared_ptr<Player> p = engine_->player_at(static_cast<long long>(idx));
        p->set_speed_mult(kSpeeds[pick(kSpeeds.size())]);
        // The figure is given the speed read back from the player, so its buttons show the value
        // actually in force.
        ps.set_speed_mult(p->speed_mult());
        const bool auto_change = rng.uniform() < 0.5;
        p->set_auto_change(auto_change);
        const double kk = rng.uniform(0.05, 0.6);
        // The draw between 0.05 and 0.6 is raised to CHANGE_PROB_EXPONENT before it is stored as
        // the probability.
        p->set_change_prob(std::pow(kk, CHANGE_PROB_EXPONENT));
        if (auto_change) {
            // The player's flag was set directly rather than through the figure's toggle, so the
            // button's fill and the arc are brought up to date by hand.
            if (ps.auto_btn_id) {
                try {
                    canvas_.itemconfigure(*ps.auto_btn_id, ItemOptions{}.set_fill(ps.color));
                } catch (const TkError&) {
                }
            }
            ps.build_change_arc();
        }
        const int div = kDivs[pick(kDivs.size())];
        const int sx = kSigns[pick(kSigns.size())];
        // The clock lands 40 to 80 pixels to the left or right of its figure, and below 20 to 60
        // pixels above or under it.
        const double ox = static_cast<double>(sx * rng.integers(40, 81));
        const int sy = kSigns[pick(kSigns.size())];
        const double oy = static_cast<double>(sy * rng.integers(20, 61));
        // Keeps the clock on the canvas: at a width of 1000, a figure at 880 with an offset of 80
        // would put it at 960, and it is held at 925.
        const double cx = std::max(75.0, std::min(static_cast<double>(ctx_.cw - 75), fx + ox));
        const double cy = std::max(150.0, std::min(static_cast<double>(ctx_.ch - 200), fy + oy));
        clock_objects_.push_back(std::make_unique<ClockObject>(ctx_, div, cx, cy, clock_template_color(div)));
        // Puts the figure into the zone and sends the pan and gain that belong to its random
        // position.
        update_player_pan_gain(ps);
    }
    // None to three effects, placed within the same limits as the figures.
    const long long m = rng.integers(0, 4);
    for (long long k = 0; k < m; ++k) {
        const FxKind kind = FX_KINDS[pick(FX_KINDS.size())];
        const double x = static_cast<double>(rng.integers(110, ctx_.cw - 120 + 1));
        const double y = static_cast<double>(rng.integers(130, ctx_.ch - 200 + 1));
        fx_objects_.push_back(std::make_unique<FxObject>(ctx_, kind, x, y));
    }
}

}  // namespace tovra::ui

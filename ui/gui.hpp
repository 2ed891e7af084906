#pragma once
// The application window's logic: the engine it owns, the top bar's commands,
// the canvas content and its life cycle, the UI tick and the pointer. It draws
// through the Canvas interface, schedules through Timers and reaches the
// toolkit around the canvas through Shell, so everything here also runs on a
// recording canvas with manual timers.
//
// Player index invariant: figure k in `players()` has idx k and drives engine
// player k. New figures are appended with the index create_player returns; a
// rebuild makes one figure per engine player in engine order; every removal
// goes through remove_player_with_remap, which lowers the index of every
// later figure. A figure that cannot be made takes its engine player back out.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/engine.hpp"
#include "common/rng.hpp"
#include "ui/background/layers.hpp"
#include "ui/background/verse_stream.hpp"
#include "ui/canvas.hpp"
#include "ui/faders/fader_row.hpp"
#include "ui/patch/clock_objects.hpp"
#include "ui/patch/fx_objects.hpp"
#include "ui/patch/player_stack.hpp"
#include "ui/patch/proximity.hpp"
#include "ui/patch/sample_pool.hpp"
#include "ui/shell.hpp"
#include "ui/timers.hpp"
#include "ui/top_bar.hpp"
#include "ui/window_context.hpp"

namespace tovra::ui {

inline constexpr const char* WINDOW_TITLE = "Tovra a generative album";
inline constexpr const char* TITLE_TEXT = "Kesso-Ulmae: Tovra, a generative glitch album";

// Timing of the canvas's life cycle, in milliseconds and ticks.
inline constexpr int TICK_MS = 40;
inline constexpr int REBUILD_DELAY_MS = 250;
inline constexpr int RESIZE_THRESHOLD_PX = 8;

// Drop lines of the pointer, compared strictly with the release position.
inline constexpr double POOL_BAR_BOT = 98;
inline constexpr double CLOCK_COL_RIGHT = 70;
inline constexpr double FX_COL_INSET = 70;  // the effect column starts at cw - 70

// The readout under the faders: "Kesso-Ulmae / Tovra · 1.00s · 200buf · 120bpm · 16n".
std::string readout_text(double speed, int bpm);

class GUI {
public:
    enum class DragKind { None, Pool, NewClock, Clock, NewFx, Fx, ChangeProb, Fader, Player };

    // `engine` is built first, by the caller, before any window exists.
    // `font_families` is what the display offers (empty if it could not say).
    GUI(std::unique_ptr<Engine> engine, Canvas& canvas, Timers& timers, Shell& shell, Rng& rng,
        std::span<const std::string> font_families);
    ~GUI();
    GUI(const GUI&) = delete;
    GUI& operator=(const GUI&) = delete;

    Engine& engine() noexcept { return *engine_; }
    WindowContext& context() noexcept { return ctx_; }
    const std::vector<DeviceOption>& device_options() const noexcept { return device_options_; }
    const std::string& jp_font() const noexcept { return ctx_.jp_font; }

    // ---- Top bar
    void toggle_onoff();
    void on_device_change(std::string_view label);
    void toggle_fullscreen() { set_fullscreen(!is_fullscreen_); }
    void set_fullscreen(bool on);
    bool is_fullscreen() const noexcept { return is_fullscreen_; }
    // CLR: every player, clock object and effect object goes, with the links.
    void clear_all();
    // RND: a new scene, a clear patch, random global values, then a random
    // patch of one to ten players with their clocks and up to three effects.
    void randomize();

    // ---- Canvas life cycle
    // The canvas's size changed: the first report builds the content and starts
    // the tick; later ones that move more than 8 px schedule one rebuild.
    void on_configure(int width, int height);
    void first_setup(int w, int h);
    void rebuild_all();
    void tick_ui();

    // ---- Pointer (canvas pixels)
    void on_click(double x, double y);
    void on_drag(double x, double y);
    void on_release(double x, double y);
    void on_right_click(double x, double y);

    // ---- Patch
    void remove_player_with_remap(const PlayerStack* figure);
    void update_player_pan_gain(PlayerStack& figure);
    // Finds the pairs, publishes them and applies their influence; draws
    // their lines anew when `draw` (else the lines on the canvas stay).
    void detect_and_draw_pairs(bool draw = true);
    void rebuild_bg_only();

    // ---- State, for the window and for tests
    bool built() const noexcept { return built_; }
    long long frame() const noexcept { return ctx_.frame; }
    const PlayerStacks& players() const noexcept { return players_; }
    const ClockSources& clock_sources() const noexcept { return clock_sources_; }
    const ClockObjects& clock_objects() const noexcept { return clock_objects_; }
    const FxSources& fx_sources() const noexcept { return fx_sources_; }
    const FxObjects& fx_objects() const noexcept { return fx_objects_; }
    const std::vector<PoolIcon>& pool_icons() const noexcept { return pool_icons_; }
    const FaderRow& faders() const noexcept { return faders_; }
    const std::vector<PulseDivButton>& pulse_div_btns() const noexcept { return pulse_div_btns_; }
    const BackgroundLayers& bg_layers() const noexcept { return bg_layers_; }
    const TovraStream* tovra_stream() const noexcept { return tovra_stream_.get(); }
    std::optional<ItemId> readout_id() const noexcept { return readout_id_; }
    DragKind drag_kind() const noexcept { return drag_.kind; }
    std::optional<ItemId> drag_ghost_id() const noexcept { return drag_ghost_id_; }

private:
    struct Drag {
        DragKind kind = DragKind::None;
        const PoolIcon* icon = nullptr;
        const ClockSource* clock_source = nullptr;
        ClockObject* clock = nullptr;
        const FxSource* fx_source = nullptr;
        FxObject* fx = nullptr;
        PlayerStack* figure = nullptr;
        Fader* fader = nullptr;
    };

    // The button always shows whether the engine runs.
    void show_engine_state();
    void build_fg_readout();
    void schedule_tick();
    // Empties the canvas and every list of what is drawn on it.
    void reset_canvas_content();

    void start_drag(Drag d, double x, double y);
    void draw_ghost(DragKind kind, double x, double y);
    void place_ghost(double x, double y);
    void delete_ghost();
    // Ends any drag and deletes its ghost.
    void cancel_drag();
    void release_pool(const PoolIcon& icon, double x, double y);
    // A new figure for engine player `idx`; if it cannot be made the engine
    // player goes too, so both lists stay aligned, and the error passes on.
    PlayerStack& add_figure(std::size_t idx, double cx, double cy);
    void remove_clock(ClockObject* clock);
    void remove_fx(FxObject* fx);

    std::unique_ptr<Engine> engine_;
    Canvas& canvas_;
    Timers& timers_;
    Shell& shell_;
    WindowContext ctx_;
    std::vector<DeviceOption> device_options_;
    bool is_fullscreen_ = false;

    // Canvas content, rebuilt whole by a rebuild.
    PlayerStacks players_;
    FaderRow faders_;
    std::optional<ItemId> readout_id_;
    std::optional<std::string> readout_shown_;  // its text, when known
    std::vector<PoolIcon> pool_icons_;
    ClockSources clock_sources_;
    ClockObjects clock_objects_;
    FxSources fx_sources_;
    FxObjects fx_objects_;
    std::vector<PulseDivButton> pulse_div_btns_;
    BackgroundLayers bg_layers_;
    std::unique_ptr<TovraStream> tovra_stream_;

    Drag drag_;
    double drag_last_x_ = 0;
    double drag_last_y_ = 0;
    std::optional<ItemId> drag_ghost_id_;

    // Every sixth tick: the pairs and the clock and effect assignments, and
    // their lines on top of everything drawn before.
    void lines_pass();
    // Puts the lines, kept as they are, above what was drawn since the last
    // pass.
    void put_lines_on_top();

    // What the pair lines and the clock and effect links were last drawn
    // from: while it stays the same their items stay, and only the
    // influence and the assignments run (recreating hundreds of items every
    // 240 ms would cost more than the rest of the tick). Unset until a pass
    // has drawn them without error.
    struct PatchShape {
        std::vector<double> figures, clocks, fx;  // centres with index, division or kind
        friend bool operator==(const PatchShape&, const PatchShape&) = default;
    };
    PatchShape patch_shape() const;
    std::optional<PatchShape> drawn_shape_;
    // What was drawn since the lines were last put on top. The verse
    // stream's characters are left out: every tick ends with them above
    // everything (drawn anew whenever anything lies above them), so where
    // they cross a line they are meant to cover it.
    CreationLog drawn_since_pass_{1024};
    ItemGroup pair_lines_;

    bool built_ = false;
    std::optional<Timers::Id> after_id_;
    std::optional<Timers::Id> build_pending_after_;
};

}  // namespace tovra::ui

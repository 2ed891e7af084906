// The pixels of the real window. The tick leaves alone what would come out
// the same (a playhead dot or loop arc that does not move by a pixel, verse
// cells that stay put, a readout that says the same); these tests drive one
// seeded patch through the same ticks and gestures twice, once that way and
// once sending every moving part at every tick as the plain way does, and
// the two windows must show the same pixels, byte for byte, all along. Each
// run also repaints its whole canvas now and then: what the ticks left on the
// screen must equal a repaint of everything from scratch. So must texts
// whose place falls on a half pixel (the toolkit draws such a text a pixel
// further left in a repaint that begins inside it), which must also show
// where the toolkit draws them from that place.
//
// Everything happens in this process, one run after the other, on a display
// of the program's own, so the fonts, the server and the toolkit are the same
// for all and no other window covers the canvas; no picture is stored, and
// nothing depends on the machine's fonts beyond their being the same twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/ui/support/private_display.hpp"
#include "ui/tk_window.hpp"
#include "ui/visual_random.hpp"

namespace tovra::ui {
namespace {

using Pixels = tk::TkCanvas::Pixels;

// The whole canvas repainted from its items, as when it is uncovered:
// configuring the canvas (here to the background it has) makes the toolkit
// repaint all of it. (An item made and deleted before the repaint would not
// do: the toolkit notes a new item's area only when it repaints, and by then
// the item is gone.)
Pixels full_repaint_shot(tk::Interp& interp, tk::TkCanvas& canvas) {
    interp.eval({CANVAS, "configure", "-background", interp.eval({CANVAS, "cget", "-background"})});
    interp.eval({"update", "idletasks"});
    return canvas.pixels();
}

// The window of the application, put together as the application does but
// with its timers on a manual clock and every generator seeded, so that two
// windows built alike go through exactly the same states.
struct SeededWindow {
    SeededWindow(const DataFolders& folders, bool reference)
        : engine(std::make_unique<Engine>(folders, std::make_unique<testing::FakeOutput>(log),
                                          EngineOptions{.audio_seed = 3, .loader_seed = 5, .start_loader = false})),
          window(interp),
          rng(20260101),
          gui(std::move(engine), window.canvas(), timers, window, rng, window.font_families()) {
        gui.context().redraw_unchanged = reference;
        window.attach(gui);
        interp.eval({"wm", "geometry", ".", "1200x740+0+0"});
        interp.update();  // mapped; the first size report builds the canvas
    }
    ~SeededWindow() { interp.destroy_main_window(); }

    // One tick as the event loop runs it: the timer, then the repaint.
    void tick() {
        ASSERT_TRUE(timers.run_next());
        repaint();
    }
    void repaint() { interp.eval({"update", "idletasks"}); }
    Pixels shot() { return window.canvas().pixels(); }
    Pixels full_repaint_shot() { return ui::full_repaint_shot(interp, window.canvas()); }
    // The pointer as the display sends it: a press, one motion with the
    // first button held, and the release.
    void press_drag_release(double x0, double y0, double x1, double y1) {
        interp.eval({"event", "generate", CANVAS, "<ButtonPress-1>", "-x", x0, "-y", y0});
        interp.eval({"event", "generate", CANVAS, "<Motion>", "-x", x1, "-y", y1, "-state", 0x100});
        interp.eval({"event", "generate", CANVAS, "<ButtonRelease-1>", "-x", x1, "-y", y1, "-state", 0x100});
    }
    void click(double x, double y) {
        interp.eval({"event", "generate", CANVAS, "<ButtonPress-1>", "-x", x, "-y", y});
        interp.eval({"event", "generate", CANVAS, "<ButtonRelease-1>", "-x", x, "-y", y, "-state", 0x100});
    }

    std::shared_ptr<testing::FakeLog> log = std::make_shared<testing::FakeLog>();
    std::unique_ptr<Engine> engine;
    tk::Interp interp;
    TkWindow window;
    ManualTimers timers;
    Rng rng;
    GUI gui;
};

// The display of this test program, started by the first test that needs it
// and kept until the program ends: the toolkit keeps watching a display it
// has opened, so one that went away between two tests would end the program.
void use_private_display() { static const testing::PrivateDisplay display; }

struct Shot {
    long long frame = 0;
    Pixels incremental;  // what the ticks left on the screen
    Pixels from_scratch;  // the whole canvas repainted
};

// Where each figure stands: pairs of every kind (one above the other, side
// by side, on a diagonal), with room for the verse column on the right.
constexpr std::array<std::array<double, 2>, 8> kFigures = {{
    {200, 220}, {205, 360}, {420, 230}, {560, 240}, {720, 230}, {820, 330}, {950, 260}, {600, 430}}};

// Drives one window through the patch and its ticks; a picture every so
// often and after every gesture that draws.
std::vector<Shot> drive(const DataFolders& folders, bool reference) {
    set_hash_salt_for_testing(0x7e57);
    set_wall_clock_for_testing(1'766'000'000'123LL);
    SeededWindow w(folders, reference);
    GUI& gui = w.gui;
    Engine& engine = gui.engine();
    EXPECT_TRUE(gui.built());
    const double cw = gui.context().cw;

    for (std::size_t k = 0; k < kFigures.size(); ++k) {
        const auto [x, y] = kFigures[k];
        const PoolIcon& icon = gui.pool_icons().at(k);
        gui.on_click(icon.x + 8, icon.y + 8);
        gui.on_release(x, y);
        gui.on_click(32, 330);  // a clock object (8n) beside each figure
        gui.on_release(x + 35, y + 30);
    }
    for (int e = 0; e < 3; ++e) {  // three effect objects among the figures
        gui.on_click(cw - 32, 215 + 46 * (1 + 2 * e));
        gui.on_release(300 + 260 * e, 300);
    }
    EXPECT_EQ(gui.players().size(), kFigures.size());
    for (std::size_t k : {1u, 4u, 6u}) gui.players()[k]->toggle_auto_change();  // change arcs
    gui.players()[3]->set_speed_mult(2.0);
    w.repaint();

    std::vector<Shot> shots;
    const auto take = [&] {
        Shot s;
        s.frame = gui.frame();
        s.incremental = w.shot();
        s.from_scratch = w.full_repaint_shot();
        shots.push_back(std::move(s));
    };

    for (int t = 1; t <= 720; ++t) {
        // The players play: positions move by steps from none to several
        // pixels a tick; now and then a loop moves a little or a lot.
        for (std::size_t k = 0; k < gui.players().size(); ++k) {
            const std::shared_ptr<Player> p = engine.player_at(static_cast<long long>(k));
            static constexpr std::array<double, 8> kStep = {0, 7, 60, 900, 2500, 131, 12, 4000};
            const double in = static_cast<double>(p->loop_in()), dur = std::max<double>(1, static_cast<double>(p->loop_dur()));
            p->set_position(in + std::fmod(p->position() - in + kStep[k], dur));
        }
        if (t % 37 == 0) {
            const std::shared_ptr<Player> p = engine.player_at(t % 2 == 0 ? 2 : 5);
            p->set_loop_in(p->loop_in() + (t % 3 == 0 ? 3 : 1500));  // under and over a 64th of a degree
            p->set_loop_dur(std::max(2000LL, p->loop_dur() - (t % 3 == 0 ? 2 : 900)));
        }
        if (t == 150) engine.set_speed(0.5);  // the readout changes at the next 25th tick
        if (t == 230) {
            // A new file: the figure is drawn anew, above the lines and the verse.
            engine.request_file_change(2);
            engine.serve_next_file_change();
        }
        if (t == 333) {
            // A figure dragged: it and its lines move.
            const PlayerStack& f = *gui.players()[6];
            gui.on_click(f.cx, f.cy);
            gui.on_drag(f.cx + 40, f.cy + 25);
            gui.on_release(f.cx, f.cy);
            w.repaint();
            take();
        }
        if (t == 401) {
            // A clock's ghost dragged over the verse column, ticks going on.
            gui.on_click(32, 330);
            gui.on_drag(cw - 22, 180);
            w.repaint();
        }
        if (t == 404) {
            // Dropped there: a clock object on the verse column, drawn above it.
            gui.on_release(cw - 22, 210);
            w.repaint();
            take();
        }
        w.tick();
        if (t % 60 == 0 || t == 402 || t == 405 || t == 231 || t == 235) take();
    }
    set_wall_clock_for_testing(std::nullopt);
    return shots;
}

// How many pixels differ, and where the first one is.
std::string difference(const Pixels& a, const Pixels& b) {
    if (a.width != b.width || a.height != b.height)
        return "sizes " + std::to_string(a.width) + "x" + std::to_string(a.height) + " and " + std::to_string(b.width) +
               "x" + std::to_string(b.height);
    std::size_t n = 0, first = a.values.size();
    for (std::size_t i = 0; i < a.values.size(); ++i)
        if (a.values[i] != b.values[i]) {
            if (n++ == 0) first = i;
        }
    if (n == 0) return "none";
    const auto w = static_cast<std::size_t>(a.width);
    return std::to_string(n) + " pixels, the first at (" + std::to_string(first % w) + ", " +
           std::to_string(first / w) + ")";
}

TEST(TkPixels, SendingOnlyWhatChangesDrawsTheSamePixelsAsSendingEverything) {
    use_private_display();
    testing::EngineDirs dirs;
    for (int i = 1; i <= 12; ++i)
        testing::write_dc(dirs.out(std::to_string(i) + "a.wav"), 44100 + static_cast<std::size_t>(i) * 7000, 0.2f);

    const std::vector<Shot> fast = drive(dirs.folders(), false);
    const std::vector<Shot> plain = drive(dirs.folders(), true);
    ASSERT_EQ(fast.size(), plain.size());
    ASSERT_GE(fast.size(), 12u);
    std::size_t changed = 0;
    for (std::size_t i = 0; i < fast.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(fast[i].frame));
        ASSERT_EQ(fast[i].frame, plain[i].frame);
        ASSERT_GT(fast[i].incremental.values.size(), 1000u * 500u);
        EXPECT_TRUE(fast[i].incremental == plain[i].incremental)
            << "differ from the plain drawing: " << difference(fast[i].incremental, plain[i].incremental);
        EXPECT_TRUE(fast[i].incremental == fast[i].from_scratch)
            << "stale pixels: " << difference(fast[i].incremental, fast[i].from_scratch);
        EXPECT_TRUE(plain[i].incremental == plain[i].from_scratch)
            << "stale pixels in the plain drawing: " << difference(plain[i].incremental, plain[i].from_scratch);
        if (i > 0 && !(fast[i].incremental == fast[i - 1].incremental)) ++changed;
    }
    // The pictures are of a live window, not of a still one.
    EXPECT_EQ(changed, fast.size() - 1);
}

// The toolkit as the judge of where texts go: each text drawn by the toolkit
// from its own anchor in a repaint of the whole canvas, and each put by the
// canvas layer on its whole pixels, must show the same pixels; so must the
// second after a repaint that begins 40 px inside it. Long texts on halves,
// centred or hanging off the left edge, begin more than 30 px before the
// canvas's edge, where the toolkit rounds the other way.
TEST(TkPixels, TextsOnWholePixelsLookAsTheToolkitDrawsThemFromTheirOwnPlace) {
    use_private_display();
    tk::Interp interp;
    TkWindow window(interp);
    interp.eval({"wm", "geometry", ".", "1201x400+0+0"});
    interp.update();
    tk::TkCanvas& canvas = window.canvas();
    const auto repaint = [&] { interp.eval({"update", "idletasks"}); };
    const std::string path = "/" + std::string(120, 'q') + "/out";
    struct Case {
        std::string text;
        Font font;
        const char* anchor;
        double x, y;
    };
    for (const Case& c : {
             Case{"SYNC POS", {"Monaco", 8}, "c", 400.5, 290},
             Case{"SYNC LOOP", {"Monaco", 8}, "c", 450.5, 300.5},
             Case{"03 8n", {"Monaco", 9}, "s", 600.5, 200.5},
             Case{"\u9418\u304c\u3072\u3073\u3044\u3066", {"IPAGothic", 9}, "c", 300.5, 250.5},
             Case{"sample dir mancante: " + path.substr(0, 40), {"Monaco", 11}, "c", 600.5, 30},
             Case{"sample dir mancante: " + path + ". esegui tovra_polybuffer", {"Monaco", 11}, "c", 600.5, 60},
             Case{"nessun sample in " + path, {"Monaco", 11}, "w", -40.5, 90.5},
             Case{"\u6625", {"IPAGothic", 16}, "c", 1179, 150.6},
         }) {
        SCOPED_TRACE(c.text.substr(0, 24));
        const tk::Obj font = tk::Obj::list({c.font.family, c.font.size});
        const tk::Obj raw = interp.eval({CANVAS, "create", "text", c.x, c.y, "-anchor", c.anchor, "-text", c.text,
                                         "-font", font, "-fill", "#1c1c1c"});
        const Pixels want = full_repaint_shot(interp, canvas);
        interp.eval({CANVAS, "delete", raw});

        const ItemId id = canvas.create_text(
            c.x, c.y, ItemOptions{}.set_anchor(c.anchor).set_text(c.text).set_font(c.font).set_fill("#1c1c1c"));
        const Pixels full = full_repaint_shot(interp, canvas);
        EXPECT_TRUE(full == want) << "repainted whole: " << difference(full, want);

        std::istringstream box(interp.eval({CANVAS, "bbox", id}).str());
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_TRUE(box >> x1 >> y1 >> x2 >> y2);
        const tk::Obj probe = interp.eval({CANVAS, "create", "rectangle", std::min(x1 + 40, x2 - 1), y1, x2, y2,
                                           "-outline", "", "-fill", ""});
        repaint();
        interp.eval({CANVAS, "delete", probe});
        repaint();
        const Pixels partly = canvas.pixels();
        EXPECT_TRUE(partly == want) << "repainted from inside: " << difference(partly, want);
        canvas.erase(id);
    }
}

// A text whose anchor falls on a half pixel (a pair's label between two
// centres that add up to an odd number) beside something that changes: the
// repaint of that change begins inside the text, and the text must still come
// out where a repaint of the whole canvas puts it, right after the change and
// after the next lines pass has put the lines back above what it drew. The
// patch stands still (the engine does not run), so nothing else moves.
TEST(TkPixels, TextsOnHalfPixelsComeOutTheSameInAPartialRepaint) {
    use_private_display();
    testing::EngineDirs dirs;
    for (int i = 1; i <= 3; ++i)
        testing::write_dc(dirs.out(std::to_string(i) + "a.wav"), 44100 + static_cast<std::size_t>(i) * 7000, 0.2f);

    struct Case {
        const char* what;
        std::vector<std::array<double, 2>> drops;
        std::array<double, 2> click;  // the last figure's auto-change button: the button and the change arc change
    };
    for (const Case& c : {
             Case{"SYNC POS centred at x 400.5", {{400, 250}, {401, 330}, {460, 290}}, {474, 228}},
             Case{"SYNC LOOP centred at x 450.5", {{401, 300}, {500, 300}}, {514, 238}},
         }) {
        SCOPED_TRACE(c.what);
        set_hash_salt_for_testing(0x7e57);
        set_wall_clock_for_testing(1'766'000'000'123LL);
        SeededWindow w(dirs.folders(), false);
        GUI& gui = w.gui;
        w.interp.eval({"event", "generate", BTN_CLEAR, "<Button-1>"});
        for (std::size_t k = 0; k < c.drops.size(); ++k) {
            const PoolIcon& icon = gui.pool_icons().at(k);
            w.press_drag_release(icon.x + 8, icon.y + 8, c.drops[k][0], c.drops[k][1]);
        }
        ASSERT_EQ(gui.players().size(), c.drops.size());
        w.repaint();
        for (int t = 0; t < 25; ++t) w.tick();  // a second: the figures drawn again, their pairs found and drawn
        ASSERT_FALSE(gui.engine().connection_pairs().empty());
        const Pixels settled = w.shot();
        const Pixels settled_full = w.full_repaint_shot();
        EXPECT_TRUE(settled == settled_full) << "before the click: " << difference(settled, settled_full);

        w.click(c.click[0], c.click[1]);
        ASSERT_TRUE(gui.engine().player_at(static_cast<long long>(c.drops.size() - 1))->auto_change());
        w.repaint();
        const Pixels clicked = w.shot();
        const Pixels clicked_full = w.full_repaint_shot();
        EXPECT_TRUE(clicked == clicked_full) << "after the click: " << difference(clicked, clicked_full);

        for (int t = 0; t < 6; ++t) w.tick();  // a lines pass: the change arc goes beneath the lines
        const Pixels passed = w.shot();
        const Pixels passed_full = w.full_repaint_shot();
        EXPECT_TRUE(passed == passed_full) << "after the lines pass: " << difference(passed, passed_full);
        set_wall_clock_for_testing(std::nullopt);
    }
}

}  // namespace
}  // namespace tovra::ui

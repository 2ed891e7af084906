// The Tk layer on a real interpreter and display: canvas items round-trip,
// outside text stays text, callback errors go to standard error and the loop
// goes on, timers cancel cleanly, the kept words stay bounded.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "common/rng.hpp"
#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/support/hostile_names.hpp"
#include "tests/ui/support/tk_session.hpp"
#include "ui/patch/clock_objects.hpp"
#include "ui/patch/fx_objects.hpp"
#include "ui/tk/tk_canvas.hpp"
#include "ui/tk/tk_timers.hpp"
#include "ui/window_context.hpp"

namespace tovra::testing {
namespace {

using ui::ItemOptions;

class TkLayer : public ::testing::Test {
protected:
    void SetUp() override {
        in.eval({"canvas", ".c", "-width", 300, "-height", 200});
        in.eval({"pack", ".c"});
        in.update();
    }
    void TearDown() override { in.eval({"destroy", ".c"}); }

    tk::Interp& in = TkSession::interp();
    tk::TkCanvas canvas{in, ".c"};
};

TEST_F(TkLayer, ItemsRoundTripTheirCoordinatesAndOptions) {
    const auto arc = canvas.create_arc(10, 10, 50, 50,
                                       ItemOptions{}.set_start(400).set_extent(90).set_style("arc").set_outline("#3f8a9c")
                                           .set_width(3).tag("player_0").tag("player_0_cparc"));
    const auto line = canvas.create_line({0, 0, 5.5, 7.25}, ItemOptions{}.set_fill("#1c1c1c").set_dash({5, 3}).tag("x"));
    const auto text = canvas.create_text(
        20, 30, ItemOptions{}.set_text("\u82b1\u306e\u8272").set_font({"Noto Sans CJK JP", 9}).set_anchor("s"));

    EXPECT_EQ(canvas.type_of(arc), "arc");
    EXPECT_EQ(canvas.itemcget(arc, "-start"), "40.0");  // Tk normalises the start angle
    EXPECT_EQ(canvas.itemcget(arc, "-style"), "arc");
    EXPECT_EQ(canvas.gettags(arc), (std::vector<std::string>{"player_0", "player_0_cparc"}));
    EXPECT_EQ(canvas.coords_of(line), (std::vector<double>{0, 0, 5.5, 7.25}));
    EXPECT_EQ(canvas.itemcget(line, "-dash"), "5 3");
    EXPECT_EQ(canvas.itemcget(text, "-text"), "\u82b1\u306e\u8272");
    EXPECT_EQ(canvas.itemcget(text, "-font"), "{Noto Sans CJK JP} 9");  // a family with spaces stays one word

    canvas.move("x", 1, 2);
    EXPECT_EQ(canvas.coords_of(line), (std::vector<double>{1, 2, 6.5, 9.25}));
    canvas.coords(line, {3, 4, 5, 6});
    EXPECT_EQ(canvas.coords_of(line), (std::vector<double>{3, 4, 5, 6}));
    canvas.lower("player_0");
    EXPECT_EQ(canvas.find_withtag("all").front(), arc);
    canvas.raise(arc);
    EXPECT_EQ(canvas.find_withtag("all"), (std::vector<ui::ItemId>{line, text, arc}));
    canvas.lower_below(arc, text);
    EXPECT_EQ(canvas.find_withtag("all"), (std::vector<ui::ItemId>{line, arc, text}));
    canvas.erase("x");
    EXPECT_TRUE(canvas.find_withtag("x").empty());
    EXPECT_EQ(canvas.find_withtag("all").size(), 2u);
}

// Only the item with nothing above it is the topmost; an item that is gone
// is not.
TEST_F(TkLayer, TheTopmostItemIsTheLastMadeOrRaised) {
    const auto a = canvas.create_rectangle(0, 0, 5, 5, {});
    const auto b = canvas.create_text(10, 10, ItemOptions{}.set_text("b"));
    EXPECT_TRUE(canvas.is_topmost(b));
    EXPECT_FALSE(canvas.is_topmost(a));
    canvas.raise(a);
    EXPECT_TRUE(canvas.is_topmost(a));
    EXPECT_FALSE(canvas.is_topmost(b));
    canvas.erase(a);
    EXPECT_FALSE(canvas.is_topmost(a));
    EXPECT_TRUE(canvas.is_topmost(b));
    EXPECT_FALSE(canvas.is_topmost(ui::ItemId{123456}));
}

// Numbers made with their own text reach the toolkit as the same doubles:
// what it stores reads back bit for bit.
TEST_F(TkLayer, NumbersWithTheirOwnTextKeepTheirValue) {
    EXPECT_EQ(tk::Obj::number(0.1).str(), "0.1");
    EXPECT_EQ(tk::Obj::number(-3).str(), "-3");
    EXPECT_EQ(tk::Obj::number(1e-7).str(), "1e-07");
    EXPECT_EQ(tk::Obj::number(std::numeric_limits<double>::infinity()).str(), "Inf");  // Tcl's own text
    const std::vector<double> xy = {0.1 + 0.2, 1.0 / 3.0, 1e-7, 2.675, -123456.789012345, 299.99999999999994};
    const auto line = canvas.create_line(xy, ItemOptions{}.set_width(1.6).tag("n"));
    EXPECT_EQ(canvas.coords_of(line), xy);
    const auto arc = canvas.create_arc(1, 2, 30, 40, ItemOptions{}.set_start(1.0 / 3.0).set_extent(0.1 + 0.2));
    EXPECT_EQ(std::stod(canvas.itemcget(arc, "-start")), 1.0 / 3.0);
    EXPECT_EQ(std::stod(canvas.itemcget(arc, "-extent")), 0.1 + 0.2);
}

TEST_F(TkLayer, MissingItemsAreQuietAndBadOptionsAreTkErrors) {
    EXPECT_NO_THROW(canvas.erase(ui::ItemId{123456}));
    EXPECT_NO_THROW(canvas.move("no_such_tag", 1, 1));
    EXPECT_NO_THROW(canvas.itemconfigure(ui::ItemId{123456}, ItemOptions{}.set_fill("#ffffff")));
    const auto here = canvas.create_text(0, 0, {});
    EXPECT_NO_THROW(canvas.raise(ui::ItemId{123456}));
    EXPECT_NO_THROW(canvas.lower_below(ui::ItemId{123456}, here));
    EXPECT_THROW(canvas.lower_below(here, ui::ItemId{123456}), ui::TkError);
    EXPECT_THROW(canvas.create_rectangle(0, 0, 1, 1, ItemOptions{}.set_fill("not a colour")), ui::TkError);
}

// Outside text travels only as words: nothing in it is ever run.
TEST_F(TkLayer, ScriptLikeTextStaysText) {
    const std::string hostile = "1: x [exit 3] {y $z \\";
    const auto t = canvas.create_text(5, 5, ItemOptions{}.set_text(hostile).tag("t"));
    EXPECT_EQ(canvas.itemcget(t, "-text"), hostile);
    in.eval({"label", ".l", "-text", hostile});
    EXPECT_EQ(in.eval({".l", "cget", "-text"}).str(), hostile);
    in.eval({"destroy", ".l"});
}

TEST_F(TkLayer, AThrowingCallbackIsPrintedAndTheNextEventStillArrives) {
    int presses = 0;
    in.bind(".c", "<Button-1>", {"%x", "%y"}, [&](const tk::Args& a) {
        ++presses;
        if (a.int_at(0) == 7) throw std::runtime_error("boom at 7");
    });
    ::testing::internal::CaptureStderr();
    in.eval({"event", "generate", ".c", "<Button-1>", "-x", 7, "-y", 9});
    in.eval({"event", "generate", ".c", "<Button-1>", "-x", 8, "-y", 9});
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(presses, 2);
    EXPECT_NE(err.find("Exception in Tk callback: boom at 7"), std::string::npos);
    // No error dialog was opened.
    EXPECT_EQ(in.eval({"winfo", "exists", ".bgerrorDialog"}).str(), "0");
}

// An error text that carries a name which would drive the terminal is still
// one line on standard error, the name written out.
TEST_F(TkLayer, ACallbackErrorNamingAHostileFileStaysOneLine) {
    in.bind(".c", "<Button-1>", {}, [](const tk::Args&) {
        throw std::runtime_error("cannot open " + kHostileFolder.name);
    });
    ::testing::internal::CaptureStderr();
    in.eval({"event", "generate", ".c", "<Button-1>", "-x", 7, "-y", 9});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Exception in Tk callback: cannot open " + kHostileFolder.shown + "\n");
}

TEST_F(TkLayer, TimersRunOnceAndCancelOnlyWhatIsPending) {
    tk::TkTimers timers;
    std::vector<int> ran;
    const auto first = timers.after(1, [&] { ran.push_back(1); });
    const auto dropped = timers.after(1, [&] { ran.push_back(2); });
    timers.cancel(dropped);
    ASSERT_TRUE(TkSession::pump_until([&] { return !ran.empty(); }, std::chrono::seconds(5)));
    const auto later = timers.after(1, [&] { ran.push_back(3); });
    timers.cancel(first);  // already ran: a no-op
    ASSERT_TRUE(TkSession::pump_until([&] { return ran.size() == 2; }, std::chrono::seconds(5)));
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    (void)later;
    // A timer that throws is reported and leaves the timers usable.
    ::testing::internal::CaptureStderr();
    timers.after(0, [] { throw std::runtime_error("tick failed"); });
    bool after_error = false;
    timers.after(2, [&] { after_error = true; });
    EXPECT_TRUE(TkSession::pump_until([&] { return after_error; }, std::chrono::seconds(5)));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("tick failed"), std::string::npos);
}

// Every clock and effect object has a tag of its own. Once the object is gone
// its words are gone too: the words kept after 1,000 objects made and deleted
// are the words kept after 10.
TEST_F(TkLayer, WordsOfDeletedObjectsAreNotKept) {
    EngineDirs dirs;
    Engine engine(dirs.folders(), std::make_unique<FakeOutput>(std::make_shared<FakeLog>()),
                  EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false});
    Rng rng(7);
    ui::WindowContext ctx(canvas, engine, rng);
    const auto cycle = [&](int k) {
        ui::ClockObject clock(ctx, 8, 100, 100);
        ui::FxObject fx(ctx, FX_KINDS[static_cast<std::size_t>(k) % FX_KINDS.size()], 200, 100);
        clock.move_by(3, 4);
        fx.move_by(-2, 1);
        clock.destroy();
        fx.destroy();
    };
    for (int k = 0; k < 10; ++k) cycle(k);
    const std::size_t after_ten = canvas.cached_words();
    for (int k = 10; k < 1000; ++k) cycle(k);
    EXPECT_EQ(canvas.cached_words(), after_ten);
    EXPECT_TRUE(canvas.find_withtag("all").empty());
}

// Dropping a tag's words loses nothing: a tag that comes back, or the other
// tag of a list it was in, is drawn and found as before. A caller that never
// deletes by tag cannot grow the words past the limit, and what is drawn after
// they were dropped is drawn right.
TEST_F(TkLayer, ForgottenWordsComeBackWhole) {
    const auto a = canvas.create_rectangle(0, 0, 5, 5, ItemOptions{}.tag("pool").tag("pool_1"));
    canvas.erase("pool_1");
    EXPECT_TRUE(canvas.find_withtag("pool").empty());
    const auto b = canvas.create_rectangle(0, 0, 5, 5, ItemOptions{}.set_fill("#3f8a9c").tag("pool").tag("pool_1"));
    const auto c = canvas.create_rectangle(0, 0, 5, 5, ItemOptions{}.tag("pool").tag("pool_2"));
    EXPECT_NE(a, b);
    EXPECT_EQ(canvas.gettags(b), (std::vector<std::string>{"pool", "pool_1"}));
    canvas.move("pool", 10, 0);
    EXPECT_EQ(canvas.coords_of(c), (std::vector<double>{10, 0, 15, 5}));
    canvas.erase("all");
    EXPECT_TRUE(canvas.find_withtag("all").empty());

    const std::size_t limit = tk::TkCanvas::MAX_CACHED_WORDS;
    for (std::size_t k = 0; k < limit + 100; ++k) {
        const auto id = canvas.create_line({0, 0, 1, 1}, ItemOptions{}.tag("one_off_" + std::to_string(k)).tag("line"));
        canvas.erase(id);
        ASSERT_LE(canvas.cached_words(), limit) << k;
    }
    const auto d = canvas.create_line({0, 0, 1, 1}, ItemOptions{}.set_fill("#3f8a9c").set_dash({5, 3}).tag("x").tag("y"));
    EXPECT_EQ(canvas.itemcget(d, "-fill"), "#3f8a9c");
    EXPECT_EQ(canvas.itemcget(d, "-dash"), "5 3");
    EXPECT_EQ(canvas.gettags(d), (std::vector<std::string>{"x", "y"}));
}

}  // namespace
}  // namespace tovra::testing

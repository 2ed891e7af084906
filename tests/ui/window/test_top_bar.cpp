// The top bar's logic: ON/OFF and the device menu always show the engine's
// state, device labels and their short form, the Japanese font choice.
#include <gtest/gtest.h>

#include "tests/ui/support/gui_fixture.hpp"
#include "ui/top_bar.hpp"

namespace tovra::ui {
namespace {

using testing::GuiFixture;

class TopBar : public ::testing::Test, public GuiFixture {
protected:
    void add_tonal_file() { testing::write_dc(dirs.out("1a.wav"), 4410, 0.25f); }
};

TEST_F(TopBar, OnOffFollowsTheEngine) {
    // An empty tonal folder: start refuses and nothing in the bar changes.
    gui.toggle_onoff();
    EXPECT_FALSE(eng->running());
    EXPECT_TRUE(shell.power.empty());  // not even the same look again (a hovered button stays lit)
    EXPECT_TRUE(shell.statuses.empty());

    add_tonal_file();
    gui.toggle_onoff();
    EXPECT_TRUE(eng->running());
    EXPECT_EQ(shell.power.back(), true);
    EXPECT_EQ(shell.status(), "running");

    gui.toggle_onoff();
    EXPECT_FALSE(eng->running());
    EXPECT_EQ(shell.power.back(), false);
    EXPECT_EQ(shell.status(), "offline");
}

TEST_F(TopBar, AFailedStartShowsTheErrorAndTheButtonStaysOff) {
    add_tonal_file();
    log->fail_open = true;
    gui.toggle_onoff();
    EXPECT_FALSE(eng->running());
    EXPECT_EQ(shell.status(), "err: fake open failed");
    EXPECT_EQ(shell.power.back(), false);
    // The next press tries again rather than stopping a stream that is not there.
    log->fail_open = false;
    gui.toggle_onoff();
    EXPECT_TRUE(eng->running());
    EXPECT_EQ(shell.status(), "running");
}

// A stream whose server went away is noticed by the next tick: the engine
// stops, the button reads OFF and the status says what happened, once.
TEST_F(TopBar, ALostStreamIsShownOnTheNextTick) {
    add_tonal_file();
    gui.on_configure(1200, 740);
    gui.toggle_onoff();
    ASSERT_TRUE(eng->running());
    gui.tick_ui();
    EXPECT_EQ(shell.status(), "running");
    log->lost = "server gone";
    gui.tick_ui();
    EXPECT_FALSE(eng->running());
    EXPECT_EQ(shell.power.back(), false);
    EXPECT_EQ(shell.status(), "err: audio stream lost: server gone");
    const std::size_t shown = shell.statuses.size();
    gui.tick_ui();
    EXPECT_EQ(shell.statuses.size(), shown);
    log->lost.reset();
    gui.toggle_onoff();  // ON again opens a new stream
    EXPECT_EQ(shell.status(), "running");
    EXPECT_EQ(shell.power.back(), true);
}

TEST_F(TopBar, DeviceChoiceRestartsARunningEngineOnThatDevice) {
    EXPECT_EQ(gui.device_options(), (std::vector<DeviceOption>{{"default", std::nullopt},
                                                                {"1: fake out", 1},
                                                                {"2: fake surround", 2}}));
    gui.on_device_change("2: fake surround");  // stopped: only stored
    EXPECT_EQ(eng->output_device(), 2);
    EXPECT_EQ(shell.status(), "dev: 2: fake surround");
    EXPECT_EQ(log->count("open 2"), 0);

    add_tonal_file();
    gui.toggle_onoff();
    gui.on_device_change("default");
    EXPECT_EQ(eng->output_device(), std::nullopt);
    EXPECT_EQ(log->snapshot().back(), "start");
    EXPECT_EQ(log->count("open default"), 1);
    EXPECT_EQ(shell.status(), "dev: default");
    EXPECT_TRUE(shell.power.back());
}

// A device that does not answer at all (a frozen audio server): ON and a
// device change give up after the open wait and say so; while that call has
// not returned, every press says so at once; the window answers again and
// the button reads OFF. Once the device answers, ON plays.
TEST_F(TopBar, ADeviceThatDoesNotAnswerIsShownAsAnError) {
    add_tonal_file();
    log->block_open = true;
    gui.toggle_onoff();
    EXPECT_FALSE(eng->running());
    EXPECT_EQ(shell.status(), "err: the audio device did not answer within 1000 ms");
    EXPECT_EQ(shell.power.back(), false);
    for (int press = 0; press < 3; ++press) {
        gui.toggle_onoff();
        EXPECT_EQ(shell.status(), "err: the audio device has not answered an earlier request");
        EXPECT_EQ(shell.power.back(), false);
    }
    EXPECT_EQ(log->count("open default"), 1) << "the refused presses opened nothing";
    gui.on_device_change("2: fake surround");  // stopped: only stored
    EXPECT_EQ(shell.status(), "dev: 2: fake surround");

    log->block_open = false;
    log->release();
    ASSERT_TRUE(testing::FakeLog::eventually([&] { return eng->streams_closing() == 0; }));
    gui.toggle_onoff();
    ASSERT_TRUE(eng->running());
    EXPECT_EQ(log->snapshot().back(), "start");
    EXPECT_EQ(log->count("open 2"), 1);
    log->freeze();
    log->block_open = true;
    gui.on_device_change("1: fake out");
    EXPECT_FALSE(eng->running());
    EXPECT_EQ(shell.status(), "dev err: the audio device did not answer within 1000 ms");
    EXPECT_EQ(shell.power.back(), false);
    gui.on_device_change("default");
    EXPECT_EQ(shell.status(), "dev: default");
    gui.toggle_onoff();
    EXPECT_EQ(shell.status(), "err: the audio device has not answered an earlier request");
    log->release();
}

TEST_F(TopBar, AFailedRestartShowsDevErrAndTheButtonFollows) {
    add_tonal_file();
    gui.toggle_onoff();
    log->fail_open = true;
    gui.on_device_change("1: fake out");
    EXPECT_EQ(shell.status(), "dev err: fake open failed");
    EXPECT_FALSE(eng->running());
    EXPECT_EQ(shell.power.back(), false);

    // A restart that finds no sound file is reported too, not shown as a success.
    log->fail_open = false;
    gui.toggle_onoff();
    std::filesystem::remove(dirs.out("1a.wav"));
    gui.on_device_change("default");
    EXPECT_EQ(shell.status().rfind("dev err: ", 0), 0u) << shell.status();
    EXPECT_FALSE(eng->running());
    EXPECT_EQ(shell.power.back(), false);
}

TEST_F(TopBar, FullscreenStateIsKeptEvenWhenTheAttributeIsRefused) {
    shell.refuse_fullscreen = true;
    gui.toggle_fullscreen();
    EXPECT_TRUE(gui.is_fullscreen());
    gui.toggle_fullscreen();
    EXPECT_FALSE(gui.is_fullscreen());
    gui.set_fullscreen(false);
    EXPECT_FALSE(gui.is_fullscreen());
    EXPECT_EQ(shell.fullscreen, (std::vector<bool>{true, false, false}));
}

TEST(TopBarWithoutAudio, TheWindowOpensAndONShowsWhyThereIsNoSound) {
    testing::EngineDirs dirs;
    testing::write_dc(dirs.out("1a.wav"), 4410, 0.25f);
    const OutputFactory broken = []() -> std::unique_ptr<AudioOutput> {
        throw AudioError("PortAudio initialisation: no sound system here");
    };
    ::testing::internal::CaptureStdout();
    auto engine = std::make_unique<Engine>(dirs.folders(), broken,
                                           EngineOptions{.audio_seed = 1, .loader_seed = 2, .start_loader = false});
    ui::RecordingCanvas canvas;
    ui::ManualTimers timers;
    Rng rng(3);
    testing::RecordingShell shell;
    GUI gui(std::move(engine), canvas, timers, shell, rng, {});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[audio] errore: PortAudio initialisation: no sound system here\n");
    EXPECT_EQ(gui.device_options(), (std::vector<DeviceOption>{{"default", std::nullopt}}));

    gui.toggle_onoff();
    EXPECT_EQ(shell.status(), "err: PortAudio initialisation: no sound system here");
    EXPECT_EQ(shell.power.back(), false);
}

TEST(DeviceList, AFailedQueryLeavesOnlyDefaultAndOneLine) {
    testing::UiFixture f;
    f.log->fail_devices = true;
    testing::RecordingShell shell;
    ::testing::internal::CaptureStdout();
    GUI gui(std::move(f.engine), f.canvas, f.timers, shell, f.rng, {});
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "[device list] errore: fake device query failed\n");
    EXPECT_EQ(gui.device_options(), (std::vector<DeviceOption>{{"default", std::nullopt}}));
}

TEST(DeviceLabels, OutputDevicesOnlyWithTheirIndexesAndValidText) {
    const std::vector<OutputDevice> devices = {
        {0, "mic", 0, false}, {3, "card \xff\xfe out", 2, false}, {7, "\xe6\x97\xa5\xe6\x9c\xac", 2, true}};
    EXPECT_EQ(device_options(devices),
              (std::vector<DeviceOption>{{"default", std::nullopt},
                                         {"3: card \xef\xbf\xbd\xef\xbf\xbd out", 3},
                                         {"7: \xe6\x97\xa5\xe6\x9c\xac", 7}}));
    const auto opts = device_options(devices);
    EXPECT_EQ(device_index_for(opts, "7: \xe6\x97\xa5\xe6\x9c\xac"), 7);
    EXPECT_EQ(device_index_for(opts, "default"), std::nullopt);
    EXPECT_EQ(device_index_for(opts, "9: gone"), std::nullopt);
}

TEST(DeviceLabels, ShortFormCountsCodePoints) {
    const std::string j = "\xe9\x9f\xb3";  // one character, three bytes
    std::string jp24, jp25;
    for (int i = 0; i < 24; ++i) jp24 += j;
    jp25 = jp24 + j;
    std::string jp22;
    for (int i = 0; i < 22; ++i) jp22 += j;
    struct Case { std::string in, want; };
    for (const Case& c : {Case{"default", "default"}, Case{std::string(24, 'a'), std::string(24, 'a')},
                          Case{std::string(25, 'a'), std::string(22, 'a') + ".."}, Case{jp24, jp24},
                          Case{jp25, jp22 + ".."}})
        EXPECT_EQ(short_device_label(c.in), c.want) << c.in;
}

TEST(JapaneseFont, FirstCandidateInItsOrderWithExactCase) {
    struct Case { std::vector<std::string> avail; std::string want; };
    for (const Case& c : {Case{{"Noto Sans CJK JP", "Hiragino Sans"}, "Hiragino Sans"},
                          Case{{"DejaVu Sans", "IPAPGothic", "IPAGothic"}, "IPAGothic"},
                          Case{{"ipagothic", "Monaco"}, "TkDefaultFont"}, Case{{}, "TkDefaultFont"}})
        EXPECT_EQ(choose_jp_font(c.avail), c.want);
}

}  // namespace
}  // namespace tovra::ui

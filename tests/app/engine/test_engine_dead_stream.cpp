// An output whose server has gone: its stop, abort and close may block for
// good, it may stop calling, or its layer may say it no longer runs. OFF, a
// device change and the engine's end must still return at once, the stream
// left behind must never reach the engine again, and a lost stream is told
// to the window once. The fake stream's device thread keeps asking for blocks
// meanwhile, so the sanitizers see every late call.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/support/hang_guard.hpp"

namespace tovra::testing {
namespace {

using Calls = std::vector<std::string>;
using std::chrono::milliseconds;

std::size_t thread_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

bool silent(const std::vector<float>& block) {
    for (float v : block) {
        if (v != 0.0f) return false;
    }
    return true;
}

TEST(DeadStream, OffADeviceChangeAndTheEnginesEndReturnAtOnceWhateverTheStreamDoes) {
    enum class Action { Off, DeviceChange, End };
    enum class Hang { Stop, Close, AbortAfterAFailedStop };
    const Action actions[] = {Action::Off, Action::DeviceChange, Action::End};
    const Hang hangs[] = {Hang::Stop, Hang::Close, Hang::AbortAfterAFailedStop};
    for (const Action action : actions) {
        for (const Hang hang : hangs) {
            SCOPED_TRACE("action " + std::to_string(static_cast<int>(action)) + ", hang " +
                         std::to_string(static_cast<int>(hang)));
            EngineDirs dirs;
            const auto file = write_tonal(dirs.out("1a.wav"));
            auto log = std::make_shared<FakeLog>();
            log->device_thread = true;
            auto engine = std::make_unique<Engine>(dirs.folders(), std::make_unique<FakeOutput>(log), quiet_options());
            Rng ui(1);
            engine->create_player(file, ui);
            engine->set_player_clock_div(0, 16);
            ASSERT_TRUE(engine->start());
            BlockSource* left_behind = log->source;
            ASSERT_TRUE(FakeLog::eventually([&] { return engine->clock_counter() > 0; })) << "the device plays";

            log->block_stop = hang == Hang::Stop;
            log->block_close = hang == Hang::Close;
            log->fail_stop = hang == Hang::AbortAfterAFailedStop;
            log->block_abort = hang == Hang::AbortAfterAFailedStop;
            const HangGuard guard(std::chrono::seconds(20), "ending a stream whose server has gone");
            const auto begin = std::chrono::steady_clock::now();
            switch (action) {
                case Action::Off: engine->stop(); break;
                case Action::DeviceChange:
                    // The new stream cannot open while the old one's call is pending.
                    try {
                        engine->set_output_device(1);
                        ADD_FAILURE() << "the device change worked";
                    } catch (const AudioError& e) {
                        EXPECT_STREQ(e.what(), "the audio device did not answer within 500 ms");
                    }
                    break;
                case Action::End: engine.reset(); break;
            }
            const auto took = std::chrono::steady_clock::now() - begin;
            EXPECT_LT(took, milliseconds(2500));  // about twice the stream wait at most

            // The stream left behind still asks for blocks: it gets silence,
            // and never reaches the engine, which may be gone.
            std::vector<float> late(2 * BLOCK_SIZE, 1.0f);
            left_behind->render_block(late.data(), BLOCK_SIZE);
            EXPECT_TRUE(silent(late));
            if (engine) {
                EXPECT_FALSE(engine->running());
                EXPECT_FALSE(engine->has_stream());
                EXPECT_EQ(engine->streams_closing(), 1);
                EXPECT_EQ(log->count("open 1"), 0);
            }

            // Should the server ever answer, the stream is closed after all,
            // and the next ON plays.
            log->release();
            EXPECT_TRUE(FakeLog::eventually([&] { return log->streams_alive == 0; }));
            EXPECT_EQ(log->count("close"), 1);
            if (engine) {
                EXPECT_TRUE(FakeLog::eventually([&] { return engine->streams_closing() == 0; }));
                log->block_stop = log->block_close = log->block_abort = false;
                log->fail_stop = false;
                ASSERT_TRUE(engine->start());
                EXPECT_TRUE(engine->has_stream());
            }
            EXPECT_EQ(log->calls_at_once.load(), 1);
        }
    }
}

TEST(DeadStream, AStreamThatStopsAndClosesInTimeIsWaitedFor) {
    EngineDirs dirs;
    write_tonal(dirs.out("1a.wav"));
    // Waits no busy machine outlasts: this stream always opens and ends in time.
    EngineOptions options = quiet_options();
    options.stream_wait = std::chrono::seconds(60);
    options.stream_open_wait = std::chrono::seconds(60);
    FakeEngine e(dirs.folders(), options);
    e.log->device_thread = true;
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(e->start());
        // The first stream plays before it is stopped; the others may be
        // stopped before their device has asked for anything.
        if (round == 0) {
            ASSERT_TRUE(FakeLog::eventually([&] { return e.log->device_blocks.load() > 0; }));
        }
        if (round % 2 == 0) {
            e->stop();
        } else {
            e->set_output_device(round % 3);
            e->stop();
        }
        EXPECT_EQ(e->streams_closing(), 0);
        EXPECT_EQ(e.log->streams_alive, 0);
    }
    EXPECT_GT(e.log->device_blocks.load(), 0);
}

TEST(DeadStream, ALostStreamIsToldOnceStopsTheEngineAndIsClosedButNotStopped) {
    enum class How { LayerSaysSo, BlocksStopComing };
    for (const How how : {How::LayerSaysSo, How::BlocksStopComing}) {
        SCOPED_TRACE(how == How::LayerSaysSo ? "the layer says so" : "no more blocks");
        EngineDirs dirs;
        write_tonal(dirs.out("1a.wav"));
        EngineOptions options = quiet_options();
        options.stream_stall = milliseconds(50);
        FakeEngine e(dirs.folders(), options);
        e.log->paced = true;
        ASSERT_TRUE(e->start());

        // A paced stream that keeps asking is never taken for lost.
        std::vector<float> block(2 * BLOCK_SIZE);
        for (int k = 0; k < 15; ++k) {
            e.log->source->render_block(block.data(), BLOCK_SIZE);
            EXPECT_FALSE(e->check_stream().has_value());
            std::this_thread::sleep_for(milliseconds(10));
        }

        std::string why;
        if (how == How::LayerSaysSo) {
            e.log->lost = "server gone";
            why = "audio stream lost: server gone";
        } else {
            std::this_thread::sleep_for(milliseconds(120));
            why = "audio stream lost: no audio block asked for in 50 ms";
        }
        EXPECT_EQ(e->check_stream(), why);
        EXPECT_FALSE(e->running());
        EXPECT_FALSE(e->has_stream());
        EXPECT_FALSE(e->check_stream().has_value()) << "told once";
        EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "start", "close"}));

        // ON again opens a new stream, which asks for a block before the
        // tick looks (the stall time is short: the tick must not find a
        // stream that has had no chance to ask yet).
        e.log->lost.reset();
        ASSERT_TRUE(e->start());
        EXPECT_TRUE(e->has_stream());
        e.log->source->render_block(block.data(), BLOCK_SIZE);
        EXPECT_FALSE(e->check_stream().has_value());

        // OFF on a stream that is lost but not yet told: closed, not stopped.
        e.log->lost = "server gone";
        e->stop();
        EXPECT_EQ(e.log->snapshot(),
                  (Calls{"open default", "start", "close", "open default", "start", "close"}));
        EXPECT_FALSE(e->check_stream().has_value());
    }
}

// A server frozen while a stream opens or starts: ON and a device change give
// up after the open wait with an error, the engine stays stopped, and the
// stream that opens once the server answers again is ended by itself without
// ever reaching the engine. The next ON works.
TEST(DeadStream, OnAndADeviceChangeGiveUpOnADeviceThatDoesNotAnswer) {
    enum class Action { On, DeviceChange };
    enum class Hang { Open, Start };
    for (const Action action : {Action::On, Action::DeviceChange}) {
        for (const Hang hang : {Hang::Open, Hang::Start}) {
            SCOPED_TRACE(std::string(action == Action::On ? "ON" : "device change") + ", " +
                         (hang == Hang::Open ? "open" : "start") + " hangs");
            EngineDirs dirs;
            write_tonal(dirs.out("1a.wav"));
            EngineOptions options = quiet_options();
            options.stream_open_wait = milliseconds(1000);  // no busy machine outlasts it but for a blocked call
            FakeEngine e(dirs.folders(), options);
            e.log->device_thread = true;
            if (action == Action::DeviceChange) {
                ASSERT_TRUE(e->start());
                ASSERT_TRUE(FakeLog::eventually([&] { return e->clock_counter() > 0; }));
            }

            (hang == Hang::Open ? e.log->block_open : e.log->block_start) = true;
            const HangGuard guard(std::chrono::seconds(20), "opening a stream on a frozen server");
            const auto begin = std::chrono::steady_clock::now();
            try {
                if (action == Action::On) {
                    e->start();
                } else {
                    e->set_output_device(2);
                }
                ADD_FAILURE() << "no error";
            } catch (const AudioError& err) {
                EXPECT_STREQ(err.what(), "the audio device did not answer within 1000 ms");
            }
            const auto took = std::chrono::steady_clock::now() - begin;
            EXPECT_GE(took, milliseconds(1000));
            EXPECT_LT(took, milliseconds(5000));
            EXPECT_FALSE(e->running());
            EXPECT_FALSE(e->has_stream());
            EXPECT_EQ(e->streams_closing(), 1);
            const long rendered = e->clock_counter();

            // The server answers again: the late stream is stopped (once it
            // has started) and closed by the helper, and it was given only
            // silence meanwhile.
            e.log->release();
            ASSERT_TRUE(FakeLog::eventually([&] { return e->streams_closing() == 0 && e.log->streams_alive == 0; }));
            const std::vector<std::string> want_late =
                hang == Hang::Open ? Calls{"start", "stop", "close"} : Calls{"stop", "close"};
            const Calls calls = e.log->snapshot();
            ASSERT_GE(calls.size(), want_late.size());
            EXPECT_EQ(Calls(calls.end() - static_cast<long>(want_late.size()), calls.end()), want_late);
            EXPECT_EQ(e->clock_counter(), rendered) << "a block of the late stream reached the engine";

            e.log->block_open = false;
            e.log->block_start = false;
            ASSERT_TRUE(e->start());
            EXPECT_TRUE(e->has_stream());
            e->stop();
            EXPECT_EQ(e.log->streams_alive, 0);
        }
    }
}

// One call into the audio layer at a time, however often the user presses:
// while a call has not returned, ON, a device change and the device list
// fail at once and start nothing (no call, no thread), and the tick does not
// ask the stream's state. Once the layer answers, the next ON plays.
TEST(DeadStream, WhileACallHasNotReturnedEveryRequestFailsAtOnceAndStartsNothing) {
    enum class First { On, DeviceChange, Off };
    for (const First first : {First::On, First::DeviceChange, First::Off}) {
        SCOPED_TRACE(first == First::On ? "ON" : first == First::DeviceChange ? "a device change" : "OFF");
        EngineDirs dirs;
        write_tonal(dirs.out("1a.wav"));
        // Waits no busy machine outlasts but for the calls that block.
        EngineOptions options = quiet_options();
        options.stream_open_wait = milliseconds(3000);
        options.stream_wait = milliseconds(1000);
        FakeEngine e(dirs.folders(), options);
        e.log->device_thread = true;
        e.log->paced = true;
        if (first != First::On) {
            ASSERT_TRUE(e->start());
            e.log->block_stop = true;
        }
        e.log->block_open = true;
        const HangGuard guard(std::chrono::seconds(20), "a request while a call is pending");
        switch (first) {
            case First::On: EXPECT_THROW(e->start(), AudioError); break;
            case First::DeviceChange: EXPECT_THROW(e->set_output_device(2), AudioError); break;
            case First::Off: e->stop(); break;
        }
        ASSERT_EQ(e->streams_closing(), 1);
        const std::size_t threads = thread_count();
        const Calls before = e.log->snapshot();
        for (int press = 0; press < 10; ++press) {
            const auto begin = std::chrono::steady_clock::now();
            try {
                if (press % 2 == 0) {
                    e->start();
                } else {
                    e->output_devices();
                }
                ADD_FAILURE() << "press " << press << " worked";
            } catch (const AudioError& err) {
                EXPECT_STREQ(err.what(), EARLIER_REQUEST);
            }
            EXPECT_LT(std::chrono::steady_clock::now() - begin, milliseconds(500));
            EXPECT_FALSE(e->running());
            EXPECT_FALSE(e->check_stream().has_value());
        }
        EXPECT_EQ(thread_count(), threads);
        EXPECT_EQ(e.log->snapshot(), before) << "a refused press reached the layer";

        e.log->block_open = false;
        e.log->block_stop = false;
        e.log->release();
        ASSERT_TRUE(FakeLog::eventually([&] { return e->streams_closing() == 0; }));
        ASSERT_TRUE(e->start());
        EXPECT_EQ(e->output_devices().size(), 3u);
        e->stop();
        EXPECT_TRUE(FakeLog::eventually([&] { return e.log->streams_alive == 0; }));
        EXPECT_EQ(e.log->calls_at_once.load(), 1) << "two calls into the layer at once";
    }
}

// A stream let go unclosed (its layer took its server for gone, wrongly)
// goes on calling after the engine has ended it, and after the engine is
// gone: everything it reaches stays alive, and it gets silence.
TEST(DeadStream, AStreamLetGoThatGoesOnCallingGetsSilenceAfterTheEngineHasGone) {
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    auto log = std::make_shared<FakeLog>();
    log->device_thread = true;
    log->let_go_on_end = true;
    auto engine = std::make_unique<Engine>(dirs.folders(), std::make_unique<FakeOutput>(log), quiet_options());
    Rng ui(1);
    engine->create_player(file, ui);
    engine->set_player_clock_div(0, 16);
    ASSERT_TRUE(engine->start());
    ASSERT_TRUE(FakeLog::eventually([&] { return engine->clock_counter() > 0; }));
    engine->stop();
    engine.reset();
    const long before = log->device_blocks.load();
    EXPECT_TRUE(FakeLog::eventually([&] { return log->device_blocks.load() > before + 20; }))
        << "the stream let go goes on calling";
    log->end_let_go();
    EXPECT_TRUE(log->let_go_closed.load());
    EXPECT_TRUE(log->let_go_blocks_silent.load());
}

}  // namespace
}  // namespace tovra::testing

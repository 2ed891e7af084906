// Starting, stopping and changing the output device, through a fake output
// that records what the engine asks of it and fails on request.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/app/engine/engine_fixtures.hpp"

namespace tovra::testing {
namespace {

using Calls = std::vector<std::string>;

// Each test drives the engine through start, stop or a device change, then compares the fake
// output's log of calls, in order, with the sequence expected. The log keeps growing through a
// test, so later checks list the earlier calls as well.
class EngineStream : public ::testing::Test {
protected:
    EngineDirs dirs;
    // Written before the engine below is built, because the engine already lists this file before
    // any start.
    std::filesystem::path file = write_tonal(dirs.out("1a.wav"));
    FakeEngine e{dirs.folders(), quiet_options()};
    Rng ui{5};

    // Plays the device's part by asking the engine for one block of interleaved stereo, two floats
    // a frame. The buffer starts at 123, so a render that wrote nothing could not pass for
    // silence. The tests call it only once a start has succeeded.
    std::vector<float> pull() {
        std::vector<float> out(2 * BLOCK_SIZE, 123.0f);
        e.log->source->render_block(out.data(), BLOCK_SIZE);
        return out;
    }
};

TEST_F(EngineStream, StartOpensAndStartsTheDefaultDevice) {
    EXPECT_TRUE(e->start());
    EXPECT_TRUE(e->running());
    EXPECT_TRUE(e->has_stream());
    EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "start"}));
    pull();
    pull();
    EXPECT_EQ(e->clock_counter(), 2 * BLOCK_SIZE);

    // A start while running reports success but leaves both the stream and the clock alone.
    EXPECT_TRUE(e->start()) << "already running";
    EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "start"}));
    EXPECT_EQ(e->clock_counter(), 2 * BLOCK_SIZE) << "no reset";
}

TEST_F(EngineStream, StartWithNoSoundFileRefuses) {
    // The file was listed when the engine was built, so the refusal shows that start reads the
    // folder again, and does so before it opens a device.
    std::filesystem::remove(file);
    EXPECT_FALSE(e->start());
    EXPECT_FALSE(e->running());
    EXPECT_FALSE(e->has_stream());
    EXPECT_TRUE(e->files()->empty());
    EXPECT_TRUE(e.log->snapshot().empty());
}

TEST_F(EngineStream, StartQueuesEveryPlayerBeforeTheStreamOpens) {
    for (int i = 0; i < 3; ++i) e->create_player(file, ui);
    std::size_t queued_at_open = 0;
    // The hook runs inside the open call, so it sees the queue as it stands before any audio can
    // flow.
    e.log->on_open = [&] { queued_at_open = e->pending_file_changes(); };
    // Moves the clock off zero, so that the 0 expected below proves a reset.
    e->seek_clock(5000);
    ASSERT_TRUE(e->start());
    EXPECT_EQ(queued_at_open, 3u);
    EXPECT_EQ(e->clock_counter(), 0);
    for (long long i = 0; i < 3; ++i) {
        const long long before = e->player_at(i)->load_count();
        // Requests are served one at a time on the test's own thread, so each step can be tied to
        // the one player whose load count rises.
        ASSERT_EQ(e->serve_next_file_change(), FileChange::Served);
        EXPECT_EQ(e->player_at(i)->load_count(), before + 1) << "served in index order";
    }
}

TEST_F(EngineStream, StartRelistsTheFolderAndReloadsTheSkipVoice) {
    EXPECT_EQ(e->files()->size(), 1u);
    EXPECT_TRUE(e->skip().samples().empty());
    // Both files appear after the engine was built; only a fresh read of the folders during start
    // can find them.
    write_tonal(dirs.out("2a.wav"));
    write_dc(dirs.skip("1sk.wav"), 500, 0.1f);
    ASSERT_TRUE(e->start());
    EXPECT_EQ(e->files()->size(), 2u);
    EXPECT_EQ(e->skip().samples().size(), 1u);
}

TEST_F(EngineStream, StopSilencesFirstThenStopsAndCloses) {
    e->create_player(file, ui);
    e->set_player_clock_div(0, 16);
    ASSERT_TRUE(e->start());
    // Starts as true, and the block as empty, so the checks below fail if the hook never runs.
    bool running_at_stop = true;
    std::vector<float> block_during_stop;
    // Stands for a device that asks for one more block while its stream is stopping: the engine
    // must already count as stopped and give zeros.
    e.log->on_stop = [&] {
        running_at_stop = e->running();
        block_during_stop = pull();
    };
    // The player must be heard before the stop, or the zeros during it would prove nothing.
    EXPECT_NE(pull(), std::vector<float>(2 * BLOCK_SIZE, 0.0f));
    e->stop();
    EXPECT_FALSE(running_at_stop);
    EXPECT_EQ(block_during_stop, std::vector<float>(2 * BLOCK_SIZE, 0.0f));
    EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "start", "stop", "close"}));
    EXPECT_FALSE(e->has_stream());
    EXPECT_EQ(e.log->streams_alive, 0);

    e->stop();
    EXPECT_EQ(e.log->snapshot().size(), 4u) << "a second stop has no stream to touch";
    EXPECT_FALSE(e->running());
}

TEST_F(EngineStream, AStreamThatFailsToOpenLeavesTheEngineStopped) {
    e.log->fail_open = true;
    EXPECT_THROW(e->start(), AudioError);
    EXPECT_FALSE(e->running());
    EXPECT_FALSE(e->has_stream());

    e.log->fail_open = false;
    EXPECT_TRUE(e->start()) << "the next start really tries again";
    // The log tells a real retry from a false success: had the failed start left the engine marked
    // as running, the second would return true without another open. There is no close between the
    // two, since the failed open left no stream.
    EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "open default", "start"}));
}

TEST_F(EngineStream, AStreamThatFailsToStartIsClosed) {
    e.log->fail_start = true;
    EXPECT_THROW(e->start(), AudioError);
    EXPECT_FALSE(e->running());
    EXPECT_FALSE(e->has_stream());
    EXPECT_EQ(e.log->streams_alive, 0);
    // The stream was opened before its start failed, so it has to be closed, but it is not stopped
    // because it never ran.
    EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "start", "close"}));
}

TEST_F(EngineStream, AStreamThatFailsToStopIsAbortedAndClosed) {
    ASSERT_TRUE(e->start());
    // Every step of the shutdown fails in turn. A failed stop leads to an abort, a failed abort
    // still leads to a close, and no exception may leave stop().
    e.log->fail_stop = true;
    e.log->fail_abort = true;
    e.log->fail_close = true;
    e->stop();  // never fails
    EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "start", "stop", "abort", "close"}));
    EXPECT_FALSE(e->has_stream());
    EXPECT_EQ(e.log->streams_alive, 0);
    EXPECT_FALSE(e->running());
}

TEST_F(EngineStream, DeviceChoiceWhileStoppedIsKeptForTheNextStart) {
    // With no stream running the choice is only stored. The next start uses it, and nullopt goes
    // back to the default device.
    e->set_output_device(2);
    EXPECT_EQ(e->output_device(), 2);
    EXPECT_TRUE(e.log->snapshot().empty());
    ASSERT_TRUE(e->start());
    e->stop();
    e->set_output_device(std::nullopt);
    ASSERT_TRUE(e->start());
    EXPECT_EQ(e.log->snapshot(), (Calls{"open 2", "start", "stop", "close", "open default", "start"}));
}

TEST_F(EngineStream, DeviceChangeWhileRunningRestartsFromZero) {
    e->create_player(file, ui);
    ASSERT_TRUE(e->start());
    // Empties the queue that start filled, so the one pending change seen later can only come from
    // the restart.
    ASSERT_EQ(e->serve_next_file_change(), FileChange::Served);
    for (int k = 0; k < 5; ++k) pull();
    write_dc(dirs.skip("1sk.wav"), 500, 0.1f);

    e->set_output_device(1);
    EXPECT_TRUE(e->running());
    EXPECT_EQ(e->clock_counter(), 0);
    EXPECT_EQ(e->pending_file_changes(), 1u) << "every player gets a new file";
    EXPECT_EQ(e->skip().samples().size(), 1u) << "the CD-skip folder is read again";
    EXPECT_EQ(e.log->snapshot(), (Calls{"open default", "start", "stop", "close", "open 1", "start"}));
}

TEST_F(EngineStream, ADeviceChangeThatFindsNoSoundFileSaysSo) {
    ASSERT_TRUE(e->start());
    std::filesystem::remove(file);
    // A plain start returns false when it finds no sound file; a device change throws instead. By
    // then the old stream is already closed, so the engine ends up stopped.
    EXPECT_THROW(e->set_output_device(1), NoSoundFiles);
    EXPECT_FALSE(e->running());
    EXPECT_FALSE(e->has_stream());
    EXPECT_EQ(e.log->streams_alive, 0);
}

TEST_F(EngineStream, ADeviceChangeWhoseStreamFailsLeavesTheEngineStopped) {
    ASSERT_TRUE(e->start());
    e.log->fail_open = true;
    EXPECT_THROW(e->set_output_device(7), AudioError);
    EXPECT_FALSE(e->running());
    EXPECT_FALSE(e->has_stream());
    // The new choice stays although its stream failed; the engine does not return to the device it
    // had before.
    EXPECT_EQ(e->output_device(), 7);
}

TEST_F(EngineStream, TheDeviceListComesFromTheOutput) {
    const auto devices = e->output_devices();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[1].name, "fake out");
    EXPECT_EQ(devices[1].max_output_channels, 2);
    EXPECT_TRUE(devices[1].is_default);
    // An entry with no output channels stays in the list, so the engine passes the output's list
    // on without filtering it.
    EXPECT_EQ(devices[0].max_output_channels, 0);
}

TEST(EngineLifetime, DestroyingARunningEngineClosesItsStreamAndJoinsItsLoader) {
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    // Shared with the fake output, which the engine owns, so the log can still be read after the
    // engine is gone.
    auto log = std::make_shared<FakeLog>();
    {
        // The inner scope ends the engine's life while its stream runs and loads are queued, with
        // no call to stop(). The folders are declared outside it, so they outlast the loader
        // thread.
        Engine e(dirs.folders(), std::make_unique<FakeOutput>(log));  // with its loader thread
        Rng ui(1);
        for (int i = 0; i < 3; ++i) e.create_player(file, ui);
        ASSERT_TRUE(e.start());  // the loader is busy with three loads
    }
    EXPECT_EQ(log->snapshot(), (Calls{"open default", "start", "stop", "close"}));
    EXPECT_EQ(log->streams_alive, 0);
}

}  // namespace
}  // namespace tovra::testing

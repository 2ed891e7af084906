// The player list, the tonal file list and archetype map, the load queue and
// the loader.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/load_queue.hpp"
#include "app/tonal_files.hpp"
#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/support/hang_guard.hpp"

namespace fs = std::filesystem;

namespace tovra::testing {
namespace {

// The temporary stream closes at the end of the statement, so the file is complete when touch
// returns. One letter is enough content, because the listing tests look at names and not at sound.
void touch(const fs::path& p) { std::ofstream(p) << "x"; }

std::vector<std::string> names(const std::vector<fs::path>& files) {
    std::vector<std::string> v;
    for (const auto& f : files) v.push_back(f.filename().string());
    return v;
}

// A missing name yields v.size(), which is larger than every real position. An EXPECT_LT on two
// positions could therefore pass with its right-hand name absent, so the listing test first
// compares the whole set of names.
std::ptrdiff_t pos(const std::vector<std::string>& v, const std::string& name) {
    return std::find(v.begin(), v.end(), name) - v.begin();
}

// ---------------------------------------------------------------- tonal files

TEST(TonalFiles, ListedInFileNumberOrder) {
    TempFolder dir;
    // Forty nines are far beyond a 64-bit integer, so the sort key has to cope with a number that
    // does not fit. The name is expected at the very end of the list.
    const std::string forty_digits(40, '9');
    for (const char* n : {"10a.wav", "2a.wav", "1a.wav", "B.WAV", "c.Flac", "d.aif", "e.AIFF", "notes.txt",
                          "take.wav.bak", "x.", ".wav", ".archetypes.json", "007a.wav", "7a.wav", "loop.wav",
                          "1000000a.wav", "2000000a.wav", "200a.wav"}) {
        touch(dir / n);
    }
    touch(dir / (forty_digits + "a.wav"));
    fs::create_directory(dir / "d_sub.wav");  // entries are not tested for their kind

    const auto list = list_tonal_files(dir.path());
    const auto got = names(list);
    for (const auto& f : list) EXPECT_EQ(f.parent_path(), dir.path());

    // Names with equal keys follow the folder's own order, which differs between file systems, so
    // the contents are compared sorted and the order is checked separately below.
    std::vector<std::string> sorted_names = got;
    std::sort(sorted_names.begin(), sorted_names.end());
    // Extensions match in either case, and a name that is nothing but .wav counts too. notes.txt,
    // take.wav.bak, x. and .archetypes.json must be absent.
    std::vector<std::string> want = {".wav", "10a.wav", "2a.wav", "1a.wav", "B.WAV", "c.Flac", "d.aif", "e.AIFF",
                                     "007a.wav", "7a.wav", "loop.wav", "1000000a.wav", "2000000a.wav",
                                     "200a.wav", forty_digits + "a.wav", "d_sub.wav"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(sorted_names, want);

    // Plain text order would put 10a before 2a, so this chain proves that the leading number is
    // compared as a number.
    EXPECT_LT(pos(got, "1a.wav"), pos(got, "2a.wav"));
    EXPECT_LT(pos(got, "2a.wav"), pos(got, "7a.wav"));
    EXPECT_LT(pos(got, "7a.wav"), pos(got, "10a.wav"));
    EXPECT_LT(pos(got, "10a.wav"), pos(got, "200a.wav"));
    // A name without a leading number sorts as if it began with 1000000, so loop.wav falls after
    // 200a and before 2000000a.
    EXPECT_LT(pos(got, "200a.wav"), pos(got, "loop.wav"));
    EXPECT_LT(pos(got, "loop.wav"), pos(got, "2000000a.wav"));
    EXPECT_LT(pos(got, "1000000a.wav"), pos(got, "2000000a.wav"));
    EXPECT_EQ(got.back(), forty_digits + "a.wav");

    // Equal keys keep the order in which the folder lists them: 007a and 7a
    // (key 7), and every name without a leading number with 1000000a (key 1000000).
    std::vector<std::string> listing;
    // The expected order of ties comes from a second walk over the unchanged folder, since no
    // fixed order could be written into the test.
    for (const auto& entry : fs::directory_iterator(dir.path())) listing.push_back(entry.path().filename().string());
    const auto in_listing_order = [&](std::vector<std::string> group) {
        std::sort(group.begin(), group.end(),
                  [&](const auto& a, const auto& b) { return pos(listing, a) < pos(listing, b); });
        return group;
    };
    // The name first must be in got with at least n - 1 names after it, otherwise the iterators
    // run past the end.
    const auto slice = [&](const std::string& first, std::size_t n) {
        const auto at = got.begin() + pos(got, first);
        return std::vector<std::string>(at, at + static_cast<std::ptrdiff_t>(n));
    };
    // Either of the two may come first in the folder. The slice starts at whichever does, so the
    // check also proves that nothing stands between them.
    const auto sevens = in_listing_order({"007a.wav", "7a.wav"});
    EXPECT_EQ(slice(sevens.front(), 2), sevens);
    const auto millions =
        in_listing_order({".wav", "B.WAV", "c.Flac", "d.aif", "e.AIFF", "loop.wav", "d_sub.wav", "1000000a.wav"});
    EXPECT_EQ(slice(millions.front(), millions.size()), millions);
}

TEST(TonalFiles, MissingFolderIsEmptyAndQuiet) {
    TempFolder dir;
    ::testing::internal::CaptureStdout();
    // A folder that does not exist gives an empty list without a message, unlike a path that
    // exists but cannot be listed, which the next test covers.
    EXPECT_TRUE(list_tonal_files(dir / "nowhere").empty());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST(TonalFiles, AnUnlistableFolderIsEmptyWithOneLine) {
    TempFolder dir;
    touch(dir / "out");  // a file where the folder should be
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(list_tonal_files(dir / "out").empty());
    const std::string printed = ::testing::internal::GetCapturedStdout();
    // rfind with start 0 can match only at the beginning, so this is a "starts with" test. The
    // rest of the line is left open, and the count below makes sure it is a single line.
    EXPECT_EQ(printed.rfind("[refresh_files] errore listing folder: ", 0), 0u) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

TEST(TonalFiles, ArchetypeMap) {
    TempFolder dir;
    ::testing::internal::CaptureStdout();
    // The result must be an empty object. A default-constructed JSON value is null and would not
    // compare equal.
    EXPECT_EQ(load_archetypes(dir.path()), nlohmann::ordered_json::object());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a missing map is no error";

    std::ofstream(dir / ".archetypes.json") << R"({"2a.wav": "drone", "1a.wav": "pluck"})";
    const auto map = load_archetypes(dir.path());
    // The keys come back in the order of the file, 2a before 1a. The ordered JSON type keeps that
    // order, where the plain one would sort them.
    EXPECT_EQ(map.dump(), R"({"2a.wav":"drone","1a.wav":"pluck"})");

    std::ofstream(dir / ".archetypes.json") << "{not json";
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(load_archetypes(dir.path()), nlohmann::ordered_json::object());
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("[!] errore lettura archetypes.json: ", 0), 0u) << printed;

    // A FIFO in its place is one line too, not a start that never ends.
    fs::remove(dir / ".archetypes.json");
    // Opening a FIFO to read blocks until someone opens it to write, and nobody does here. The
    // load must therefore find out what kind of file it is before a blocking open.
    ASSERT_EQ(::mkfifo((dir / ".archetypes.json").c_str(), 0600), 0);
    const HangGuard guard(std::chrono::seconds(60), "reading a FIFO as the archetype map");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(load_archetypes(dir.path()), nlohmann::ordered_json::object());
    printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "[!] errore lettura archetypes.json: " + (dir / ".archetypes.json").string() +
                           ": not a regular file\n");
}

TEST(TonalFiles, TheEngineListsAtConstructionAndSurvivesAnUnlistableFolder) {
    EngineDirs dirs;
    // Written in the opposite order to the one expected below, so that creation order alone would
    // not give the right list.
    write_tonal(dirs.out("2a.wav"));
    write_tonal(dirs.out("1a.wav"));
    std::ofstream(dirs.out(".archetypes.json")) << R"({"1a.wav": "pad"})";
    {
        FakeEngine e(dirs.folders(), quiet_options());
        EXPECT_EQ(names(*e->files()), (std::vector<std::string>{"1a.wav", "2a.wav"}));
        EXPECT_EQ(e->archetypes().at("1a.wav"), "pad");
    }
    DataFolders broken = dirs.folders();
    // This folder path names a regular file, so the constructor's listing fails. The line it
    // prints is captured and thrown away, because the listing test already checks it.
    broken.sample_folder = dirs.out("1a.wav");  // not a folder
    ::testing::internal::CaptureStdout();
    FakeEngine e(broken, quiet_options());
    EXPECT_TRUE(e->files()->empty());
    // With no files to play, start() reports false and the engine stays stopped.
    EXPECT_FALSE(e->start()) << "an unlistable folder is an empty one";
    EXPECT_FALSE(e->running());
    ::testing::internal::GetCapturedStdout();
}

// ---------------------------------------------------------------- the load queue

TEST(LoadQueue, FirstInFirstOutOverManyLapsOfTheRing) {
    LoadQueue q;
    std::size_t next_put = 0, next_take = 0;
    for (int lap = 0; lap < 100; ++lap) {
        // Every third lap fills the queue and the others put in 6 to 24 values. The uneven sizes
        // shift where each lap begins: laps 0 to 2 put 32, 6 and 7 values, so lap 3 starts after
        // 45 puts, 13 places into a ring of 32.
        const std::size_t fill = static_cast<std::size_t>(lap % 3 == 0 ? LoadQueue::CAPACITY : 5 + lap % 20);
        for (std::size_t i = 0; i < fill; ++i) ASSERT_TRUE(q.try_put(next_put++));
        if (fill == LoadQueue::CAPACITY) {
            // The refused 999 does not advance next_put. Had it slipped in, or pushed out an older
            // value, the drain below would meet a number out of sequence.
            EXPECT_FALSE(q.try_put(999)) << "full: dropped";
        }
        EXPECT_EQ(q.size(), fill);
        while (const auto v = q.try_take()) ASSERT_EQ(*v, next_take++);
    }
    // Equal counters show that every accepted value came out again.
    EXPECT_EQ(next_take, next_put);
}

TEST(LoadQueue, TakeWaitsForAPutAndCloseWakesIt) {
    LoadQueue q;
    std::optional<std::size_t> got;
    std::thread taker([&] { got = q.take(); });
    // The pause makes it likely that the taker is already waiting when the value arrives. The test
    // holds in either order, since a value put first is simply taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(q.try_put(42));
    // Joining before got is read is what makes the read free of a race with the thread that writes
    // it.
    taker.join();
    EXPECT_EQ(got, 42u);

    std::thread closed([&] { got = q.take(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // got still holds 42 at this point, so the empty value checked below can only come from this
    // second take returning after the close.
    q.close();
    closed.join();
    EXPECT_EQ(got, std::nullopt);
    EXPECT_EQ(q.take(), std::nullopt) << "and stays closed";
}

// ---------------------------------------------------------------- the player list

class EnginePlayers : public ::testing::Test {
protected:
    // Members are built in this order, and the engine lists its folder at construction, so the
    // folders and both files must stand above it. Destruction runs in reverse, so the engine goes
    // before its folders.
    EngineDirs dirs;
    fs::path file = write_tonal(dirs.out("1a.wav"));
    fs::path other = write_tonal(dirs.out("2a.wav"));
    FakeEngine e{dirs.folders(), quiet_options()};
    Rng ui{3};

    void add(int n) {
        for (int i = 0; i < n; ++i) e->create_player(file, ui);
    }
    // A successful load raises the count by one, creation included, so tests compare counts to see
    // which player was served. An index outside the list throws.
    long long loads(long long idx) { return e->player_at(idx)->load_count(); }
};

TEST_F(EnginePlayers, CreateReturnsTheIndexEvenWhenTheFileFails) {
    add(2);
    ::testing::internal::CaptureStdout();
    // A failed load does not undo the creation: the player takes index 2 and stays in the list
    // without a sample, with default settings.
    EXPECT_EQ(e->create_player(dirs.out("missing.wav"), ui), 2u);
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("[loader] errore: ", 0), 0u) << printed;
    EXPECT_EQ(e->player_count(), 3u);
    EXPECT_FALSE(e->player_at(2)->has_sample());
    EXPECT_TRUE(e->player_at(0)->has_sample());
    const auto p = e->player_at(2);
    EXPECT_EQ(p->clock_div(), 0);
    EXPECT_EQ(p->pan(), 0.0);
    EXPECT_EQ(p->gain(), 1.0);
}

TEST_F(EnginePlayers, InvalidIndexesChangeNothing) {
    add(3);
    ::testing::internal::CaptureStdout();
    // Index 3 is one past the end of three players. Removal and the setters ignore a bad index
    // silently, while player_at throws.
    e->remove_player(3);
    e->remove_player(-1);
    e->set_player_gain(5, 1.5);
    e->set_player_pan(-1, 0.5);
    e->set_player_clock_div(3, 8);
    e->set_player_auto_change(7, true);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(e->player_count(), 3u);
    EXPECT_THROW(e->player_at(3), std::out_of_range);
    EXPECT_THROW(e->player_at(-1), std::out_of_range);

    // Values out of range are brought into range, not refused: a gain of 3.0 becomes 2.0, a pan of
    // -4 becomes -1, and a clock division of 12 becomes 8.
    e->set_player_gain(1, 3.0);
    EXPECT_EQ(e->player_at(1)->gain(), 2.0);
    e->set_player_pan(1, -4);
    EXPECT_EQ(e->player_at(1)->pan(), -1.0);
    e->set_player_clock_div(1, 12);
    EXPECT_EQ(e->player_at(1)->clock_div(), 8);
}

TEST_F(EnginePlayers, RemovalShiftsLaterPlayersAndDropsTheirPairs) {
    add(3);
    // Holding the players themselves lets the test tell who stands at an index after the list has
    // shifted.
    const auto b = e->player_at(1), c = e->player_at(2);
    e->set_connection_pairs({{0, 1, PairKind::SyncPos}, {0, 2, PairKind::Jump}, {1, 2, PairKind::SyncLoop}});
    // Pairs (0, 1) and (1, 2) name the removed player and go. Pair (0, 2) stays as it is, although
    // the player it meant now stands at 1.
    e->remove_player(1);
    EXPECT_EQ(e->player_count(), 2u);
    EXPECT_EQ(e->player_at(1), c);
    EXPECT_EQ(e->connection_pairs(), (std::vector<ConnectionPair>{{0, 2, PairKind::Jump}}))
        << "the remaining pair keeps its old index until the window publishes again";
    EXPECT_EQ(e->pop_last_player(), c);
    EXPECT_EQ(e->player_count(), 1u);
    e->pop_last_player();
    EXPECT_EQ(e->pop_last_player(), nullptr);
}

TEST_F(EnginePlayers, TheLoaderServesWhoeverHoldsTheIndex) {
    add(3);  // A, B, C
    const auto b = e->player_at(1), c = e->player_at(2);
    // A request stores only an index. Which player it means is settled when it is served.
    ASSERT_TRUE(e->request_file_change(1));
    ASSERT_TRUE(e->request_file_change(2));
    e->remove_player(0);  // B at 0, C at 1
    // Counts are taken after the removal and before serving, so a difference can come only from
    // the two serves.
    const long long b_before = b->load_count(), c_before = c->load_count();
    EXPECT_EQ(e->serve_next_file_change(), FileChange::Served);
    EXPECT_EQ(c->load_count(), c_before + 1) << "the queued 1 now names C";
    EXPECT_EQ(e->serve_next_file_change(), FileChange::Dropped) << "the queued 2 is past the end";
    EXPECT_EQ(b->load_count(), b_before);
    EXPECT_EQ(e->serve_next_file_change(), FileChange::QueueEmpty);
}

TEST_F(EnginePlayers, TheQueueHolds32AndServesThemOldestFirst) {
    add(3);
    std::vector<long long> order;
    for (std::size_t i = 0; i < LoadQueue::CAPACITY; ++i) {
        // Over 32 requests the indexes 2 and 0 come up 11 times each and 1 comes up 10 times.
        // Repeats must not be merged, or the queue would not fill.
        const std::size_t idx = (i * 7 + 2) % 3;  // 2, 0, 1, 2, ... with repeats
        order.push_back(static_cast<long long>(idx));
        ASSERT_TRUE(e->request_file_change(idx)) << i;
    }
    EXPECT_FALSE(e->request_file_change(0)) << "the 33rd request is dropped";
    EXPECT_EQ(e->pending_file_changes(), 32u);
    for (long long idx : order) {
        const long long before[3] = {loads(0), loads(1), loads(2)};
        ASSERT_EQ(e->serve_next_file_change(), FileChange::Served);
        // Checking all three players shows that the right one was loaded exactly once and that no
        // other was touched.
        for (long long k = 0; k < 3; ++k) EXPECT_EQ(loads(k), before[k] + (k == idx ? 1 : 0));
    }
    EXPECT_EQ(e->serve_next_file_change(), FileChange::QueueEmpty);
}

TEST_F(EnginePlayers, AFullQueueDropsTheQuarterNoteRequestButTheHookGoesOn) {
    add(1);
    const auto p = e->player_at(0);
    p->set_clock_div(4);
    p->set_auto_change(true);
    // A probability of 1 makes the request certain, so only the full queue can keep it out.
    p->set_change_prob(1.0);
    p->set_loop_in(40000);
    p->set_loop_dur(30000);
    ASSERT_TRUE(e->start());  // queues index 0 once
    // Counting from 1 adds 31 requests to the one queued by start(), which makes exactly 32.
    for (int i = 1; i < 32; ++i) ASSERT_TRUE(e->request_file_change(0));
    // Two eighth notes of 11025 samples put the edge at 22050, which is 34 samples into the block
    // that starts here.
    e->seek_clock(22016);  // the first quarter-note edge
    e.block();
    EXPECT_EQ(e->pending_file_changes(), 32u);
    EXPECT_NE(p->loop_in(), 40000) << "the drunk step still follows";
    EXPECT_NE(p->loop_dur(), 30000);
}

TEST_F(EnginePlayers, QueueOnlyPlayersWithAutoChange) {
    add(3);
    e->set_player_auto_change(0, true);
    e->player_at(0)->set_change_prob(1.0);
    e->set_player_auto_change(2, true);
    e->player_at(2)->set_change_prob(0.0);  // draws, never asks
    ASSERT_TRUE(e->start());
    // Starting can queue requests of its own. They are drained first, so that the count below
    // belongs to the one block that crosses the edge.
    while (e->serve_next_file_change() != FileChange::QueueEmpty) {
    }
    e->seek_clock(22016);
    e.block();
    EXPECT_EQ(e->pending_file_changes(), 1u);
    // The count of one pending request does not say whose it is. The load count of player 0 does.
    const long long before = loads(0);
    EXPECT_EQ(e->serve_next_file_change(), FileChange::Served);
    EXPECT_EQ(loads(0), before + 1);
}

// ---------------------------------------------------------------- loading a given file

// A gate a path load waits at before it looks its player up, so that a test
// can change the list in between.
struct Gate {
    std::promise<void> open;
    // Declared after open because it is initialised from it. A shared future can be waited on by
    // several loads, and once opened the gate stays open.
    std::shared_future<void> opened = open.get_future().share();
    void arm(Engine& engine) {
        // The probe captures its own copy of the future, so it does not refer to the Gate object
        // and may outlive it.
        engine.set_path_load_probe([f = opened] { f.wait(); });
    }
};

TEST_F(EnginePlayers, ALoadedPathReplacesThePlayersSampleAndKeepsItsPan) {
    add(2);
    // A length of 20000 differs from the SAMPLE_DUR_SMP of the tonal files, so the length alone
    // tells which file a player holds.
    const fs::path short_file = write_dc(dirs.out("3a.wav"), 20000, 0.25f);
    e->set_player_pan(1, -0.5);
    const auto first = e->player_at(0), second = e->player_at(1);
    ::testing::internal::CaptureStdout();
    e->load_path_to_player(1, short_file);
    // A path load runs apart from the caller, so the new sample may be read only after this wait.
    e->wait_for_path_loads();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(second->sample_len(), 20000);
    EXPECT_EQ(second->sample()->left(100), 0.25f);
    EXPECT_EQ(second->load_count(), 2);
    EXPECT_EQ(second->pan(), -0.5);
    EXPECT_EQ(first->sample_len(), SAMPLE_DUR_SMP) << "the other player keeps its file";
    EXPECT_EQ(first->load_count(), 1);
}

TEST_F(EnginePlayers, APathLoadOutsideTheListDoesNothing) {
    add(2);
    ::testing::internal::CaptureStdout();
    // An index already outside the list at the time of the call is dropped without a word. One
    // that falls outside while the load is waiting gets a line, as a later test shows.
    for (const long long idx : {2LL, 5LL, -1LL}) e->load_path_to_player(idx, other);
    e->wait_for_path_loads();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(loads(0), 1);
    EXPECT_EQ(loads(1), 1);
}

TEST_F(EnginePlayers, APathLoadServesWhoeverHoldsTheIndexWhenItRuns) {
    add(3);  // A, B, C
    const fs::path short_file = write_dc(dirs.out("3a.wav"), 20000, 0.25f);
    const auto b = e->player_at(1), c = e->player_at(2);
    Gate gate;
    gate.arm(*e);
    // At this moment index 1 is B. The gate holds the load before its lookup, so the removal below
    // is sure to come first.
    e->load_path_to_player(1, short_file);
    e->remove_player(0);  // B at 0, C at 1
    // The gate must open before the wait, or the load would stay at the probe and the wait would
    // not return.
    gate.open.set_value();
    e->wait_for_path_loads();
    EXPECT_EQ(c->sample_len(), 20000) << "index 1 names C by the time the load runs";
    EXPECT_EQ(b->load_count(), 1);
}

TEST_F(EnginePlayers, APathLoadWhosePlayerIsGoneSaysSoAndAFailedFileIsThePlayersToReport) {
    add(2);
    Gate gate;
    gate.arm(*e);
    ::testing::internal::CaptureStdout();
    e->load_path_to_player(1, other);
    e->remove_player(0);  // only one player is left: index 1 is past the end
    gate.open.set_value();
    e->wait_for_path_loads();
    std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "[load_path] errore: player index 1 out of range\n");

    e->set_path_load_probe({});
    ::testing::internal::CaptureStdout();
    // The player left at index 0 is the one that stood at 1. Its failed load prints the loader's
    // line alone, with nothing added by the path load, and leaves its count at the 1 from
    // creation.
    e->load_path_to_player(0, dirs.out("missing.wav"));
    e->wait_for_path_loads();
    printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.rfind("[loader] errore: ", 0), 0u) << printed;
    EXPECT_EQ(printed.find("[load_path]"), std::string::npos) << printed;
    EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
    EXPECT_EQ(loads(0), 1);
}

TEST(EnginePathLoads, TheEngineWaitsForAPathLoadBeforeItGoes) {
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    const auto second_file = write_dc(dirs.out("2a.wav"), 20000, 0.25f);
    // Declared outside the block so that the player outlives the engine and can be examined
    // afterwards.
    std::shared_ptr<Player> p;
    {
        FakeEngine e(dirs.folders(), quiet_options());
        Rng ui(1);
        e->create_player(file, ui);
        p = e->player_at(0);
        Gate gate;
        gate.arm(*e);
        e->load_path_to_player(0, second_file);
        // The load is let go just before the engine is destroyed, with no explicit wait. The new
        // length below is certain only because destruction waits for the load.
        gate.open.set_value();
    }  // the engine's end joins the load
    EXPECT_EQ(p->sample_len(), 20000);
}

TEST(EngineLoader, TheLoaderThreadLoadsARandomFile) {
    EngineDirs dirs;
    const auto file = write_tonal(dirs.out("1a.wav"));
    write_dc(dirs.out("2a.wav"), 1000, 0.2f);
    // These options keep the loader thread, unlike quiet_options, so requests are served without
    // the test doing it.
    EngineOptions options;
    options.loader_seed = 1;
    FakeEngine e(dirs.folders(), options);
    Rng ui(1);
    e->create_player(file, ui);
    // Serving by hand is refused while the engine has its own loader thread.
    EXPECT_THROW(e->serve_next_file_change(), std::logic_error);
    const auto p = e->player_at(0);
    ASSERT_TRUE(e->request_file_change(0));
    // The request is accepted because the index is checked only when it is served.
    ASSERT_TRUE(e->request_file_change(5));  // dropped quietly
    // Polling up to a deadline ends as soon as the load is done. If it does not happen, the loop
    // stops after ten seconds and the check below fails instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (p->load_count() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(p->load_count(), 2) << "one load at creation, one from the loader";
}

}  // namespace
}  // namespace tovra::testing

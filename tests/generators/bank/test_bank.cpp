/*
 * Pins the generator registry, the plan a seed gives, and what a full bank run leaves on disk and
 * on its output streams. The plan tests call plan_bank alone and compare buffer numbers with lists
 * fixed for that seed. The run tests call generate on folders under a temporary root, then read
 * back the WAV files, the .archetypes.json index and the captured messages. Small registries of
 * silent or throwing archetypes, passed in through BankOptions, make failures predictable, since
 * the weights and low flags alone decide how many buffers each entry gets.
 */
#include "generators/polybuffer/bank.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>

#include "generators/polybuffer/pipeline.hpp"
#include "tests/generators/bank_test_utils.hpp"
#include "tests/support/hostile_names.hpp"
#include "tests/support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tovra::poly {
namespace {

using testing::file_bytes;

class BankTest : public ::testing::Test {
protected:
    // Must stay declared before root_: members are initialised in declaration order, and root_
    // reads its path from tmp_.
    testing::TempFolder tmp_;
    fs::path root_ = tmp_.path();
};

TEST(Registry, HoldsTheFortyNineEntriesWithTheirWeightsAndFlags) {
    ASSERT_EQ(GENERATORS.size(), 49u);
    EXPECT_EQ(GENERATORS[0].name, "gen_drone_pure");
    EXPECT_EQ(GENERATORS[17].name, "gen_ambient_guitar");
    EXPECT_EQ(GENERATORS[24].name, "gen_frag_chord_progression");
    EXPECT_EQ(GENERATORS[35].name, "gen_drone_click_cloud");
    EXPECT_EQ(GENERATORS[48].name, "gen_glitch_phaser");
    int total = 0, low_total = 0, low = 0, continuous = 0, micro = 0;
    std::set<std::string_view> names;
    // The totals matter as much as the single entries: the deals share buffers out in proportion
    // to weight, so changing one weight or low flag moves the assignments of whole banks and the
    // seed-specific lists below.
    for (const GeneratorEntry& e : GENERATORS) {
        total += e.w;
        if (e.low_ok) { ++low; low_total += e.w; }
        continuous += e.continuous;
        micro += e.micro;
        names.insert(e.name);
        EXPECT_TRUE(e.name.starts_with("gen_")) << e.name;
        EXPECT_NE(e.fn, nullptr);
    }
    // A set drops duplicates, so 49 names here means that no two entries share one.
    EXPECT_EQ(names.size(), 49u);
    EXPECT_EQ(total, 485);
    EXPECT_EQ(low, 36);
    EXPECT_EQ(low_total, 364);
    EXPECT_EQ(continuous, 25);
    EXPECT_EQ(micro, 10);
    // Together with the count of 10 above, these ten indices prove that no entry outside 35 to 44
    // is flagged micro.
    for (std::size_t k = 35; k <= 44; ++k) EXPECT_TRUE(GENERATORS[k].micro) << k;
}

TEST(BankPlan, SeedZeroPicksTheKnownLowBuffersAndFirstArchetypes) {
    std::vector<GeneratorEntry> low_storage;
    const auto plan = plan_bank(0, GENERATORS, low_storage);
    std::vector<int> low;
    for (const BufferPlan& p : plan) if (p.low) low.push_back(p.number);
    EXPECT_EQ(low, (std::vector<int>{3, 21, 29, 42, 66, 72, 87, 97, 108, 112, 130, 135, 147, 150, 155, 160, 164, 165,
                                     192, 197}));
    // The plan is in buffer order and zero-based: plan[2] is buffer 3, the first number in the low
    // list.
    EXPECT_EQ(plan[0].entry->name, "gen_drone_click_cloud");
    EXPECT_EQ(plan[1].entry->name, "gen_ambient_guitar");
    EXPECT_EQ(plan[2].entry->name, "gen_ambient_chord");
    EXPECT_TRUE(plan[2].low);
}

// A draw of 1.0 at the first step of a shuffle gives an index one past the end. Full counts of 200
// buffers and 20 low ones show that the step neither loses nor invents an element.
TEST(BankPlan, ASeedWhoseMasterDrawsOneAtTheFirstShuffleStepStillPlansTheBank) {
    std::vector<GeneratorEntry> low_storage;
    const auto plan = plan_bank(306181464u, GENERATORS, low_storage);
    ASSERT_EQ(plan.size(), 200u);
    EXPECT_EQ(std::count_if(plan.begin(), plan.end(), [](const BufferPlan& p) { return p.low; }), 20);
}

TEST(BankPlan, ASeedWhosePoolShuffleDrawsOneAtALaterStepKeepsThatSwap) {
    // Seed 1284528650: the master generator's 379th draw is exactly 1.0. The
    // two deals take draws 1 to 198 and the pool shuffle 199 to 397 (i = 199
    // down to 1), so it falls on the pool's step i = 19, where j = 20 is a valid
    // index: buffer 62, placed at 20, trades with 68 at 19 and becomes low.
    constexpr std::uint32_t kSeed = 1284528650u;
    // Replays the master generator, seeded with the bank seed plus one, to prove the premise
    // before the plan is judged. If the generator ever changes, the assertions on the draws fail
    // first and show that the seed no longer fits the test.
    gen::Lcg master = gen::make_rng(static_cast<std::int64_t>(kSeed) + 1);
    for (int k = 1; k < 379; ++k) ASSERT_LT(master(), 1.0) << "draw " << k;
    ASSERT_EQ(master(), 1.0);

    std::vector<GeneratorEntry> low_storage;
    const auto plan = plan_bank(kSeed, GENERATORS, low_storage);
    std::vector<int> low;
    for (const BufferPlan& p : plan) if (p.low) low.push_back(p.number);
    // 62 is in the list and 68 is not. Clamping the index to i at that step would leave 68 at
    // position 19 and turn the two round.
    EXPECT_EQ(low, (std::vector<int>{7, 13, 15, 29, 38, 40, 62, 66, 73, 75, 83, 97, 101, 117, 122, 162, 164, 173, 196,
                                     197}));
}

TEST_F(BankTest, AWholeBankIsReproducibleAndTheSameOnOneWorkerAsOnAll) {
    std::vector<std::pair<int, int>> calls;
    std::ostringstream out, err;
    BankOptions parallel;
    parallel.out = &out;
    parallel.err = &err;
    // The callback appends to a plain vector without a lock, so it counts on progress calls that
    // never overlap, even with several workers. The check below also needs them in order, from 1
    // to 200.
    const BankResult r = generate(0, root_ / "all", [&](int i, int n) { calls.emplace_back(i, n); }, parallel);
    EXPECT_EQ(r.written, 200);
    EXPECT_EQ(r.failed, 0);
    EXPECT_TRUE(err.str().empty()) << err.str();
    ASSERT_EQ(calls.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(calls[static_cast<std::size_t>(i)], std::make_pair(i + 1, 200));
    const std::string summary = out.str();
    // rfind with position 0 tests for a prefix. The elapsed time comes right after it and differs
    // between runs, so only the text on either side is compared.
    EXPECT_EQ(summary.rfind("generati 200/200  | root=MIDI 50  | modo=Ionian  | low=20  | seed=0  | ", 0), 0u) << summary;
    EXPECT_NE(summary.find(" s  | out=" + (root_ / "all").string() + "\n"), std::string::npos) << summary;

    // Every file: mono 16-bit PCM at 44100 Hz, three seconds.
    for (int i = 1; i <= 200; ++i) {
        SF_INFO info{};
        SNDFILE* f = sf_open((root_ / "all" / (std::to_string(i) + "a.wav")).c_str(), SFM_READ, &info);
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.frames, 132300);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        sf_close(f);
    }
    // The ordered variant keeps the keys as they stand in the file, which lets the loop check
    // numeric order. The plain json type would sort them as text and put 100a.wav before 1a.wav.
    const auto index = nlohmann::ordered_json::parse(file_bytes(root_ / "all" / ".archetypes.json"));
    ASSERT_EQ(index.size(), 200u);
    std::set<std::string> names;
    for (const GeneratorEntry& e : GENERATORS) names.insert(std::string(e.name));
    int expect = 1;
    for (const auto& [file, arch] : index.items()) {
        EXPECT_EQ(file, std::to_string(expect++) + "a.wav");
        EXPECT_TRUE(names.count(arch.get<std::string>())) << arch;
    }
    // The same names as plan[0] and plan[2] for seed 0, which ties each of these files to its
    // place in the plan.
    EXPECT_EQ(index["1a.wav"], "gen_drone_click_cloud");
    EXPECT_EQ(index["3a.wav"], "gen_ambient_chord");

    // The copy keeps the same streams, so the second run writes to them too; the summary was
    // checked before that. Only the worker count differs, so a byte that differs would mean that
    // scheduling leaks into the sound.
    BankOptions serial = parallel;
    serial.workers = 1;
    generate(0, root_ / "one", {}, serial);
    for (int i = 1; i <= 200; ++i) {
        const std::string name = std::to_string(i) + "a.wav";
        ASSERT_EQ(file_bytes(root_ / "all" / name), file_bytes(root_ / "one" / name)) << name;
    }
    EXPECT_EQ(file_bytes(root_ / "all" / ".archetypes.json"), file_bytes(root_ / "one" / ".archetypes.json"));
}

// Archetypes for a bank run that must not cost much: silence, or a failure.
Signal quiet(DrawSource&, std::int64_t n, int, const MusicalContext&) { return Signal(static_cast<std::size_t>(n)); }
Signal broken(DrawSource&, std::int64_t, int, const MusicalContext&) { throw std::runtime_error("no sound today"); }

TEST_F(BankTest, FailedBuffersAreReportedInOrderAndLeaveNoTrace) {
    // Equal weights split the 180 normal buffers 90 and 90. Only the quiet entry has the low flag,
    // so it also takes all 20 low ones: 110 written, 90 failed.
    const std::array<GeneratorEntry, 2> registry = {{{"quiet", quiet, 1, true, false, true},
                                                     {"broken", broken, 1, false, false, true}}};
    std::ostringstream out, err;
    std::vector<int> progressed;
    BankOptions options;
    options.registry = registry;
    options.out = &out;
    options.err = &err;
    const BankResult r = generate(42, root_, [&](int i, int) {
        progressed.push_back(i);
        throw std::runtime_error("the display broke");  // ignored
    }, options);

    // 90 normal buffers go to the broken entry; the low ones all render quietly.
    EXPECT_EQ(r.failed, 90);
    EXPECT_EQ(r.written, 110);
    // Progress is reported for written buffers only, and goes on after the callback has thrown.
    EXPECT_EQ(progressed.size(), 110u);
    EXPECT_TRUE(std::is_sorted(progressed.begin(), progressed.end()));
    std::istringstream lines(err.str());
    std::string line;
    int last = 0, count = 0;
    while (std::getline(lines, line)) {
        int number = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "[!] buffer %d failed: no sound today", &number), 1) << line;
        // Strictly rising numbers rule out a buffer reported twice, and hold whatever order the
        // workers finish in.
        EXPECT_GT(number, last);
        EXPECT_FALSE(fs::exists(root_ / (std::to_string(number) + "a.wav")));
        last = number;
        ++count;
    }
    EXPECT_EQ(count, 90);
    EXPECT_NE(out.str().find("generati 110/200"), std::string::npos);
    EXPECT_NE(out.str().find("\n  (90 falliti)\n"), std::string::npos) << out.str();
    // A failed buffer gets no entry in the index, so its size equals the written count.
    EXPECT_EQ(nlohmann::ordered_json::parse(file_bytes(root_ / ".archetypes.json")).size(), 110u);
}

TEST_F(BankTest, AnIndexThatCannotBeWrittenIsReportedAndAnEmptyRunWritesAnEmptyObject) {
    // The one entry carries the low flag, so both deals can use it and all 200 buffers fail. The
    // index must then still be an object, not the null that an untouched json value would print.
    const std::array<GeneratorEntry, 1> registry = {{{"broken", broken, 1, true, false, true}}};
    std::ostringstream out, err;
    BankOptions options;
    options.registry = registry;
    options.out = &out;
    options.err = &err;
    generate(1, root_ / "empty", {}, options);
    EXPECT_EQ(file_bytes(root_ / "empty" / ".archetypes.json"), "{}");

    // A directory with a child stands where the index belongs, so a file can neither be opened
    // there nor renamed over it.
    fs::create_directories(root_ / "blocked" / ".archetypes.json" / "inside");
    err.str("");
    generate(1, root_ / "blocked", {}, options);
    // Searched for anywhere in the text, because the failed buffers of this run put their own
    // lines in the same stream.
    EXPECT_NE(err.str().find("[!] metadata write failed: "), std::string::npos) << err.str();
}

// A bank folder whose name would drive the terminal: the failed buffer's line,
// the index's and the summary each stay one line with the name written out.
TEST_F(BankTest, AFolderNamedToDriveTheTerminalStaysOnOneLinePerMessage) {
    const std::array<GeneratorEntry, 1> registry = {{{"quiet", quiet, 1, true, false, true}}};
    const fs::path folder = root_ / testing::kHostileFolder.name;
    const std::string shown = root_.string() + "/" + testing::kHostileFolder.shown;
    // Only buffer 7 is blocked, by a directory at its file name; the other 199 are written
    // normally.
    fs::create_directories(folder / "7a.wav" / "inside");
    fs::create_directories(folder / ".archetypes.json" / "inside");
    std::ostringstream out, err;
    BankOptions options;
    options.registry = registry;
    options.out = &out;
    options.err = &err;
    generate(3, folder, {}, options);

    std::vector<std::string> lines;
    std::istringstream err_lines(err.str());
    for (std::string line; std::getline(err_lines, line);) lines.push_back(line);
    // One line for the buffer and one for the index. A line break let through from the folder name
    // would raise the count.
    ASSERT_EQ(lines.size(), 2u) << err.str();
    EXPECT_EQ(lines[0].rfind("[!] buffer 7 failed: ", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find(shown + "/7a.wav"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1].rfind("[!] metadata write failed: ", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find(shown + "/.archetypes.json"), std::string::npos) << lines[1];

    const std::string summary = out.str();
    const std::string tail = " s  | out=" + shown + "\n  (1 falliti)\n";
    ASSERT_GE(summary.size(), tail.size());
    EXPECT_EQ(summary.substr(summary.size() - tail.size()), tail) << summary;
    // One line break ends the summary and one ends the failure count, so the name adds none.
    EXPECT_EQ(std::count(summary.begin(), summary.end(), '\n'), 2) << summary;
}

TEST_F(BankTest, AFolderThatCannotBeCreatedEndsTheCall) {
    // The temporary stream closes at the end of this statement, so a regular file is in place
    // before generate tries to make a folder beneath it. Unlike a failed buffer, this error
    // reaches the caller.
    std::ofstream(root_ / "file") << "x";
    EXPECT_THROW(generate(1, root_ / "file" / "out"), fs::filesystem_error);
}

}  // namespace
}  // namespace tovra::poly

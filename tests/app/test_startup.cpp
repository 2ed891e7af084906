#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/fresh_sounds.hpp"
#include "audio/micro_sampler.hpp"
#include "audio/skip_sampler.hpp"
#include "audio/sound_file.hpp"
#include "generators/cd_skip/cd_skip.hpp"
#include "generators/common/replacing_file.hpp"
#include "generators/common/wav_writer.hpp"
#include "generators/micro/micro.hpp"
#include "generators/polybuffer/bank.hpp"
#include "tests/support/hostile_names.hpp"
#include "tests/support/temp_folder.hpp"

namespace fs = std::filesystem;

namespace tovra {
namespace {

class StartupTest : public ::testing::Test {
protected:

    static void touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
    }

    // A bank that writes `count` files named "{i}<suffix>" and reports progress,
    // failing at file `fail_at` (0: never). The banks run at the same time, so
    // each notes its seed in a place of its own.
    static BankFn fake_bank(std::string suffix, int count, int fail_at, std::uint32_t* seed_seen) {
        return [=](std::uint32_t seed, const fs::path& folder, const ProgressFn& progress) {
            if (seed_seen != nullptr) *seed_seen = seed;
            for (int i = 1; i <= count; ++i) {
                if (i == fail_at) throw std::runtime_error("disk full at " + std::to_string(i));
                touch(folder / (std::to_string(i) + suffix));
                progress(i, count);
            }
        };
    }

    testing::TempFolder tmp_;
    fs::path root_ = tmp_.path();
    DataFolders folders_ = resolve_data_folders(true, root_, "");
};

TEST_F(StartupTest, WipeRemovesExactlyTheBankNames) {
    // The banks, and the temporary files a start killed while writing them
    // leaves behind (".<name>.<pid>-<n>.part"); nothing else.
    for (const char* name : {"7a.wav", "7sk.wav", "banana.wav", "kick.wav", "notes.txt", "7A.WAV", ".archetypes.json",
                             "sub/3a.wav", ".hidden_a.wav", ".1a.wav.4242-0.part", "..archetypes.json.17-305.part",
                             ".kick.wav.1-2.part", ".hidden", ".1a.wav.part", ".1a.wav.12-x.part", ".1a.wav.-3.part",
                             ".1a.wav.12-3.partial", "x.1a.wav.1-2.part", "..1-2.part", ".1a.wav.12_3.part",
                             "sub/.3a.wav.1-2.part"}) {
        touch(folders_.sample_folder / name);
    }
    fs::create_directories(folders_.sample_folder / "d_a.wav");
    fs::create_directories(folders_.sample_folder / ".d.wav.1-2.part");
    touch(folders_.skip_folder / "1sk.wav");
    touch(folders_.skip_folder / "1mc.wav");
    touch(folders_.skip_folder / ".200sk.wav.99-7.part");
    touch(folders_.micro_folder / "1mc.wav");
    touch(folders_.micro_folder / "1a.wav");
    touch(folders_.micro_folder / ".3mc.wav.5-0.part");

    wipe_previous_banks(folders_);

    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "Library")) {
        if (e.is_regular_file()) left.push_back(fs::relative(e.path(), folders_.script_dir).string());
    }
    std::sort(left.begin(), left.end());
    const std::vector<std::string> want = {
        "micro_out/1a.wav",        "out/..1-2.part",         "out/.1a.wav.-3.part",  "out/.1a.wav.12-3.partial",
        "out/.1a.wav.12-x.part",   "out/.1a.wav.12_3.part",  "out/.1a.wav.part",     "out/.hidden",
        "out/7A.WAV",              "out/kick.wav",           "out/notes.txt",        "out/sub/.3a.wav.1-2.part",
        "out/sub/3a.wav",          "out/x.1a.wav.1-2.part",  "skip_out/1mc.wav"};
    EXPECT_EQ(left, want);
    EXPECT_TRUE(fs::is_directory(folders_.sample_folder / "d_a.wav"));
    EXPECT_TRUE(fs::is_directory(folders_.sample_folder / ".d.wav.1-2.part"));

    // The pattern is the one the bank writer really names its unfinished files by.
    const gen::ReplacingFile writing(folders_.micro_folder / "9mc.wav");
    EXPECT_TRUE(gen::ReplacingFile::is_temporary_name(writing.temp_path().filename().string()));
}

TEST_F(StartupTest, SeedsAreTheClockSeedAndItsTwoXors) {
    constexpr BankSeeds s = bank_seeds(5);
    EXPECT_EQ(s.tonal, 5u);
    EXPECT_EQ(s.skip, 0xDEADBEEAu);
    EXPECT_EQ(s.micro, 0xCAFEBABBu);
}

TEST_F(StartupTest, ProgressLinesOnEveryTwentyFifthAndTheLastFile) {
    std::vector<int> due;
    for (int i = 1; i <= 200; ++i) if (progress_due(i, 200)) due.push_back(i);
    EXPECT_EQ(due, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200}));
    EXPECT_TRUE(progress_due(30, 30));
    EXPECT_FALSE(progress_due(29, 30));
}

TEST_F(StartupTest, AFullStartPrintsInOrderAndAFailingBankDoesNotStopTheOthers) {
    std::array<std::uint32_t, 3> seeds{};
    const BankGenerators banks{fake_bank("a.wav", 30, 0, &seeds[0]), fake_bank("sk.wav", 30, 10, &seeds[1]),
                               fake_bank("mc.wav", 50, 0, &seeds[2])};
    std::ostringstream out;
    ensure_samples(folders_, 5, banks, out);

    const std::string want =
        "[setup] genero 200 sample procedurali in " + folders_.sample_folder.string() + "/...\n"
        "[setup] polybuffer 25/30\n[setup] polybuffer 30/30\n"
        "[setup] genero 200 skip CD in " + folders_.skip_folder.string() + "/...\n"
        "[setup] errore cd_skip: disk full at 10\n"
        "[setup] genero 200 micro-suoni in " + folders_.micro_folder.string() + "/...\n"
        "[setup] micro 25/50\n[setup] micro 50/50\n";
    EXPECT_EQ(out.str(), want);
    EXPECT_EQ(seeds, (std::array<std::uint32_t, 3>{5u, 0xDEADBEEAu, 0xCAFEBABBu}));
    EXPECT_TRUE(fs::exists(folders_.skip_folder / "9sk.wav"));
    EXPECT_FALSE(fs::exists(folders_.skip_folder / "10sk.wav"));
    EXPECT_TRUE(fs::exists(folders_.micro_folder / "50mc.wav"));
}

// A data folder whose name would drive the terminal: each line that names it,
// and a failing bank's error that carries it, stays one line with the name
// written out.
TEST_F(StartupTest, AFolderNamedToDriveTheTerminalStaysOnOneLinePerMessage) {
    const DataFolders hostile = resolve_data_folders(true, root_ / testing::kHostileFolder.name, "");
    const BankFn failing = [](std::uint32_t, const fs::path& folder, const ProgressFn&) {
        throw std::runtime_error("cannot write " + (folder / "1sk.wav").string());
    };
    const BankGenerators banks{fake_bank("a.wav", 25, 0, nullptr), failing, fake_bank("mc.wav", 25, 0, nullptr)};
    std::ostringstream out;
    ensure_samples(hostile, 5, banks, out);

    const std::string shown =
        root_.string() + "/" + testing::kHostileFolder.shown + "/Library/Application Support/Tovra";
    EXPECT_EQ(out.str(), "[setup] genero 200 sample procedurali in " + shown + "/out/...\n"
                         "[setup] polybuffer 25/25\n"
                         "[setup] genero 200 skip CD in " + shown + "/skip_out/...\n"
                         "[setup] errore cd_skip: cannot write " + shown + "/skip_out/1sk.wav\n"
                         "[setup] genero 200 micro-suoni in " + shown + "/micro_out/...\n"
                         "[setup] micro 25/25\n");
}

TEST_F(StartupTest, AMissingGeneratorPrintsItsNotFoundLine) {
    std::ostringstream out;
    ensure_samples(folders_, 1, BankGenerators{nullptr, fake_bank("sk.wav", 1, 0, nullptr), nullptr}, out);
    const std::string text = out.str();
    EXPECT_NE(text.find("[setup] ERRORE: tovra_polybuffer non trovato\n[setup] genero 200 skip CD"),
              std::string::npos) << text;
    EXPECT_NE(text.find("[setup] ERRORE: tovra_micro non trovato"), std::string::npos);
}

TEST_F(StartupTest, AFolderThatCannotBeCreatedEndsTheStart) {
    fs::create_directories(folders_.script_dir);
    touch(folders_.skip_folder);  // a plain file where a folder belongs
    std::ostringstream out;
    EXPECT_THROW(ensure_samples(folders_, 1, BankGenerators{}, out), fs::filesystem_error);
    EXPECT_TRUE(out.str().empty());
}

// Two cheap tonal archetypes whose buffers still depend on the seed: a click
// of a drawn height, dealt out by the seed's own deal.
poly::Signal click(gen::DrawSource& rng, std::int64_t n, int, const poly::MusicalContext&) {
    poly::Signal s(static_cast<std::size_t>(n));
    s[0] = 0.5 * rng();
    return s;
}
constexpr std::array<poly::GeneratorEntry, 2> kClicks = {{{"click_a", click, 1, true, false, true},
                                                         {"click_b", click, 2, true, false, true}}};

// The real bank writers (the tonal one over the clicks, the one-shot banks cut
// to 20 files), so that a regeneration is quick but writes what a start writes.
BankGenerators quick_banks(std::ostream& summary) {
    BankGenerators banks;
    banks.tonal = [&summary](std::uint32_t seed, const fs::path& folder, const ProgressFn& progress) {
        poly::BankOptions options;
        options.registry = kClicks;
        options.out = &summary;
        options.err = &summary;
        poly::generate(seed, folder, progress, options);
    };
    banks.skip = [](std::uint32_t seed, const fs::path& folder, const ProgressFn&) {
        cdskip::generate(seed, folder, {}, 20);
    };
    banks.micro = [](std::uint32_t seed, const fs::path& folder, const ProgressFn&) {
        micro::generate(seed, folder, {}, 20);
    };
    return banks;
}

// Every entry of the three sample folders, by relative path, with its bytes.
std::map<std::string, std::string> contents(const DataFolders& f) {
    std::map<std::string, std::string> all;
    for (const fs::path& dir : {f.sample_folder, f.skip_folder, f.micro_folder}) {
        for (const auto& e : fs::directory_iterator(dir)) {
            std::ifstream in(e.path(), std::ios::binary);
            all[(dir.filename() / e.path().filename()).string()] = {std::istreambuf_iterator<char>(in), {}};
        }
    }
    return all;
}

// The text a stream was given, and whether `watched` has appeared in it: the
// stream's own thread notes it at each flush, and another thread may ask.
class WatchedText : public std::stringbuf {
public:
    explicit WatchedText(std::string watched) : watched_(std::move(watched)) {}
    bool seen() const noexcept { return seen_.load(); }

protected:
    int sync() override {
        if (str().find(watched_) != std::string::npos) seen_ = true;
        return 0;
    }

private:
    std::string watched_;
    std::atomic<bool> seen_{false};
};

TEST_F(StartupTest, TwoRegenerationsAtOnceEndWithOneWholeBankAndItsIndex) {
    std::ostringstream quiet;
    const DataFolders ref_a = resolve_data_folders(true, root_ / "a", "");
    const DataFolders ref_b = resolve_data_folders(true, root_ / "b", "");
    ensure_samples(ref_a, 1111, quick_banks(quiet), quiet);
    ensure_samples(ref_b, 2222, quick_banks(quiet), quiet);
    ASSERT_NE(contents(ref_a), contents(ref_b));

    // The first start signals once it is generating, and goes on only once the
    // second has either said that it waits or started generating too (as it
    // would without the lock), however long the second takes to get there.
    std::atomic<bool> first_generating{false}, second_generating{false};
    WatchedText second_text("[setup] attendo: ");
    // Each start has its summary stream: the two run on threads of their own.
    std::ostringstream first_summary, second_summary;
    BankGenerators first = quick_banks(first_summary), second = quick_banks(second_summary);
    first.tonal = [&, tonal = first.tonal](std::uint32_t seed, const fs::path& folder, const ProgressFn& p) {
        first_generating = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!second_generating && !second_text.seen() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        tonal(seed, folder, p);
    };
    second.tonal = [&, tonal = second.tonal](std::uint32_t seed, const fs::path& folder, const ProgressFn& p) {
        second_generating = true;
        tonal(seed, folder, p);
    };
    std::ostringstream first_out;
    std::ostream second_out(&second_text);
    std::thread a([&] { ensure_samples(folders_, 1111, first, first_out); });
    while (!first_generating) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread b([&] { ensure_samples(folders_, 2222, second, second_out); });
    a.join();
    b.join();

    // The second waited for the first, so the folder holds its bank alone.
    EXPECT_EQ(contents(folders_), contents(ref_b));
    EXPECT_TRUE(second_text.seen()) << second_text.str();
}

TEST_F(StartupTest, TheOneShotBanksAreMadeWhileTheTonalBankRendersAndPrintAfterIt) {
    // The tonal bank waits until both one-shot banks have begun: made one
    // after the other, they never would. The minute only ends that wait; a
    // busy machine may take a while to start the threads.
    std::atomic<bool> skip_began{false}, micro_began{false};
    bool both_began = false;
    BankGenerators banks{fake_bank("a.wav", 30, 0, nullptr), fake_bank("sk.wav", 30, 0, nullptr),
                         fake_bank("mc.wav", 25, 0, nullptr)};
    banks.tonal = [&, tonal = banks.tonal](std::uint32_t seed, const fs::path& folder, const ProgressFn& p) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!(skip_began && micro_began) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        both_began = skip_began && micro_began;
        tonal(seed, folder, p);
    };
    for (auto [fn, flag] : {std::pair{&banks.skip, &skip_began}, std::pair{&banks.micro, &micro_began}}) {
        *fn = [flag, inner = *fn](std::uint32_t seed, const fs::path& folder, const ProgressFn& p) {
            *flag = true;
            inner(seed, folder, p);
        };
    }
    std::ostringstream out;
    ensure_samples(folders_, 5, banks, out);

    EXPECT_TRUE(both_began);
    EXPECT_EQ(out.str(), "[setup] genero 200 sample procedurali in " + folders_.sample_folder.string() + "/...\n"
                         "[setup] polybuffer 25/30\n[setup] polybuffer 30/30\n"
                         "[setup] genero 200 skip CD in " + folders_.skip_folder.string() + "/...\n"
                         "[setup] skip 25/30\n[setup] skip 30/30\n"
                         "[setup] genero 200 micro-suoni in " + folders_.micro_folder.string() + "/...\n"
                         "[setup] micro 25/25\n");
}

// Every sample of two voice lists, bit for bit.
void expect_same_samples(const std::vector<Sample>& got, const std::vector<Sample>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].frames(), want[i].frames()) << "sample " << i;
        EXPECT_EQ(std::memcmp(got[i].data(), want[i].data(), 2 * want[i].frames() * sizeof(float)), 0) << "sample " << i;
    }
}

// The launcher's own one-shot banks (with the quick tonal bank): the files are
// those each generator writes alone, and the voices built right after take
// them from memory with exactly the samples that reading the files gives.
TEST_F(StartupTest, TheVoicesTakeTheNewOneShotBanksAsReadingTheFilesWouldGiveThem) {
    std::ostringstream quiet;
    FreshSounds fresh;
    BankGenerators banks = default_bank_generators(&fresh);
    banks.tonal = quick_banks(quiet).tonal;
    ensure_samples(folders_, 4321, banks, quiet);

    const DataFolders ref = resolve_data_folders(true, root_ / "ref", "");
    const BankSeeds seeds = bank_seeds(4321);
    fs::create_directories(ref.sample_folder);
    cdskip::generate(seeds.skip, ref.skip_folder);
    micro::generate(seeds.micro, ref.micro_folder);
    std::map<std::string, std::string> got = contents(folders_), want = contents(ref);
    std::erase_if(got, [](const auto& e) { return e.first.starts_with("out"); });
    std::erase_if(want, [](const auto& e) { return e.first.starts_with("out"); });
    ASSERT_EQ(got.size(), 400u);
    EXPECT_TRUE(got == want) << "the one-shot banks differ from their generators' own";

    // A file replaced since the start wrote it is read, not taken from memory.
    gen::write_wav(folders_.skip_folder / "7sk.wav", std::vector<float>(26460, 0.25f), 44100);
    gen::write_wav(ref.skip_folder / "7sk.wav", std::vector<float>(26460, 0.25f), 44100);

    EXPECT_EQ(fresh.size(), 400u);
    const SkipSampler skip(folders_.skip_folder, CHANNELS, SKIP_PROB_DEFAULT, SKIP_SPEED_DEFAULT,
                           SoundBudget::process(), &fresh);
    const MicroSampler pulse(folders_.micro_folder, 44100, CHANNELS, 0.3, 0.3, 0.0, 0.0, 0.7, 8,
                             SoundBudget::process(), &fresh);
    EXPECT_EQ(fresh.size(), 1u) << "the voices took every kept file but the replaced one";
    const SkipSampler skip_read(ref.skip_folder);
    const MicroSampler pulse_read(ref.micro_folder, 44100);
    expect_same_samples(skip.samples(), skip_read.samples());
    expect_same_samples(pulse.samples(), pulse_read.samples());
    const auto listed = list_sound_files(folders_.skip_folder, SoundFileOrder::ByName);
    const auto seventh = std::find(listed.begin(), listed.end(), folders_.skip_folder / "7sk.wav") - listed.begin();
    EXPECT_EQ(skip.samples().at(static_cast<std::size_t>(seventh)).left(100), 0.25f);
}

}  // namespace
}  // namespace tovra

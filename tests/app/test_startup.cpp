#include "app/startup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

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
    // failing at file `fail_at` (0: never).
    static BankFn fake_bank(std::string suffix, int count, int fail_at, std::vector<std::uint32_t>* seeds) {
        return [=](std::uint32_t seed, const fs::path& folder, const ProgressFn& progress) {
            if (seeds != nullptr) seeds->push_back(seed);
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
    for (const char* name : {"7a.wav", "7sk.wav", "banana.wav", "kick.wav", "notes.txt", "7A.WAV", ".archetypes.json",
                             "sub/3a.wav", ".hidden_a.wav"}) {
        touch(folders_.sample_folder / name);
    }
    fs::create_directories(folders_.sample_folder / "d_a.wav");
    touch(folders_.skip_folder / "1sk.wav");
    touch(folders_.skip_folder / "1mc.wav");
    touch(folders_.micro_folder / "1mc.wav");
    touch(folders_.micro_folder / "1a.wav");

    wipe_previous_banks(folders_);

    std::vector<std::string> left;
    for (const auto& e : fs::recursive_directory_iterator(root_ / "Library")) {
        if (e.is_regular_file()) left.push_back(fs::relative(e.path(), folders_.script_dir).string());
    }
    std::sort(left.begin(), left.end());
    const std::vector<std::string> want = {"micro_out/1a.wav", "out/7A.WAV", "out/kick.wav", "out/notes.txt",
                                           "out/sub/3a.wav", "skip_out/1mc.wav"};
    EXPECT_EQ(left, want);
    EXPECT_TRUE(fs::is_directory(folders_.sample_folder / "d_a.wav"));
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
    std::vector<std::uint32_t> seeds;
    const BankGenerators banks{fake_bank("a.wav", 30, 0, &seeds), fake_bank("sk.wav", 30, 10, &seeds),
                               fake_bank("mc.wav", 50, 0, &seeds)};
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
    EXPECT_EQ(seeds, (std::vector<std::uint32_t>{5u, 0xDEADBEEAu, 0xCAFEBABBu}));
    EXPECT_TRUE(fs::exists(folders_.skip_folder / "9sk.wav"));
    EXPECT_FALSE(fs::exists(folders_.skip_folder / "10sk.wav"));
    EXPECT_TRUE(fs::exists(folders_.micro_folder / "50mc.wav"));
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

}  // namespace
}  // namespace tovra

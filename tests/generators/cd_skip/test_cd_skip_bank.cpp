// The CD-skip bank as files: generate and the tovra_cd_skip command line.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "generators/cd_skip/cd_skip.hpp"
#include "tests/audio/sound_fixtures.hpp"
#include "tests/generators/bank_test_utils.hpp"

namespace tovra::cdskip {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(SkipGenerate, OneSeedGivesTheSameFilesWhateverTheCount) {
    TempFolder tmp;
    // Both runs share a seed and differ only in count, so files 1 to 10 must match byte for byte:
    // a file may depend on its number and the seed, never on how many are made.
    const auto ten = generate(0xDEADBEEF, tmp / "ten", {}, 10);
    generate(0xDEADBEEF, tmp / "twenty", {}, 20);
    EXPECT_EQ(ten.seed, 0xDEADBEEFu);
    EXPECT_EQ(testing::list_files(tmp / "ten").size(), 10u);
    EXPECT_EQ(testing::list_files(tmp / "twenty").size(), 20u);
    for (int i = 1; i <= 10; ++i) {
        const std::string name = std::to_string(i) + "sk.wav";
        EXPECT_EQ(testing::file_bytes(tmp / "ten" / name), testing::file_bytes(tmp / "twenty" / name)) << name;
    }
    // Guards against a bank that passes the comparison above by writing the same sound under each
    // name.
    EXPECT_NE(testing::file_bytes(tmp / "ten" / "7sk.wav"), testing::file_bytes(tmp / "ten" / "8sk.wav"));
}

TEST(SkipGenerate, FilesAreMono16BitAt44100WithTheirFileSeedsSound) {
    TempFolder tmp;
    const std::uint32_t seed = 0xDEADBEEFu ^ 98765u;
    generate(seed, tmp.path(), {}, 3);
    for (long long i = 1; i <= 3; ++i) {
        const fs::path p = tmp / (std::to_string(i) + "sk.wav");
        // A 44-byte header plus two bytes for each of the 26460 samples, which is 0.6 s at 44100
        // Hz.
        EXPECT_EQ(fs::file_size(p), 44u + 2u * 26460u);
        const auto wav = testing::read_wav(p);
        EXPECT_EQ(wav.info.channels, 1);
        EXPECT_EQ(wav.info.samplerate, 44100);
        EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ASSERT_EQ(wav.info.frames, 26460);
        // Each file has its own generator, seeded from its number and the bank seed. File 3 can
        // therefore be rebuilt here without first drawing the numbers of files 1 and 2.
        gen::Lcg rng = gen::make_rng(gen::file_seed(i, seed));
        const auto want = gen_skip(rng, 26460, SAMPLE_RATE);
        for (std::size_t k = 0; k < want.size(); ++k) {
            // One 16-bit step of tolerance, since the file holds rounded integers while gen_skip
            // returns doubles.
            ASSERT_NEAR(wav.samples[k], want[k], 1.0 / 32767) << "file " << i << " sample " << k;
        }
    }
}

TEST(SkipGenerate, ProgressFailuresAreIgnoredAndBadDurationsRefused) {
    TempFolder tmp;
    int calls = 0;
    // The callback throws on each call, yet it must be called once per file and all three files
    // must be written. The seed of -1 is reported wrapped to 32 bits, as 4294967295.
    const auto summary = generate(-1, tmp / "a", [&](long long, long long) {
        ++calls;
        throw std::logic_error("progress failed");
    }, 3);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(summary.seed, 4294967295u);
    EXPECT_EQ(testing::list_files(tmp / "a").size(), 3u);

    // 0.14 s holds the latest, longest event (6174 samples); anything shorter is refused.
    for (const double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 0.1399,
                           0.0, -0.6}) {
        EXPECT_THROW(generate(1, tmp / "bad", {}, 1, d), std::invalid_argument) << d;
    }
    // The duration has to be checked before the output folder is created, or a refused call would
    // leave an empty folder.
    EXPECT_FALSE(fs::exists(tmp / "bad"));
    // The limit itself is accepted: 0.14 s at 44100 Hz is 6174 samples, a start at 882 plus an
    // event of 5292.
    generate(1, tmp / "min", {}, 1, 0.14);
    EXPECT_EQ(testing::read_wav(tmp / "min" / "1sk.wav").info.frames, MIN_FILE_SAMPLES);
}

// TOVRA_CD_SKIP_EXE must expand to the path of the executable under test.
const std::string kExe = TOVRA_CD_SKIP_EXE;

TEST(SkipCli, WritesTheBankAndPrintsOneSummaryLine) {
    TempFolder tmp;
    const std::string out = (tmp / "cli").string();
    // The seed is 2^32 + 5, so it wraps to 5. The summary must show the wrapped value, and the
    // files must equal those of generate called with 5.
    const auto r = testing::run_command(kExe, {"--count", "2", "--seed", "4294967301", "--out", out}, tmp.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // rfind with position 0 tests for a prefix. The elapsed time that follows varies from run to
    // run, so only the text on either side of it is checked.
    EXPECT_EQ(r.out.rfind("generati 2 skip in ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("s | seed=5 | out=" + out + "\n"), std::string::npos) << r.out;
    generate(5, tmp / "api", {}, 2);
    for (const char* name : {"1sk.wav", "2sk.wav"}) {
        EXPECT_EQ(testing::file_bytes(tmp / "cli" / name), testing::file_bytes(tmp / "api" / name)) << name;
    }
}

TEST(SkipCli, HelpCarriesTheDescriptionAndTheOptionTexts) {
    TempFolder tmp;
    const auto r = testing::run_command(kExe, {"--help"}, tmp.path());
    EXPECT_EQ(r.exit_code, 0);
    // The whole text is compared, so a change to an option, a default or the column layout has to
    // be repeated here.
    EXPECT_EQ(r.out,
              "usage: tovra_cd_skip [-h] [--count COUNT] [--duration DURATION] [--seed SEED] [--out OUT]\n"
              "\n"
              "Genera N skip da 600ms mono in una cartella.\n"
              "\n"
              "options:\n"
              "  -h, --help           show this help message and exit\n"
              "  --count COUNT        Numero di file (default 200)\n"
              "  --duration DURATION  Durata in secondi (default 0.6)\n"
              "  --seed SEED          Seed deterministico (default: casuale)\n"
              "  --out OUT            Cartella output (default skip_out/)\n");
}

TEST(SkipCli, UsageErrorsExitWith2AndWriteFailuresWith1) {
    TempFolder tmp;
    const std::string never = (tmp / "never").string();
    // In order: a duration below the minimum, a number too large for a double, a count with
    // trailing text and an unknown option. Each row needs at least two entries because the failure
    // message prints args[1].
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--duration", "0.1", "--out", never},
             {"--duration", "1e999", "--out", never},
             {"--count", "1x", "--out", never},
             {"--nope", "--out", never},
         }) {
        const auto r = testing::run_command(kExe, args, tmp.path());
        EXPECT_EQ(r.exit_code, 2) << args[0] << " " << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("usage: tovra_cd_skip ", 0), 0u) << r.err;
    }
    // All the rows name the same folder, so one check after the loop shows that none of them
    // created it.
    EXPECT_FALSE(fs::exists(never));

    // A regular file stands where a parent folder is needed, so the output folder cannot be
    // created. The arguments are valid, which makes this a run failure with code 1 and not a usage
    // error.
    std::ofstream(tmp / "plain").put('x');
    const auto r = testing::run_command(kExe, {"--count", "1", "--out", (tmp / "plain" / "sub").string()}, tmp.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tovra_cd_skip: error: "), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tovra::cdskip

// The micro-sound bank as files: generate and the tovra_micro command line.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "generators/micro/micro.hpp"
#include "tests/audio/sound_fixtures.hpp"
#include "tests/generators/bank_test_utils.hpp"
#include "tests/support/hostile_names.hpp"

namespace tovra::micro {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The names are sorted as text, not by number, because they are compared in order with a folder
// listing. For a count of 10, "10mc.wav" comes before "1mc.wav", since '0' sorts before 'm'. A
// count below 1 gives an empty list.
std::vector<std::string> names(long long count) {
    std::vector<std::string> v;
    for (long long i = 1; i <= count; ++i) v.push_back(std::to_string(i) + "mc.wav");
    std::sort(v.begin(), v.end());
    return v;
}

// A file's bytes may depend on the seed and on its own number, but not on how many files are asked
// for, so a bank of 10 must equal the first ten files of a bank of 20.
TEST(MicroGenerate, OneSeedGivesTheSameFilesWhateverTheCount) {
    TempFolder tmp;
    const auto ten = generate(777, tmp / "ten", {}, 10);
    generate(777, tmp / "twenty", {}, 20);
    EXPECT_EQ(ten.count, 10);
    EXPECT_EQ(ten.seed, 777u);
    EXPECT_GE(ten.elapsed, 0.0);
    EXPECT_EQ(testing::list_files(tmp / "ten"), names(10));
    EXPECT_EQ(testing::list_files(tmp / "twenty"), names(20));
    for (int i = 1; i <= 10; ++i) {
        const std::string name = std::to_string(i) + "mc.wav";
        EXPECT_EQ(testing::file_bytes(tmp / "ten" / name), testing::file_bytes(tmp / "twenty" / name)) << name;
    }
    // Without this check, a generator that wrote the same sound into every file would pass the
    // comparisons above.
    EXPECT_NE(testing::file_bytes(tmp / "ten" / "1mc.wav"), testing::file_bytes(tmp / "ten" / "2mc.wav"));
}

TEST(MicroGenerate, FilesAreMono16BitAt44100WithTheirFileSeedsSound) {
    TempFolder tmp;
    const std::uint32_t seed = 0xCAFEBABEu ^ 12345u;
    generate(seed, tmp.path(), {}, 3);
    for (long long i = 1; i <= 3; ++i) {
        const fs::path p = tmp / (std::to_string(i) + "mc.wav");
        // A 44-byte header plus 8820 samples of two bytes gives 17684 bytes; 8820 samples are 0.2
        // s at 44100 Hz, the length used when no duration is passed.
        EXPECT_EQ(fs::file_size(p), 44u + 2u * 8820u);
        const auto wav = testing::read_wav(p);
        EXPECT_EQ(wav.info.channels, 1);
        EXPECT_EQ(wav.info.samplerate, 44100);
        EXPECT_EQ(wav.info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        ASSERT_EQ(wav.info.frames, 8820);
        // The expected sound starts from a fresh generator seeded by file number and bank seed. A
        // file that carried on with the draws left over from the one before it would differ from
        // this.
        gen::Lcg rng = gen::make_rng(gen::file_seed(i, seed));
        const auto want = gen_micro(rng, 8820, SAMPLE_RATE);
        for (std::size_t k = 0; k < want.size(); ++k) {
            // The file holds 16-bit steps while gen_micro returns unrounded values, so a
            // difference of up to one step is accepted.
            ASSERT_NEAR(wav.samples[k], want[k], 1.0 / 32767) << "file " << i << " sample " << k;
        }
    }
}

TEST(MicroGenerate, SeedsAreReducedToTheirLow32Bits) {
    TempFolder tmp;
    // 2^32 + 5 has the low 32 bits of 5, so both calls must report seed 5 and write the same
    // sounds, not merely print the same number.
    const auto big = generate((1LL << 32) + 5, tmp / "big", {}, 2);
    const auto small = generate(5, tmp / "small", {}, 2);
    EXPECT_EQ(big.seed, 5u);
    EXPECT_EQ(small.seed, 5u);
    EXPECT_EQ(testing::file_bytes(tmp / "big" / "2mc.wav"), testing::file_bytes(tmp / "small" / "2mc.wav"));
    // In two's complement the low 32 bits of -1 are all ones, which read as unsigned give
    // 4294967295. A count of 0 still returns a summary, so no file is needed to see this.
    EXPECT_EQ(generate(-1, tmp / "neg", {}, 0).seed, 4294967295u);
}

TEST(MicroGenerate, ProgressFollowsEachWrittenFileAndItsFailuresAreIgnored) {
    TempFolder tmp;
    std::vector<std::pair<long long, long long>> calls;
    // The callback looks at the folder while generate is still running: file i must already be
    // there and file i + 1 must not, which ties each call to the moment between two writes.
    generate(9, tmp / "a", [&](long long i, long long total) {
        calls.emplace_back(i, total);
        EXPECT_TRUE(fs::exists(tmp / "a" / (std::to_string(i) + "mc.wav")));
        EXPECT_FALSE(fs::exists(tmp / "a" / (std::to_string(i + 1) + "mc.wav")));
    }, 4);
    EXPECT_EQ(calls, (std::vector<std::pair<long long, long long>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));

    int thrown = 0;
    // The counter goes up before either throw, so it counts calls even though none returns
    // normally. Even calls throw an int, which a handler for std::exception alone would let
    // through and so end the bank early.
    const auto summary = generate(9, tmp / "b", [&](long long, long long) {
        ++thrown;
        if (thrown % 2 == 0) throw 42;  // not even an exception type
        throw std::runtime_error("progress failed");
    }, 4);
    EXPECT_EQ(thrown, 4);
    EXPECT_EQ(summary.count, 4);
    EXPECT_EQ(testing::list_files(tmp / "b"), names(4));
}

TEST(MicroGenerate, ACountOfZeroOrLessWritesNothing) {
    TempFolder tmp;
    int calls = 0;
    for (const long long count : {0LL, -3LL}) {
        // The summary hands back the requested count unchanged, so -3 is reported as -3 and not as
        // 0. The folder is still created, and the second pass runs on one that already exists.
        const auto summary = generate(3, tmp / "none", [&](long long, long long) { ++calls; }, count);
        EXPECT_EQ(summary.count, count);
        EXPECT_EQ(summary.seed, 3u);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(fs::is_directory(tmp / "none"));
    EXPECT_TRUE(testing::list_files(tmp / "none").empty());
}

TEST(MicroGenerate, DurationMustBeFiniteAndLongEnoughForEveryEvent) {
    TempFolder tmp;
    // Half a sample keeps the test clear of rounding at the limit: 6746.5 samples must be cut down
    // to 6746 and refused, where rounding to nearest could reach the minimum of 6747.
    const double too_short = (MIN_FILE_SAMPLES - 0.5) / SAMPLE_RATE;  // 6746 samples
    // NaN needs its own case because every ordered comparison with it is false, so a plain "less
    // than the minimum" test would let it pass. 1e300 is finite but gives a sample count no
    // integer type here can hold.
    for (const double d : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), -1.0, 0.0, too_short, 1e300}) {
        EXPECT_THROW(generate(1, tmp / "bad", {}, 2, d), std::invalid_argument) << d;
    }
    EXPECT_FALSE(fs::exists(tmp / "bad"));  // refused before anything was touched

    // The other side of the limit: 6747.5 samples are cut down to 6747, the shortest length
    // accepted.
    generate(1, tmp / "min", {}, 2, (MIN_FILE_SAMPLES + 0.5) / SAMPLE_RATE);
    EXPECT_EQ(testing::read_wav(tmp / "min" / "2mc.wav").info.frames, MIN_FILE_SAMPLES);
    generate(1, tmp / "long", {}, 1, 0.25);
    EXPECT_EQ(testing::read_wav(tmp / "long" / "1mc.wav").info.frames, 11025);
}

TEST(MicroGenerate, AFolderThatCannotBeMadeOrAFileThatCannotBeWrittenEndsTheCall) {
    TempFolder tmp;
    // A regular file stands where a folder is needed, first as the output folder itself and then
    // as its parent. The empty path is a third folder that cannot be created.
    std::ofstream(tmp / "plain").put('x');
    EXPECT_THROW(generate(1, tmp / "plain", {}, 2), fs::filesystem_error);
    EXPECT_THROW(generate(1, tmp / "plain" / "sub", {}, 2), fs::filesystem_error);
    EXPECT_THROW(generate(1, "", {}, 2), fs::filesystem_error);

    fs::create_directories(tmp / "blocked" / "3mc.wav");  // a folder where file 3 should go
    int progress = 0;
    // Files 1 and 2 are written and reported, file 3 fails, and the call ends there: the finished
    // files stay, file 4 is not started, and progress is not called for the failed one.
    EXPECT_THROW(generate(1, tmp / "blocked", [&](long long, long long) { ++progress; }, 5), std::runtime_error);
    EXPECT_EQ(progress, 2);
    EXPECT_TRUE(fs::exists(tmp / "blocked" / "2mc.wav"));
    EXPECT_FALSE(fs::exists(tmp / "blocked" / "4mc.wav"));
}

// ---- the command line ----

const std::string kExe = TOVRA_MICRO_EXE;

// head, the elapsed seconds with exactly one decimal ("0.0", "12.3"), then tail.
bool summary_line_matches(const std::string& line, const std::string& head, const std::string& tail) {
    // The shortest number allowed, "0.0", takes three characters. This check must come first,
    // because the unsigned subtractions below would wrap around on a line shorter than head and
    // tail.
    if (line.size() < head.size() + tail.size() + 3) return false;
    if (line.compare(0, head.size(), head) != 0) return false;
    if (line.compare(line.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string number = line.substr(head.size(), line.size() - head.size() - tail.size());
    const std::size_t dot = number.find('.');
    // At least one digit must stand before the dot and exactly one character after it: "12.3" has
    // its dot at 2 and size 4, so it fits, while "12.34" has size 5 and is refused.
    if (dot == std::string::npos || dot == 0 || dot + 2 != number.size()) return false;
    // The cast is needed because std::isdigit is undefined for negative values, which a plain char
    // can hold.
    return std::all_of(number.begin(), number.end(), [](char c) { return c == '.' || std::isdigit(static_cast<unsigned char>(c)); });
}

TEST(MicroCli, WritesTheBankAndPrintsOneSummaryLine) {
    TempFolder tmp;
    const std::string out = (tmp / "cli").string();
    const auto r = testing::run_command(kExe, {"--count", "3", "--seed", "42", "--out", out}, tmp.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(summary_line_matches(r.out, "generati 3 micro in ", "s | seed=42 | out=" + out + "\n")) << r.out;
    EXPECT_EQ(r.err, "");
    // The library call with the same seed and count serves as the reference, so the tool must pass
    // its options on without changing the sound.
    generate(42, tmp / "api", {}, 3);
    for (const char* name : {"1mc.wav", "2mc.wav", "3mc.wav"}) {
        EXPECT_EQ(testing::file_bytes(tmp / "cli" / name), testing::file_bytes(tmp / "api" / name)) << name;
    }
    EXPECT_EQ(testing::list_files(tmp / "cli").size(), 3u);
}

TEST(MicroCli, OptionFormsNegativeSeedsAndEmptyCounts) {
    TempFolder tmp;
    const std::string out = (tmp / "x").string();
    // The form with an equals sign attaches the value to the option, so "-1" cannot be mistaken
    // for an option of its own.
    auto r = testing::run_command(kExe, {"--seed=-1", "--count=0", "--out=" + out}, tmp.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("generati 0 micro in "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" | seed=4294967295 | out=" + out + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(testing::list_files(tmp / "x").empty());

    // Here options are shortened to unambiguous beginnings, "-3" stands alone yet is taken as a
    // value, and "+007" is read as 7.
    r = testing::run_command(kExe, {"--c", "-3", "--s", "+007", "--dur", "0.2", "--o", out}, tmp.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out.rfind("generati -3 micro in ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("seed=7 |"), std::string::npos) << r.out;
    EXPECT_TRUE(testing::list_files(tmp / "x").empty());
}

TEST(MicroCli, UsageErrorsExitWithStatus2AndWriteNothing) {
    TempFolder tmp;
    const std::string out = (tmp / "never").string();
    // The cases cover unknown options, malformed or out-of-range numbers, missing values, a stray
    // argument and a value given to a flag. A duration of 0.1 parses well but gives 4410 samples,
    // below the minimum, and still counts as a usage error.
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},           {"--count", "abc"},     {"--count", "5.0"},  {"--seed", "x"},
        {"--duration", "abc"}, {"--duration", "nan"},  {"--duration", "inf"}, {"--duration", "0.1"},
        {"--duration", "-1"},  {"--count"},            {"extra"},           {"--count", "--seed", "1"},
        {"--help=yes"},        {"--count", "99999999999999999999"},
    };
    // The copy is needed because the output option is appended to it. Since that comes last, a
    // bare "--count" is followed by "--out" and so has no value to take.
    for (auto args : cases) {
        args.insert(args.end(), {"--out", out});
        const auto r = testing::run_command(kExe, args, tmp.path());
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_EQ(r.out, "") << args[0];
        // A search from the end limited to position 0 is a "starts with" test; the rest of the
        // message differs from case to case and is left open.
        EXPECT_EQ(r.err.rfind("usage: tovra_micro [-h] [--count COUNT] [--duration DURATION] [--seed SEED] [--out OUT]\n"
                              "tovra_micro: error: ",
                              0),
                  0u)
            << r.err;
    }
    EXPECT_FALSE(fs::exists(out));
}

// Names that would drive the terminal, in each place the tool prints one: the
// output folder of the summary and of an error, an argument it does not know,
// and its own name. Every message stays one line, the names written out.
TEST(MicroCli, NamesThatWouldDriveTheTerminalStayOnOneLine) {
    TempFolder tmp;
    const testing::HostileName& h = testing::kHostileFolder;
    const std::string folder = (tmp / h.name).string();
    const std::string shown = tmp.path().string() + "/" + h.shown;
    const std::string usage = " [-h] [--count COUNT] [--duration DURATION] [--seed SEED] [--out OUT]\n";

    auto r = testing::run_command(kExe, {"--count", "1", "--seed", "3", "--out", folder}, tmp.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(summary_line_matches(r.out, "generati 1 micro in ", "s | seed=3 | out=" + shown + "\n")) << r.out;
    EXPECT_EQ(r.err, "");

    // This relies on the run above having created the folder. The regular file in it makes
    // "plain/sub" impossible to create, which brings the folder's name into an error message.
    std::ofstream(tmp / h.name / "plain").put('x');
    r = testing::run_command(kExe, {"--count", "1", "--out", folder + "/plain/sub"}, tmp.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err.rfind("tovra_micro: error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(shown + "/plain/sub"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;

    r = testing::run_command(kExe, {"--count", "1", h.name}, tmp.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, "usage: tovra_micro" + usage + "tovra_micro: error: unrecognized arguments: " + h.shown + "\n");

    // The tool takes the name in its messages from the path it was started by, so running a copy
    // under another name puts the special characters there too.
    const fs::path renamed = tmp / ("tovra" + h.name);
    fs::copy_file(kExe, renamed);
    r = testing::run_command(renamed.string(), {"--bogus"}, tmp.path());
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err,
              "usage: tovra" + h.shown + usage + "tovra" + h.shown + ": error: unrecognized arguments: --bogus\n");
}

TEST(MicroCli, HelpListsTheOptionsWithoutTexts) {
    TempFolder tmp;
    const auto r = testing::run_command(kExe, {"-h"}, tmp.path());
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out,
              "usage: tovra_micro [-h] [--count COUNT] [--duration DURATION] [--seed SEED] [--out OUT]\n"
              "\n"
              "options:\n"
              "  -h, --help           show this help message and exit\n"
              "  --count COUNT\n"
              "  --duration DURATION\n"
              "  --seed SEED\n"
              "  --out OUT\n");
}

TEST(MicroCli, ALinkInTheOutputFolderIsReplacedAndWhatItPointsAtUntouched) {
    TempFolder tmp;
    fs::create_directories(tmp / "outside");
    fs::create_directories(tmp / "bank");
    std::ofstream(tmp / "outside" / "precious.txt") << "not a bank file";
    // Writing through this link would overwrite the file outside the bank, and writing through the
    // dangling one would create a new file there. Both links must give way to regular files.
    fs::create_symlink(tmp / "outside" / "precious.txt", tmp / "bank" / "1mc.wav");
    fs::create_symlink(tmp / "outside" / "new.txt", tmp / "bank" / "2mc.wav");  // dangling
    const auto r = testing::run_command(kExe, {"--count", "2", "--seed", "9", "--out", (tmp / "bank").string()},
                                        tmp.path());
    EXPECT_EQ(r.exit_code, 0) << r.err;

    EXPECT_EQ(testing::file_bytes(tmp / "outside" / "precious.txt"), "not a bank file");
    EXPECT_FALSE(fs::exists(tmp / "outside" / "new.txt"));
    generate(9, tmp / "api", {}, 2);
    for (const char* name : {"1mc.wav", "2mc.wav"}) {
        // This has to be asked separately, because reading the bytes follows a link and would not
        // show whether one is still in place.
        EXPECT_FALSE(fs::is_symlink(tmp / "bank" / name)) << name;
        EXPECT_EQ(testing::file_bytes(tmp / "bank" / name), testing::file_bytes(tmp / "api" / name)) << name;
    }
}

TEST(MicroCli, AFailureWhileWritingExitsWithStatus1) {
    TempFolder tmp;
    std::ofstream(tmp / "plain").put('x');
    auto r = testing::run_command(kExe, {"--count", "2", "--seed", "1", "--out", (tmp / "plain" / "sub").string()},
                                  tmp.path());
    // Status 1 marks a failure during the work, as opposed to 2 for a wrong command line, and the
    // summary is not printed.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("tovra_micro: error: "), std::string::npos) << r.err;

    // A folder in the place of the first file makes the write itself fail, and the message must
    // then name that file.
    fs::create_directories(tmp / "blocked" / "1mc.wav");
    r = testing::run_command(kExe, {"--count", "2", "--seed", "1", "--out", (tmp / "blocked").string()}, tmp.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("1mc.wav"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tovra::micro

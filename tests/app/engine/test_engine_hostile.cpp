// What the engine does with files, folders and outputs that are against it: a
// hostile file gives its one line (one line whatever its name holds) and costs
// nothing else, one bad player never silences the others, and an output that
// cannot be set up only fails a start.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/tonal_files.hpp"
#include "tests/app/engine/engine_fixtures.hpp"
#include "tests/audio/voices/voice_fixtures.hpp"
#include "tests/support/hang_guard.hpp"
#include "tests/support/hostile_names.hpp"

namespace fs = std::filesystem;

namespace tovra::testing {
namespace {

// A float WAV whose samples are finite but near the largest float: loud enough
// to overflow any sum they take part in.
void write_huge(const fs::path& p, float sign_step = -1.0f) {
    std::vector<float> v(4410);
    float s = 3.0e38f;
    for (float& x : v) {
        x = s;
        s *= sign_step;
    }
    write_sound(p, v, 1, 44100);
}

struct Hostile {
    const char* name;
    void (*make)(const fs::path&);
    const char* reason;           // the end of its line; nullptr: it loads
    const char* shown = nullptr;  // the name as its line shows it, when not `name` itself
};

void make_fifo(const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }
void make_slow(const fs::path& p) { write_sound(p, ramp(600), 1, 1); }

const Hostile kHostile[] = {
    {"huge.wav", [](const fs::path& p) { write_huge(p); }, nullptr},
    {"fifo.wav", make_fifo, "not a regular file"},
    {"cut.aiff",
     [](const fs::path& p) {
         write_sound(p, ramp(10000), 1, 44100, SF_FORMAT_AIFF | SF_FORMAT_PCM_16);
         fs::resize_file(p, fs::file_size(p) / 2);
     },
     "file is truncated"},
    // Eleven minutes declared in the header, the data a hole.
    {"crafted.wav",
     [](const fs::path& p) {
         write_sound(p, {0.0f}, 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
         const std::uint32_t data_bytes = 11u * 60u * 44100u * 2u;
         const std::uint32_t riff = 36u + data_bytes;
         std::fstream f(p, std::ios::in | std::ios::out | std::ios::binary);
         f.seekp(4);
         f.write(reinterpret_cast<const char*>(&riff), 4);
         f.seekp(40);
         f.write(reinterpret_cast<const char*>(&data_bytes), 4);
         f.close();
         fs::resize_file(p, 44u + data_bytes);
     },
     "file too long (over 10 minutes)"},
    {"zero.wav", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
    // 1,244 bytes that resampled would hold ten minutes of sound.
    {"slow.wav", make_slow, "sample rate 1 Hz is below 8000 Hz"},
    {"slowest.wav", [](const fs::path& p) { write_sound(p, ramp(600), 1, 8000); }, nullptr},
    // Names that would drive the terminal: each line stays one line, with the
    // name's control characters and stray bytes written out.
    {"two\nlines.wav", make_fifo, "not a regular file", "two\\nlines.wav"},
    {"\x1b[31mred.wav", make_slow, "sample rate 1 Hz is below 8000 Hz", "\\x1b[31mred.wav"},
    {"tab\tcr\rdel\x7f.wav", make_fifo, "not a regular file", "tab\\tcr\\rdel\\x7f.wav"},
    {"\xc2\x9b" "2Jcsi.wav", make_slow, "sample rate 1 Hz is below 8000 Hz", "\\u009b2Jcsi.wav"},
    {"bad\xff\x9b.wav", make_fifo, "not a regular file", "bad\\xff\\x9b.wav"},
    {"音 ok.wav", make_slow, "sample rate 1 Hz is below 8000 Hz"},
};

// The path of a hostile file in `folder` as its console line shows it.
std::string shown_path(const fs::path& folder, const Hostile& h) {
    return folder.string() + "/" + (h.shown != nullptr ? h.shown : h.name);
}

std::vector<std::string> expected_lines(const std::string& head, const fs::path& folder) {
    std::vector<const Hostile*> by_name;
    for (const Hostile& h : kHostile) by_name.push_back(&h);
    std::sort(by_name.begin(), by_name.end(),
              [](const Hostile* a, const Hostile* b) { return std::string(a->name) < b->name; });
    std::vector<std::string> lines;
    for (const Hostile* h : by_name) {
        if (h->reason != nullptr) lines.push_back(head + shown_path(folder, *h) + ": " + h->reason);
    }
    return lines;
}

bool sounds(const std::vector<float>& block) {
    float peak = 0.0f;
    for (float v : block) {
        if (!std::isfinite(v)) return false;
        peak = std::max(peak, std::fabs(v));
    }
    return peak > 0.01f;
}

TEST(HostileFiles, EachGivesItsLineLosesNothingElseAndTheEngineStillSounds) {
    EngineDirs dirs;
    const fs::path tone = write_tonal(dirs.out("1a.wav"));
    write_tonal(dirs.skip("good.wav"));
    write_tonal(dirs.micro("good.wav"));
    for (const Hostile& h : kHostile) {
        for (const fs::path& p : {dirs.out(h.name), dirs.skip(h.name), dirs.micro(h.name)}) h.make(p);
    }
    std::size_t loading = 1;  // good.wav
    for (const Hostile& h : kHostile) loading += h.reason == nullptr ? 1 : 0;

    // A FIFO opened for reading would block for good: fail instead of hanging.
    const HangGuard guard(std::chrono::seconds(60), "loading the hostile files");
    ::testing::internal::CaptureStdout();
    FakeEngine e(dirs.folders(), quiet_options());
    std::vector<std::string> got = lines_of(::testing::internal::GetCapturedStdout());
    std::vector<std::string> want = expected_lines("[skip] errore caricando ", dirs.folders().skip_folder);
    for (std::string& line : expected_lines("[micro] errore caricamento ", dirs.folders().micro_folder)) {
        want.push_back(std::move(line));
    }
    EXPECT_EQ(got, want);
    EXPECT_EQ(e->skip().samples().size(), loading);
    EXPECT_EQ(e->pulse().samples().size(), loading);

    // A new voice on each of them: the player's own line, and a silent player.
    Rng ui(3);
    for (const Hostile& h : kHostile) {
        ::testing::internal::CaptureStdout();
        e->create_player(dirs.out(h.name), ui);
        got = lines_of(::testing::internal::GetCapturedStdout());
        if (h.reason == nullptr) {
            EXPECT_TRUE(got.empty()) << h.name << ": " << got.front();
        } else {
            EXPECT_EQ(got, std::vector<std::string>{"[loader] errore: " + shown_path(dirs.folders().sample_folder, h) +
                                                    ": " + h.reason});
        }
    }

    // The engine still plays, with every hostile player in it and after they go.
    const std::size_t good = e->create_player(tone, ui);
    for (std::size_t i = 0; i <= good; ++i) e->set_player_clock_div(static_cast<long long>(i), 8);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(e->start());
    // A start reloads the CD-skip folder, with the same lines.
    EXPECT_EQ(lines_of(::testing::internal::GetCapturedStdout()),
              expected_lines("[skip] errore caricando ", dirs.folders().skip_folder));
    for (int k = 0; k < 20; ++k) {
        for (float v : e.block()) ASSERT_TRUE(std::isfinite(v));
    }
    while (e->player_count() > 1) e->remove_player(0);
    bool heard = false;
    for (int k = 0; k < 200 && !heard; ++k) heard = sounds(e.block());
    EXPECT_TRUE(heard);
}

// A data folder whose name would drive the terminal: every line about it (the
// CD-skip voice's and the tonal listing of folders that are plain files, the
// archetype map that is a folder) is one line that shows the name written out.
TEST(HostileFiles, ADataFolderNamedToDriveTheTerminalGivesOneLineEach) {
    TempFolder tmp;
    const fs::path root = tmp / kHostileFolder.name;
    const std::string shown = tmp.path().string() + "/" + kHostileFolder.shown;
    const DataFolders folders{root, root / "out", root / "skip_out", root / "micro_out"};
    fs::create_directories(root);
    std::ofstream(folders.sample_folder) << "x";
    std::ofstream(folders.skip_folder) << "x";
    ::testing::internal::CaptureStdout();
    { FakeEngine e(folders, quiet_options()); }
    const std::vector<std::string> got = lines_of(::testing::internal::GetCapturedStdout());

    const std::vector<std::pair<std::string, std::string>> want = {
        {"[skip] errore listing folder: ", shown + "/skip_out"},
        {"[refresh_files] errore listing folder: ", shown + "/out"},
    };
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].rfind(want[i].first, 0), 0u) << got[i];
        EXPECT_NE(got[i].find(want[i].second), std::string::npos) << got[i];
    }

    fs::create_directories(root / "tonal" / ".archetypes.json");
    ::testing::internal::CaptureStdout();
    load_archetypes(root / "tonal");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[!] errore lettura archetypes.json: " + shown + "/tonal/.archetypes.json: not a regular file\n");
}

// Two engines alike in every draw, but for one player: a file of near-largest
// floats at gain 2 (every sample it renders overflows to infinity) in one, a
// silent file of the same length in the other.
struct BadPlayerTwins {
    EngineDirs bad_dirs, twin_dirs;
    FakeEngine bad, twin;
    BadPlayerTwins()
        : bad((write_tonal(bad_dirs.out("1a.wav")), bad_dirs.folders()), quiet_options()),
          twin((write_tonal(twin_dirs.out("1a.wav")), twin_dirs.folders()), quiet_options()) {
        write_huge(bad_dirs.out("huge.wav"), 1.0f);
        write_dc(twin_dirs.out("huge.wav"), 4410, 0.0f);
        for (FakeEngine* e : {&bad, &twin}) {
            const EngineDirs& d = e == &bad ? bad_dirs : twin_dirs;
            Rng ui(5);
            (*e)->create_player(d.out("1a.wav"), ui);
            (*e)->create_player(d.out("huge.wav"), ui);
            for (long long i : {0, 1}) (*e)->set_player_clock_div(i, 8);
            (*e)->set_player_gain(1, 2.0);
        }
    }
};

bool state_finite(const TubeWarmth& w) {
    for (auto state : {w.prevmed(), w.prevout(), w.dc_x1(), w.dc_y1()}) {
        for (double v : state) {
            if (!std::isfinite(v)) return false;
        }
    }
    return true;
}

TEST(HostileFiles, OneBadPlayerNeverSilencesTheRest) {
    BadPlayerTwins t;
    ASSERT_TRUE(t.bad->start());
    ASSERT_TRUE(t.twin->start());
    // The bad player drops out of every sample it would overflow; the mix is
    // exactly the one without it, and the master bus keeps a finite state.
    bool heard = false;
    for (int k = 0; k < 100; ++k) {
        const auto out = t.bad.block();
        ASSERT_EQ(out, t.twin.block()) << "block " << k;
        heard = heard || sounds(out);
    }
    EXPECT_TRUE(heard);
    EXPECT_TRUE(state_finite(t.bad->warmth()));

    // Gone, or after OFF and ON, nothing of it stays behind.
    t.bad->remove_player(1);
    t.twin->remove_player(1);
    t.bad->stop();
    t.twin->stop();
    ASSERT_TRUE(t.bad->start());
    ASSERT_TRUE(t.twin->start());
    for (int k = 0; k < 20; ++k) ASSERT_EQ(t.bad.block(), t.twin.block()) << "block " << k;
}

// The bytes a file of `frames` frames takes as a stereo float Sample.
constexpr std::size_t sample_bytes(std::size_t frames) { return frames * 2 * sizeof(float); }

TEST(HostileFiles, SoundInMemoryStaysWithinItsBudget) {
    EngineDirs dirs;
    const fs::path tone = write_tonal(dirs.out("1a.wav"));
    const fs::path longer = write_dc(dirs.out("2a.wav"), 200000, 0.2f);
    write_dc(dirs.skip("1sk.wav"), 26460, 0.1f);
    write_dc(dirs.skip("2sk.wav"), 26460, 0.1f);
    write_dc(dirs.micro("1mc.wav"), 8820, 0.1f);
    const std::size_t voices = 2 * sample_bytes(26460) + sample_bytes(8820);
    const std::size_t one_tone = sample_bytes(SAMPLE_DUR_SMP);

    // Room for the voices and two tonal players, not three.
    SoundBudget budget(voices + 2 * one_tone + 100000);
    EngineOptions options = quiet_options();
    options.sound_budget = &budget;
    {
        FakeEngine e(dirs.folders(), options);
        EXPECT_EQ(budget.used(), voices);
        Rng ui(3);
        e->create_player(tone, ui);
        e->create_player(tone, ui);
        EXPECT_EQ(budget.used(), voices + 2 * one_tone);

        const std::string refused = ": over the 2 MiB budget for sound in memory";
        ::testing::internal::CaptureStdout();
        e->create_player(tone, ui);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[loader] errore: " + tone.string() + refused + "\n");
        EXPECT_FALSE(e->player_at(2)->has_sample()) << "a third player is made, silent";

        // A bigger file into a player that has one: refused, and it keeps what it had.
        const SamplePtr before = e->player_at(0)->sample();
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(e->player_at(0)->load_file(longer, ui));
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[loader] errore: " + longer.string() + refused + "\n");
        EXPECT_EQ(e->player_at(0)->sample(), before);
        EXPECT_EQ(budget.used(), voices + 2 * one_tone);

        // A player that goes gives its sound back; a start reloads the CD-skip
        // voice within the same room.
        e->remove_player(1);
        e->reclaim();
        EXPECT_EQ(budget.used(), voices + one_tone);
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(e->start());
        e->set_output_device(1);
        e->create_player(tone, ui);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(budget.used(), voices + 2 * one_tone);
    }
    EXPECT_EQ(budget.used(), 0u) << "everything is given back with the engine";

    // Both voices take from the same budget, file by file, in name order.
    SoundBudget small(sample_bytes(26460) + sample_bytes(8820));
    options.sound_budget = &small;
    ::testing::internal::CaptureStdout();
    {
        FakeEngine e(dirs.folders(), options);
        EXPECT_EQ(e->skip().samples().size(), 1u);
        EXPECT_EQ(e->pulse().samples().size(), 1u);
    }
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "[skip] errore caricando " + dirs.skip("2sk.wav").string() +
                                                            ": over the 282240 byte budget for sound in memory\n");
}

TEST(HostileOutput, AnOutputThatCannotBeSetUpOnlyFailsTheStart) {
    EngineDirs dirs;
    write_tonal(dirs.out("1a.wav"));
    const OutputFactory broken = []() -> std::unique_ptr<AudioOutput> {
        throw AudioError("PortAudio initialisation: no sound system here");
    };
    ::testing::internal::CaptureStdout();
    Engine e(dirs.folders(), broken, quiet_options());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "[audio] errore: PortAudio initialisation: no sound system here\n");
    EXPECT_TRUE(e.output_devices().empty());
    EXPECT_EQ(e.files()->size(), 1u);

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            e.start();
            ADD_FAILURE() << "a start without output succeeded";
        } catch (const AudioError& err) {
            EXPECT_STREQ(err.what(), "PortAudio initialisation: no sound system here");
        }
        EXPECT_FALSE(e.running());
        EXPECT_FALSE(e.has_stream());
    }
}

}  // namespace
}  // namespace tovra::testing

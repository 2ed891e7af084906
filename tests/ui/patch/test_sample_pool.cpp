// The sample pool: layout at the narrowest and the default width with a bank
// of 200 names, the suffix filter and the sort, icons and their hit test, the
// two messages and the line of a folder that cannot be listed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/audio/voices/voice_fixtures.hpp"
#include "tests/support/hostile_names.hpp"
#include "tests/support/temp_folder.hpp"
#include "ui/patch/pixel_pattern.hpp"
#include "ui/patch/sample_pool.hpp"
#include "ui/recording_canvas.hpp"
#include "ui/visual_random.hpp"

namespace tovra::testing {
namespace {

namespace fs = std::filesystem;
using Item = ui::RecordingCanvas::Item;

void touch(const fs::path& p) { std::ofstream(p) << "x"; }

// A bank of 200 names as the tonal generator writes them: 1a.wav .. 200a.wav.
std::vector<std::string> bank(const fs::path& folder) {
    std::vector<std::string> names;
    for (int i = 1; i <= 200; ++i) {
        names.push_back(std::to_string(i) + "a.wav");
        touch(folder / names.back());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SamplePool, LayoutByWidth) {
    struct Case {
        int cw;
        std::size_t n;
        int cols, rows;
        std::size_t shown;
    };
    const std::vector<Case> cases = {
        {900, 200, 43, 4, 172},  {1200, 200, 58, 4, 200}, {1440, 200, 70, 3, 200},
        {1200, 1, 58, 1, 1},     {1200, 0, 58, 1, 0},     {1200, 117, 58, 3, 117},
        {50, 5, 1, 4, 4},        {0, 3, 1, 3, 3},  // a canvas too narrow still has one column
    };
    for (const Case& c : cases) {
        const ui::PoolLayout l = ui::pool_layout(c.cw, c.n);
        EXPECT_EQ(l.cols, c.cols) << c.cw << " " << c.n;
        EXPECT_EQ(l.rows, c.rows) << c.cw << " " << c.n;
        EXPECT_EQ(l.shown, c.shown) << c.cw << " " << c.n;
    }
}

TEST(SamplePool, TwoHundredNamesAtTheNarrowestWidth) {
    ui::set_hash_salt_for_testing(31);
    TempFolder dir;
    const auto names = bank(dir.path());
    ui::RecordingCanvas canvas;
    const auto icons = ui::build_sample_pool(canvas, dir.path(), 900);
    ASSERT_EQ(icons.size(), 172u);
    EXPECT_EQ(names.front(), "100a.wav");  // code-point order
    EXPECT_EQ(icons.front().path, dir.path() / "100a.wav");
    EXPECT_EQ(icons.front().x, 20);
    EXPECT_EQ(icons.front().y, 10);
    EXPECT_EQ(icons.front().sz, 16);
    EXPECT_EQ(icons[43].x, 20);
    EXPECT_EQ(icons[43].y, 30);
    EXPECT_EQ(icons.back().x, 20 + 42 * 20);
    EXPECT_EQ(icons.back().y + icons.back().sz, 86) << "the fourth row ends at y 86";
    // The 28 names last in order get no icon: 75a.wav to 9a.wav.
    EXPECT_EQ(names[172], "75a.wav");
    EXPECT_EQ(names.back(), "9a.wav");
    for (std::size_t i = 0; i < icons.size(); ++i) EXPECT_EQ(icons[i].path.filename(), names[i]);

    // Icon 0: its frame, then its in-grid pattern cells, all tagged twice.
    const auto mine = canvas.with_tag("pool_0");
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(mine[0]->coords, (std::vector<double>{19, 9, 37, 27}));
    EXPECT_EQ(mine[0]->opts.width, 0.5);
    EXPECT_EQ(mine[0]->opts.fill, "");
    const ui::PixelPattern p = ui::qr_for_path((dir.path() / "100a.wav").string(), 4);
    std::vector<ui::PatternCell> in_grid;
    for (const auto& c : p.cells)
        if (c.row >= 0 && c.row < 4 && c.col >= 0 && c.col < 4) in_grid.push_back(c);
    ASSERT_EQ(mine.size(), in_grid.size() + 1);
    for (std::size_t k = 0; k < in_grid.size(); ++k) {
        const Item& it = *mine[k + 1];
        const double x = 20 + 4 * in_grid[k].col;
        const double y = 10 + 4 * in_grid[k].row;
        EXPECT_EQ(it.coords, (std::vector<double>{x, y, x + 3.5, y + 3.5}));
        EXPECT_EQ(it.opts.fill, in_grid[k].kind == 'k' ? "#1c1c1c" : std::string(p.accent));
        EXPECT_TRUE(it.has_tag("samplepool"));
    }
    EXPECT_EQ(canvas.count("samplepool"), canvas.items().size());
}

TEST(SamplePool, AllOfTheBankAtTheDefaultWidthAndTheHitTest) {
    TempFolder dir;
    bank(dir.path());
    ui::RecordingCanvas canvas;
    const auto icons = ui::build_sample_pool(canvas, dir.path(), 1200);
    ASSERT_EQ(icons.size(), 200u);
    EXPECT_EQ(icons[58].y, 30);
    EXPECT_EQ(icons.back().y, 70);
    EXPECT_EQ(icons.back().x, 20 + 20 * (200 - 3 * 58 - 1)) << "the last row partly filled";

    struct Hit {
        double x, y;
        const ui::PoolIcon* icon;
    };
    const std::vector<Hit> hits = {
        {20, 10, &icons[0]},  {36, 26, &icons[0]},   // edges included
        {37, 10, nullptr},    {19, 10, nullptr},     // the frame line is not part of the square
        {38, 18, nullptr},                           // the gap between icons
        {40, 10, &icons[1]},  {20, 30, &icons[58]},  {1160, 26, &icons[57]},
        {20 + 20 * 26, 70, nullptr},                 // past the last icon of the partial row
        {300, 300, nullptr},
    };
    for (const Hit& h : hits) EXPECT_EQ(ui::pool_icon_hit_test(icons, h.x, h.y), h.icon) << h.x << "," << h.y;
    EXPECT_EQ(ui::pool_icon_hit_test({}, 20, 10), nullptr);
}

TEST(SamplePool, SuffixFilterAndCodePointOrder) {
    TempFolder dir;
    for (const char* name : {"b.WAV", "a.flac", "c.AIFF", "d.aif", ".archetypes.json", "notes.txt", "Z.wav", "e.wav.bak",
                             ".wav"}) {
        touch(dir / name);
    }
    fs::create_directory(dir / "sub.wav");  // entries are not tested for being files
    EXPECT_EQ(ui::pool_names(dir.path()),
              (std::vector<std::string>{".wav", "Z.wav", "a.flac", "b.WAV", "c.AIFF", "d.aif", "sub.wav"}));
}

TEST(SamplePool, MessagesForAMissingOrEmptyFolder) {
    TempFolder dir;
    struct Case {
        fs::path folder;
        std::string text;
    };
    touch(dir / "plain");
    fs::create_directory(dir / "empty");
    touch(dir / "empty" / ".archetypes.json");
    // A folder name that looks like a script stays text; one that would drive
    // a terminal is drawn as it is (only console lines write it out).
    const fs::path odd = dir / "a [b] {c} $d";
    const fs::path hostile = dir / kHostileFolder.name;
    fs::create_directory(hostile);
    const std::vector<Case> cases = {
        {odd, "sample dir mancante: " + odd.string() + ". esegui tovra_polybuffer e tovra_cd_skip"},
        {hostile / "gone",
         "sample dir mancante: " + (hostile / "gone").string() + ". esegui tovra_polybuffer e tovra_cd_skip"},
        {hostile, "nessun sample in " + hostile.string()},
        {dir / "plain", "sample dir mancante: " + (dir / "plain").string() + ". esegui tovra_polybuffer e tovra_cd_skip"},
        {dir / "empty", "nessun sample in " + (dir / "empty").string()},
    };
    for (const Case& c : cases) {
        ui::RecordingCanvas canvas;
        ::testing::internal::CaptureStdout();
        const auto icons = ui::build_sample_pool(canvas, c.folder, 1201);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
        EXPECT_TRUE(icons.empty());
        ASSERT_EQ(canvas.items().size(), 1u);
        const Item& msg = canvas.items().front();
        EXPECT_EQ(msg.type, ui::ItemType::Text);
        EXPECT_EQ(msg.opts.text, c.text);
        // Centred on 600.5, on the whole pixel a full repaint puts it on
        // (which one depends on its width: see the text position rule).
        ASSERT_EQ(msg.coords.size(), 2u);
        EXPECT_EQ(std::abs(msg.coords[0] - 600.5), 0.5);
        EXPECT_EQ(msg.coords[1], 30);
        EXPECT_EQ(msg.opts.fill, "#8b4a35");
        EXPECT_EQ(msg.opts.anchor, "c");
        EXPECT_EQ(msg.opts.font, (ui::Font{"Monaco", 11, false}));
        EXPECT_TRUE(msg.has_tag("samplepool"));
    }
}

TEST(SamplePool, AFolderThatCannotBeListedGivesTheLine) {
    TempFolder dir;
    // A name too long for the file system: testing it fails.
    const fs::path too_long = dir / std::string(300, 'x');
    ui::RecordingCanvas canvas;
    ::testing::internal::CaptureStdout();
    const auto icons = ui::build_sample_pool(canvas, too_long, 1200);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(icons.empty());
    EXPECT_TRUE(canvas.items().empty()) << "nothing drawn";
    ASSERT_EQ(lines_of(out).size(), 1u) << out;
    EXPECT_EQ(out.rfind("[sample_pool] errore listdir: ", 0), 0u) << out;

    // The same under a name that would drive the terminal: still one line,
    // the name written out.
    ::testing::internal::CaptureStdout();
    ui::build_sample_pool(canvas, dir / (kHostileFolder.name + std::string(300, 'x')), 1200);
    const std::string hostile = ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(lines_of(hostile).size(), 1u) << hostile;
    EXPECT_EQ(hostile.rfind("[sample_pool] errore listdir: ", 0), 0u) << hostile;
    EXPECT_NE(hostile.find(dir.path().string() + "/" + kHostileFolder.shown + "xxx"), std::string::npos) << hostile;

    // A folder that exists but cannot be read.
    fs::create_directory(dir / "locked");
    touch(dir / "locked" / "1a.wav");
    const auto run = run_with_unlistable_folder(dir / "locked", [&] {
        ui::RecordingCanvas c;
        const auto got = ui::build_sample_pool(c, dir / "locked", 1200);
        return static_cast<int>(got.size() + c.items().size());
    });
    if (!run) GTEST_SKIP() << "cannot make a folder unlistable here";
    EXPECT_EQ(run->exit_code, 0);
    const auto lines = lines_of(run->output);
    ASSERT_EQ(lines.size(), 1u) << run->output;
    EXPECT_EQ(lines[0].rfind("[sample_pool] errore listdir: ", 0), 0u) << lines[0];
}

TEST(SamplePool, TheSamePathGivesTheSameIcon) {
    TempFolder dir;
    touch(dir / "1a.wav");
    touch(dir / "2a.wav");
    ui::RecordingCanvas a, b;
    ui::build_sample_pool(a, dir.path(), 1200);
    ui::build_sample_pool(b, dir.path(), 1200);
    ASSERT_EQ(a.items().size(), b.items().size());
    for (std::size_t k = 0; k < a.items().size(); ++k) {
        EXPECT_EQ(a.items()[k].coords, b.items()[k].coords);
        EXPECT_EQ(a.items()[k].opts.fill, b.items()[k].opts.fill);
    }
}

}  // namespace
}  // namespace tovra::testing

#pragma once
// A real engine on the fake output with a few players loaded from a small
// file, the recording canvas and the window context, for the patch objects.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/support/item_box.hpp"
#include "tests/ui/support/ui_fixture.hpp"
#include "ui/patch/player_stack.hpp"
#include "ui/visual_random.hpp"

namespace tovra::testing {

class PatchTest : public ::testing::Test {
protected:
    PatchTest() {
        ui::set_hash_salt_for_testing(0xF16);
        file = write_dc(f.dirs.out("1a.wav"), 50000, 0.5f);
    }

    // Adds an engine player; returns its index.
    std::size_t add_player() { return f.engine->create_player(file, f.rng); }
    std::shared_ptr<Player> player(std::size_t i) const { return f.engine->player_at(static_cast<long long>(i)); }
    std::unique_ptr<ui::PlayerStack> figure(std::size_t idx, double cx, double cy) {
        return std::make_unique<ui::PlayerStack>(f.ctx, idx, cx, cy);
    }
    std::vector<const ui::RecordingCanvas::Item*> items(const std::string& tag) const {
        return f.canvas.with_tag(tag);
    }

    UiFixture f;
    std::filesystem::path file;
};

// Coordinates written in place, to compare with an item's: v({10, 20, 30, 40}).
inline std::vector<double> v(std::initializer_list<double> xs) { return xs; }

}  // namespace tovra::testing

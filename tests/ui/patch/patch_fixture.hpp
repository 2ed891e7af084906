#pragma once
// A real engine on the fake output with a few players loaded from a small
// file, the recording canvas and the window context, for the patch objects.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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

// Centre of an item's bounding box (the first four coordinates).
inline ui::Point box_centre(const ui::RecordingCanvas::Item& it) {
    return {(it.coords.at(0) + it.coords.at(2)) / 2.0, (it.coords.at(1) + it.coords.at(3)) / 2.0};
}
// Half the width of an item's bounding box.
inline double box_radius(const ui::RecordingCanvas::Item& it) { return (it.coords.at(2) - it.coords.at(0)) / 2.0; }

// A canvas that fails (as the toolkit would) from its n-th creation on and
// otherwise records, for tests of what a failure leaves behind.
class FailingCanvas final : public ui::Canvas {
public:
    explicit FailingCanvas(ui::RecordingCanvas& inner) : inner_(inner) {}
    using Canvas::coords;
    long fail_from = -1;        // creations before the first failure; -1: never fail
    bool fail_updates = false;  // coords and itemconfigure fail too
    ui::ItemId create(ui::ItemType t, std::span<const double> xy, const ui::ItemOptions& o) override {
        if (fail_from >= 0 && created_ >= fail_from) throw ui::TkError("invalid command name \".c\"");
        ++created_;
        return inner_.create(t, xy, o);
    }
    void coords(ui::ItemId id, std::span<const double> xy) override {
        if (fail_updates) throw ui::TkError("invalid command name \".c\"");
        inner_.coords(id, xy);
    }
    void itemconfigure(ui::ItemId id, const ui::ItemOptions& o) override {
        if (fail_updates) throw ui::TkError("invalid command name \".c\"");
        inner_.itemconfigure(id, o);
    }
    void itemconfigure(std::string_view tag, const ui::ItemOptions& o) override { inner_.itemconfigure(tag, o); }
    void move(ui::ItemId id, double dx, double dy) override { inner_.move(id, dx, dy); }
    void move(std::string_view tag, double dx, double dy) override { inner_.move(tag, dx, dy); }
    void erase(ui::ItemId id) override { inner_.erase(id); }
    void erase(std::string_view tag) override { inner_.erase(tag); }
    void lower(std::string_view tag) override { inner_.lower(tag); }

private:
    ui::RecordingCanvas& inner_;
    long created_ = 0;
};

}  // namespace tovra::testing

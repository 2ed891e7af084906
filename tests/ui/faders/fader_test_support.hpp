#pragma once
// Faders on a recording canvas, and a canvas that fails on demand for the
// error-policy tests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/support/ui_fixture.hpp"
#include "ui/faders/fader.hpp"
#include "ui/recording_canvas.hpp"

namespace tovra::testing {

using ui::Fader;
using ui::FaderGeom;
using ui::ItemId;
using ui::ItemType;
using Item = ui::RecordingCanvas::Item;

class FaderTest : public ::testing::Test, public UiFixture {
protected:
    std::unique_ptr<Fader> make(const std::string& kind, FaderGeom geom, double value = 0.5,
                                const std::string& key = "k") {
        return std::make_unique<Fader>(ctx, key, kind, std::move(geom), value);
    }
    // The fader's items, bottom to top.
    std::vector<const Item*> items_of(const Fader& f) const { return canvas.with_tag(f.tag()); }
    const std::vector<double>& marker_coords(const Fader& f) const { return canvas.at(f.marker_ids().at(0)).coords; }
};

inline void expect_coords(const std::vector<double>& got, const std::vector<double>& want, double tol = 1e-9,
                          const std::string& what = "") {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " coordinate " << i;
}

// Records like RecordingCanvas; coords and itemconfigure of one item run a
// hook first, which may throw.
class FailingCanvas final : public ui::Canvas {
public:
    using Canvas::coords;
    ui::RecordingCanvas rec;
    std::function<void(ItemId)> before_coords;
    std::function<void(ItemId)> before_config;

    ItemId create(ItemType t, std::span<const double> xy, const ui::ItemOptions& o) override { return rec.create(t, xy, o); }
    void coords(ItemId id, std::span<const double> xy) override {
        if (before_coords) before_coords(id);
        rec.coords(id, xy);
    }
    void itemconfigure(ItemId id, const ui::ItemOptions& o) override {
        if (before_config) before_config(id);
        rec.itemconfigure(id, o);
    }
    void itemconfigure(std::string_view tag, const ui::ItemOptions& o) override { rec.itemconfigure(tag, o); }
    void move(ItemId id, double dx, double dy) override { rec.move(id, dx, dy); }
    void move(std::string_view tag, double dx, double dy) override { rec.move(tag, dx, dy); }
    void erase(ItemId id) override { rec.erase(id); }
    void erase(std::string_view tag) override { rec.erase(tag); }
    void lower(std::string_view tag) override { rec.lower(tag); }
};

}  // namespace tovra::testing

/*
 * Gives the fader tests a fixture that builds faders on a recording canvas and reads back what
 * they drew. A test makes a fader, changes its value, then compares the recorded coordinates.
 */
#pragma once
// Faders on a recording canvas.

#include <gtest/gtest.h>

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
    // Items are looked up by the fader's tag, so tests holding several faders at once give each
    // its own key.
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
    // A size mismatch returns from this helper only, before the loop can index past the end; the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " coordinate " << i;
}

}  // namespace tovra::testing

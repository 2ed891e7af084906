#pragma once
// A recording canvas that fails on demand: a test says which creates, coords
// or deletes fail and with which error, to show who catches what.

#include <exception>
#include <functional>
#include <span>
#include <string_view>

#include "ui/recording_canvas.hpp"

namespace tovra::testing {

class FailingCanvas final : public ui::Canvas {
public:
    ui::RecordingCanvas inner;
    // Each returns true where the call must fail; unset: never.
    std::function<bool(ui::ItemType, std::span<const double>)> fail_create;
    std::function<bool(ui::ItemId)> fail_coords;
    std::function<bool(std::string_view)> fail_erase_tag;
    // What a failing call throws.
    std::function<void()> raise = [] { throw ui::TkError("invalid command name \".c\""); };

    using Canvas::coords;
    ui::ItemId create(ui::ItemType t, std::span<const double> xy, const ui::ItemOptions& o) override {
        if (fail_create && fail_create(t, xy)) raise();
        return inner.create(t, xy, o);
    }
    void coords(ui::ItemId id, std::span<const double> xy) override {
        if (fail_coords && fail_coords(id)) raise();
        inner.coords(id, xy);
    }
    void itemconfigure(ui::ItemId id, const ui::ItemOptions& o) override { inner.itemconfigure(id, o); }
    void itemconfigure(std::string_view tag, const ui::ItemOptions& o) override { inner.itemconfigure(tag, o); }
    void move(ui::ItemId id, double dx, double dy) override { inner.move(id, dx, dy); }
    void move(std::string_view tag, double dx, double dy) override { inner.move(tag, dx, dy); }
    void erase(ui::ItemId id) override { inner.erase(id); }
    void erase(std::string_view tag) override {
        if (fail_erase_tag && fail_erase_tag(tag)) raise();
        inner.erase(tag);
    }
    void lower(std::string_view tag) override { inner.lower(tag); }
};

}  // namespace tovra::testing

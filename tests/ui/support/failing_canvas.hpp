#pragma once
// A canvas that fails on demand, for tests of who catches which error and of
// what a failure leaves behind. It records every call that gets through into
// a RecordingCanvas (its own, or one the test hands it); a hook set for a call
// runs first and may throw, in which case the call records nothing.

#include <functional>
#include <span>
#include <string_view>

#include "ui/recording_canvas.hpp"

namespace tovra::testing {

// Throws what the toolkit throws for a canvas that is gone.
[[noreturn]] inline void throw_toolkit_error() { throw ui::TkError("invalid command name \".c\""); }

class FailingCanvas final : public ui::Canvas {
    ui::RecordingCanvas own_;  // unused when recording into a canvas of the test

public:
    FailingCanvas() : rec(own_) {}
    explicit FailingCanvas(ui::RecordingCanvas& into) : rec(into) {}
    FailingCanvas(const FailingCanvas&) = delete;
    FailingCanvas& operator=(const FailingCanvas&) = delete;

    ui::RecordingCanvas& rec;  // what got through

    // Run before the call of the same name; unset: the call goes through.
    std::function<void(ui::ItemType, std::span<const double>)> before_create;
    std::function<void(ui::ItemId)> before_coords;
    std::function<void(ui::ItemId)> before_config;     // itemconfigure of one item
    std::function<void(std::string_view)> before_erase_tag;
    std::function<void(ui::ItemId)> before_raise;

    // A create hook that fails from the n-th creation (counted from 0) on.
    static std::function<void(ui::ItemType, std::span<const double>)> fail_from_creation(long n) {
        return [n, made = 0L](ui::ItemType, std::span<const double>) mutable {
            if (made >= n) throw_toolkit_error();
            ++made;
        };
    }

    using Canvas::coords;
    void coords(ui::ItemId id, std::span<const double> xy) override {
        if (before_coords) before_coords(id);
        rec.coords(id, xy);
    }
    void itemconfigure(ui::ItemId id, const ui::ItemOptions& o) override {
        if (before_config) before_config(id);
        rec.itemconfigure(id, o);
    }
    void itemconfigure(std::string_view tag, const ui::ItemOptions& o) override { rec.itemconfigure(tag, o); }
    void move(ui::ItemId id, double dx, double dy) override { rec.move(id, dx, dy); }
    void move(std::string_view tag, double dx, double dy) override { rec.move(tag, dx, dy); }
    void erase(ui::ItemId id) override { rec.erase(id); }
    void erase(std::string_view tag) override {
        if (before_erase_tag) before_erase_tag(tag);
        rec.erase(tag);
    }
    void lower_below(ui::ItemId id, ui::ItemId below) override { rec.lower_below(id, below); }
    void raise(ui::ItemId id) override {
        if (before_raise) before_raise(id);
        rec.raise(id);
    }
    bool is_topmost(ui::ItemId id) override { return rec.is_topmost(id); }
    std::optional<ui::TextSize> text_size(const ui::Font& f, std::string_view text) override {
        return rec.text_size(f, text);
    }

protected:
    void lower_items(std::string_view tag) override { rec.lower(tag); }
    ui::ItemId create_item(ui::ItemType t, std::span<const double> xy, const ui::ItemOptions& o) override {
        if (before_create) before_create(t, xy);
        return rec.create(t, xy, o);
    }
};

}  // namespace tovra::testing

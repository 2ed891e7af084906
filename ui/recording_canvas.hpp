#pragma once
// A canvas that keeps its items in memory, with the toolkit's semantics for
// tags, stacking, moves and deletes, so that drawing code can be tested
// without a display: what was created, where, with which options, in which
// stacking order.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.hpp"

namespace tovra::ui {

class RecordingCanvas final : public Canvas {
public:
    struct Item {
        ItemId id = 0;
        ItemType type = ItemType::Line;
        std::vector<double> coords;
        ItemOptions opts;
        bool has_tag(std::string_view t) const;
    };

    using Canvas::coords;

    void coords(ItemId id, std::span<const double> xy) override;
    void itemconfigure(ItemId id, const ItemOptions& opts) override;
    void itemconfigure(std::string_view tag, const ItemOptions& opts) override;
    void move(ItemId id, double dx, double dy) override;
    void move(std::string_view tag, double dx, double dy) override;
    void erase(ItemId id) override;
    void erase(std::string_view tag) override;
    void lower_below(ItemId id, ItemId below) override;
    void raise(ItemId id) override;
    bool is_topmost(ItemId id) override { return !items_.empty() && items_.back().id == id; }
    // A stand-in for the toolkit's layout, the same on every machine: each
    // character as wide as the font's size, a line twice that high.
    std::optional<TextSize> text_size(const Font& font, std::string_view text) override;

    // Every live item, bottom to top.
    const std::vector<Item>& items() const noexcept { return items_; }
    // The live items carrying a tag ("all": every item), bottom to top.
    std::vector<const Item*> with_tag(std::string_view tag) const;
    std::size_t count(std::string_view tag) const { return with_tag(tag).size(); }
    // The live item with this id, or nullptr.
    const Item* find(ItemId id) const;
    // The item with this id; throws std::out_of_range when it does not exist.
    const Item& at(ItemId id) const;
    // Stacking position of a live item (0 = lowest), or nullopt.
    std::optional<std::size_t> position(ItemId id) const;

    // Counts of calls since construction, for tests that check how much a
    // step redraws.
    struct Stats {
        std::size_t created = 0, deleted = 0, coords = 0, configured = 0, moved = 0, raised = 0, lowered = 0;
    };
    const Stats& stats() const noexcept { return stats_; }
    void reset_stats() noexcept { stats_ = {}; }

protected:
    ItemId create_item(ItemType type, std::span<const double> coords, const ItemOptions& opts) override;
    void lower_items(std::string_view tag) override;

private:
    static bool matches(const Item& it, std::string_view tag);
    Item* find_mut(ItemId id);

    std::vector<Item> items_;
    ItemId next_id_ = 1;
    Stats stats_;
};

}  // namespace tovra::ui

#pragma once
// The items one drawing step made, kept by id, so that the step can delete or
// raise exactly its own items. Going by id costs the same whatever else is on
// the canvas; a tag would make the toolkit look at every item.

#include <cstddef>
#include <span>
#include <vector>

#include "ui/canvas.hpp"

namespace tovra::ui {

class ItemGroup {
public:
    void add(ItemId id) { ids_.push_back(id); }
    // Deletes every item of the group and forgets it. If the toolkit fails
    // part-way, the items not yet deleted stay in the group and the error
    // passes on.
    void erase(Canvas& canvas) {
        std::size_t done = 0;
        try {
            for (; done < ids_.size(); ++done) canvas.erase(ids_[done]);
        } catch (...) {
            ids_.erase(ids_.begin(), ids_.begin() + static_cast<std::ptrdiff_t>(done));
            throw;
        }
        ids_.clear();
    }
    // Puts the group's items above every other item, keeping their order.
    void raise(Canvas& canvas) const {
        for (const ItemId id : ids_) canvas.raise(id);
    }
    // Forgets the items without touching the canvas (after it was cleared).
    void forget() noexcept { ids_.clear(); }
    std::span<const ItemId> ids() const noexcept { return ids_; }
    bool empty() const noexcept { return ids_.empty(); }

private:
    std::vector<ItemId> ids_;
};

}  // namespace tovra::ui

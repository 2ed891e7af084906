/*
 * Keeps the drawn items in one vector whose order is the stacking order, lowest first, so raising
 * and lowering are moves within it. Calls by id search for the item, calls by tag test every item,
 * and both edit the stored data in place. Item pointers given to callers point into that vector,
 * so creating, deleting or restacking items can leave them stale.
 */
#include "ui/recording_canvas.hpp"

#include <algorithm>
#include <stdexcept>

#include "ui/utf8.hpp"

namespace tovra::ui {

bool RecordingCanvas::Item::has_tag(std::string_view t) const {
    if (!opts.tags) return false;
    return std::find(opts.tags->begin(), opts.tags->end(), t) != opts.tags->end();
}

// "all" is recognised here and need not be stored as a tag, so it covers untagged items too.
bool RecordingCanvas::matches(const Item& it, std::string_view tag) {
    return tag == "all" || it.has_tag(tag);
}

ItemId RecordingCanvas::create_item(ItemType type, std::span<const double> xy, const ItemOptions& opts) {
    Item it;
    it.id = next_id_++;
    it.type = type;
    it.coords.assign(xy.begin(), xy.end());
    it.opts = opts;
    items_.push_back(std::move(it));
    ++stats_.created;
    return items_.back().id;
}

RecordingCanvas::Item* RecordingCanvas::find_mut(ItemId id) {
    // Test canvases hold few items, so a linear search is the honest model.
    for (Item& it : items_)
        if (it.id == id) return &it;
    return nullptr;
}

const RecordingCanvas::Item* RecordingCanvas::find(ItemId id) const {
    // The cast only lets both lookups share one search; find_mut itself changes nothing.
    return const_cast<RecordingCanvas*>(this)->find_mut(id);
}

const RecordingCanvas::Item& RecordingCanvas::at(ItemId id) const {
    const Item* it = find(id);
    if (!it) throw std::out_of_range("no canvas item " + std::to_string(id));
    return *it;
}

std::optional<std::size_t> RecordingCanvas::position(ItemId id) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].id == id) return i;
    return std::nullopt;
}

void RecordingCanvas::coords(ItemId id, std::span<const double> xy) {
    // Counted before the lookup, so a call for an unknown id still counts though it changes no
    // item.
    ++stats_.coords;
    if (Item* it = find_mut(id)) it->coords.assign(xy.begin(), xy.end());
}

void RecordingCanvas::itemconfigure(ItemId id, const ItemOptions& opts) {
    ++stats_.configured;
    if (Item* it = find_mut(id)) it->opts.merge(opts);
}

void RecordingCanvas::itemconfigure(std::string_view tag, const ItemOptions& opts) {
    ++stats_.configured;
    for (Item& it : items_)
        if (matches(it, tag)) it.opts.merge(opts);
}

namespace {
void shift(std::vector<double>& xy, double dx, double dy) {
    // Coordinates are x, y pairs; an odd value left at the end stays as it is.
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
        xy[i] += dx;
        xy[i + 1] += dy;
    }
}
}  // namespace

void RecordingCanvas::move(ItemId id, double dx, double dy) {
    ++stats_.moved;
    if (Item* it = find_mut(id)) shift(it->coords, dx, dy);
}

void RecordingCanvas::move(std::string_view tag, double dx, double dy) {
    ++stats_.moved;
    for (Item& it : items_)
        if (matches(it, tag)) shift(it.coords, dx, dy);
}

void RecordingCanvas::erase(ItemId id) {
    const auto before = items_.size();
    std::erase_if(items_, [id](const Item& it) { return it.id == id; });
    stats_.deleted += before - items_.size();
}

void RecordingCanvas::erase(std::string_view tag) {
    const auto before = items_.size();
    std::erase_if(items_, [tag](const Item& it) { return matches(it, tag); });
    // Adds the items removed, not the calls: a tag on three items adds 3, an unmatched one 0.
    stats_.deleted += before - items_.size();
}

void RecordingCanvas::lower_items(std::string_view tag) {
    // Stable, so the matching items and the rest each keep their order: A b C d, with the capitals
    // matching, becomes A C b d.
    std::stable_partition(items_.begin(), items_.end(), [tag](const Item& it) { return matches(it, tag); });
}

void RecordingCanvas::lower_below(ItemId id, ItemId below) {
    // A missing `below` throws even when `id` is missing too; a missing `id` alone does nothing.
    if (find(below) == nullptr) throw TkError("tagOrId \"" + std::to_string(below) + "\" doesn't match any items");
    const auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
    if (it == items_.end() || id == below) return;
    Item moved = std::move(*it);
    items_.erase(it);
    // Searched after the erase, which shifts positions and invalidates iterators. In 1 2 3,
    // lowering 3 below 1 gives 3 1 2.
    const auto at = std::find_if(items_.begin(), items_.end(), [below](const Item& i) { return i.id == below; });
    items_.insert(at, std::move(moved));
    ++stats_.lowered;
}

void RecordingCanvas::raise(ItemId id) {
    const auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
    if (it == items_.end()) return;  // as the toolkit: raising nothing does nothing
    // Rotating by one puts the item last and keeps the others in order: raising 1 in 1 2 3 gives 2
    // 3 1.
    std::rotate(it, it + 1, items_.end());
    ++stats_.raised;
}

std::optional<TextSize> RecordingCanvas::text_size(const Font& font, std::string_view text) {
    // Counts code points, not bytes: three kanji at size 10 measure 30 x 20, though they take nine
    // bytes in UTF-8.
    return TextSize{static_cast<int>(code_points(text).size()) * font.size, 2 * font.size};
}

std::vector<const RecordingCanvas::Item*> RecordingCanvas::with_tag(std::string_view tag) const {
    std::vector<const Item*> out;
    for (const Item& it : items_)
        if (matches(it, tag)) out.push_back(&it);
    return out;
}

}  // namespace tovra::ui

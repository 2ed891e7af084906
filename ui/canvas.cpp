#include "ui/canvas.hpp"

#include <algorithm>

namespace tovra::ui {

std::string_view item_type_name(ItemType t) noexcept {
    switch (t) {
        case ItemType::Line: return "line";
        case ItemType::Rectangle: return "rectangle";
        case ItemType::Oval: return "oval";
        case ItemType::Polygon: return "polygon";
        case ItemType::Arc: return "arc";
        case ItemType::Text: return "text";
    }
    return "";
}

Dash::Dash(std::initializer_list<int> segs) {
    if (segs.size() > seg.size()) throw std::invalid_argument("a dash pattern has at most four segments");
    std::copy(segs.begin(), segs.end(), seg.begin());
    n = segs.size();
}

bool operator==(const Dash& a, const Dash& b) noexcept {
    return a.n == b.n && std::equal(a.seg.begin(), a.seg.begin() + static_cast<std::ptrdiff_t>(a.n), b.seg.begin());
}

namespace {
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    if (from) into = from;
}
}  // namespace

void ItemOptions::merge(const ItemOptions& u) {
    take(fill, u.fill);
    take(outline, u.outline);
    take(width, u.width);
    take(dash, u.dash);
    take(start, u.start);
    take(extent, u.extent);
    take(style, u.style);
    take(anchor, u.anchor);
    take(font, u.font);
    take(text, u.text);
    take(capstyle, u.capstyle);
    take(smooth, u.smooth);
    take(tags, u.tags);
}

}  // namespace tovra::ui

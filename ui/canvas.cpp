/*
 * Holds the parts of the canvas interface that do not depend on a toolkit: names of item types,
 * dash patterns, merging of options and the placing of texts. A text position passes through the
 * optional size measurement and the anchor's lead before being rounded to whole pixels, and both
 * creating and moving a text rely on that one path.
 */
#include "ui/canvas.hpp"

#include <algorithm>

#include "ui/drawn_position.hpp"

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

// The length is checked before copying, since the array is fixed at four. An empty list leaves n
// at 0, a solid line.
Dash::Dash(std::initializer_list<int> segs) {
    if (segs.size() > seg.size()) throw std::invalid_argument("a dash pattern has at most four segments");
    std::copy(segs.begin(), segs.end(), seg.begin());
    n = segs.size();
}

bool operator==(const Dash& a, const Dash& b) noexcept {
    // Only the first n entries count; whatever lies beyond them is ignored.
    return a.n == b.n && std::equal(a.seg.begin(), a.seg.begin() + static_cast<std::ptrdiff_t>(a.n), b.seg.begin());
}

namespace {
template <class T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    if (from) into = from;
}
}  // namespace

// Merging can set or replace an option but not unset it. Tags are replaced as a whole list: "a"
// merged with "b" leaves just "b". A new option needs its own line here, or updates to it are
// dropped.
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

std::optional<TextSize> Canvas::text_size(const Font&, std::string_view) { return std::nullopt; }

namespace {

// How far a text of `size` reaches before its anchor, across and down.
std::array<int, 2> text_leads(std::string_view anchor, TextSize size) {
    const int w = size.width, h = size.height;
    // Testing for empty first keeps the front() and back() calls below valid.
    if (anchor.empty() || anchor == "c" || anchor.starts_with("ce")) return {w / 2, h / 2};
    // "n", "ne", "e", "se", "s", "sw", "w", "nw": the first letter names the
    // edge up or down, if any, the last the edge across, if any.
    const int x = anchor.back() == 'w' ? 0 : (anchor.back() == 'e' ? w : w / 2);
    // For a 40 by 16 text, "ne" gives {40, 0}, "s" gives {20, 16} and "w" gives {0, 8}.
    const int y = anchor.front() == 'n' ? 0 : (anchor.front() == 's' ? h : h / 2);
    return {x, y};
}

}  // namespace

std::array<double, 2> Canvas::text_position(double x, double y, const ItemOptions& look) {
    std::array<int, 2> lead{0, 0};
    // Away from a half the lead cannot change the result, so measuring is skipped. At x = 10.5 it
    // matters: lead 0 gives 11, lead 60 gives 10. Without a font or a known size the lead stays 0.
    if ((near_half_pixel(x) || near_half_pixel(y)) && look.font) {
        const std::string_view text = look.text ? std::string_view(*look.text) : std::string_view();
        const std::string_view anchor = look.anchor ? std::string_view(*look.anchor) : std::string_view("center");
        if (const std::optional<TextSize> size = text_size(*look.font, text)) lead = text_leads(anchor, *size);
    }
    return {text_anchor_pixel(x, lead[0]), text_anchor_pixel(y, lead[1])};
}

// The look is read only to compute the position and should match the item's own; its options are
// not changed.
void Canvas::place_text(ItemId id, double x, double y, const ItemOptions& look) {
    const std::array<double, 2> xy = text_position(x, y, look);
    coords(id, xy);
}

}  // namespace tovra::ui

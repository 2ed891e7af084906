/*
 * Each text keeps two positions, the exact one that sums every move unrounded and the one the
 * canvas holds, and is put right only when the pixels due for the first differ from the second.
 */
#include "ui/placed_texts.hpp"

namespace tovra::ui {

ItemId PlacedTexts::create(Canvas& canvas, double x, double y, const ItemOptions& o) {
    Placed p{0, x, y, canvas.text_position(x, y, o), {}};
    p.id = canvas.create(ItemType::Text, p.at, o);
    p.look.anchor = o.anchor;
    p.look.font = o.font;
    p.look.text = o.text;
    texts_.push_back(std::move(p));
    return texts_.back().id;
}

void PlacedTexts::set_text(ItemId id, const std::string& text) {
    for (Placed& p : texts_)
        if (p.id == id) p.look.text = text;
}

void PlacedTexts::moved(Canvas& canvas, double dx, double dy) {
    for (Placed& p : texts_) {
        p.x += dx;
        p.y += dy;
        p.at = {p.at[0] + dx, p.at[1] + dy};  // where the toolkit took it
        const std::array<double, 2> due = canvas.text_position(p.x, p.y, p.look);
        // Moved by 0.4 from 10, `at` is 10.4, between pixels, so the text is placed again; moved
        // by 3 it is 13 and nothing is sent.
        if (due == p.at) continue;
        canvas.coords(p.id, due);
        p.at = due;
    }
}

}  // namespace tovra::ui

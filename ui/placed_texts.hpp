#pragma once
// The texts a movable object drew, each with the place it was meant for. A
// text goes on the whole pixels a repaint of the whole canvas draws it on
// (Canvas::text_position); the toolkit moves it by exactly the distance asked,
// so a move by a fraction of a pixel would leave it between pixels again.
// After such a move each text is put where drawing it at its new place would
// put it; a move by whole pixels, the usual one, sends nothing more.

#include <array>
#include <string>
#include <vector>

#include "ui/canvas.hpp"

namespace tovra::ui {

class PlacedTexts {
public:
    // Creates a text as Canvas::create_text does and keeps it with its
    // anchor, font and text.
    ItemId create(Canvas& canvas, double x, double y, const ItemOptions& o);
    // One of them now shows `text`.
    void set_text(ItemId id, const std::string& text);
    // Every item of the object, the texts among them, was moved by (dx, dy).
    void moved(Canvas& canvas, double dx, double dy);
    // Forgets them, without touching the canvas (their items are gone).
    void forget() noexcept { texts_.clear(); }

private:
    struct Placed {
        ItemId id = 0;
        double x = 0, y = 0;         // where it is meant to be
        std::array<double, 2> at{};  // where the canvas has it
        ItemOptions look;            // anchor, font and text
    };
    std::vector<Placed> texts_;
};

}  // namespace tovra::ui

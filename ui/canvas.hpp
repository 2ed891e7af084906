#pragma once
// The drawing surface of the window. Everything that draws (the window, the
// patch objects, the faders, the background art) talks to this interface; the
// Tk canvas implements it for the real window and RecordingCanvas for tests.
//
// Coordinates are canvas pixels, x to the right and y downward; fractional
// values go to the canvas unrounded, but for a text's position, which goes on
// the whole pixels where a repaint of the whole canvas draws it (see
// text_position). Items stack in creation order; only lower(), lower_below()
// and raise() change that.

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::ui {

// An error reported by the toolkit for a canvas or widget command. Code that is
// allowed to ignore such an error catches exactly this type.
class TkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using ItemId = long long;

enum class ItemType { Line, Rectangle, Oval, Polygon, Arc, Text };
std::string_view item_type_name(ItemType t) noexcept;

// A font as the toolkit takes it: family (spaces allowed), size in points, bold.
struct Font {
    std::string family;
    int size = 9;
    bool bold = false;
    friend bool operator==(const Font&, const Font&) = default;
};

// A dash pattern of up to four segment lengths; empty means a solid line.
struct Dash {
    std::array<int, 4> seg{};
    std::size_t n = 0;
    Dash() = default;
    Dash(std::initializer_list<int> segs);
    bool empty() const noexcept { return n == 0; }
    friend bool operator==(const Dash& a, const Dash& b) noexcept;
};

// Options of one item, as given at creation or by itemconfigure. An unset
// option is left as it is (or at the toolkit's default at creation). An empty
// colour ("") means that part is not drawn.
struct ItemOptions {
    std::optional<std::string> fill;
    std::optional<std::string> outline;
    std::optional<double> width;
    std::optional<Dash> dash;
    std::optional<double> start;    // arcs, degrees counter-clockwise from 3 o'clock
    std::optional<double> extent;   // arcs, degrees
    std::optional<std::string> style;     // arcs: "pieslice", "arc" or "chord"
    std::optional<std::string> anchor;    // texts: "c", "n", "s", "w", ...
    std::optional<Font> font;
    std::optional<std::string> text;
    std::optional<std::string> capstyle;  // lines: "butt", "round", "projecting"
    std::optional<bool> smooth;           // lines and polygons
    std::optional<std::vector<std::string>> tags;

    // Chainable setters: canvas.create_oval(..., ItemOptions{}.fill(c).tag(t)).
    ItemOptions& set_fill(std::string v) { fill = std::move(v); return *this; }
    ItemOptions& set_outline(std::string v) { outline = std::move(v); return *this; }
    ItemOptions& set_width(double v) { width = v; return *this; }
    ItemOptions& set_dash(Dash d) { dash = d; return *this; }
    ItemOptions& set_start(double v) { start = v; return *this; }
    ItemOptions& set_extent(double v) { extent = v; return *this; }
    ItemOptions& set_style(std::string v) { style = std::move(v); return *this; }
    ItemOptions& set_anchor(std::string v) { anchor = std::move(v); return *this; }
    ItemOptions& set_font(Font f) { font = std::move(f); return *this; }
    ItemOptions& set_text(std::string v) { text = std::move(v); return *this; }
    ItemOptions& set_capstyle(std::string v) { capstyle = std::move(v); return *this; }
    ItemOptions& set_smooth(bool v) { smooth = v; return *this; }
    // Adds one tag (an item carries at most a few).
    ItemOptions& tag(std::string t) {
        if (!tags) tags.emplace();
        tags->push_back(std::move(t));
        return *this;
    }

    // Every option set in `update` replaces the one here.
    void merge(const ItemOptions& update);
};

// The size of one line of text as the toolkit lays it out, in pixels.
struct TextSize {
    int width = 0;
    int height = 0;
};

// The items created on a canvas since the log was last cleared, for a drawing
// that must stay above everything drawn before it: it has to act only when
// something was created, and it may then put just the new items beneath
// itself instead of lifting all of its own. The list holds the new items'
// ids in creation order, as long as creation is all that changed the
// stacking: past `limit` ids, or once lower() has put items beneath others,
// the log only knows that something was created.
class CreationLog {
public:
    explicit CreationLog(std::size_t limit) : limit_(limit) {}
    void note(ItemId id) {
        any_ = true;
        if (!listed_) return;
        if (ids_.size() == limit_) {
            unlist();
            return;
        }
        ids_.push_back(id);
    }
    void unlist() noexcept {
        listed_ = false;
        ids_.clear();
    }
    void clear() noexcept {
        ids_.clear();
        any_ = false;
        listed_ = true;
    }
    // Whether any item was created.
    bool any() const noexcept { return any_; }
    // Whether ids() lists every item created, and creation alone moved items.
    bool listed() const noexcept { return listed_; }
    std::span<const ItemId> ids() const noexcept { return ids_; }

private:
    std::size_t limit_;
    std::vector<ItemId> ids_;
    bool any_ = false;
    bool listed_ = true;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Creates an item on top of every other and returns its id; ids are never
    // reused.
    ItemId create(ItemType type, std::span<const double> coords, const ItemOptions& opts) {
        const ItemId id = create_item(type, coords, opts);
        if (log_ != nullptr) log_->note(id);
        return id;
    }
    // Every creation from now on is noted in `log` (nullptr: none).
    void set_creation_log(CreationLog* log) noexcept { log_ = log; }

    // New coordinates of one item.
    virtual void coords(ItemId id, std::span<const double> xy) = 0;
    // Sets options of one item, or of every item carrying a tag.
    virtual void itemconfigure(ItemId id, const ItemOptions& opts) = 0;
    virtual void itemconfigure(std::string_view tag, const ItemOptions& opts) = 0;
    // Moves one item, or every item carrying a tag.
    virtual void move(ItemId id, double dx, double dy) = 0;
    virtual void move(std::string_view tag, double dx, double dy) = 0;
    // Deletes one item, or every item carrying a tag ("all": every item).
    // Deleting what does not exist does nothing.
    virtual void erase(ItemId id) = 0;
    virtual void erase(std::string_view tag) = 0;
    // Puts every item carrying the tag below every other item, keeping their
    // order among themselves.
    void lower(std::string_view tag) {
        lower_items(tag);
        if (log_ != nullptr) log_->unlist();
    }
    // Puts one item right below another (which must exist: TkError
    // otherwise); nothing when `id` names no item.
    virtual void lower_below(ItemId id, ItemId below) = 0;
    // Puts one item above every other item; nothing when it names no item.
    virtual void raise(ItemId id) = 0;
    // Whether the item exists and no item lies above it.
    virtual bool is_topmost(ItemId id) = 0;
    // The size of a one-line text in a font, if the canvas can tell.
    virtual std::optional<TextSize> text_size(const Font& font, std::string_view text);

    // Where a text placed at (x, y) with `look` (its anchor, font and text)
    // goes: the whole pixels on which a repaint of the whole canvas draws it,
    // so that every repaint, also one that begins inside it, draws it there.
    // The text's size is asked for only when a coordinate lies on a half.
    std::array<double, 2> text_position(double x, double y, const ItemOptions& look);
    // Puts an existing text item at text_position(x, y, look).
    void place_text(ItemId id, double x, double y, const ItemOptions& look);

    ItemId create_line(std::span<const double> xy, const ItemOptions& o) { return create(ItemType::Line, xy, o); }
    ItemId create_line(std::initializer_list<double> xy, const ItemOptions& o) {
        return create(ItemType::Line, std::span<const double>(xy.begin(), xy.size()), o);
    }
    ItemId create_polygon(std::span<const double> xy, const ItemOptions& o) {
        return create(ItemType::Polygon, xy, o);
    }
    ItemId create_polygon(std::initializer_list<double> xy, const ItemOptions& o) {
        return create(ItemType::Polygon, std::span<const double>(xy.begin(), xy.size()), o);
    }
    ItemId create_rectangle(double x0, double y0, double x1, double y1, const ItemOptions& o) {
        return create_box(ItemType::Rectangle, x0, y0, x1, y1, o);
    }
    ItemId create_oval(double x0, double y0, double x1, double y1, const ItemOptions& o) {
        return create_box(ItemType::Oval, x0, y0, x1, y1, o);
    }
    ItemId create_arc(double x0, double y0, double x1, double y1, const ItemOptions& o) {
        return create_box(ItemType::Arc, x0, y0, x1, y1, o);
    }
    // A text at text_position(x, y, o).
    ItemId create_text(double x, double y, const ItemOptions& o) {
        const std::array<double, 2> xy = text_position(x, y, o);
        return create(ItemType::Text, xy, o);
    }
    void coords(ItemId id, std::initializer_list<double> xy) {
        coords(id, std::span<const double>(xy.begin(), xy.size()));
    }

protected:
    virtual ItemId create_item(ItemType type, std::span<const double> coords, const ItemOptions& opts) = 0;
    virtual void lower_items(std::string_view tag) = 0;

private:
    CreationLog* log_ = nullptr;

    ItemId create_box(ItemType t, double x0, double y0, double x1, double y1, const ItemOptions& o) {
        const std::array<double, 4> xy{x0, y0, x1, y1};
        return create(t, xy, o);
    }
};

}  // namespace tovra::ui

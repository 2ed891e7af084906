/*
 * Turns canvas calls into Tcl commands built word by word and reads the answers back. Drawing
 * calls append to the shared words_, which run() evaluates and empties, so one command must finish
 * before the next begins; coords_of and similar queries pass a short list of their own. Recurring
 * colours, fonts, dashes and tags come from caches of ready values, the composite ones looked up
 * through the scratch string key_. Fonts also stay open in Tk until the main window or this object
 * goes.
 */
#include "ui/tk/tk_canvas.hpp"

#include <tcl.h>
#include <tk.h>
#include <X11/Xutil.h>

#include <string>

namespace tovra::tk {

using ui::ItemType;

namespace {

// The fonts go while the display they were loaded for is still open.
void release_fonts_on_destroy(ClientData canvas, XEvent* event) {
    // StructureNotifyMask also reports moves, resizes and mapping, which must leave the fonts
    // loaded.
    if (event->type == DestroyNotify) static_cast<TkCanvas*>(canvas)->release_fonts();
}

}  // namespace

// Each fixed word is made once and then shared by reference count. create_item indexes item_types
// by the numeric value of ItemType, so the order here must follow that enumeration.
TkCanvas::Names::Names(const std::string& p)
    : path(p),
      create("create"),
      coords("coords"),
      itemconfigure("itemconfigure"),
      move("move"),
      del("delete"),
      lower("lower"),
      raise("raise"),
      find("find"),
      above("above"),
      type("type"),
      item_types{Obj(ui::item_type_name(ItemType::Line)), Obj(ui::item_type_name(ItemType::Rectangle)),
                 Obj(ui::item_type_name(ItemType::Oval)), Obj(ui::item_type_name(ItemType::Polygon)),
                 Obj(ui::item_type_name(ItemType::Arc)), Obj(ui::item_type_name(ItemType::Text))},
      fill("-fill"),
      outline("-outline"),
      width("-width"),
      dash("-dash"),
      start("-start"),
      extent("-extent"),
      style("-style"),
      anchor("-anchor"),
      font("-font"),
      text("-text"),
      capstyle("-capstyle"),
      smooth("-smooth"),
      tags("-tags") {}

// names_ reads path_ because path has been moved from, so path_ has to be declared before names_.
TkCanvas::TkCanvas(Interp& interp, std::string path) : interp_(interp), path_(std::move(path)), names_(path_) {
    words_.reserve(64);
}

TkCanvas::~TkCanvas() { release_fonts(); }

// Keeps the font open under its key, so Tk need not load it again after the last item using it
// goes. Without a main window nothing is held, and text_size gives no size.
void TkCanvas::hold_font(const std::string& key, const Obj& font) {
    if (held_fonts_.contains(key)) return;
    Tk_Window main = Tk_MainWindow(interp_.raw());
    if (main == nullptr) return;
    if (!watching_main_window_) {
        Tk_CreateEventHandler(main, StructureNotifyMask, &release_fonts_on_destroy, this);
        watching_main_window_ = true;
    }
    // The font is loaded now, when the item that needs it is made anyway.
    Tk_Font held = Tk_AllocFontFromObj(interp_.raw(), main, font.get());
    Tcl_ResetResult(interp_.raw());
    if (held == nullptr) return;
    held_fonts_.emplace(key, held);
}

// Can run twice, from the main window's destruction and again from the destructor; the cleared map
// and flag leave the second call nothing to do.
void TkCanvas::release_fonts() noexcept {
    for (const auto& [key, f] : held_fonts_) Tk_FreeFont(f);
    held_fonts_.clear();
    if (watching_main_window_) {
        if (Tk_Window main = Tk_MainWindow(interp_.raw()); main != nullptr) {
            Tk_DeleteEventHandler(main, StructureNotifyMask, &release_fonts_on_destroy, this);
        }
        watching_main_window_ = false;
    }
}

// Call it before inserting, with the number of entries to come. The caches are emptied together
// because tags_ and tag_lists_ hold each other's keys. Words already in words_ have their own
// references and survive.
void TkCanvas::make_room(std::size_t n) {
    if (cached_words() + n <= MAX_CACHED_WORDS) return;
    vocabulary_.clear();
    tags_.clear();
    tag_lists_.clear();
}

Obj TkCanvas::word(std::string_view s) {
    if (auto it = vocabulary_.find(s); it != vocabulary_.end()) return it->second;
    make_room(1);
    return vocabulary_.emplace(std::string(s), Obj(s)).first->second;
}

// The leading control character keeps fonts apart from the plain words and dashes in the same map.
// Helvetica at size 12 in bold gives \x01, Helvetica, \x1f and 12b.
void TkCanvas::font_key(const ui::Font& f) {
    key_.clear();
    key_ += '\x01';
    key_ += f.family;
    key_ += '\x1f';
    key_ += std::to_string(f.size);
    if (f.bold) key_ += 'b';
}

Obj TkCanvas::font_word(const ui::Font& f) {
    font_key(f);
    if (auto it = vocabulary_.find(key_); it != vocabulary_.end()) return it->second;
    make_room(1);
    // A font is a list, so a family with spaces stays one word.
    Obj font = f.bold ? Obj::list({f.family, f.size, "bold"}) : Obj::list({f.family, f.size});
    // A later hit in vocabulary_ returns before this point, so the font is opened on the miss. If
    // make_room has dropped the word since, the font still held is found by its key and not opened
    // twice.
    hold_font(key_, font);
    return vocabulary_.emplace(key_, std::move(font)).first->second;
}

std::optional<ui::TextSize> TkCanvas::text_size(const ui::Font& font, std::string_view text) {
    // The toolkit lays such texts out in several pieces.
    if (text.find_first_of("\n\t") != std::string_view::npos) return std::nullopt;
    font_word(font);  // loads and holds it, its key left in key_
    const auto it = held_fonts_.find(key_);
    if (it == held_fonts_.end()) return std::nullopt;
    Tk_FontMetrics metrics{};
    Tk_GetFontMetrics(it->second, &metrics);
    // The height is the font's line spacing, so it is the same for every text, an empty one
    // included.
    return ui::TextSize{Tk_TextWidth(it->second, text.data(), static_cast<int>(text.size())), metrics.linespace};
}

// A space after each length keeps segments 4 and 2 ("4 2 ") apart from a single 42 ("42 "). With n
// at 0 the word is an empty list, which Tk draws as a solid line.
Obj TkCanvas::dash_word(const ui::Dash& d) {
    key_.clear();
    key_ += '\x02';
    for (std::size_t i = 0; i < d.n; ++i) {
        key_ += std::to_string(d.seg[i]);
        key_ += ' ';
    }
    if (auto it = vocabulary_.find(key_); it != vocabulary_.end()) return it->second;
    make_room(1);
    std::vector<Obj> segs;
    for (std::size_t i = 0; i < d.n; ++i) segs.emplace_back(d.seg[i]);
    return vocabulary_.emplace(key_, Obj::list(segs)).first->second;
}

Obj TkCanvas::tag_word(std::string_view tag) {
    if (auto it = tags_.find(tag); it != tags_.end()) return it->second.word;
    make_room(1);
    return tags_.emplace(std::string(tag), TagEntry{Obj(tag), {}}).first->second.word;
}

Obj TkCanvas::tags_word(const std::vector<std::string>& tags) {
    key_.clear();
    for (const std::string& t : tags) {
        key_ += t;
        key_ += '\x1f';
    }
    if (auto it = tag_lists_.find(key_); it != tag_lists_.end()) return it->second.list;
    // Asking for all the room at once keeps the make_room(1) inside tag_word from clearing tags
    // linked earlier in the loop, as long as the whole list fits the limit.
    make_room(tags.size() + 1);  // the list and each of its tags may be new
    std::vector<Obj> items;
    items.reserve(tags.size());
    for (const std::string& t : tags) {
        items.push_back(tag_word(t));
        tags_.find(t)->second.lists.push_back(key_);
    }
    TagList entry{Obj::list(items), tags};
    return tag_lists_.emplace(key_, std::move(entry)).first->second.list;
}

// Drops the tag's word and the cached lists that contain it. With a list of a and b, forgetting a
// removes the list and its key from b's entry, while b's own word stays.
void TkCanvas::forget_tag(std::string_view tag) {
    const auto it = tags_.find(tag);
    if (it == tags_.end()) return;
    for (const std::string& key : it->second.lists) {
        const auto list = tag_lists_.find(key);
        // A tag repeated within one list recorded the key twice; the second time the list is
        // already gone.
        if (list == tag_lists_.end()) continue;
        // The list's other tags stop pointing at it.
        for (const std::string& other : list->second.tags) {
            // The outer loop is walking this tag's own keys, so they must not change under it.
            if (other == tag) continue;
            if (const auto o = tags_.find(other); o != tags_.end()) std::erase(o->second.lists, key);
        }
        tag_lists_.erase(list);
    }
    tags_.erase(it);
}

// Only options that are set are added; the others keep the item's present value, or Tk's default
// at creation. words_ holds its own references, so a cache cleared for a later option leaves the
// earlier words intact.
void TkCanvas::add_options(const ItemOptions& o) {
    auto put = [this](const Obj& name, Obj value) {
        words_.push_back(name);
        words_.push_back(std::move(value));
    };
    const Names& n = names_;
    if (o.fill) put(n.fill, word(*o.fill));
    if (o.outline) put(n.outline, word(*o.outline));
    if (o.width) put(n.width, Obj::number(*o.width));
    if (o.dash) put(n.dash, dash_word(*o.dash));
    if (o.start) put(n.start, Obj::number(*o.start));
    if (o.extent) put(n.extent, Obj::number(*o.extent));
    if (o.style) put(n.style, word(*o.style));
    if (o.anchor) put(n.anchor, word(*o.anchor));
    if (o.font) put(n.font, font_word(*o.font));
    if (o.text) put(n.text, Obj(*o.text));  // texts vary too much to keep
    if (o.capstyle) put(n.capstyle, word(*o.capstyle));
    if (o.smooth) put(n.smooth, Obj(*o.smooth ? 1 : 0));
    if (o.tags) put(n.tags, tags_word(*o.tags));
}

Obj TkCanvas::run() {
    // Empties words_ even when eval throws, so a failed command leaves nothing in front of the
    // next one.
    struct Clear {
        std::vector<Obj>& w;
        ~Clear() { w.clear(); }
    } clear{words_};
    return interp_.eval(words_);
}

// A line from 0,0 to 10,5 filled red is sent as the path, create, line, 0 0 10 5, -fill red.
ui::ItemId TkCanvas::create_item(ItemType type, std::span<const double> xy, const ItemOptions& opts) {
    words_.push_back(names_.path);
    words_.push_back(names_.create);
    words_.push_back(names_.item_types.at(static_cast<std::size_t>(type)));
    // The toolkit reads each of these as text too, to find where the options
    // start.
    for (const double v : xy) words_.push_back(Obj::number(v));
    add_options(opts);
    const Obj result = run();
    Tcl_WideInt id = 0;
    if (Tcl_GetWideIntFromObj(nullptr, result.get(), &id) != TCL_OK) throw TkError("canvas create gave no item id");
    return static_cast<ItemId>(id);
}

void TkCanvas::coords(ItemId id, std::span<const double> xy) {
    words_.push_back(names_.path);
    words_.push_back(names_.coords);
    words_.emplace_back(id);
    // No options follow these coordinates, so plain doubles do without prepared text.
    for (const double v : xy) words_.emplace_back(v);
    run();
}

void TkCanvas::itemconfigure(ItemId id, const ItemOptions& opts) {
    words_.push_back(names_.path);
    words_.push_back(names_.itemconfigure);
    words_.emplace_back(id);
    add_options(opts);
    run();
}

void TkCanvas::itemconfigure(std::string_view tag, const ItemOptions& opts) {
    words_.push_back(names_.path);
    words_.push_back(names_.itemconfigure);
    words_.push_back(tag_word(tag));
    add_options(opts);
    run();
}

void TkCanvas::move(ItemId id, double dx, double dy) {
    words_.push_back(names_.path);
    words_.push_back(names_.move);
    words_.emplace_back(id);
    words_.emplace_back(dx);
    words_.emplace_back(dy);
    run();
}

void TkCanvas::move(std::string_view tag, double dx, double dy) {
    words_.push_back(names_.path);
    words_.push_back(names_.move);
    words_.push_back(tag_word(tag));
    words_.emplace_back(dx);
    words_.emplace_back(dy);
    run();
}

void TkCanvas::erase(ItemId id) {
    words_.push_back(names_.path);
    words_.push_back(names_.del);
    words_.emplace_back(id);
    run();
}

void TkCanvas::erase(std::string_view tag) {
    words_.push_back(names_.path);
    words_.push_back(names_.del);
    // Made afresh, since a word cached by tag_word would be forgotten at once.
    words_.emplace_back(tag);
    // No item carries the tag any more (or no item at all, for "all").
    if (tag == "all") {
        tags_.clear();
        tag_lists_.clear();
    } else {
        forget_tag(tag);
    }
    run();
}

void TkCanvas::lower_items(std::string_view tag) {
    words_.push_back(names_.path);
    words_.push_back(names_.lower);
    words_.push_back(tag_word(tag));
    run();
}

void TkCanvas::lower_below(ItemId id, ItemId below) {
    words_.push_back(names_.path);
    words_.push_back(names_.lower);
    words_.emplace_back(id);
    words_.emplace_back(below);
    run();
}

void TkCanvas::raise(ItemId id) {
    words_.push_back(names_.path);
    words_.push_back(names_.raise);
    words_.emplace_back(id);
    run();
}

bool TkCanvas::is_topmost(ItemId id) {
    // Both look the item up by its id and step once in the display list,
    // whatever else is on the canvas.
    words_.push_back(names_.path);
    words_.push_back(names_.find);
    words_.push_back(names_.above);
    words_.emplace_back(id);
    // An empty answer means either that the item is topmost or that it does not exist; only an
    // existing item has a type.
    if (!run().str().empty()) return false;
    words_.push_back(names_.path);
    words_.push_back(names_.type);
    words_.emplace_back(id);
    return !run().str().empty();
}

std::vector<std::string> TkCanvas::list_of(const Obj& list) {
    int n = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(nullptr, list.get(), &n, &elems) != TCL_OK) throw TkError("not a list");
    std::vector<std::string> out;
    // The elements belong to the list, so their texts are copied out.
    for (int i = 0; i < n; ++i) out.push_back(Obj::ref(elems[i]).str());
    return out;
}

std::vector<ui::ItemId> TkCanvas::find_withtag(std::string_view tag) {
    const Obj r = tag == "all" ? interp_.eval({path_, "find", "all"}) : interp_.eval({path_, "find", "withtag", tag});
    std::vector<ItemId> out;
    for (const std::string& s : list_of(r)) out.push_back(std::stoll(s));
    return out;
}

std::vector<double> TkCanvas::coords_of(ItemId id) {
    std::vector<double> out;
    for (const std::string& s : list_of(interp_.eval({path_, "coords", id}))) out.push_back(std::stod(s));
    return out;
}

// A missing item gives an empty string; an option its type does not have throws TkError.
std::string TkCanvas::itemcget(ItemId id, std::string_view option) {
    return interp_.eval({path_, "itemcget", id, option}).str();
}

std::vector<std::string> TkCanvas::gettags(ItemId id) { return list_of(interp_.eval({path_, "gettags", id})); }

std::string TkCanvas::type_of(ItemId id) { return interp_.eval({path_, "type", id}).str(); }

namespace {
// Notes an X error instead of letting it end the process.
int note_x_error(ClientData failed, XErrorEvent*) {
    *static_cast<bool*>(failed) = true;
    // Zero tells Tk that the error is dealt with and goes no further.
    return 0;
}
}  // namespace

// Returns the pixels row by row from the top left, so (x, y) is at y * width + x: with a width of
// 100, (3, 2) is at 203.
TkCanvas::Pixels TkCanvas::pixels() {
    Tk_Window main = Tk_MainWindow(interp_.raw());
    Tk_Window win = main == nullptr ? nullptr : Tk_NameToWindow(interp_.raw(), path_.c_str(), main);
    if (win == nullptr) {
        Tcl_ResetResult(interp_.raw());
        throw TkError("no canvas " + path_);
    }
    Display* display = Tk_Display(win);
    XWindowAttributes attrs{};
    if (Tk_WindowId(win) == None || XGetWindowAttributes(display, Tk_WindowId(win), &attrs) == 0 ||
        attrs.map_state != IsViewable)
        throw TkError("the canvas is not on the screen");
    Pixels out;
    out.width = attrs.width;
    out.height = attrs.height;
    bool failed = false;
    Tk_ErrorHandler handler = Tk_CreateErrorHandler(display, -1, -1, -1, &note_x_error, &failed);
    // A round trip: the display has drawn everything asked of it before.
    XImage* image = XGetImage(display, Tk_WindowId(win), 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), AllPlanes, ZPixmap);
    // Removed before failed goes out of scope, since the handler holds its address.
    Tk_DeleteErrorHandler(handler);
    if (image == nullptr || failed) {
        if (image != nullptr) XDestroyImage(image);
        throw TkError("the display would not give the canvas's pixels");
    }
    // Keeps only the bits the depth has: 24 gives 0xffffff. From 32 up the shift is avoided, being
    // undefined where unsigned long has 32 bits.
    const unsigned long mask = attrs.depth >= 32 ? ~0ul : (1ul << attrs.depth) - 1;
    out.values.reserve(static_cast<std::size_t>(attrs.width) * static_cast<std::size_t>(attrs.height));
    for (int y = 0; y < attrs.height; ++y)
        for (int x = 0; x < attrs.width; ++x) out.values.push_back(XGetPixel(image, x, y) & mask);
    XDestroyImage(image);
    return out;
}

}  // namespace tovra::tk

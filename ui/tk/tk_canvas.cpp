#include "ui/tk/tk_canvas.hpp"

#include <tcl.h>

#include <string>

namespace tovra::tk {

using ui::ItemType;

TkCanvas::TkCanvas(Interp& interp, std::string path) : interp_(interp), path_(std::move(path)) {
    words_.reserve(64);
}

const Obj& TkCanvas::word(const std::string& s) {
    auto it = words_cache_.find(s);
    if (it == words_cache_.end()) it = words_cache_.emplace(s, Obj(s)).first;
    return it->second;
}

const Obj& TkCanvas::font_word(const ui::Font& f) {
    std::string key = "\x01" + f.family + '\x1f' + std::to_string(f.size) + (f.bold ? "b" : "");
    auto it = words_cache_.find(key);
    if (it == words_cache_.end()) {
        // A font is a list, so a family with spaces stays one word.
        Obj font = f.bold ? Obj::list({f.family, f.size, "bold"}) : Obj::list({f.family, f.size});
        it = words_cache_.emplace(std::move(key), std::move(font)).first;
    }
    return it->second;
}

const Obj& TkCanvas::dash_word(const ui::Dash& d) {
    std::string key = "\x02";
    std::vector<Obj> segs;
    for (std::size_t i = 0; i < d.n; ++i) {
        key += std::to_string(d.seg[i]) + ' ';
        segs.emplace_back(d.seg[i]);
    }
    auto it = words_cache_.find(key);
    if (it == words_cache_.end()) it = words_cache_.emplace(std::move(key), Obj::list(segs)).first;
    return it->second;
}

const Obj& TkCanvas::tags_word(const std::vector<std::string>& tags) {
    std::string key = "\x03";
    for (const std::string& t : tags) key += t + '\x1f';
    auto it = words_cache_.find(key);
    if (it == words_cache_.end()) {
        std::vector<Obj> items(tags.begin(), tags.end());
        it = words_cache_.emplace(std::move(key), Obj::list(items)).first;
    }
    return it->second;
}

void TkCanvas::add_options(const ItemOptions& o) {
    static const std::string kFill = "-fill", kOutline = "-outline", kWidth = "-width", kDash = "-dash",
                             kStart = "-start", kExtent = "-extent", kStyle = "-style", kAnchor = "-anchor",
                             kFont = "-font", kText = "-text", kCap = "-capstyle", kSmooth = "-smooth",
                             kTags = "-tags";
    auto put = [this](const std::string& name, Obj value) {
        words_.push_back(word(name));
        words_.push_back(std::move(value));
    };
    if (o.fill) put(kFill, word(*o.fill));
    if (o.outline) put(kOutline, word(*o.outline));
    if (o.width) put(kWidth, Obj(*o.width));
    if (o.dash) put(kDash, dash_word(*o.dash));
    if (o.start) put(kStart, Obj(*o.start));
    if (o.extent) put(kExtent, Obj(*o.extent));
    if (o.style) put(kStyle, word(*o.style));
    if (o.anchor) put(kAnchor, word(*o.anchor));
    if (o.font) put(kFont, font_word(*o.font));
    if (o.text) put(kText, Obj(*o.text));  // texts vary too much to keep
    if (o.capstyle) put(kCap, word(*o.capstyle));
    if (o.smooth) put(kSmooth, Obj(*o.smooth ? 1 : 0));
    if (o.tags) put(kTags, tags_word(*o.tags));
}

Obj TkCanvas::run() {
    struct Clear {
        std::vector<Obj>& w;
        ~Clear() { w.clear(); }
    } clear{words_};
    return interp_.eval(words_);
}

ui::ItemId TkCanvas::create_item(ItemType type, std::span<const double> xy, const ItemOptions& opts) {
    words_.push_back(word(path_));
    words_.push_back(word("create"));
    words_.push_back(word(std::string(ui::item_type_name(type))));
    for (const double v : xy) words_.emplace_back(v);
    add_options(opts);
    const Obj result = run();
    Tcl_WideInt id = 0;
    if (Tcl_GetWideIntFromObj(nullptr, result.get(), &id) != TCL_OK) throw TkError("canvas create gave no item id");
    return static_cast<ItemId>(id);
}

void TkCanvas::coords(ItemId id, std::span<const double> xy) {
    words_.push_back(word(path_));
    words_.push_back(word("coords"));
    words_.emplace_back(id);
    for (const double v : xy) words_.emplace_back(v);
    run();
}

void TkCanvas::itemconfigure(ItemId id, const ItemOptions& opts) {
    words_.push_back(word(path_));
    words_.push_back(word("itemconfigure"));
    words_.emplace_back(id);
    add_options(opts);
    run();
}

void TkCanvas::itemconfigure(std::string_view tag, const ItemOptions& opts) {
    words_.push_back(word(path_));
    words_.push_back(word("itemconfigure"));
    words_.push_back(word(std::string(tag)));
    add_options(opts);
    run();
}

void TkCanvas::move(ItemId id, double dx, double dy) {
    words_.push_back(word(path_));
    words_.push_back(word("move"));
    words_.emplace_back(id);
    words_.emplace_back(dx);
    words_.emplace_back(dy);
    run();
}

void TkCanvas::move(std::string_view tag, double dx, double dy) {
    words_.push_back(word(path_));
    words_.push_back(word("move"));
    words_.push_back(word(std::string(tag)));
    words_.emplace_back(dx);
    words_.emplace_back(dy);
    run();
}

void TkCanvas::erase(ItemId id) {
    words_.push_back(word(path_));
    words_.push_back(word("delete"));
    words_.emplace_back(id);
    run();
}

void TkCanvas::erase(std::string_view tag) {
    words_.push_back(word(path_));
    words_.push_back(word("delete"));
    words_.push_back(word(std::string(tag)));
    run();
}

void TkCanvas::lower_items(std::string_view tag) {
    words_.push_back(word(path_));
    words_.push_back(word("lower"));
    words_.push_back(word(std::string(tag)));
    run();
}

void TkCanvas::lower_below(ItemId id, ItemId below) {
    words_.push_back(word(path_));
    words_.push_back(word("lower"));
    words_.emplace_back(id);
    words_.emplace_back(below);
    run();
}

void TkCanvas::raise(ItemId id) {
    words_.push_back(word(path_));
    words_.push_back(word("raise"));
    words_.emplace_back(id);
    run();
}

std::vector<std::string> TkCanvas::list_of(const Obj& list) {
    int n = 0;
    Tcl_Obj** elems = nullptr;
    if (Tcl_ListObjGetElements(nullptr, list.get(), &n, &elems) != TCL_OK) throw TkError("not a list");
    std::vector<std::string> out;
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

std::string TkCanvas::itemcget(ItemId id, std::string_view option) {
    return interp_.eval({path_, "itemcget", id, option}).str();
}

std::vector<std::string> TkCanvas::gettags(ItemId id) { return list_of(interp_.eval({path_, "gettags", id})); }

std::string TkCanvas::type_of(ItemId id) { return interp_.eval({path_, "type", id}).str(); }

}  // namespace tovra::tk

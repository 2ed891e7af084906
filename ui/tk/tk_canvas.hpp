#pragma once
// The canvas interface on a Tk canvas widget. Command and option names,
// colours, tags, fonts and dash patterns are made into Tcl values once and
// reused; only coordinates and texts are made per call.

#include <string>
#include <unordered_map>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/tk/interp.hpp"

namespace tovra::tk {

class TkCanvas final : public ui::Canvas {
public:
    // Wraps an existing canvas widget.
    TkCanvas(Interp& interp, std::string path);

    using Canvas::coords;
    using ItemId = ui::ItemId;
    using ItemOptions = ui::ItemOptions;

    void coords(ItemId id, std::span<const double> xy) override;
    void itemconfigure(ItemId id, const ItemOptions& opts) override;
    void itemconfigure(std::string_view tag, const ItemOptions& opts) override;
    void move(ItemId id, double dx, double dy) override;
    void move(std::string_view tag, double dx, double dy) override;
    void erase(ItemId id) override;
    void erase(std::string_view tag) override;
    void lower_below(ItemId id, ItemId below) override;
    void raise(ItemId id) override;

    const std::string& path() const noexcept { return path_; }

    // Read-back, for tests and diagnostics only.
    std::vector<ItemId> find_withtag(std::string_view tag_or_all);
    std::vector<double> coords_of(ItemId id);
    std::string itemcget(ItemId id, std::string_view option);
    std::vector<std::string> gettags(ItemId id);
    std::string type_of(ItemId id);

protected:
    ItemId create_item(ui::ItemType type, std::span<const double> coords, const ItemOptions& opts) override;
    void lower_items(std::string_view tag) override;

private:
    const Obj& word(const std::string& s);  // an interned word
    const Obj& font_word(const ui::Font& f);
    const Obj& dash_word(const ui::Dash& d);
    const Obj& tags_word(const std::vector<std::string>& tags);
    void add_options(const ItemOptions& o);
    Obj run();  // runs words_ and clears it
    std::vector<std::string> list_of(const Obj& list);

    Interp& interp_;
    std::string path_;
    std::unordered_map<std::string, Obj> words_cache_;
    std::vector<Obj> words_;  // the command being assembled
};

}  // namespace tovra::tk

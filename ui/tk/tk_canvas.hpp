#pragma once
// The canvas interface on a Tk canvas widget. Command and option names,
// colours, tags, fonts and dash patterns are made into Tcl values once and
// reused; only coordinates and texts are made per call.
//
// Tags are kept while items may carry them: deleting by a tag forgets that tag
// and every tag list holding it, and deleting "all" forgets every tag, so the
// one-off tags of objects that come and go do not pile up. Whatever a caller
// does, the words kept never pass MAX_CACHED_WORDS (past it they are all
// dropped and made again as they are used).

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/canvas.hpp"
#include "ui/tk/interp.hpp"

struct Tk_Font_;  // the toolkit's loaded font

namespace tovra::tk {

// Lets the word maps be searched with a string_view, without a copy.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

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
    bool is_topmost(ItemId id) override;
    // Measured with the font the toolkit lays the text out with; nothing for
    // a text of several lines or with tabs, or when the font cannot be had.
    std::optional<ui::TextSize> text_size(const ui::Font& font, std::string_view text) override;

    ~TkCanvas() override;
    TkCanvas(const TkCanvas&) = delete;
    TkCanvas& operator=(const TkCanvas&) = delete;

    const std::string& path() const noexcept { return path_; }
    // Lets the fonts it keeps loaded go; done when the main window is being
    // destroyed, and by the destructor.
    void release_fonts() noexcept;

    // Read-back, for tests and diagnostics only.
    std::vector<ItemId> find_withtag(std::string_view tag_or_all);
    std::vector<double> coords_of(ItemId id);
    std::string itemcget(ItemId id, std::string_view option);
    std::vector<std::string> gettags(ItemId id);
    std::string type_of(ItemId id);
    // What the canvas shows now, as the display holds it: one pixel value per
    // pixel, rows top to bottom. Run "update idletasks" first so the pending
    // repaint is done. TkError when the canvas is not on the screen.
    struct Pixels {
        int width = 0;
        int height = 0;
        std::vector<unsigned long> values;
        friend bool operator==(const Pixels&, const Pixels&) = default;
    };
    Pixels pixels();

    static constexpr std::size_t MAX_CACHED_WORDS = 4096;
    // How many words are kept now (vocabulary, tags and tag lists).
    std::size_t cached_words() const noexcept { return vocabulary_.size() + tags_.size() + tag_lists_.size(); }

protected:
    ItemId create_item(ui::ItemType type, std::span<const double> coords, const ItemOptions& opts) override;
    void lower_items(std::string_view tag) override;

private:
    Obj word(std::string_view s);  // a word of the vocabulary
    void font_key(const ui::Font& f);  // into key_
    Obj font_word(const ui::Font& f);
    Obj dash_word(const ui::Dash& d);
    Obj tag_word(std::string_view tag);
    Obj tags_word(const std::vector<std::string>& tags);
    // Keeps the font loaded while the main window lives. Tk unloads a font
    // with the last item that uses it, and loading it again for the next item
    // costs more than drawing the item: the verse stream renews its items on
    // every tick. A font is held once, whatever happens to its word.
    void hold_font(const std::string& key, const Obj& font);
    // Makes room for n more words: past the limit every word is dropped.
    void make_room(std::size_t n);
    // Drops a tag and every tag list that holds it.
    void forget_tag(std::string_view tag);
    void add_options(const ItemOptions& o);
    Obj run();  // runs words_ and clears it
    std::vector<std::string> list_of(const Obj& list);

    struct TagEntry {
        Obj word;
        std::vector<std::string> lists;  // keys of the tag lists holding it
    };
    struct TagList {
        Obj list;
        std::vector<std::string> tags;
    };

    // The words of every command and option name, made once.
    struct Names {
        explicit Names(const std::string& path);
        Obj path, create, coords, itemconfigure, move, del, lower, raise, find, above, type;
        std::array<Obj, 6> item_types;  // by ItemType
        Obj fill, outline, width, dash, start, extent, style, anchor, font, text, capstyle, smooth, tags;
    };

    std::unordered_map<std::string, Tk_Font_*, StringHash, std::equal_to<>> held_fonts_;
    bool watching_main_window_ = false;
    Interp& interp_;
    std::string path_;
    Names names_;
    // Command and option names, colours, styles, fonts and dash patterns.
    std::unordered_map<std::string, Obj, StringHash, std::equal_to<>> vocabulary_;
    std::unordered_map<std::string, TagEntry, StringHash, std::equal_to<>> tags_;
    std::unordered_map<std::string, TagList, StringHash, std::equal_to<>> tag_lists_;
    std::string key_;         // scratch for composed keys
    std::vector<Obj> words_;  // the command being assembled
};

}  // namespace tovra::tk

#pragma once
// The three short verse lines written under a player figure: a first, a middle
// and a last line of Japanese in kanji and hiragana, picked from three tables
// by a private generator keyed by a text, so one text keeps one verse for the
// whole run and gets a new one in the next.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tovra::ui {

// First lines (seasons and nature), 3 to 4 characters each.
extern const std::array<std::string_view, 15> TOVRA_LINE1;
// Middle lines (short scenes), 6 to 10 characters each.
extern const std::array<std::string_view, 14> TOVRA_LINE2;
// Last lines (a closing image or feeling), 3 to 5 characters each.
extern const std::array<std::string_view, 14> TOVRA_LINE3;

struct Verse {
    std::string_view first;
    std::string_view middle;
    std::string_view last;
};

// The verse of `text`: one uniform choice from each table, in table order.
Verse tovra_for_path(std::string_view text);


}  // namespace tovra::ui

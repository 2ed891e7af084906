#pragma once
// UTF-8 text as the window meets it: outside text (device names) made valid
// before it reaches the toolkit, and texts split into characters (code
// points) for truncation and for verses drawn one character per cell.

#include <string>
#include <string_view>
#include <vector>

namespace tovra::ui {

// `text` with every byte that does not start a valid UTF-8 sequence replaced
// by U+FFFD (overlong forms, surrogates and cut sequences are not valid).
std::string valid_utf8(std::string_view text);

// The characters of `text` in order, each a view into it; a byte that does
// not start a valid sequence stands alone.
std::vector<std::string_view> code_points(std::string_view text);

}  // namespace tovra::ui

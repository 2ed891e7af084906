/*
 * Walks text one UTF-8 sequence at a time, either to repair it or to split it.
 */
#include "ui/utf8.hpp"

#include "common/utf8.hpp"

namespace tovra::ui {

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t n = utf8_sequence_length(text);
        if (n == 0) {
            // Each bad byte gets its own three-byte U+FFFD, so the result can outgrow the reserved
            // size.
            out += "\xEF\xBF\xBD";
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, n));
            text.remove_prefix(n);
        }
    }
    return out;
}

std::vector<std::string_view> code_points(std::string_view text) {
    std::vector<std::string_view> out;
    while (!text.empty()) {
        const std::size_t n = utf8_sequence_length(text);
        // Taking at least one byte keeps the loop moving past invalid input.
        const std::size_t take = n == 0 ? 1 : n;
        out.push_back(text.substr(0, take));
        text.remove_prefix(take);
    }
    return out;
}

}  // namespace tovra::ui

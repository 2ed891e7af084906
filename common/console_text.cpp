/*
 * Walks the text one UTF-8 sequence at a time, deciding for each whether to copy it or write it as
 * an escape. Every pass removes at least one byte, so the loop ends on any input, and empty text
 * gives an empty string.
 */
#include "common/console_text.hpp"

#include "common/utf8.hpp"

namespace tovra {

namespace {

void append_escape(std::string& out, std::string_view prefix, unsigned char value) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    out += prefix;
    // Always two digits: 0x1b indexes 1, then 11, giving "1b".
    out += kDigits[value >> 4];
    out += kDigits[value & 0x0Fu];
}

}  // namespace

std::string console_safe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const auto lead = static_cast<unsigned char>(text[0]);
        const std::size_t n = utf8_sequence_length(text);
        if (n == 0) {
            // Only the bad byte is dropped, so a valid sequence right behind it is still read
            // whole.
            append_escape(out, "\\x", lead);
            text.remove_prefix(1);
            continue;
        }
        if (n == 1 && (lead < 0x20 || lead == 0x7F)) {
            switch (lead) {
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default: append_escape(out, "\\x", lead); break;
            }
        } else if (n == 2 && lead == 0xC2 && static_cast<unsigned char>(text[1]) < 0xA0) {
            // U+0080-U+009F is C2 80-C2 9F: the second byte is the code point.
            append_escape(out, "\\u00", static_cast<unsigned char>(text[1]));
        } else {
            out.append(text.substr(0, n));
        }
        text.remove_prefix(n);
    }
    return out;
}

}  // namespace tovra

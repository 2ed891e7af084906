#pragma once
// The one reading of UTF-8 that every piece shares: where the window makes
// outside text valid and where the console writes it out, a byte counts as
// the start of a character by the same rule.

#include <cstddef>
#include <string_view>

namespace tovra {

// Length in bytes of the valid UTF-8 sequence at the start of `text`, or 0 when
// none starts there (a stray or cut byte, an overlong form, a surrogate, or a
// code point past U+10FFFF). `text` must not be empty.
std::size_t utf8_sequence_length(std::string_view text) noexcept;

}  // namespace tovra

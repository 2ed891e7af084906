#pragma once
// Outside text on the console: a file name, a path, or an error text that may
// carry one. A name can hold any byte but '/' and NUL, so printed as it is it
// could break its line in two or reach the terminal as a command.

#include <string>
#include <string_view>

namespace tovra {

// `text` as one console line shows it. Written out:
// - the C0 controls (0x00-0x1f) and DEL: "\n", "\r" and "\t" as such, the rest
//   as "\xNN" in lower-case hex ("\x1b", "\x7f", "\x00");
// - the C1 controls U+0080-U+009F, which some terminals obey as escapes (U+009B
//   opens a control sequence as ESC [ does): "\u0080" to "\u009f";
// - each byte that starts no valid UTF-8 sequence: "\xNN".
// Everything else, the rest of UTF-8 and the space included, stays as it is.
// So does the backslash: it drives no terminal, and keeping it means a name
// free of the characters above prints exactly as before and can be copied
// from the console. The price is that a name holding a real backslash and an
// "n" reads like one holding a newline; these lines are read by people, not
// parsed back.
std::string console_safe(std::string_view text);

}  // namespace tovra

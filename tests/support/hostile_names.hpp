#pragma once
// A folder name that tries to drive the terminal in every way at once, and the
// one-line form the console must show it in. Ordinary UTF-8 and the space stay
// as they are; the backslash of the escapes is the only one in the shown form.

#include <string>

namespace tovra::testing {

struct HostileName {
    std::string name;   // as the file system holds it
    std::string shown;  // as a console line shows it
};

inline const HostileName kHostileFolder{
    "音 a\nb\r\x1b[31mc\td\xc2\x9b" "2Je\xff\x7f" "f",
    "音 a\\nb\\r\\x1b[31mc\\td\\u009b2Je\\xff\\x7f" "f",
};

}  // namespace tovra::testing

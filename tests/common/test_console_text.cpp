#include "common/console_text.hpp"

#include <gtest/gtest.h>

#include <string>

#include "common/utf8.hpp"

namespace tovra {
namespace {

using namespace std::string_literals;

TEST(ConsoleSafe, WritesOutControlsAndStrayBytesAndKeepsTheRest) {
    struct Case {
        std::string in, want;
    };
    const Case cases[] = {
        // Unchanged: ASCII, spaces, the backslash itself, UTF-8 up to four bytes.
        {"", ""},
        {"out/12a.wav", "out/12a.wav"},
        {"a b\\nc\\x1b", "a b\\nc\\x1b"},
        {"音楽 ファイル.wav", "音楽 ファイル.wav"},
        {"caf\xc3\xa9 \xc2\xa0 \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xc2\xa0 \xf0\x9f\x8e\xb5"},
        // C0 controls and DEL.
        {"two\nlines", "two\\nlines"},
        {"cr\rtab\t", "cr\\rtab\\t"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"nul\0x"s, "nul\\x00x"},
        {"\x01\x08\x0b\x1f\x7f", "\\x01\\x08\\x0b\\x1f\\x7f"},
        // C1 controls, as characters: CSI and both ends of the range.
        {"\xc2\x9b" "2J", "\\u009b2J"},
        {"\xc2\x80\xc2\x9f", "\\u0080\\u009f"},
        // Bytes that start no valid sequence: stray, cut, overlong, surrogate,
        // past U+10FFFF; a lone C1 byte too.
        {"bad\xff\xfe", "bad\\xff\\xfe"},
        {"\x9b" "2J", "\\x9b2J"},
        {"cut\xe6\x97", "cut\\xe6\\x97"},
        {"\xe6\x97" "a", "\\xe6\\x97a"},
        {"\xc0\x8a", "\\xc0\\x8a"},
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(console_safe(c.in), c.want) << ::testing::PrintToString(c.in);
}

// Whatever two bytes a name holds, what is printed is valid UTF-8 with no
// control character left, so printing it again changes nothing.
TEST(ConsoleSafe, EveryTwoByteTextComesOutPrintable) {
    for (unsigned a = 0; a < 256; ++a) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::string in{static_cast<char>(a), static_cast<char>(b)};
            const std::string out = console_safe(in);
            std::string_view rest = out;
            while (!rest.empty()) {
                const std::size_t n = utf8_sequence_length(rest);
                ASSERT_NE(n, 0u) << a << ' ' << b;
                const auto lead = static_cast<unsigned char>(rest[0]);
                ASSERT_FALSE(n == 1 && (lead < 0x20 || lead == 0x7F)) << a << ' ' << b;
                ASSERT_FALSE(n == 2 && lead == 0xC2 && static_cast<unsigned char>(rest[1]) < 0xA0) << a << ' ' << b;
                rest.remove_prefix(n);
            }
            ASSERT_EQ(console_safe(out), out) << a << ' ' << b;
        }
    }
}

}  // namespace
}  // namespace tovra

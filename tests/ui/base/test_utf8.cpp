/*
 * Checks how UTF-8 text is split into characters and how malformed bytes are replaced. Both tests
 * run a table of byte strings through one function and compare the whole result, so a bad byte
 * must neither vanish nor swallow a valid neighbour.
 */
#include "ui/utf8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovra::ui {
namespace {

TEST(Utf8, CharactersAreCodePointsAndBadBytesStandAlone) {
    struct Case {
        std::string text;
        std::vector<std::string> want;
    };
    // The cut sequence is written as two literals because a hex escape would take the following a
    // as another digit.
    const std::vector<Case> cases = {
        {"", {}},
        {"\u6625\u306e\u96e8", {"\u6625", "\u306e", "\u96e8"}},
        {"a\u00bd\u82b1\U0001F338", {"a", "\u00bd", "\u82b1", "\U0001F338"}},  // 1, 2, 3 and 4 bytes
        {"\xE6\x98" "a", {"\xE6", "\x98", "a"}},                              // a cut sequence
        {"x\x80y", {"x", "\x80", "y"}},                                       // a stray continuation
        {"\xFF\xE3\x81\xAE", {"\xFF", "\u306e"}},                             // a bad lead, then a character
        {"\xC0\xAF", {"\xC0", "\xAF"}},                                       // an overlong form
    };
    for (const Case& c : cases) {
        const auto got = code_points(c.text);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.want) << c.text;
    }
}

TEST(Utf8, InvalidBytesAreReplacedNotPassedOn) {
    struct Case {
        std::string in, want;
    };
    // Each bad byte yields its own U+FFFD (EF BF BD): the three surrogate bytes give three, the
    // two cut bytes two.
    for (const Case& c : {Case{"plain", "plain"}, Case{"a\xc3\xa9z", "a\xc3\xa9z"},
                          Case{"\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd"},
                          Case{"\xed\xa0\x80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},  // a surrogate
                          Case{"cut \xe6\x97", "cut \xef\xbf\xbd\xef\xbf\xbd"}})
        EXPECT_EQ(valid_utf8(c.in), c.want);
}

}  // namespace
}  // namespace tovra::ui

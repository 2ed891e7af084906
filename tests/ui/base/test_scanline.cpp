/*
 * Checks which stretches of a horizontal or vertical line fall inside a polygon whose last point
 * joins back to its first. The line's crossings with the edges are put in order and paired, one
 * span to a pair. A stair and a bottle outline give the ordinary cases; the last test feeds in
 * degenerate outlines.
 */
#include "ui/scanline.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace tovra::ui {
namespace {

const std::vector<Point> kStair = {{0, 0}, {60, 0}, {60, 30}, {120, 30}, {120, 60}, {0, 60}};
const std::vector<Point> kBottle = {{0, 0}, {14, 20}, {4, 60}, {18, 110}, {2, 160}, {12, 220}, {0, 260}};

struct Case {
    double at;
    std::vector<Span> want;
};

void expect_spans(const std::vector<Span>& got, const std::vector<Span>& want, double at) {
    // A size mismatch leaves this helper before the loop can index past the shorter list; the
    // caller's next case still runs.
    ASSERT_EQ(got.size(), want.size()) << "at " << at;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].first, want[i].first) << "at " << at << " span " << i;
        EXPECT_DOUBLE_EQ(got[i].second, want[i].second) << "at " << at << " span " << i;
    }
}

TEST(ScanlineSpans, HorizontalLinesThroughAStairHalfOpenAtVertices) {
    // An edge counts at its smaller y but not at its larger one: y = 30 already meets the right
    // side at x = 120 and no longer the one at x = 60.
    for (const Case& c : std::vector<Case>{{-1, {}},
                                           {0, {{0, 60}}},
                                           {29, {{0, 60}}},
                                           {30, {{0, 120}}},
                                           {59, {{0, 120}}},
                                           {60, {}}})
        expect_spans(scanline_spans(c.at, kStair), c.want, c.at);
}

TEST(ScanlineSpans, VerticalColumnsThroughAStairAndABottle) {
    for (const Case& c : std::vector<Case>{{0, {{0, 60}}}, {59, {{0, 60}}}, {60, {{30, 60}}}, {119, {{30, 60}}}, {120, {}}})
        expect_spans(scanline_vert_spans(c.at, kStair), c.want, c.at);
    // Column 2 touches the corner (2, 160), where two edges begin, so 160 counts twice and ends
    // one span and starts the next.
    for (const Case& c : std::vector<Case>{{2, {{20.0 / 7, 160}, {160, 760.0 / 3}}},
                                           {5, {{50.0 / 7, 56}, {445.0 / 7, 150.625}, {178, 730.0 / 3}}},
                                           {17, {{745.0 / 7, 113.125}}}})
        expect_spans(scanline_vert_spans(c.at, kBottle), c.want, c.at);
}

TEST(ScanlineSpans, DegenerateOutlines) {
    EXPECT_TRUE(scanline_spans(0, {}).empty());
    const std::vector<Point> one = {{3, 3}};
    EXPECT_TRUE(scanline_spans(3, one).empty());
    const std::vector<Point> two = {{0, 0}, {10, 10}};
    // Two points make one edge there and back, crossed twice at x = 5.
    expect_spans(scanline_spans(5, two), {{5, 5}}, 5);
    EXPECT_TRUE(scanline_spans(10, two).empty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<Point> broken = {{0, 0}, {nan, 10}, {10, 20}, {0, 20}};
    for (double y : {0.0, 5.0, 15.0}) EXPECT_NO_THROW(scanline_spans(y, broken));
    // An infinite vertex still crosses: its edges give +inf where they meet
    // the line finitely and NaN (dropped) where inf - inf appears.
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Point> spike = {{0, 0}, {inf, 10}, {10, 20}, {0, 20}};
    // At y = 15 the left edge's 0 has no partner, so no span comes out.
    for (const Case& c : std::vector<Case>{{5, {{0, inf}}}, {15, {}}}) {
        const auto got = scanline_spans(c.at, spike);
        ASSERT_EQ(got.size(), c.want.size()) << "at " << c.at;
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.want[i]) << "at " << c.at;
    }
}

}  // namespace
}  // namespace tovra::ui

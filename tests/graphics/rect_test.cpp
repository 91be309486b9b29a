// The rectangle functions and the size bookkeeping of the base class.
#include <gtest/gtest.h>

#include "graphics/graph_interface.h"

namespace {

// When overlap is false, the expected intersection is all zeros, even if the two share a column.
struct RectCase {
    ZYR_RECT a, b;
    bool overlap;
    ZYR_RECT intersection;
};

TEST(Rectangles, OverlapAndIntersectionFollowTheCentreTest)
{
    // In whole numbers, the first pair has centres at x = 1 and 3, 2 apart, and half widths 1 + 1
    // = 2; the distance must be smaller than that sum to overlap. In the second pair it is 1
    // against 2.
    const RectCase cases[] = {
        // Sharing one column with an odd and an even size counts as apart.
        {{0, 0, 3, 3}, {2, 0, 2, 2}, false, {0, 0, 0, 0}},
        {{0, 0, 2, 2}, {1, 0, 3, 3}, true, {1, 0, 1, 2}},
        {{0, 0, 10, 10}, {5, 5, 10, 10}, true, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, true, {2, 3, 4, 5}},
        {{0, 0, 10, 10}, {10, 0, 5, 5}, false, {0, 0, 0, 0}},
        {{0, 0, 10, 10}, {-5, -5, 6, 6}, true, {0, 0, 1, 1}},
        {{0, 0, 640, 480}, {700, 10, 20, 20}, false, {0, 0, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 10, 10}, false, {0, 0, 0, 0}},
    };
    for (const RectCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << "," << c.a.w << "," << c.a.h
                                        << " / " << c.b.x << "," << c.b.y << "," << c.b.w << ","
                                        << c.b.h);
        EXPECT_EQ(rectsOverlap(&c.a, &c.b), c.overlap);
        // The answer must not depend on the order of the arguments.
        EXPECT_EQ(rectsOverlap(&c.b, &c.a), c.overlap);
        EXPECT_EQ(intersectRect(&c.a, &c.b), c.intersection);
    }
}

TEST(Rectangles, UnionCoversBoth)
{
    const ZYR_RECT a{0, 0, 2, 2}, b{5, 6, 3, 1};
    // The far edges are max(2, 5 + 3) = 8 and max(2, 6 + 1) = 7.
    EXPECT_EQ(unionRect(&a, &b), (ZYR_RECT{0, 0, 8, 7}));
    const ZYR_RECT c{-3, 4, 2, 10};
    // With the left edge at -3 and the right one at 2, the width is 5.
    EXPECT_EQ(unionRect(&a, &c), (ZYR_RECT{-3, 0, 5, 14}));
}

TEST(Rectangles, PointInRectIsHalfOpen)
{
    // Columns 10 to 14 and rows 20 to 23 are inside; x + w = 15 and y + h = 24 are already out.
    const ZYR_RECT r{10, 20, 5, 4};
    const struct {
        int x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {14, 23, true}, {15, 20, false}, {10, 24, false},
                 {9, 20, false}, {10, 19, false}};
    for (const auto& c : cases) {
        const int point[2] = {c.x, c.y};
        EXPECT_EQ(pointInRect(point, &r), c.inside) << c.x << "," << c.y;
    }
}

} // namespace

#include <gtest/gtest.h>

#include "Math/SegmentGeometry.h"
#include "Math/Q7Rect.h"
#include "Math/XYRect.h"

namespace {
constexpr std::int32_t kInvalid = 0x7FFFFFFF;
using P = LatLonPoint;

TEST(SegmentIntersection, CrossingPointTruncated) {
    P out;
    ASSERT_TRUE(SegmentIntersection(P(0, 0), P(100, 100), P(0, 100), P(100, 0), out));
    EXPECT_EQ(out, P(50, 50));
    ASSERT_TRUE(SegmentIntersection(P(0, 0), P(10, 7), P(0, 7), P(10, 0), out));
    EXPECT_EQ(out, P(5, 3));  // 3.5 truncated
    EXPECT_FALSE(SegmentIntersection(P(0, 0), P(10, 10), P(20, 0), P(30, -10), out));
    EXPECT_EQ(out.latitude, kInvalid);
    EXPECT_EQ(out.longitude, kInvalid);
}

TEST(SegmentIntersection, EndpointsMeetInBothVariants) {
    P out;
    ASSERT_TRUE(SegmentIntersection(P(0, 0), P(10, 0), P(10, -5), P(10, 5), out));
    EXPECT_EQ(out, P(10, 0));
    XYPoint xo;
    ASSERT_TRUE(XYSegmentIntersection(XYPoint(0, 0), XYPoint(10, 0), XYPoint(10, -5), XYPoint(10, 5), xo));
    EXPECT_EQ(xo, XYPoint(10, 0));
}

TEST(SegmentIntersection, ToleranceOnlyForGeographic) {
    // P ends 1 unit short of Q over a length of 2,000,000: t = 1 + 5e-7, within the 1e-6 tolerance.
    P out;
    EXPECT_TRUE(SegmentIntersection(P(0, 0), P(0, 1999999), P(-5, 2000000), P(5, 2000000), out));
    XYPoint xo;
    EXPECT_FALSE(XYSegmentIntersection(XYPoint(0, 0), XYPoint(1999999, 0), XYPoint(2000000, -5),
                                       XYPoint(2000000, 5), xo));
    EXPECT_EQ(xo.x, kInvalid);
}

TEST(SegmentIntersection, CollinearOverlaps) {
    P out;
    // North-south: the first point of Q met travelling along P.
    ASSERT_TRUE(SegmentIntersection(P(0, 5), P(100, 5), P(50, 5), P(150, 5), out));
    EXPECT_EQ(out, P(50, 5));
    ASSERT_TRUE(SegmentIntersection(P(100, 5), P(0, 5), P(150, 5), P(50, 5), out));
    EXPECT_EQ(out, P(100, 5));  // P1 inside Q's latitude span: entry is Q's top, P1 itself
    EXPECT_FALSE(SegmentIntersection(P(0, 5), P(40, 5), P(50, 5), P(150, 5), out));
    // East-west, P1 inside Q: P1.
    ASSERT_TRUE(SegmentIntersection(P(7, 60), P(7, 200), P(7, 50), P(7, 150), out));
    EXPECT_EQ(out, P(7, 60));
    // East-west, P1 outside Q but P's far end inside: the overlap is found at Q's near end.
    ASSERT_TRUE(SegmentIntersection(P(7, 0), P(7, 100), P(7, 50), P(7, 150), out));
    EXPECT_EQ(out, P(7, 50));
    ASSERT_TRUE(SegmentIntersection(P(7, 200), P(7, 100), P(7, 50), P(7, 150), out));
    EXPECT_EQ(out, P(7, 150));
    EXPECT_FALSE(SegmentIntersection(P(7, 0), P(7, 40), P(7, 50), P(7, 150), out));
    // The same mend for map coordinates (segments along y).
    XYPoint xo;
    ASSERT_TRUE(XYSegmentIntersection(XYPoint(3, 0), XYPoint(3, 100), XYPoint(3, 50), XYPoint(3, 150), xo));
    EXPECT_EQ(xo, XYPoint(3, 50));
}

TEST(SegmentIntersection, ZeroLengthSegment) {
    P out;
    EXPECT_TRUE(SegmentIntersection(P(4, 4), P(4, 4), P(4, 4), P(9, 9), out));
    EXPECT_EQ(out, P(4, 4));
    EXPECT_FALSE(SegmentIntersection(P(5, 5), P(5, 5), P(4, 4), P(9, 9), out));
}

TEST(Midpoint, FloorsEachHalf) {
    P out;
    LatLonPoint::Midpoint(P(1, 1), out, P(1, 1));
    EXPECT_EQ(out, P(0, 0));
    LatLonPoint::Midpoint(P(-1, -1), out, P(-1, -1));
    EXPECT_EQ(out, P(-2, -2));
    LatLonPoint::Midpoint(P(100, -300), out, P(200, 100));
    EXPECT_EQ(out, P(150, -100));
}

TEST(Q7RectSegments, CrossesAndContains) {
    const Q7Rect box(100, 0, 0, 100);  // north 100, west 0, south 0, east 100
    EXPECT_TRUE(Q7Rect::SegmentCrosses(P(50, 50), box, P(60, 60)));    // wholly inside
    EXPECT_FALSE(Q7Rect::SegmentCrosses(P(200, 0), box, P(200, 100))); // wholly outside
    EXPECT_TRUE(Q7Rect::SegmentCrosses(P(-50, 50), box, P(150, 50)));  // through
}

TEST(Q7RectSegments, FirstCrossingIsNearestTheStart) {
    const Q7Rect box(100, 0, 0, 100);
    P out;
    Q7Rect::FirstCrossing(box, out, P(150, 50), P(-50, 50));  // enters at the top, leaves at the bottom
    EXPECT_EQ(out, P(100, 50));
    Q7Rect::FirstCrossing(box, out, P(-50, 50), P(150, 50));
    EXPECT_EQ(out, P(0, 50));
    Q7Rect::FirstCrossing(box, out, P(200, 200), P(300, 300));
    EXPECT_EQ(out.latitude, kInvalid);
    P moving(50, 50);
    EXPECT_TRUE(Q7Rect::MoveToFirstCrossing(moving, box, P(50, 150)));
    EXPECT_EQ(moving, P(50, 100));
    P still(50, 50);
    EXPECT_FALSE(Q7Rect::MoveToFirstCrossing(still, box, P(60, 60)));
    EXPECT_EQ(still, P(50, 50));
}

TEST(XYRectSegments, EdgesOnly) {
    const XYRect box(0, 100, 100, 0);
    EXPECT_FALSE(XYRect::SegmentCrosses(box, XYPoint(60, 60), XYPoint(50, 50)));  // inside: no edge
    EXPECT_TRUE(XYRect::SegmentCrosses(box, XYPoint(50, 150), XYPoint(50, 50)));
    EXPECT_TRUE(XYRect::SegmentCrosses(box, XYPoint(-10, 50), XYPoint(50, 50)));
    EXPECT_FALSE(XYRect::SegmentCrosses(box, XYPoint(200, 250), XYPoint(150, 150)));
}

TEST(DoubleAtLeast, Inclusive) {
    EXPECT_TRUE(DoubleAtLeast(1.0, 1.0));
    EXPECT_TRUE(DoubleAtLeast(1.0, 2.0));
    EXPECT_FALSE(DoubleAtLeast(2.0, 1.0));
}
}  // namespace

/*
 * Checks the value types for geographic and map positions and their boxes: default values, change
 * tracking on assignment, streaming, growth, containment and intersection. Geographic types start
 * out invalid while map types start at zero, and that decides how an empty box behaves when it
 * grows. In both kinds of box, corner 1 holds the upper and left edges and corner 2 the lower and
 * right ones.
 */
#include <gtest/gtest.h>

#include "Math/Q7Rect.h"
#include "Math/ShortPoint.h"
#include "Math/XYRect.h"

namespace {
constexpr std::int32_t kInv = LatLonPoint::kInvalid;
constexpr std::int32_t kDeg = 245760;
}  // namespace

TEST(Positions, Defaults)
{
    LatLonPoint p;
    EXPECT_FALSE(p.IsValid());
    EXPECT_EQ(p.longitude.Get(), kInv);
    XYPoint xy;
    EXPECT_EQ(xy, XYPoint(0, 0));
    Q7Rect q;
    EXPECT_FALSE(q.IsValid());
    EXPECT_EQ(q.corner2.longitude.Get(), kInv);
    EXPECT_EQ(XYRect(), XYRect(0, 0, 0, 0));
    EXPECT_EQ(ShortPoint().latitude.Get(), 0);
}

TEST(Positions, AssignmentMarksOnlyRealChanges)
{
    MemberChangeTracker t;
    t.Reset(2);
    LatLonPoint p(10, 20);
    p.latitude.Bind(&t, 1, 0);
    p.longitude.Bind(&t, 1, 1);
    // Whole-point assignment must go through each bound coordinate, which reports only a value
    // that differs; here both are equal.
    p = LatLonPoint(10, 20);
    EXPECT_FALSE(t.IsChanged(1));
    p = LatLonPoint(10, 21);
    EXPECT_FALSE(t.IsMemberChanged(1, 0));
    EXPECT_TRUE(t.IsMemberChanged(1, 1));
    LatLonPoint copy(p);  // copies value, not the binding
    // Had the copy taken the binding along, this write would mark member 0 as changed.
    copy.latitude = 99;
    EXPECT_FALSE(t.IsMemberChanged(1, 0));
}

TEST(Positions, BoxStreamRoundTripKeepsInvalid)
{
    Q7Rect box(5 * kDeg, -3 * kDeg, kInv, 7);
    ByteWriter w;
    box.Write(w);
    ASSERT_EQ(w.Size(), 16u);
    // Coordinates are stored as four bytes each, low byte first, so offset 8 is corner2.latitude
    // and the invalid marker 0x7FFFFFFF passes through unaltered.
    EXPECT_EQ(w.Data().substr(8, 4), std::string("\xFF\xFF\xFF\x7F", 4));
    Q7Rect back;
    ByteReader r(w.Data());
    ASSERT_TRUE(back.Read(r));
    EXPECT_EQ(back, box);

    // One byte short of the last coordinate: a failed read must not leave the first three stored.
    ByteReader cut(std::string_view(w.Data()).substr(0, 15));
    XYRect untouched(1, 2, 3, 4);
    EXPECT_FALSE(untouched.Read(cut));
    EXPECT_EQ(untouched, XYRect(1, 2, 3, 4));
}

TEST(Positions, ExpandInvalidBoxKeepsInvalidEdgesSpanStartsABox)
{
    Q7Rect q;
    q.ExpandToInclude(LatLonPoint(100, 200));
    // The invalid marker is the largest int32, so it already exceeds 100 and 200 as a north or
    // east edge, while the south edge comes down to 100.
    EXPECT_EQ(q.corner1.latitude.Get(), kInv);
    EXPECT_EQ(q.corner2.longitude.Get(), kInv);
    EXPECT_EQ(q.corner2.latitude.Get(), 100);

    Q7Rect s;
    s.Span(LatLonPoint(100, 200), LatLonPoint(-50, 300));
    EXPECT_EQ(s, Q7Rect(100, 200, -50, 300));
    EXPECT_TRUE(s.Contains(LatLonPoint(100, 300)));   // edges inclusive
    EXPECT_FALSE(s.Contains(LatLonPoint(101, 250)));
    EXPECT_FALSE(Q7Rect().Contains(LatLonPoint(0, 0)));

    XYRect xy;
    EXPECT_TRUE(xy.Contains(XYPoint(0, 0)));
    EXPECT_FALSE(xy.Contains(XYPoint(0, 1)));
    // A default map box is a real box of zero size at the origin, so growing it keeps 0 as the
    // right and bottom edges.
    xy.ExpandToInclude(XYPoint(-5, 7));
    EXPECT_EQ(xy, XYRect(-5, 7, 0, 0));
}

TEST(Positions, CornerSelector)
{
    Q7Rect q(10, 1, 2, 20);
    LatLonPoint c;
    q.Corner(0, c);
    EXPECT_EQ(c, LatLonPoint(10, 1));
    q.Corner(3, c);
    EXPECT_EQ(c, LatLonPoint(2, 20));
    // Selector 1 takes the latitude of corner 2 and the longitude of corner 1; 3 takes both from
    // corner 2.
    q.Corner(1, c);
    EXPECT_EQ(c, LatLonPoint(2, 1));
}

TEST(Positions, IntersectCases)
{
    struct Case {
        Q7Rect a, b, expect;
    } cases[] = {
        {{10, 0, 0, 10}, {5, 5, -5, 15}, {5, 5, 0, 10}},          // overlap
        {{10, 0, 0, 10}, {20, -5, -5, 20}, {10, 0, 0, 10}},        // other encloses
        {{10, 0, 0, 10}, {10, 10, 0, 20}, {10, 10, 0, 10}},        // touching edge kept
        {{10, 0, 0, 10}, {30, 2, 20, 8}, {kInv, kInv, kInv, kInv}},  // disjoint vertically
        {{10, 0, 0, 10}, {5, 20, 0, 30}, {kInv, kInv, kInv, kInv}},  // disjoint horizontally
    };
    for (const auto& c : cases) {
        Q7Rect a(c.a);
        a.Intersect(c.b);
        EXPECT_EQ(a, c.expect);
    }
    XYRect m(0, 10, 10, 0);
    m.Clip(XYRect(5, 15, 15, 5));
    EXPECT_EQ(m, XYRect(5, 10, 10, 5));
    XYRect d(0, 10, 10, 0);
    d.Clip(XYRect(20, 10, 30, 0));
    // An empty clip yields the invalid marker, not the all-zero default, which would still contain
    // the origin.
    EXPECT_EQ(d.corner1.x.Get(), XYPoint::kInvalid);
}

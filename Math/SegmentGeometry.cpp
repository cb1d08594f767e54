#include "Math/SegmentGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Math/FixedPoint.h"
#include "Math/Q7Rect.h"
#include "Math/XYRect.h"

namespace {
constexpr std::int32_t kInvalid = 0x7FFFFFFF;
constexpr double kEps = 1e-6;

// One solver for both point kinds. `a` is the first coordinate (latitude or x), `b` the second.
// Geographic and map variants differ in tolerance and in which coordinate the collinear rules use.
struct Seg {
    double p1a, p1b, d1a, d1b, q1a, q1b, q2a, q2b, d2a, d2b;
};

enum class Rules { Geographic, Map };

// Collinear overlap: the point where P first meets Q. `along` is the coordinate whose span decides
// containment of P1 (longitude for geographic, x for map); `across` the other one.
// Returns false when the segments do not overlap. The result is written into (ra, rb).
bool CollinearMeet(double p1Along, double d1Along, double q1Along, double q2Along, double p1Across,
                   double d1Across, double q1Across, double q2Across, double& rAlong, double& rAcross) {
    // a. P1 inside Q's span along the containment coordinate.
    if (d1Along != 0 && p1Along >= std::min(q1Along, q2Along) && p1Along <= std::max(q1Along, q2Along)) {
        rAlong = p1Along;
        rAcross = p1Across;
        return true;
    }
    // b. P1 inside Q on the other coordinate, else Q's end met first when travelling along P; and the
    // same on the containment coordinate for segments that run along it only (d1Across == 0), so an
    // overlap is found whichever end lies inside the other segment.
    auto enter = [](double p1c, double d1c, double q1c, double q2c, double& entry, bool& fromQ1) {
        entry = d1c > 0 ? std::min(q1c, q2c) : std::max(q1c, q2c);
        const double lo = std::min(p1c, p1c + d1c), hi = std::max(p1c, p1c + d1c);
        fromQ1 = q1c == entry;
        return entry >= lo && entry <= hi;
    };
    double entry = 0;
    bool fromQ1 = false;
    if (d1Across != 0) {
        if (p1Across >= std::min(q1Across, q2Across) && p1Across <= std::max(q1Across, q2Across)) {
            rAlong = p1Along;  // P starts inside Q: its first common point is P1 itself
            rAcross = p1Across;
            return true;
        }
        if (!enter(p1Across, d1Across, q1Across, q2Across, entry, fromQ1)) return false;
        rAcross = entry;
        rAlong = fromQ1 ? q1Along : q2Along;
        return true;
    }
    if (d1Along != 0) {
        if (!enter(p1Along, d1Along, q1Along, q2Along, entry, fromQ1)) return false;
        rAlong = entry;
        rAcross = fromQ1 ? q1Across : q2Across;
        return true;
    }
    // c. P is a single point.
    if (p1Along == q1Along && p1Across == q1Across) {
        rAlong = p1Along;
        rAcross = p1Across;
        return true;
    }
    return false;
}

// Solves the crossing; on success (ra, rb) is the crossing in the first and second coordinate.
bool Solve(const Seg& g, Rules rules, double& ra, double& rb) {
    const double d0a = g.p1a - g.q1a, d0b = g.p1b - g.q1b;
    const double det = g.d2a * g.d1b - g.d2b * g.d1a;
    const double numT = g.d2b * d0a - g.d2a * d0b;
    const double numS = d0a * g.d1b - d0b * g.d1a;
    if (std::fabs(det) > kEps) {
        const double t = numT / det, s = numS / det;
        const double lo = rules == Rules::Geographic ? -kEps : 0.0;
        const double hi = rules == Rules::Geographic ? 1.000001 : 1.0;
        if (t < lo || t > hi || s < lo || s > hi) return false;
        ra = g.p1a + std::trunc(t * g.d1a);
        rb = g.p1b + std::trunc(t * g.d1b);
        return true;
    }
    const bool collinear = rules == Rules::Geographic ? (std::fabs(numT) < kEps && std::fabs(numS) < kEps)
                                                      : (numT == 0 && numS == 0);
    if (!collinear) return false;
    if (rules == Rules::Geographic)  // containment on longitude (second), entry on latitude (first)
        return CollinearMeet(g.p1b, g.d1b, g.q1b, g.q2b, g.p1a, g.d1a, g.q1a, g.q2a, rb, ra);
    return CollinearMeet(g.p1a, g.d1a, g.q1a, g.q2a, g.p1b, g.d1b, g.q1b, g.q2b, ra, rb);
}

template <class Pt, class GetA, class GetB>
Seg MakeSeg(const Pt& p1, const Pt& p2, const Pt& q1, const Pt& q2, GetA a, GetB b) {
    Seg g{};
    g.p1a = a(p1);
    g.p1b = b(p1);
    g.d1a = a(p2) - g.p1a;
    g.d1b = b(p2) - g.p1b;
    g.q1a = a(q1);
    g.q1b = b(q1);
    g.q2a = a(q2);
    g.q2b = b(q2);
    g.d2a = g.q2a - g.q1a;
    g.d2b = g.q2b - g.q1b;
    return g;
}
}  // namespace

bool SegmentIntersection(const LatLonPoint& p1, const LatLonPoint& p2, const LatLonPoint& q1,
                         const LatLonPoint& q2, LatLonPoint& out) {
    const Seg g = MakeSeg(
        p1, p2, q1, q2, [](const LatLonPoint& p) { return double(p.latitude); },
        [](const LatLonPoint& p) { return double(p.longitude); });
    out.latitude = kInvalid;
    out.longitude = kInvalid;
    double lat = 0, lon = 0;
    if (!Solve(g, Rules::Geographic, lat, lon)) return false;
    out.latitude = static_cast<std::int32_t>(lat);
    out.longitude = static_cast<std::int32_t>(lon);
    return true;
}

bool XYSegmentIntersection(const XYPoint& p1, const XYPoint& p2, const XYPoint& q1, const XYPoint& q2,
                           XYPoint& out) {
    const Seg g = MakeSeg(
        p1, p2, q1, q2, [](const XYPoint& p) { return double(p.x); }, [](const XYPoint& p) { return double(p.y); });
    out.x = kInvalid;
    out.y = kInvalid;
    double x = 0, y = 0;
    if (!Solve(g, Rules::Map, x, y)) return false;
    out.x = static_cast<std::int32_t>(x);
    out.y = static_cast<std::int32_t>(y);
    return true;
}

bool DoubleAtLeast(double x, double y) { return y >= x; }

void LatLonPoint::Midpoint(const LatLonPoint& a, LatLonPoint& out, const LatLonPoint& b) {
    // Each half is an arithmetic (flooring) shift, so (-1, -1) and (-1, -1) give (-2, -2).
    using fixedpoint::ShiftRightFloor;
    out.latitude = static_cast<std::int32_t>(ShiftRightFloor(a.latitude, 1) + ShiftRightFloor(b.latitude, 1));
    out.longitude = static_cast<std::int32_t>(ShiftRightFloor(a.longitude, 1) + ShiftRightFloor(b.longitude, 1));
}

bool Q7Rect::SegmentCrosses(const LatLonPoint& start, const Q7Rect& box, const LatLonPoint& end) {
    // Local corners: callable from any thread.
    const LatLonPoint nw(box.corner1.latitude, box.corner1.longitude);
    const LatLonPoint ne(box.corner1.latitude, box.corner2.longitude);
    const LatLonPoint se(box.corner2.latitude, box.corner2.longitude);
    const LatLonPoint sw(box.corner2.latitude, box.corner1.longitude);
    LatLonPoint hit;
    if (SegmentIntersection(start, end, nw, ne, hit) || SegmentIntersection(start, end, ne, se, hit) ||
        SegmentIntersection(start, end, se, sw, hit) || SegmentIntersection(start, end, sw, nw, hit))
        return true;
    return box.Contains(start);
}

bool XYRect::SegmentCrosses(const XYRect& box, const XYPoint& end, const XYPoint& start) {
    const XYPoint c1(box.corner1.x, box.corner1.y);
    const XYPoint c2(box.corner2.x, box.corner2.y);
    const XYPoint topRight(box.corner2.x, box.corner1.y);
    const XYPoint bottomLeft(box.corner1.x, box.corner2.y);
    XYPoint hit;
    return XYSegmentIntersection(start, end, c1, topRight, hit) || XYSegmentIntersection(start, end, c2, topRight, hit) ||
           XYSegmentIntersection(start, end, c2, bottomLeft, hit) || XYSegmentIntersection(start, end, c1, bottomLeft, hit);
}

void Q7Rect::FirstCrossing(const Q7Rect& box, LatLonPoint& out, const LatLonPoint& start, LatLonPoint end) {
    const LatLonPoint nw(box.corner1.latitude, box.corner1.longitude);
    const LatLonPoint ne(box.corner1.latitude, box.corner2.longitude);
    const LatLonPoint se(box.corner2.latitude, box.corner2.longitude);
    const LatLonPoint sw(box.corner2.latitude, box.corner1.longitude);
    out.latitude = kInvalid;
    out.longitude = kInvalid;
    const LatLonPoint* edges[4][2] = {{&nw, &ne}, {&ne, &se}, {&se, &sw}, {&sw, &nw}};
    for (const auto& e : edges) {
        LatLonPoint hit;
        if (SegmentIntersection(start, end, *e[0], *e[1], hit)) {
            out = hit;
            end = hit;  // later edges can only shorten the segment
        }
    }
}

bool Q7Rect::MoveToFirstCrossing(LatLonPoint& point, const Q7Rect& box, const LatLonPoint& other) {
    LatLonPoint temp;
    FirstCrossing(box, temp, point, other);
    if (!temp.IsValid()) return false;
    point = temp;
    return true;
}

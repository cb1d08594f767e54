#pragma once
// Polar-aspect Cassini projection centred on the North or South Pole (pole at map (0, 0)).
#include "Map/MapProjection.h"

class Cassini : public MapProjection {
public:
    /// Keeps the origin latitude (+90 or -90 degrees); the central meridian is always 0.
    explicit Cassini(const LatLonPoint& origin);

    void LatLon_to_XY(const LatLonPoint& in, XYPoint& out) const override;
    void XY_to_LatLon(const XYPoint& in, LatLonPoint& out) const override;
    Q7Rect VisibleLatLonRect(const XYRect& view, const Q7Rect& boundary) const override;
    void DrawMeridian(LatLonPoint from, LatLonPoint to) const override;
    void DrawParallel(LatLonPoint from, LatLonPoint to) const override;
    void AlignLongitude(const LatLonPoint& reference, const LatLonPoint& in, LatLonPoint& out) const override;
    Q7Rect SpanRect(LatLonPoint a, LatLonPoint b) const override;
    bool RectsOverlap(Q7Rect box1, const Q7Rect& box2) const override;
    bool CrossesDateLine(const LatLonPoint& a, const LatLonPoint& b) const override;
    void FirstRectCrossing(Q7Rect box, LatLonPoint start, LatLonPoint end, LatLonPoint& out) const override;
    std::int32_t GetOriginLatitude() const override { return originLatitude_; }
    bool MatchesParity(std::int32_t value) const override { return (value & 1) == 0; }

private:
    std::int32_t originLatitude_;  ///< 22118400 North Pole, -22118400 South Pole
};

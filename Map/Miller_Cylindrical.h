#pragma once
// Miller cylindrical projection centred on the Greenwich meridian or on the 180-degree meridian.
#include "Map/MapProjection.h"

class Miller_Cylindrical : public MapProjection {
public:
    static constexpr int kEntries = 5401;  ///< table of whole arc-minutes 0..90 degrees

    /// Keeps the origin longitude (0 or 44236800).
    explicit Miller_Cylindrical(const LatLonPoint& origin);

    /// Map y of a latitude: the table ordinate with linear interpolation, +/-32434370 at and past the poles.
    static std::int32_t MillerY(std::int32_t latitude);
    /// Entry i = Miller ordinate of latitude i arc-minutes in angle units; entry 5400 is 32434370.
    static const std::int32_t* Table();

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
    std::int32_t GetOriginLatitude() const override { return 0; }
    bool MatchesParity(std::int32_t value) const override { return (value & 1) == 1; }

private:
    bool DateLineCentred() const;
    std::int32_t originLongitude_;  ///< 0 or 44236800
};

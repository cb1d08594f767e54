#pragma once
// Closed outline of an area on the world map (land, ice, threat zone, uncertainty area, blast area),
// held in geographic and map coordinates with bounding boxes. Derived kinds add drawing and naming.
#include <cstdint>
#include <vector>

#include "Math/LatLonPoint.h"
#include "Math/Q7Rect.h"
#include "Math/XYPoint.h"
#include "Math/XYRect.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"

class Poly {
public:
    static constexpr std::int32_t kOffsetDistance = 1024;  ///< offset vertices lie a quarter nm outside

    Poly();
    Poly(const LatLonPoint* points, std::uint16_t n);
    /// Reads the stream form; on bad input the polygon stays empty (Read reports false).
    explicit Poly(ByteReader& r);
    Poly(const Poly& other);
    /// 72-sided ring of `radius` around `centre`, in 5-degree steps of true direction.
    Poly(std::int32_t radius, const LatLonPoint& centre);
    Poly& operator=(const Poly&) = delete;
    virtual ~Poly();

    virtual void Draw(const XYRect& visible, std::int32_t colour);
    /// Points to steer by when going from `origin` toward `target` around the area.
    virtual void TangentPoints(const LatLonPoint& origin, const LatLonPoint& target, LatLonPoint& left, LatLonPoint& right);
    virtual bool Contains(const LatLonPoint& point) const;
    virtual double Area();
    /// Inserts `point` before vertex `index` (index = count appends after the closing vertex).
    virtual void Expand(std::uint16_t index, const LatLonPoint& point);
    virtual void ComputeOffsetVertex(std::uint16_t index);
    /// Cuts the outline back to the current map's geographic boundary.
    virtual void ClampToMap();
    /// Projects the map vertices again from the geographic ones (kept as they are without a
    /// projection) and rebuilds both boxes.
    virtual void Recompute();

    /// Replaces the outline; an open list is closed by repeating its first point.
    void SetVertices(const LatLonPoint* points, std::uint16_t n);
    /// The stream form; a short or inconsistent stream leaves the polygon unchanged and returns false.
    bool Read(ByteReader& r);
    /// Writes nothing when the writer has already failed; returns whether it is still good.
    bool Write(ByteWriter& w) const;

    std::uint16_t Count() const { return count_; }
    const Q7Rect& GeoBox() const { return geoBox_; }
    const XYRect& MapBox() const { return mapBox_; }
    /// Stored geographic vertex (longitude unwrapped against vertex 0).
    const LatLonPoint& GeoVertex(std::uint16_t i) const { return geo_[i]; }
    const XYPoint& MapVertex(std::uint16_t i) const { return map_[i]; }

    /// Vertex `index` with its longitude wrapped back into +/-180 degrees; invalid (false) out of range.
    static bool GetVertex(LatLonPoint& out, int index, const Poly& poly);
    static bool FirstMapPoint(XYPoint& out, const Poly& poly);
    /// Crossing of the segment with the outline: the first in edge order with `firstOnly`, else the one
    /// nearest the start.
    static bool IntersectSegment(const Poly& poly, bool firstOnly, const LatLonPoint& start, const LatLonPoint& end,
                                 LatLonPoint& out);
    /// True when the segment crosses the outline an even number of times (touches count twice).
    static bool CrossingParity(const Poly& poly, const LatLonPoint& a, const LatLonPoint& b);
    static void UnwrapLongitude(const LatLonPoint& reference, LatLonPoint& point);
    static void WrapLongitude(LatLonPoint& point);

protected:
    Q7Rect geoBox_;
    XYRect mapBox_;
    Datatype<std::uint16_t> count_;
    std::vector<LatLonPoint> geo_;
    std::vector<XYPoint> map_;
    std::vector<LatLonPoint> offset_;   ///< empty until first needed; cleared whenever the outline changes
    mutable LatLonPoint outside_;       ///< reference point of the containment test, set on first use

private:
    void RebuildBoxes();
    LatLonPoint& OffsetVertex(std::uint16_t i);
};

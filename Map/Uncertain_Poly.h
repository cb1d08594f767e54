#pragma once
// The area in which a contact's true position may lie: built from a point list, from a bearing-only
// detection (a sector around the line of bearing) or as a circle around a reported position; grown as
// the contact ages and drawn in one of four colours, one per growth stage.
#include <cstdint>
#include <memory>
#include <vector>

#include "Math/LatLonPoint.h"
#include "Math/Poly.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/Datatype.h"

class Uncertain_Poly : public Poly {
public:
    static constexpr std::int16_t kFirstColour = 43;
    static constexpr std::int16_t kLastColour = 46;
    static constexpr std::int32_t kMinimumRadius = 409;

    Uncertain_Poly();
    /// The polygon of those points. A count below 1 is refused: reported, and the area is left empty
    /// and invalid.
    Uncertain_Poly(const LatLonPoint* points, std::int16_t count);
    Uncertain_Poly(const Uncertain_Poly& other);
    Uncertain_Poly& operator=(const Uncertain_Poly&) = delete;
    ~Uncertain_Poly() override;

    /// Sector seen from `observer` around the line to `contact`: half-angle in angle units, range error
    /// (-1 for none), minimum and maximum range in range units.
    static std::unique_ptr<Uncertain_Poly> Sector(std::int32_t halfAngle, std::int32_t rangeError, std::int32_t minRange,
                                                  std::int32_t maxRange, const LatLonPoint& observer,
                                                  const LatLonPoint& contact);
    /// 25-point ring (24 steps of 15 degrees) of at least 409 range units around `centre`.
    static std::unique_ptr<Uncertain_Poly> Circle(std::int32_t radius, const LatLonPoint& centre);
    /// Stream form; null (reader failed with its reason) on damaged input.
    static std::unique_ptr<Uncertain_Poly> ReadNew(ByteReader& r);

    /// Polygon, then (only while the stream is still good) the vertex copy and the colour; the stream's
    /// state after the polygon part.
    bool Write(ByteWriter& w) const;

    void ComputeCentre();
    /// Pushes every edge outward by `distance` (range units); one colour step up to the last.
    void Grow(std::int32_t distance);
    bool IsInvalid();
    /// Nearest crossing of A-B with the outline, skipping the edge `edge` names and a crossing at A;
    /// `edge` becomes the crossed edge (0xFFFF and `result` invalid when none).
    void FindNearestCrossing(std::uint16_t& edge, LatLonPoint& result, const LatLonPoint& a, const LatLonPoint& b) const;

    double Area() override;
    void Expand(std::uint16_t index, const LatLonPoint& point) override;
    void Recompute() override;

    const LatLonPoint& Centre() const { return centre_; }
    /// The area's reference point (where a contact with this area is shown): its centre.
    const LatLonPoint& ReferencePoint() const { return centre_; }
    std::int16_t Colour() const { return colour_; }
    void SetColour(std::int16_t c) { colour_ = c; }
    const std::vector<LatLonPoint>& VertexCopy() const { return copy_; }
    /// Same outline, vertex copy and colour (the centre is derived).
    bool SameShape(const Uncertain_Poly& other) const;

private:
    void MarkAllEqual();
    void RefreshCopy();

    std::vector<LatLonPoint> copy_;
    LatLonPoint centre_;
    Datatype<std::int16_t> colour_{kFirstColour};
    bool invalid_ = false;
};

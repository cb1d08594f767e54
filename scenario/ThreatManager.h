#pragma once
// A side's threat zones: areas its units keep out of (by zone type), drawn on the map in a colour the
// type mask decides. Saved inside the side's record as the zone list; member 0 of the side's changes.
#include <cstdint>
#include <vector>

#include "Map/Threat_Poly.h"
#include "Math/LatLonPoint.h"
#include "Math/XYRect.h"

class PathPoint;

namespace threatmask {
constexpr std::uint32_t kGeneralExclusion = 0x7000000F;
constexpr std::uint32_t kNeutral = 0x80000000;
constexpr std::uint32_t kSurfaceThreat = 0x000000F0;
constexpr std::uint32_t kSurfaceSensor = 0x00000F00;
constexpr std::uint32_t kSubThreat = 0x0000F000;
constexpr std::uint32_t kSubSensor = 0x000F0000;
constexpr std::uint32_t kAirThreat = 0x00F00000;
constexpr std::uint32_t kAirSensor = 0x0F000000;
}  // namespace threatmask

class ThreatManager {
public:
    using TrackSet = MemberChangeTracker::TrackSet;
    /// Picked-object code of a zone: this times 65536 plus its id.
    static constexpr std::uint32_t kPickCode = 100;

    ThreatManager() = default;
    /// Copies every zone of the source, in list order.
    ThreatManager(const ThreatManager& source);
    ThreatManager& operator=(const ThreatManager&) = delete;
    virtual ~ThreatManager() = default;

    /// Restarts the zone list's tracking for mask.
    virtual void ResetTracking(TrackSet mask) { m_zones.ResetTracking(mask); }

    ThreatZoneList& Zones() { return m_zones; }
    const ThreatZoneList& Zones() const { return m_zones; }

    /// A zone from a point list (at least one point) with the next free id and the default name; 0 when
    /// no vertex can be had.
    std::uint16_t AddThreatPoly(const PathPoint* points, std::uint32_t mask);
    /// New outline and mask for zone id (its name kept); 0, reported, when there is no such zone.
    std::uint16_t ReplaceThreatPoly(std::uint16_t id, std::uint32_t mask, const PathPoint* points);
    /// Mask non-zero: the zone's new mask, answers id. Mask 0: the zone is deleted, answers 0. A missing
    /// zone is reported and answers 0.
    std::uint16_t SetThreatPolyType(std::uint32_t mask, std::uint16_t id);
    /// A new chain of path points at the zone's vertices; null for a zone without vertices.
    static PathPoint* GetThreatPolyPoints(const Threat_Poly& zone);
    /// The positions of the whole chain holding `points`, from its first point.
    static std::vector<LatLonPoint> PointsToVertices(const PathPoint* points);
    /// The zone whose first vertex lies in the box c1 (least latitude, greatest longitude) to c2,
    /// searched from the preferred zone on and then from the start; neutral zones are passed over
    /// (picked too under the editor rules). Answers kPickCode * 65536 + id, id 0 for none.
    std::uint32_t PickThreatPoly(const LatLonPoint& c1, const LatLonPoint& c2, std::uint16_t preferred);
    /// Colour a zone of that mask is drawn in under the map display flags; 0 when not shown.
    static std::int32_t ZoneDrawColour(std::uint32_t zoneMask, std::uint32_t displayFlags);
    /// Draws the zones of the categories the map display flags show.
    void DrawThreatPolys(std::uint32_t displayFlags, const XYRect& visible);
    /// R := the crossing of P-Q with the outlines of zones sharing mask nearest P (the first found with
    /// `first`), else invalid.
    void FindThreatCrossingPoint(LatLonPoint& r, const LatLonPoint& p, const LatLonPoint& q, std::uint32_t mask,
                                 bool first) const;

    /// True when A-B crosses the outline of a zone sharing mask an odd number of times (one end inside).
    static bool SegmentCrossesThreat(const LatLonPoint& a, const LatLonPoint& b, const ThreatManager& manager,
                                     std::uint32_t mask);
    /// Id of the zone sharing mask whose outline P-Q meets nearest P (R := that crossing); 0 and R
    /// untouched when none.
    static std::uint16_t FindNearestThreatCrossing(LatLonPoint& r, const ThreatManager& manager, const LatLonPoint& p,
                                                   const LatLonPoint& q, std::uint32_t mask);

    /// Editor builds pick and mark neutral zones like any other (chosen at start-up).
    static void SetEditorRules(bool editor);
    static bool EditorRules();

private:
    ThreatZoneList m_zones;
};

/// Map palette entry of a zone type mask; 0 for nothing to draw.
std::int32_t ThreatTypeColor(std::uint32_t mask);

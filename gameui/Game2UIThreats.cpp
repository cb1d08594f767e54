/*
 * Carries out threat-zone commands by finding the side and passing the work to that side's threats
 * object. A side id of 0 means the current side, and a missing world or side gives an empty or
 * zero answer. Edits end by reissuing the side's mission paths, while reads copy the zone's data
 * out. The outline checks stand apart: SetThreatPoly does not call them itself.
 */
#include "gameui/Game2UIThreats.h"

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Math/SegmentGeometry.h"
#include "common/GameErrors.h"
#include "gameui/SideSelection.h"
#include "navigation/PathPoint.h"
#include "scenario/SideManager.h"

namespace {
Side* SideOrPlayers(std::uint16_t sideId)
{
    Arena* world = CurrentWorld();
    if (!world) return nullptr;
    return sideId ? world->Sides().Find(sideId) : world->Sides().GetCurrentSide();
}
}  // namespace

// The zone id and the points choose the action: both reshape a zone, an id alone changes its type,
// and no id adds a zone. Adding needs a mask other than 0, and that refusal returns before the
// mission paths are touched.
std::uint16_t Game2UI::SetThreatPoly(std::uint32_t mask, std::uint16_t zoneId, const PathPoint* points,
                                     std::uint16_t sideId)
{
    Side* side = SideOrPlayers(sideId);
    if (!side) return 0;
    std::uint16_t id = 0;
    if (zoneId && points) {
        id = side->threats.ReplaceThreatPoly(zoneId, mask, points);
    } else if (zoneId) {
        id = side->threats.SetThreatPolyType(mask, zoneId);
    } else if (mask == 0) {
        ReportNonfatalError("Game2UI::SetThreatPoly : id == 0, aType == 0.  Not legal");
        return 0;
    } else {
        id = side->threats.AddThreatPoly(points, mask);
    }
    side->ReissueMissionPaths();
    return id;
}

std::optional<ThreatPolyView> GetThreatPoly(std::uint16_t sideId, std::uint16_t zoneId)
{
    Side* side = SideOrPlayers(sideId);
    const Threat_Poly* z = side ? side->threats.Zones().Find(zoneId) : nullptr;
    if (!z) return std::nullopt;
    ThreatPolyView view;
    view.name = z->Name();
    for (std::uint16_t i = 0; i < z->Count(); ++i) {
        LatLonPoint p;
        Poly::GetVertex(p, i, *z);
        view.points.push_back(p);
    }
    return view;
}

std::uint32_t GetThreatPolyTypeMask(std::uint16_t sideId, std::uint16_t zoneId)
{
    Side* side = SideOrPlayers(sideId);
    const Threat_Poly* z = side ? side->threats.Zones().Find(zoneId) : nullptr;
    return z ? z->TypeMask() : 0;
}

bool ValidateThreatPolygon(const PathPoint* points)
{
    std::vector<LatLonPoint> v = ThreatManager::PointsToVertices(points);
    if (!v.empty() && v.front() != v.back()) v.push_back(v.front());
    const std::size_t edges = v.empty() ? 0 : v.size() - 1;
    if (edges < 3) {
        ReportNonfatalError("Poly Failure : Proposed Poly does not have at least 3 segments");
        return false;
    }
    // Neighbouring edges share a corner, so j starts at i + 2. With four corners the pairs tested
    // are 0-2 and 1-3; 0-3 meets at vertex 0 and is skipped.
    for (std::size_t i = 0; i < edges; ++i) {
        for (std::size_t j = i + 2; j < edges; ++j) {
            if (i == 0 && j == edges - 1) continue;  // the closing edge meets the first at vertex 0
            LatLonPoint x;
            if (SegmentIntersection(v[i], v[i + 1], v[j], v[j + 1], x)) {
                ReportNonfatalError("Poly Failure : Proposed Poly self-intersects");
                return false;
            }
        }
    }
    return true;
}

void DrawThreatPolys(std::uint32_t displayFlags, std::uint16_t sideId, const XYRect& visible)
{
    if (ScenarioLoading()) return;
    if (Side* side = SideOrPlayers(sideId)) side->threats.DrawThreatPolys(displayFlags, visible);
}

bool ValidateThreatPolyEdit()
{
    PathPoint* chain = EditedThreatPoints() ? EditedThreatPoints() : EditedPathHead();
    if (!chain) {
        ReportNonfatalError("Poly Failure : Proposed Poly does not have at least 3 segments");
        return false;
    }
    PathPoint* first = PathPoint::GetFirst(chain);
    PathPoint* last = PathPoint::GetLast(chain);
    // The closing point joins the edited chain itself, so the edit stays closed after the check. A
    // single point is its own first and last and gets none.
    if (first != last && first->location != last->location) {
        auto* closing = new PathPoint(first);
        PathPoint::AppendChain(closing, last);
    }
    return ValidateThreatPolygon(first);
}

std::uint16_t PickThreatPolygon(const LatLonPoint& c1, const LatLonPoint& c2, std::uint16_t preferred,
                                std::uint16_t sideId)
{
    Side* side = SideOrPlayers(sideId);
    if (!side) return 0;
    return static_cast<std::uint16_t>(side->threats.PickThreatPoly(c1, c2, preferred) & 0xFFFF);
}

/*
 * Keeps a side's threat zones and answers which of them are shown, picked or crossed. Outlines
 * arrive as path point chains, which PointsToVertices turns into the vertex arrays that new zones
 * are built from. The type mask then steers the rest: it decides the drawing colour, and the
 * crossing tests pass over zones that share no bit with the caller's mask. One editor switch,
 * shared by all managers, governs how neutral zones are picked and marked.
 */
#include "scenario/ThreatManager.h"

#include "Map/MapDraw.h"
#include "common/GameErrors.h"
#include "common/ResourceLoader.h"
#include "scenario/SideTexts.h"
#include "navigation/PathPoint.h"

namespace {
bool g_editorRules = false;

// Used for general exclusion zones and for masks that mix categories, such as surface and air.
constexpr std::int32_t kMixedColour = 48;
constexpr std::int32_t kMarkerColour = 24;
constexpr int kMarkerSymbol = 5;
}  // namespace

void ThreatManager::SetEditorRules(bool editor) { g_editorRules = editor; }
bool ThreatManager::EditorRules() { return g_editorRules; }

ThreatManager::ThreatManager(const ThreatManager& source)
{
    for (const Threat_Poly* z = source.m_zones.First(); z; z = ThreatZoneList::Next(z))
        m_zones.Insert(std::make_unique<Threat_Poly>(*z));
}

// Any point of the chain will do as the argument, since the walk first goes back to the head. A
// null pointer gives an empty list, which the callers take as failure.
std::vector<LatLonPoint> ThreatManager::PointsToVertices(const PathPoint* points)
{
    std::vector<LatLonPoint> out;
    if (!points) return out;
    const PathPoint* first = points;
    while (first->Prev()) first = first->Prev();
    for (const PathPoint* p = first; p; p = p->Next()) {
        // The callers cast the size to 16 bits, where 65536 points would turn into 0.
        if (out.size() == 0xFFFF) {  // a zone holds at most 65535 vertices
            ReportNonfatalError("Threat zone: more than 65535 points; the rest are left out.");
            break;
        }
        out.push_back(p->location);
    }
    return out;
}

std::uint16_t ThreatManager::AddThreatPoly(const PathPoint* points, std::uint32_t mask)
{
    const std::vector<LatLonPoint> v = PointsToVertices(points);
    if (v.empty()) return 0;
    const std::uint16_t id = m_zones.NextFreeId();
    if (id == 0) return 0;
    m_zones.Insert(std::make_unique<Threat_Poly>(v.data(), static_cast<std::uint16_t>(v.size()), id, mask));
    return id;
}

std::uint16_t ThreatManager::ReplaceThreatPoly(std::uint16_t id, std::uint32_t mask, const PathPoint* points)
{
    Threat_Poly* old = m_zones.Find(id);
    if (!old) {
        ReportNonfatalError(ResourceLoader::Load(sidetext::kReplaceMissingZone));
        return 0;
    }
    const std::vector<LatLonPoint> v = PointsToVertices(points);
    // Leaves before anything is erased, so an empty outline keeps the old zone as it was.
    if (v.empty()) return 0;
    // Built while the old zone still exists, because its name is read from there. The erase must
    // come before the insert, as both zones have the same id.
    auto zone = std::make_unique<Threat_Poly>(v.data(), static_cast<std::uint16_t>(v.size()), mask, old->Name(), id);
    m_zones.Erase(old);
    m_zones.Insert(std::move(zone));
    return id;
}

std::uint16_t ThreatManager::SetThreatPolyType(std::uint32_t mask, std::uint16_t id)
{
    Threat_Poly* zone = m_zones.Find(id);
    if (!zone) {
        ReportNonfatalError(ResourceLoader::Load(sidetext::kRetypeMissingZone));
        return 0;
    }
    if (mask == 0) {
        m_zones.Erase(zone);
        return 0;
    }
    zone->SetTypeMask(mask);
    return id;
}

// The points are allocated here and not kept, so the chain belongs to the caller.
PathPoint* ThreatManager::GetThreatPolyPoints(const Threat_Poly& zone)
{
    PathPoint* head = nullptr;
    PathPoint* last = nullptr;
    for (std::uint16_t i = 0; i < zone.Count(); ++i) {
        LatLonPoint at;
        Poly::GetVertex(at, i, zone);
        auto* p = new PathPoint;
        p->SetLocation(at);
        // Linked behind the last point, not the head, which keeps the vertices in order; head
        // stays behind as the value to return.
        if (last) LinkedList<PathPoint>::AppendChain(p, last);
        else head = p;
        last = p;
    }
    return head;
}

std::uint32_t ThreatManager::PickThreatPoly(const LatLonPoint& c1, const LatLonPoint& c2, std::uint16_t preferred)
{
    // Only vertex 0 is tested, the one DrawThreatPolys puts the marker on. Longitude runs the
    // other way from latitude: c2 has the lower bound and c1 the upper.
    auto inside = [&](const Threat_Poly& z) {
        if (z.Count() == 0) return false;
        LatLonPoint v;
        Poly::GetVertex(v, 0, z);
        return v.latitude >= c1.latitude && v.latitude <= c2.latitude && v.longitude >= c2.longitude &&
               v.longitude <= c1.longitude;
    };
    auto walk = [&](const Threat_Poly* from) -> std::uint16_t {
        for (const Threat_Poly* z = from; z; z = ThreatZoneList::Next(z)) {
            if (!inside(*z)) continue;
            // Neutral zones cannot be picked in the game: pass over them rather than hide what lies behind.
            if ((z->TypeMask() & threatmask::kNeutral) && !g_editorRules) continue;
            return z->GetId();
        }
        return 0;
    };
    const Threat_Poly* start = preferred ? m_zones.Find(preferred) : nullptr;
    // The preferred zone is itself tested first, so it is picked again if it still matches. An
    // unknown preferred id starts the search at the head of the list.
    std::uint16_t id = walk(start ? start : m_zones.First());
    if (id == 0 && start) id = walk(m_zones.First());
    // Zone 7 gives 100 * 65536 + 7 = 6553607. No hit gives 6553600, not 0, so callers must look at
    // the low 16 bits.
    return kPickCode * 65536u + id;
}

// Turns the display flags into the set of mask bits on show and colours the zone by what it shares
// with them. With flag 0x100000 alone, a zone of mask 0xF0 gets 49 and a pure air zone gets 0.
std::int32_t ThreatManager::ZoneDrawColour(std::uint32_t zoneMask, std::uint32_t displayFlags)
{
    std::uint32_t shown = 0;
    if (displayFlags & 0x100000) shown |= threatmask::kSurfaceThreat | threatmask::kSurfaceSensor;
    if (displayFlags & 0x200000) shown |= threatmask::kSubThreat | threatmask::kSubSensor;
    if (displayFlags & 0x400000) shown |= threatmask::kAirThreat | threatmask::kAirSensor;
    if (displayFlags & 0x800000) shown |= threatmask::kGeneralExclusion;
    if (displayFlags & 0x1000000) shown |= threatmask::kNeutral;
    const std::uint32_t shared = zoneMask & shown;
    if (!shared) return 0;
    // General exclusion has to be caught here, because ThreatTypeColor does not look at its bits
    // and would return 0 for them alone.
    return (shared & threatmask::kGeneralExclusion) ? kMixedColour : ThreatTypeColor(shared);
}

void ThreatManager::DrawThreatPolys(std::uint32_t displayFlags, const XYRect& visible)
{
    for (Threat_Poly* z = m_zones.First(); z; z = ThreatZoneList::Next(z)) {
        const std::int32_t colour = ZoneDrawColour(z->TypeMask(), displayFlags);
        if (colour == 0) continue;
        z->Draw(visible, colour);
        const bool neutral = (z->TypeMask() & threatmask::kNeutral) != 0;
        // Under the game rules a neutral zone gets its outline but no marker, in step with
        // PickThreatPoly, which passes over it.
        if ((!neutral || g_editorRules) && z->Count() > 0)
            MapDraw::DrawPointOfInterest(kMarkerSymbol, z->MapVertex(0), kMarkerColour);
    }
}

void ThreatManager::FindThreatCrossingPoint(LatLonPoint& r, const LatLonPoint& p, const LatLonPoint& qIn,
                                            std::uint32_t mask, bool first) const
{
    r.SetInvalid();
    // A working copy of the far end, pulled in at each crossing so that the last one found is the
    // nearest.
    LatLonPoint q(qIn);
    for (const Threat_Poly* z = m_zones.First(); z; z = ThreatZoneList::Next(z)) {
        if (!(z->TypeMask() & mask)) continue;
        LatLonPoint x;
        if (!Poly::IntersectSegment(*z, false, p, q, x)) continue;
        r = x;
        // This is the first zone in list order, which need not be the one nearest P.
        if (first) return;
        q = x;  // later zones only count when nearer P
    }
}

bool ThreatManager::SegmentCrossesThreat(const LatLonPoint& a, const LatLonPoint& b, const ThreatManager& manager,
                                         std::uint32_t mask)
{
    if (mask == 0) return false;
    for (const Threat_Poly* z = manager.m_zones.First(); z; z = ThreatZoneList::Next(z)) {
        if (!(z->TypeMask() & mask) || z->Count() == 0) continue;
        // A leg that misses the zone's box meets no edge (ends unwrapped as the edge tests do).
        LatLonPoint ua(a), ub(b);
        // Both ends are brought to the longitude range of vertex 0, so that a leg across the date
        // line compares correctly with the box. This is done on copies; the parity test below gets
        // the original ends.
        Poly::UnwrapLongitude(z->GeoVertex(0), ua);
        Poly::UnwrapLongitude(z->GeoVertex(0), ub);
        if (!Q7Rect::SegmentCrosses(ua, z->GeoBox(), ub)) continue;
        // A false parity means an odd number of crossings. A leg that enters a zone and leaves it
        // again crosses twice and does not count.
        if (!Poly::CrossingParity(*z, a, b)) return true;
    }
    return false;
}

// Shortens the segment at each hit as FindThreatCrossingPoint does, so r and id end up with the
// nearest crossing. Unlike there, r is not set to invalid first, so callers must check the id
// before they use it.
std::uint16_t ThreatManager::FindNearestThreatCrossing(LatLonPoint& r, const ThreatManager& manager,
                                                       const LatLonPoint& p, const LatLonPoint& qIn, std::uint32_t mask)
{
    std::uint16_t id = 0;
    LatLonPoint q(qIn);
    for (const Threat_Poly* z = manager.m_zones.First(); z; z = ThreatZoneList::Next(z)) {
        if (!(z->TypeMask() & mask)) continue;
        LatLonPoint x;
        if (!Poly::IntersectSegment(*z, false, p, q, x)) continue;
        r = x;
        q = x;
        id = z->GetId();
    }
    return id;
}

std::int32_t ThreatTypeColor(std::uint32_t mask)
{
    using namespace threatmask;
    std::int32_t colour = 0;
    // The first category sets its own colour and a further one turns it into the mixed colour.
    // Mask 0xF0F0 sets 49 for surface, then choose(53) makes it 48.
    auto choose = [&colour](std::int32_t c) { colour = colour ? kMixedColour : c; };
    if (mask & kSurfaceThreat) colour = 49;
    else if (mask & kSurfaceSensor) colour = 50;
    if (mask & kSubThreat) choose(53);
    else if (mask & kSubSensor) choose(54);
    // Threat and sensor share one call, so an air zone with both counts as one category and gets
    // 51, not the mixed colour.
    if (mask & (kAirThreat | kAirSensor)) choose((mask & kAirThreat) ? 51 : 52);
    if (mask & kNeutral) choose(55);
    return colour;
}

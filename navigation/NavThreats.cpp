#include "navigation/NavThreats.h"

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "navigation/NavDistance.h"
#include "scenario/SideManager.h"

namespace navthreats {
namespace {
ZoneSource& Source()
{
    static ZoneSource source;
    return source;
}

bool InMask(const Threat_Poly& z, std::uint32_t mask) { return (z.TypeMask() & mask) != 0; }
}  // namespace

void SetZoneSource(ZoneSource source) { Source() = std::move(source); }

ThreatZoneList* ZonesOf(std::uint16_t sideId)
{
    if (!HasThreatManager(sideId)) return nullptr;
    return Source() ? Source()(sideId) : nullptr;
}

std::uint16_t ResolveSide(std::uint16_t sideId)
{
    if (sideId != 0) return sideId;
    Arena* w = CurrentWorld();
    return w ? w->Sides().CurrentSide() : 0;
}

bool HasThreatManager(std::uint16_t sideId) { return FindSide(sideId) != nullptr; }

bool SegmentCrossesThreat(const ThreatZoneList* zones, std::uint32_t mask, const LatLonPoint& a, const LatLonPoint& b)
{
    if (!zones || mask == 0) return false;
    for (const Threat_Poly* z = zones->First(); z; z = ThreatZoneList::Next(z))
        if (InMask(*z, mask) && !Poly::CrossingParity(*z, a, b)) return true;
    return false;
}

std::uint16_t FindNearestCrossing(LatLonPoint& out, const ThreatZoneList* zones, const LatLonPoint& from,
                                  const LatLonPoint& to, std::uint32_t mask)
{
    out.SetInvalid();
    if (!zones || mask == 0) return 0;
    std::uint16_t best = 0;
    std::int64_t bestRange = 0;
    for (const Threat_Poly* z = zones->First(); z; z = ThreatZoneList::Next(z)) {
        if (!InMask(*z, mask)) continue;
        LatLonPoint x;
        if (!Poly::IntersectSegment(*z, false, from, to, x)) continue;
        Poly::WrapLongitude(x);
        const std::int64_t r = NavDistance(from, x);
        if (best == 0 || r < bestRange) {
            best = z->GetId();
            bestRange = r;
            out = x;
        }
    }
    return best;
}

bool FindCrossing(LatLonPoint& out, const ThreatZoneList* zones, std::uint32_t mask, bool firstCrossing,
                  const LatLonPoint& from, const LatLonPoint& to)
{
    out.SetInvalid();
    if (!zones || mask == 0) return false;
    if (!firstCrossing) return FindNearestCrossing(out, zones, from, to, mask) != 0;
    for (const Threat_Poly* z = zones->First(); z; z = ThreatZoneList::Next(z)) {
        if (!InMask(*z, mask)) continue;
        if (Poly::IntersectSegment(*z, true, from, to, out)) {
            Poly::WrapLongitude(out);
            return true;
        }
    }
    out.SetInvalid();
    return false;
}

}  // namespace navthreats

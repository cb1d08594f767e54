// The threat-zone list: zones read whole (polygon, type mask, id, name) and their change records.
#include <cmath>

#include "FuzzLists.h"
#include "Map/Threat_Poly.h"
#include "Math/FixedPoint.h"

namespace {

// Each input goes whole to FuzzListAndPlayback, with no selector byte. Zone makes the seeds'
// polygons, squares one degree on a side with their south edge on the equator: lon0 of 5 gives
// longitudes 5 to 6. It returns a new object that its callers pass straight to Insert.
Threat_Poly* Zone(std::uint16_t id, std::uint32_t mask, const std::string& name, double lon0)
{
    auto at = [](double lat, double lon) {
        return LatLonPoint(static_cast<std::int32_t>(std::llround(lat * fixedpoint::kDegree)),
                           static_cast<std::int32_t>(std::llround(lon * fixedpoint::kDegree)));
    };
    const LatLonPoint pts[] = {at(1, lon0), at(1, lon0 + 1), at(0, lon0 + 1), at(0, lon0)};
    return new Threat_Poly(pts, 4, mask, name, id);
}

}  // namespace

ORVANEL_FUZZ_TARGET(data, size)
{
    FuzzListAndPlayback<ThreatZoneList>(FuzzBytes(data, size));
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    std::vector<FuzzSeed> seeds;
    AddListSeeds<ThreatZoneList>(seeds, "zones", [](ThreatZoneList& l) {
        l.Insert(Zone(1, 0x1, "alpha", 0));
        l.Insert(Zone(2, 0x2, "bravo", 5));
    }, [](ThreatZoneList& l) {
        // Zone 1 is edited before it is erased below, since Find(1) has to find it both times.
        l.Find(1)->SetTypeMask(0x9);
        l.Find(2)->SetName("charlie");
        l.Insert(Zone(3, 0x4, "delta", 20));
        l.Erase(l.Find(1));
    });
    return seeds;
}

#include "sensors/SonobuoyLeg.h"

#include <memory>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DropSonoBuoyEvent.h"
#include "Math/NavMath.h"
#include "navigation/PathPoint.h"
#include "sensors/SonobuoyLine.h"

namespace {
constexpr std::uint16_t kLineDisplayFlags = 0x9000;

void AddDrop(PathPoint& p, std::uint16_t unitId, std::uint16_t lineId, std::uint8_t kind)
{
    p.AddEvent(new DropSonoBuoyEvent(unitId, lineId, kind));
}
}  // namespace

PathPoint* CreateSonobuoyLeg(PathPoint* first, std::uint16_t unitId, std::uint8_t kind)
{
    Arena* world = CurrentWorld();
    Unit* u = FindUnit(unitId);
    if (!world || !u || !first) return first;
    auto line = std::make_unique<SonobuoyLine>(world->Units().NextFreeId());
    line->sideId = u->sideId;
    line->SetLocation(first->location);
    line->UpdateProjection();
    line->SetDisplayFlags(kLineDisplayFlags, true);
    SonobuoyLine* placed = static_cast<SonobuoyLine*>(world->Units().Insert(std::move(line)));
    if (!placed) return first;
    const std::uint16_t lineId = placed->GetId();

    AddDrop(*first, unitId, lineId, kind);
    PathPoint* far = first->Next();
    if (!far) return first;
    RangeBearing rb;
    NavMath::RangeAndBearing(first->location, far->location, rb);
    PathPoint* at = first;
    for (std::int32_t along = kSonobuoySpacing; along + kSonobuoySpacing / 2 < rb.range; along += kSonobuoySpacing) {
        auto* drop = new PathPoint;
        LatLonPoint p;
        NavMath::PointAtRangeBearing(along, p, first->location, rb.bearing);
        drop->SetLocation(p);
        drop->SetAltitude(first->altitude.Get());
        drop->UpdateProjection();
        AddDrop(*drop, unitId, lineId, kind);
        LinkedList<PathPoint>::AppendChain(drop, at);
        at = drop;
    }
    AddDrop(*far, unitId, lineId, kind);
    return first;
}

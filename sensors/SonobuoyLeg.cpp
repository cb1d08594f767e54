/*
 * Turns one leg of an aircraft's path into a row of buoy drops that all name the same new line
 * unit. The spacing comes from the longest-ranged sonar of the buoy the unit would drop. The line
 * unit then goes into the world, and its id into each drop event. The checks that can fail come
 * before the first drop is added, so an early return leaves the path as it was.
 */
#include "sensors/SonobuoyLeg.h"

#include <algorithm>
#include <memory>

#include "Arena/Arena.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexWeapon.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DropSonoBuoyEvent.h"
#include "Math/NavMath.h"
#include "common/GameErrors.h"
#include "navigation/PathPoint.h"
#include "sensors/SonobuoyLine.h"

namespace {
constexpr std::uint16_t kLineDisplayFlags = 0x9000;
constexpr int kMostSteps = 101;

void AddDrop(PathPoint& p, std::uint16_t unitId, std::uint16_t lineId, std::uint8_t kind)
{
    p.AddEvent(new DropSonoBuoyEvent(unitId, lineId, kind));
}

bool IsSonar(const AnnexSensor& s)
{
    const auto type = static_cast<SensorType>(s.sensorType);
    return type == SensorType::PassiveSonar || type == SensorType::ActivePassiveSonar || type == SensorType::ActiveOnlySonar;
}

PathPoint* CopyOf(const PathPoint& p, const LatLonPoint& at)
{
    // Takes over location and altitude only; the source point's events stay behind, so each new
    // point carries just its own drop.
    auto* copy = new PathPoint;
    copy->SetLocation(at);
    copy->SetAltitude(p.altitude.Get());
    copy->UpdateProjection();
    return copy;
}
}  // namespace

std::int32_t SonobuoySpacingOf(std::uint16_t buoyClass)
{
    const AnnexWeapon* buoy = buoyClass ? FindAnnexWeapon(buoyClass) : nullptr;
    if (!buoy) return kSpacingWithoutClass;
    // Buoys lie as far apart as they are rated to hear: the class's longest sonar.
    std::uint16_t figure = 0;
    // Unknown sensors and other kinds are passed over. Sonars rated 4 and 12 nm give 12 * 4096 =
    // 49152; with no sonar the figure stays 0, which means 5 nm.
    for (const AnnexArcEntry& e : buoy->sensors)
        if (const AnnexSensor* s = FindAnnexSensor(e.id); s && IsSonar(*s)) figure = std::max(figure, s->maxRange_nm);
    return SpacingForValue(figure);
}

PathPoint* CreateSonobuoyLeg(PathPoint* first, std::uint16_t unitId, std::uint8_t kind)
{
    if (!first) return nullptr;
    PathPoint* head = LinkedList<PathPoint>::GetFirst(first);
    PathPoint* far = first->Next();
    if (!far) return head;
    Arena* world = CurrentWorld();
    Unit* u = FindUnit(unitId);
    if (!world || !u) {
        ReportNonfatalError("CreateSonobuoyLeg:: unit nonexistant");
        return head;
    }
    // Spaced for the buoys its drops will take.
    const std::uint16_t buoyClass = FindDropSonobuoy(*u, kind, nullptr, nullptr, nullptr);
    const std::int32_t spacing = SonobuoySpacingOf(buoyClass);

    auto line = std::make_unique<SonobuoyLine>(world->Units().NextFreeId());
    line->sideId = u->sideId;
    line->SetLocation(first->location);
    line->UpdateProjection();
    line->SetDisplayFlags(kLineDisplayFlags, true);
    SonobuoyLine* placed = static_cast<SonobuoyLine*>(world->Units().Insert(std::move(line)));
    if (!placed) return head;
    const std::uint16_t lineId = placed->GetId();

    // A drop at the leg's start, then one a spacing further on each time, until the next spacing would
    // reach the leg's end (at most 101 steps).
    AddDrop(*first, unitId, lineId, kind);
    RangeBearing rb;
    NavMath::RangeAndBearing(first->location, far->location, rb);
    PathPoint* at = first;
    int made = 0;
    // Each point is measured from the leg's start, so rounding does not add up. A 35 nm leg spaced
    // at 10 nm gets drops at 0, 10, 20 and 30 nm; a 30 nm leg stops at 20. The 64-bit distance
    // keeps wide spacings from overflowing.
    for (std::int64_t along = spacing; along < rb.range && made < kMostSteps; along += spacing, ++made) {
        LatLonPoint p;
        NavMath::PointAtRangeBearing(static_cast<std::int32_t>(along), p, first->location, rb.bearing);
        PathPoint* drop = CopyOf(*first, p);
        AddDrop(*drop, unitId, lineId, kind);
        LinkedList<PathPoint>::AppendChain(drop, at);
        at = drop;
    }
    // A leg shorter than one spacing still gets a second drop.
    if (made == 0) {
        // Also reached when the leg is exactly one spacing long; the point lies on the start
        // itself.
        PathPoint* extra = CopyOf(*first, first->location);
        AddDrop(*extra, unitId, lineId, kind);
        LinkedList<PathPoint>::AppendChain(extra, at);
    }
    return LinkedList<PathPoint>::GetFirst(first);
}

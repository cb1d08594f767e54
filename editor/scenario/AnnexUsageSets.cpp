/*
 * Gathers the database ids used by the units in play into the shared id sets, one set per annex
 * kind. ComputeAnnexUsageSets clears the sets, passes each unit through all five collectors, which
 * ignore units of other type letters, and finally closes the sets over the collected ids.
 */
#include "editor/scenario/AnnexUsageSets.h"

#include <memory>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Session.h"
#include "MISSION/AirFacility.h"
#include "editor/database/AnnexClosure.h"

namespace {
std::uint16_t DatabaseIdOf(Unit& unit) { return static_cast<std::uint16_t>(unit.GetDatabaseId()); }

void AddOnce(AnnexIdSets& sets, AnnexKind kind, std::uint16_t id)
{
    IDRecList& set = sets.Set(kind);
    if (!set.Find(id)) set.Insert(std::make_unique<IDRec>(id));
}

// Inserts without looking for the id first, so two ships of one class cause two inserts, where
// AddOnce would make one.
void AddAlways(AnnexIdSets& sets, AnnexKind kind, std::uint16_t id)
{
    sets.Set(kind).Insert(std::make_unique<IDRec>(id));
}
}  // namespace

void CollectBaseUnit(Unit& unit, AnnexIdSets& sets)
{
    if (unit.TypeLetter() != 'B') return;
    const std::uint16_t id = DatabaseIdOf(unit);
    // A base with database id 0 adds nothing; the other collectors have no such check.
    if (id != 0) AddOnce(sets, AnnexKind::Installation, id);
}

void CollectFacilityUnit(Unit& unit, AnnexIdSets& sets)
{
    if (unit.TypeLetter() != 'F') return;
    AddOnce(sets, AnnexKind::Facility, DatabaseIdOf(unit));
}

// An aircraft unit counts by its own class, a ship or facility by the classes of the aircraft it
// carries.
void CollectUnitAircraft(Unit& unit, AnnexIdSets& sets)
{
    const char letter = unit.TypeLetter();
    if (letter == 'P') {
        AddOnce(sets, AnnexKind::Plane, DatabaseIdOf(unit));
        return;
    }
    if (letter != 'S' && letter != 'F') return;
    PlaneRecList* list = AircraftListOf(unit);
    if (!list) return;
    for (PlaneRec* e = list->First(); e; e = PlaneRecList::Next(e)) AddOnce(sets, AnnexKind::Plane, e->classId);
}

void CollectShipUnit(Unit& unit, AnnexIdSets& sets)
{
    if (unit.TypeLetter() == 'S') AddAlways(sets, AnnexKind::Ship, DatabaseIdOf(unit));
}

void CollectSubUnit(Unit& unit, AnnexIdSets& sets)
{
    if (unit.TypeLetter() == 'U') AddAlways(sets, AnnexKind::Sub, DatabaseIdOf(unit));
}

void ClearAnnexUsageSets() { TheWorldIdSets().Clear(); }

void ComputeAnnexUsageSets(Arena& world)
{
    AnnexIdSets& sets = TheWorldIdSets();
    sets.Clear();
    IDListOfFileMgr<Unit>& units = world.Units();
    for (Unit* u = units.First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
        CollectBaseUnit(*u, sets);
        CollectFacilityUnit(*u, sets);
        CollectUnitAircraft(*u, sets);
        CollectShipUnit(*u, sets);
        CollectSubUnit(*u, sets);
    }
    // Must follow the loop, since it works from the ids collected there.
    CloseAnnexIdSets(sets, false);
}

void ComputeAnnexUsageSets()
{
    Session* s = CurrentSession();
    // Without a session or arena the sets keep their earlier contents; they are not cleared.
    if (s && s->arena) ComputeAnnexUsageSets(*s->arena);
}

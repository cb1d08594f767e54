// What the status window shows of a group, an air group and a base: member counts, the aircraft they
// hold ready, and for air groups the altitude and the guide's loadout.
#include <cstdio>
#include <string>

#include "Arena/Entities/AirGroup.h"
#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "annex/AnnexLists.h"
#include "annex/EnumerationNames.h"
#include "common/ResourceLoader.h"
#include "Arena/Entities/UnitStatusInfo.h"

namespace {
/// A text cut to a 32-byte status field.
std::string Field(const std::string& text) { return text.substr(0, 31); }

/// The resource text of the unit's throttle setting from a table of settings 0..3, or `none`.
std::string ThrottleText(Unit& u, const std::uint32_t (&texts)[4], std::uint32_t none)
{
    const Propulsion* e = u.CurrentPropulsion();
    // Without propulsion the setting is -1, which fails the range check like any value past 3, so
    // `none` is loaded and the table is never indexed out of bounds.
    const int setting = e ? e->setting.Get() : -1;
    return ResourceLoader::Load(setting >= 0 && setting < 4 ? texts[setting] : none);
}

// Ships and submarines share one damage tally, while damaged facilities are kept apart so that a
// caller can leave them out. Aircraft have no damage tally.
struct MemberCounts {
    std::uint32_t facilities = 0, ships = 0, subs = 0, aircraft = 0;
    std::uint32_t damagedFacilities = 0, damagedVessels = 0;
};

// Sorts the members by type letter. A unit with a letter other than F, S, U or P is left out of
// the counts altogether.
MemberCounts CountMembers(const std::vector<Unit*>& units)
{
    MemberCounts c;
    for (Unit* u : units) {
        switch (u->TypeLetter()) {
        case 'F':
            ++c.facilities;
            if (u->GetDamageLevel() != 0) ++c.damagedFacilities;
            break;
        case 'S':
        case 'U':
            ++(u->TypeLetter() == 'S' ? c.ships : c.subs);
            if (u->GetDamageLevel() != 0) ++c.damagedVessels;
            break;
        case 'P': ++c.aircraft; break;
        default: break;
        }
    }
    return c;
}

/// The member-count lines; a base also counts its facilities, damaged ones among the damaged.
void FillCounts(UnitStatusInfo& r, const MemberCounts& c, bool facilities)
{
    if (facilities) r.Set(UnitStatusInfo::kFacilityCount, std::to_string(c.facilities));
    r.Set(UnitStatusInfo::kShipCount, std::to_string(c.ships));
    r.Set(UnitStatusInfo::kSubCount, std::to_string(c.subs));
    r.Set(UnitStatusInfo::kPlaneCount, std::to_string(c.aircraft));
    // With two damaged ships and three damaged facilities this shows 5 for a base and 2 for a
    // group.
    r.Set(UnitStatusInfo::kDamagedUnits, std::to_string(c.damagedVessels + (facilities ? c.damagedFacilities : 0)));
}
}  // namespace

// The list stays inside the unit, so the pointer must not outlive it. Null means a unit that is
// neither a ship nor a facility.
PlaneRecList* AircraftListOf(Unit& u)
{
    if (u.TypeLetter() == 'S')
        if (auto* s = dynamic_cast<Ship*>(&u)) return &s->aircraft;
    if (u.TypeLetter() == 'F')
        if (auto* f = dynamic_cast<Facility*>(&u)) return &f->aircraft;
    return nullptr;
}

// Gives "ready/all" summed over the units that have an aircraft list. Without such a unit the text
// is "0/0".
std::string AircraftReadyText(const std::vector<Unit*>& units)
{
    std::uint32_t ready = 0, all = 0;
    for (Unit* u : units) {
        const PlaneRecList* list = AircraftListOf(*u);
        if (!list) continue;
        for (const PlaneRec* p = list->First(); p; p = PlaneRecList::Next(p)) {
            all += p->count;
            // All five bits of the mask must be set: a status of 0x10E counts in the total but not
            // as ready. A ready record of 4 and another of 2 that is not give "4/6".
            if ((p->status & 0x10F) == 0x10F) ready += p->count;
        }
    }
    return std::to_string(ready) + "/" + std::to_string(all);
}

// The base call comes first, so the lines set here replace what it wrote for the same fields. A
// speed of 15 with a reduction of 3 reads "15+3" before the throttle text.
void Group::GetStatus(UnitStatusInfo& r)
{
    Unit::GetStatus(r);
    static constexpr std::uint32_t kThrottle[4] = {8061423, 8061339, 8061340, 8061424};
    std::string line = std::to_string(speed.Get());
    if (speedReduction != 0) line += "+" + std::to_string(speedReduction.Get());
    line += " " + ThrottleText(*this, kThrottle, 8061422);
    r.Set(UnitStatusInfo::kSpeed, line);
    const auto all = MemberUnits();
    FillCounts(r, CountMembers(all), false);
    r.Set(UnitStatusInfo::kReadyAircraft, AircraftReadyText(all));
    r.flags = 41;
}

void AirGroup::GetStatus(UnitStatusInfo& r)
{
    Unit::GetStatus(r);
    // There may be no guide. The name then stays as the base call left it, and the loadout line is
    // not set here.
    Unit* g = Guide();
    if (g) r.Set(UnitStatusInfo::kName, Field(r.Text(UnitStatusInfo::kName) + " (" + g->name + ")"));
    char text[64];
    std::snprintf(text, sizeof text, "%.0fm", altitude.Get());
    std::string line = text;
    const double agl = GetAltitudeAGL();  // refreshes the terrain under the group first
    // The height above ground is added over land only, giving for example "3000m, 2450m AGL"
    // before the altitude band; over water the first figure stands alone.
    if (overLand) {
        std::snprintf(text, sizeof text, ", %.0fm AGL", agl);
        line += text;
    }
    line += std::string(" (") + GetAltitudeBandTextRef() + ")";
    r.Set(UnitStatusInfo::kAltitude, line);
    static constexpr std::uint32_t kThrottle[4] = {8061338, 8061339, 8061340, 8061341};
    r.Set(UnitStatusInfo::kSpeed, std::to_string(speed.Get()) + " " + ThrottleText(*this, kThrottle, 8061337));
    r.Set(UnitStatusInfo::kStrength, std::to_string(members.Count()));
    if (g) {
        const AnnexLoadout* loadout = FindAnnexLoadout(g->GetLoadoutId());
        // A guide whose loadout id finds no record is shown as "Minimal".
        r.Set(UnitStatusInfo::kLoadout, loadout ? loadout->name : "Minimal");
    }
    r.flags = 41;  // a group's board: "Group Status"
}

// Differs from a group in counting facilities and in showing, as the runway line, the aircraft
// size that its capacity allows.
void Base::GetStatus(UnitStatusInfo& r)
{
    Unit::GetStatus(r);
    const auto all = MemberUnits();
    FillCounts(r, CountMembers(all), true);
    char size[kAircraftSizeNameBufferSize];
    AircraftSizeName(size, GetAircraftCapacity(1, 0));
    r.Set(UnitStatusInfo::kRunway, Field(size));
    r.Set(UnitStatusInfo::kReadyAircraft, Field(AircraftReadyText(all)));
    r.flags = 141;
}

/*
 * Answers the questions the contact code asks about a unit, such as its category, size, class
 * name, base and launcher, by reading the unit and its annex or mission record. Callers reach the
 * answers through one shared object, which can be swapped for another and falls back to a built-in
 * default. Most answers depend on the unit's type letter, and a question that does not apply
 * yields 0 or an empty string. Two methods change state instead: one adds attack tallies to a
 * contact, the other moves a unit between networks.
 */
#include "Arena/Entities/UnitContactFacts.h"

#include <algorithm>

#include "Arena/Components/Weapon.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionUnitRec.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexWeapon.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"

namespace {
UnitContactFacts g_defaults;

// The letter is tested first, so the cast is tried for 'W' units alone; callers must handle null.
Weapon* AsWeapon(Unit& u) { return u.TypeLetter() == 'W' ? dynamic_cast<Weapon*>(&u) : nullptr; }

template <class Record>
std::string NameOf(const Record* r)
{
    return r ? r->name : std::string();
}
UnitContactFacts* g_facts = &g_defaults;
}  // namespace

UnitContactFacts& ContactFacts() { return *g_facts; }
// Keeps the bare pointer and takes no ownership, so the object must stay alive until it is
// replaced. Null restores the default.
void SetUnitContactFacts(UnitContactFacts* facts) { g_facts = facts ? facts : &g_defaults; }

std::uint32_t UnitContactFacts::Category(Unit& u)
{
    // A weapon reports its own target category; the 'W' case below serves a unit with that letter
    // that is not a Weapon object.
    if (Weapon* w = AsWeapon(u)) return w->targetCategory;
    switch (u.TypeLetter()) {
    case 'S': return 0x1;
    case 'U': return 0x2;
    case 'P': return 0x4;
    case 'W': return 0x800;
    case 'F': return 0x20;
    case 'B': return 0x400;
    default: return 0;
    }
}

std::uint16_t UnitContactFacts::ClassValue(Unit& u) { return u.databaseId; }

std::uint16_t UnitContactFacts::SignatureWord(Unit& u) { return u.displayFlags.Get(); }

std::uint8_t UnitContactFacts::SizeClass(Unit& u)
{
    // Only the kinds with an answer of their own are asked: the base answer comes back here.
    std::uint32_t size = 1;
    if (auto* s = dynamic_cast<Ship*>(&u)) size = s->GetSizeClass();
    else if (auto* b = dynamic_cast<Sub*>(&u)) size = b->GetSizeClass();
    else if (auto* p = dynamic_cast<Plane*>(&u)) size = p->GetSizeClass();
    // Sizes other than 2, 4, 8 and 16 are reported as 1.
    return size == 2 || size == 4 || size == 8 || size == 16 ? static_cast<std::uint8_t>(size) : 1;
}

std::uint32_t UnitContactFacts::WeaponType(Unit& u)
{
    const Weapon* w = AsWeapon(u);
    return w ? w->weaponType : 0;
}

std::uint16_t UnitContactFacts::LauncherId(Unit& u)
{
    const Weapon* w = AsWeapon(u);
    return w ? w->shooterId.Get() : 0;
}

std::uint32_t UnitContactFacts::WeaponRunTime(Unit& u)
{
    const Weapon* w = AsWeapon(u);
    return w ? w->timeToGo.Get() : 0;
}

std::uint8_t UnitContactFacts::LargestRunwayClass(Unit& u)
{
    const char t = u.TypeLetter();
    if (t != 'F' && t != 'B') return 0;
    // Capped at 4, and units other than 'F' and 'B' have already answered 0.
    return static_cast<std::uint8_t>(std::min<std::uint16_t>(4, u.GetAircraftCapacity(0, 1)));
}

std::uint16_t UnitContactFacts::BaseOf(Unit& u)
{
    const std::uint16_t group = u.groupId.Get();
    const Unit* g = group != 0 ? FindUnit(group) : nullptr;
    // The group id counts as a base just when the group still exists and is of type 'B'.
    return g && g->GroupType() == 'B' ? group : 0;
}

void UnitContactFacts::TallyAttacksOn(Unit& u, Contact& c) { u.CountEngagements(c); }

std::string UnitContactFacts::ClassName(Unit& u)
{
    const std::uint16_t id = u.databaseId.Get();
    switch (u.TypeLetter()) {
    case 'S': return NameOf(FindAnnexShip(id));
    case 'U': return NameOf(FindAnnexSub(id));
    case 'P': return NameOf(FindAnnexPlane(id));
    case 'F': return NameOf(FindAnnexFacility(id));
    case 'W': return NameOf(FindAnnexWeapon(id));
    default: return {};
    }
}

bool UnitContactFacts::MissionTargets(Unit& u, const Contact& c)
{
    const MissionUnitRec* rec = GetMissionUnitRec(u.GetId());
    // The mission must name this very contact, and the task must not be one of the four that
    // pursue no target.
    if (!rec || rec->taskTarget != c.GetId()) return false;
    const std::uint16_t task = rec->task;
    return task != MissionUnitRec::kTaskJoin && task != MissionUnitRec::kTaskAwaiting && task != MissionUnitRec::kTaskNone &&
           task != MissionUnitRec::kTaskRecharging;
}

char UnitContactFacts::DesignationLetter(Unit& u) { return u.typeCode.empty() ? u.TypeLetter() : u.typeCode[0]; }

std::uint16_t UnitContactFacts::CountWeapons(Unit& u, std::uint32_t mask) { return u.CountWeapons(mask); }

void UnitContactFacts::JoinNetwork(Unit& u, Network& network)
{
    // Both the id and the membership are checked, so a unit that has the id but is not listed
    // still gets added.
    if (u.networkId == network.GetId() && network.IsMember(u.GetId())) return;
    // The old network is left while networkId still points to it; after the assignment below it
    // could no longer be found.
    if (Network* old = FindNetwork(u.networkId); old && old != &network) old->RemoveMember(u.GetId());
    u.networkId = network.GetId();
    network.AddMember(u.GetId());
}

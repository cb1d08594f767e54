#include "Arena/Entities/UnitContactFacts.h"

#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "MISSION/MissionUnitRec.h"
#include "annex/AnnexLists.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "sensors/SensorServices.h"

namespace {
UnitContactFacts g_defaults;
UnitContactFacts* g_facts = &g_defaults;
}  // namespace

UnitContactFacts& ContactFacts() { return *g_facts; }
void SetUnitContactFacts(UnitContactFacts* facts) { g_facts = facts ? facts : &g_defaults; }

std::uint32_t UnitContactFacts::Category(Unit& u)
{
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

void UnitContactFacts::TallyAttacksOn(Unit& u, Contact& c) { u.CountEngagements(c); }

std::string UnitContactFacts::ClassName(Unit& u)
{
    // A unit built from a record took its name too, so the class text is the record's, not the unit's.
    if (u.TypeLetter() == 'P')
        if (const AnnexPlane* r = FindAnnexPlane(u.databaseId)) return r->name;
    return ClassNameOr(u, u.name);
}

bool UnitContactFacts::MissionTargets(Unit& u, const Contact& c)
{
    const MissionUnitRec* rec = GetMissionUnitRec(u.GetId());
    if (!rec || rec->taskTarget != c.GetId()) return false;
    const std::uint16_t task = rec->task;
    return task != MissionUnitRec::kTaskJoin && task != MissionUnitRec::kTaskAwaiting && task != MissionUnitRec::kTaskNone &&
           task != MissionUnitRec::kTaskRecharging;
}

char UnitContactFacts::DesignationLetter(Unit& u) { return u.typeCode.empty() ? u.TypeLetter() : u.typeCode[0]; }

std::uint16_t UnitContactFacts::CountWeapons(Unit& u, std::uint32_t mask) { return u.CountWeapons(mask); }

void UnitContactFacts::JoinNetwork(Unit& u, Network& network)
{
    if (u.networkId == network.GetId() && network.IsMember(u.GetId())) return;
    if (Network* old = FindNetwork(u.networkId); old && old != &network) old->RemoveMember(u.GetId());
    u.networkId = network.GetId();
    network.AddMember(u.GetId());
}

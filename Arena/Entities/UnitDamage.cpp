// Unit's damage conditions and equipment texts: the critical-fire flag, the weapons text and the
// sensor table of the status windows.
#include <cstdio>
#include <string>

#include "Arena/Components/CriticalEvent.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/GameEventManager.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexSensor.h"
#include "annex/AnnexWeapon.h"
#include "gameui/ResourceLoader.h"

void Unit::UpdateCriticalFlag()
{
    ClearFlags(0x800000);
    Arena* world = CurrentWorld();
    if (!world) return;
    MPCriticalSection& lock = world->Events().QueueLock();
    lock.Enter();
    bool found = false;
    for (GameEvent* e = FindNextUnitEvent(Code(EventType::Critical), nullptr, GetId()); e && !found;
         e = FindNextUnitEvent(Code(EventType::Critical), e, GetId()))
        found = static_cast<CriticalEvent*>(e)->kind == 7;
    lock.Leave();
    if (found) SetFlags(0x800000);
}

namespace {
std::string Pad(std::string s, std::size_t width)
{
    if (s.size() > width) s.resize(width);
    s.append(width - s.size(), ' ');
    return s;
}

std::string WeaponLabel(std::uint16_t weaponId)
{
    const AnnexWeapon* w = FindAnnexWeapon(weaponId);
    if (!w) return "Unknown Weapon";
    return w->modelNumber.empty() ? w->name : w->modelNumber + " " + w->name;
}

/// "<name>: <count> <weapon>, ..." of a mount or magazine.
std::string Describe(const Mount& m, bool magazine)
{
    const AnnexMount* rec = magazine ? FindAnnexMagazine(m.databaseId) : FindAnnexMount(m.databaseId);
    std::string line = rec ? rec->name : "Mount " + std::to_string(m.GetId());
    line += ":";
    bool first = true;
    for (const Mount::WeaponEntry& e : m.weapons) {
        line += first ? " " : ", ";
        line += std::to_string(e.count) + " " + WeaponLabel(e.weaponId);
        first = false;
    }
    return line;
}

const char* SensorTypeName(std::uint32_t type)
{
    static const struct { std::uint32_t type; const char* name; } kNames[] = {
        {0, "None"}, {1, "Radar"}, {2, "Visual"}, {3, "Infrared"}, {4, "Passive Sonar"}, {5, "Active/Passive Sonar"},
        {17, "Active-Only Sonar"}, {12, "Ranging Sonar"}, {6, "ESM"}, {7, "ECM"}, {8, "Semi-Active"}, {9, "MAD"},
        {10, "Radar Suite"}, {11, "Sonar Suite"}, {12, "Ranging Array Sonar"}, {13, "Active VDS"}, {14, "Passive VDS"},
        {15, "Towed Array Sonar"}, {16, "Laser Designator"},
    };
    for (const auto& n : kNames)
        if (n.type == type) return n.name;
    return "";
}

const char* ArcName(std::uint32_t bits)
{
    static const struct { std::uint32_t bits; const char* name; } kArcs[] = {
        {23, "SWF  ( 315 - 135 )   "}, {19, "SWF  ( 315 - 090 )   "}, {3, "SF   ( 000 - 090 )   "},
        {6, "S    ( 045 - 135 )   "}, {7, "SEF  ( 000 - 135 )   "}, {15, "SS   ( 000 - 180 )   "},
        {12, "SA   ( 090 - 180 )   "}, {14, "SEA  ( 045 - 180 )   "}, {140, "SWA  ( 090 - 225 )   "},
        {142, "SWA  ( 045 - 225 )   "}, {232, "PWA  ( 135 - 315 )   "}, {200, "PWA  ( 135 - 270 )   "},
        {224, "PEA  ( 180 - 315 )   "}, {192, "PA   ( 180 - 270 )   "}, {240, "PS   ( 180 - 360 )   "},
        {112, "PEF  ( 225 - 045 )   "}, {96, "P    ( 225 - 315 )   "}, {48, "PF   ( 270 - 360 )   "},
        {49, "PWF  ( 270 - 045 )   "}, {113, "PWF  ( 225 - 045 )   "}, {17, "FWDN ( 315 - 045 )   "},
        {51, "FWD  ( 270 - 090 )   "}, {119, "BOW  ( 225 - 135 )   "}, {102, "P&S  (45-135,225-315)"},
        {238, "STRN ( 045 - 315 )   "}, {204, "AFT  ( 090 - 270 )   "}, {136, "AFTN ( 135 - 225 )   "},
        {255, "360  ( 000 - 000 )   "},
    };
    for (const auto& a : kArcs)
        if (a.bits == bits) return a.name;
    return "";
}

std::uint32_t StateText(std::uint32_t state)
{
    switch (state) {
    case 2: return 8061486;
    case 3: return 8061487;
    case 6: return 8061488;
    case 7: return 8061489;
    case 5: return 8061490;
    default: return 8061491;
    }
}
}  // namespace

std::string Unit::WriteWeaponsText(std::size_t length)
{
    std::string text;
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) text += Describe(*m, false) + "\n";
    if (magazines.Count() > 0) {
        text += ResourceLoader::Load(8061485) + "\n";
        for (Mount* m = magazines.First(); m; m = IDListOf<Mount>::Next(m)) text += Describe(*m, true) + "\n";
    }
    if (text.size() > length) text.resize(length);
    return text;
}

std::string Unit::WriteSensorTable()
{
    std::string table;
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        const AnnexSensor* rec = FindAnnexSensor(s->annexId);
        table += Pad(rec ? rec->name.substr(0, 31) : std::string(), 32);
        table += Pad(SensorTypeName(s->typeCode), 21);
        table += Pad(std::string(ArcName(s->arcs)).substr(0, 4), 5);
        table += ResourceLoader::Load(StateText(s->state)) + "\n";
    }
    // The status window's buffer holds 8000 characters.
    if (table.size() > 7999) table.resize(7999);
    return table;
}

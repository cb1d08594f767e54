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
#include "common/ResourceLoader.h"
#include "gameui/Game2UI.h"

// The flag is rebuilt from the event queue: it is cleared first and set again only if a queued
// Critical event of this unit has kind 7. Without a world it stays cleared.
void Unit::UpdateCriticalFlag()
{
    ClearFlags(0x800000);
    Arena* world = CurrentWorld();
    if (!world) return;
    // Held for the whole walk, because each search resumes from the event the last one returned,
    // and that event must still be in the queue.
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
// Gives exactly `width` characters, cutting or filling with spaces, so the table's columns line
// up.
std::string Pad(std::string s, std::size_t width)
{
    if (s.size() > width) s.resize(width);
    s.append(width - s.size(), ' ');
    return s;
}

// The text ids do not follow the state numbers: state 5 comes after 7, and unlisted states share
// the last text.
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
    for (Mount* m = mounts.First(); m; m = IDListOf<Mount>::Next(m)) text += MountStatusText(*m, TypeLetter());
    if (magazines.Count() > 0) {
        text += ResourceLoader::Load(8061485) + "\n";
        for (Mount* m = magazines.First(); m; m = IDListOf<Mount>::Next(m)) text += MountStatusText(*m, TypeLetter(), true);
    }
    // The cut is by characters, so the last line may end in the middle.
    if (text.size() > length) text.resize(length);
    return text;
}

std::string Unit::WriteSensorTable()
{
    std::string table;
    for (Sensor* s = sensors.First(); s; s = IDListOf<Sensor>::Next(s)) {
        const AnnexSensor* rec = FindAnnexSensor(s->annexId);
        // At most 31 characters in a column of 32 leaves a space before the type; a sensor without
        // an annex record gets a blank name.
        table += Pad(rec ? rec->name.substr(0, 31) : std::string(), 32);
        table += Pad(SensorTypeText(s->typeCode), 21);
        table += Pad(std::string(MountArcText(s->arcs)).substr(0, 4), 5);
        table += ResourceLoader::Load(StateText(s->state)) + "\n";
    }
    // The status window's buffer holds 8000 characters.
    if (table.size() > 7999) table.resize(7999);
    return table;
}

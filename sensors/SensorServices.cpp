/*
 * Helpers for detection reports that read time and sides from the current world, and motion and
 * class names from the target, with plain fallbacks when there is no world or no name.
 */
#include "sensors/SensorServices.h"

#include <new>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "common/GameErrors.h"
#include "sensors/Contact.h"

std::uint32_t SensorGameTime()
{
    const Arena* world = CurrentWorld();
    return world ? world->GameTime() : 0;
}

bool SidesFriendly(std::uint16_t a, std::uint16_t b)
{
    Arena* world = CurrentWorld();
    if (!world) return a == b;
    SideManager& sides = world->Sides();
    // Tested before AreFriendly, so an id a that names no side is unfriendly even when b is equal
    // to it.
    if (!sides.HasSide(a)) return false;
    return sides.AreFriendly(a, b);
}

std::unique_ptr<Contact> NewReport(Unit& t, std::uint16_t type)
{
    try {
        return std::make_unique<Contact>(t, type);
    } catch (const std::bad_alloc&) {
        RaiseFatalError("Out of memory.  Quit now.");
    }
}

void FillMotion(Contact& c, Unit& t)
{
    c.SetFlags(3);
    c.speed = t.speed;
    // The integer division drops the fraction: 22241280 is 90.5 degrees and is stored as 90.
    c.course = static_cast<std::uint16_t>(t.GetCourse() / 245760);
    if (t.IsFlying() && t.GetPropulsionSetting() == 0) c.SetFlags(0x40);
}

std::string ClassNameOr(Unit& t, const std::string& fallback)
{
    const char letter = t.TypeLetter();
    if (letter != 'S' && letter != 'U' && letter != 'F' && letter != 'W') return fallback;
    const std::string name = ContactFacts().ClassName(t);
    return name.empty() ? fallback : name.substr(0, 32);
}

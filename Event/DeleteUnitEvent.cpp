#include "Event/DeleteUnitEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DamageEffectEvents.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "gameui/Game2UI.h"

DeleteUnitEvent::DeleteUnitEvent(std::uint16_t id, std::uint32_t when) : unitId(id) { time = when; }

bool DeleteUnitEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return false;
    Unit* u = world->Units().Find(unitId);
    if (u && !u->IsRemoved()) u->MarkRemoved();  // a unit already marked has its other events gone
    // Reports about it not yet handled are dropped (the networks drop their contacts once they hold any).
    world->Events().RemoveUnitEvents(unitId, Code(EventType::NewContact));
    // Fresh or firm tracks of it go with it; an older one stays as the side's last knowledge of it.
    const std::uint32_t now = world->GameTime();
    for (Network* n = world->Networks().First(); n; n = IDListOf<Network>::Next(n)) {
        const Contact* c = n->FindContact(unitId);
        if (c && (c->lastDetectionTime.Get() + 30 >= now || (c->detectionFlags.Get() & 0x18u))) n->DropContact(unitId);
    }
    if (u) {
        world->Units().Erase(u);
        // No window may keep following or holding a unit that is gone.
        ForgetUnitOnMaps(unitId);
        RefreshView(0);
    }
    return false;
}

bool DeleteUnitEvent::Describe(char* text, std::uint16_t length) const { return DescribeText("Delete Unit", text, length); }

void DeleteUnitEvent::Read(ByteReader& r, const FormatVersion&)
{
    unitId = r.u16();
    time = r.u32();
}

void DeleteUnitEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(unitId);
    w.u32(time);
}

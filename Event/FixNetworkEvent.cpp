/*
 * Points the displayed network at the one the side's selected unit belongs to. It runs once per
 * event, since the handler returns false.
 */
#include "Event/FixNetworkEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"

bool FixNetworkEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return false;
    Network* chosen = nullptr;
    if (Side* side = world->Sides().Find(sideId); side && side->operations.CurrentUnit() != 0) {
        Unit* u = FindUnit(side->operations.CurrentUnit());
        if (!u) {
            // A selected id that no longer finds a unit is cleared, whichever side is displayed.
            side->operations.SetCurrentUnit(0);
            u = FindUnit(side->operations.CurrentUnit());
        }
        if (u) chosen = FindNetwork(u->networkId);
    }
    // Without a selected unit, chosen is still null and is passed on as null.
    if (sideId == world->Sides().GetCurrentSideId()) SetCurrentNetwork(chosen);
    return false;
}

void FixNetworkEvent::Read(ByteReader& r, const FormatVersion&)
{
    sideId = r.u16();
    time = r.u32();
}

void FixNetworkEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(sideId);
    w.u32(time);
}

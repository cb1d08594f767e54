/*
 * Erases an empty data-link network from the current world; the event holds only its id, so a
 * network already gone is simply not found.
 */
#include "Event/DeleteNetworkEvent.h"

#include "Arena/Arena.h"
#include "Arena/Entities/WorldAccessors.h"
#include "sensors/Network.h"

DeleteNetworkEvent::DeleteNetworkEvent(std::uint16_t id) : networkId(id)
{
    // Without a current world the time keeps its default value.
    if (const Arena* world = CurrentWorld()) time = world->GameTime();
}

bool DeleteNetworkEvent::HandleEvent()
{
    Arena* world = CurrentWorld();
    if (!world) return false;
    // A network that gained members again since this was queued stays.
    if (Network* n = world->Networks().Find(networkId); n && n->MemberCount() == 0) world->Networks().Erase(n);
    return false;
}

void DeleteNetworkEvent::Read(ByteReader& r, const FormatVersion&)
{
    networkId = r.u16();
    time = r.u32();
}

void DeleteNetworkEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(networkId);
    w.u32(time);
}

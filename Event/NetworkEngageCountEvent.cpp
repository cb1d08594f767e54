/*
 * Has the network cancel its engage counts when the event runs; a network that no longer exists is
 * skipped.
 */
#include "Event/NetworkEngageCountEvent.h"

#include "Arena/Entities/WorldAccessors.h"
#include "sensors/Network.h"

bool NetworkEngageCountEvent::HandleEvent()
{
    if (Network* n = FindNetwork(networkId)) n->CancelEngageCounts();
    return false;
}

void NetworkEngageCountEvent::Read(ByteReader& r, const FormatVersion&)
{
    networkId = r.u16();
    time = r.u32();
}

void NetworkEngageCountEvent::Write(ByteWriter& w) const
{
    w.u8(GetType());
    w.u16(networkId);
    w.u32(time);
}

/*
 * Writes and reads one unit's start positions; a failed id read changes nothing.
 */
#include "scenario/StartLocRec.h"

void StartLocRec::Write(ByteWriter& w)
{
    w.u16(GetId());
    positions.Write(w);
}

bool StartLocRec::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    if (!r.ok()) return false;
    SetId(id);
    return positions.Read(r);
}

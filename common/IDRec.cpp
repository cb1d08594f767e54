/*
 * Streams a bare id, keeping the old one when reading fails.
 */
#include "common/IDRec.h"

void IDRec::Write(ByteWriter& w)
{
    w.u16(GetId());
}

bool IDRec::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    if (!r.ok()) return false;
    SetId(id);
    return true;
}

/*
 * Streams one record as six bytes, id first; a short read leaves it untouched.
 */
#include "common/IDArcRec.h"

bool IDArcRec::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::uint32_t v = r.u32();
    if (!r.ok()) return false;
    SetId(id);
    value = v;
    return true;
}

void IDArcRec::Write(ByteWriter& w)
{
    w.u16(GetId());
    w.u32(value);
}

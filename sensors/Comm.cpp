#include "sensors/Comm.h"

void Comm::Write(ByteWriter& w) const
{
    w.u16(GetId());
    w.u8(state);
    w.u16(commType);
    w.u32(commFlags);
    w.u16(range);
    w.u8(channels);
    w.u16(databaseId);
}

void Comm::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    state = r.u8();
    commType = r.u16();
    commFlags = r.u32();
    range = r.u16();
    channels = r.u8();
    databaseId = r.u16();
    if (r.ok()) SetId(id);
}


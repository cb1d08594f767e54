#include "common/IDPosRec.h"

void IDPosRec::Write(ByteWriter& w)
{
    w.u16(GetId());
    position.Write(w);
}

bool IDPosRec::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::int32_t lat = r.i32(), lon = r.i32();
    if (!r.ok()) return false;
    SetId(id);
    position.latitude.SetRaw(lat);
    position.longitude.SetRaw(lon);
    return true;
}

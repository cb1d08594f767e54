/*
 * Streams an id with its position; a read stores nothing until CheckPosition accepts the
 * coordinates, and the text passed to it names the id.
 */
#include "common/IDPosRec.h"

#include <string>

#include "common/ReadChecks.h"

void IDPosRec::Write(ByteWriter& w)
{
    w.u16(GetId());
    position.Write(w);
}

bool IDPosRec::Read(ByteReader& r)
{
    const std::uint16_t id = r.u16();
    const std::int32_t lat = r.i32(), lon = r.i32();
    if (!CheckPosition(r, lat, lon, "start location of unit " + std::to_string(id))) return false;
    SetId(id);
    position.latitude.SetRaw(lat);
    position.longitude.SetRaw(lon);
    return true;
}

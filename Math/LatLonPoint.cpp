/*
 * Streams a point as two integers, storing neither until both have been read.
 */
#include "Math/LatLonPoint.h"

bool LatLonPoint::Read(ByteReader& r)
{
    const auto lat = r.i32(), lon = r.i32();
    if (!r.ok()) return false;
    latitude.SetRaw(lat);
    longitude.SetRaw(lon);
    return true;
}

void LatLonPoint::Write(ByteWriter& w) const
{
    w.i32(latitude);
    w.i32(longitude);
}

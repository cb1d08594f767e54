/*
 * Streams a point as two 32-bit values, x before y; a failed read leaves the point unchanged.
 */
#include "Math/XYPoint.h"

bool XYPoint::Read(ByteReader& r)
{
    const auto px = r.i32(), py = r.i32();
    if (!r.ok()) return false;
    x.SetRaw(px);
    y.SetRaw(py);
    return true;
}

void XYPoint::Write(ByteWriter& w) const
{
    w.i32(x);
    w.i32(y);
}

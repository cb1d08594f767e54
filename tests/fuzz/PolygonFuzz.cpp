// The polygon record (vertices, offset vertices, boxes): read, asked whether it holds a point, then
// written and read again.
#include "FuzzTarget.h"
#include "Math/Poly.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

// A polygon that reads is asked about two fixed points, whose answers are dropped since only
// getting through the call matters, and then makes a round trip compared byte by byte. A refused
// read or write ends the input quietly.
ORVANEL_FUZZ_TARGET(data, size)
{
    ByteReader r(FuzzBytes(data, size));
    Poly poly;
    if (!poly.Read(r)) return 0;
    poly.Contains(LatLonPoint(0, 0));
    poly.Contains(LatLonPoint(123456, -654321));
    ByteWriter once;
    if (!poly.Write(once)) return 0;
    Poly again;
    ByteReader back(once.Data());
    FuzzCheck(again.Read(back), "a written polygon reads back");
    ByteWriter twice;
    again.Write(twice);
    FuzzCheck(twice.Data() == once.Data(), "a polygon read back writes the same bytes");
    return 0;
}

std::vector<FuzzSeed> FuzzSeeds()
{
    const LatLonPoint square[] = {LatLonPoint(0, 0), LatLonPoint(0, 1 << 20), LatLonPoint(1 << 20, 1 << 20),
                                  LatLonPoint(1 << 20, 0)};
    // The longitudes jump between the two ends of the signed 32-bit range: from 0x7FF00000 to
    // -0x7FF00000 is only 0x200000 when taken through the wrap.
    const LatLonPoint across[] = {LatLonPoint(0, 0x7FF00000), LatLonPoint(1 << 18, -0x7FF00000), LatLonPoint(1 << 19, 0x7FF00000)};
    ByteWriter a, b, c;
    Poly(square, 4).Write(a);
    Poly(across, 3).Write(b);
    Poly().Write(c);
    return {{"square", a.Data()}, {"date-line", b.Data()}, {"empty", c.Data()}};
}

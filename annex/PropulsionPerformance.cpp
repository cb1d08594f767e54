/*
 * Reads and writes the three fields in one fixed order; Write emits f64 altitudes, so reading its
 * output back needs doubles set.
 */
#include "annex/PropulsionPerformance.h"

#include "annex/AnnexFields.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void PropulsionPerformance::Read(ByteReader& r, bool doubles)
{
    maxAltitude_10m = ReadAltitude(r, doubles);
    minAltitude_10m = ReadAltitude(r, doubles);
    speed_kt = r.u16();
}

void PropulsionPerformance::Write(ByteWriter& w) const
{
    w.f64(maxAltitude_10m);
    w.f64(minAltitude_10m);
    w.u16(speed_kt);
}

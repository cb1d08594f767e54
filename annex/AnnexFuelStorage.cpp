/*
 * Reads, writes and checks one fuel tank record; Read and Write must keep the same field order,
 * and dataVersion stays 0 for files of annex version 0.
 */
#include "annex/AnnexFuelStorage.h"

#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexFuelStorage::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    fuelKind = r.u32();
    capacity = r.u32();
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexFuelStorage::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(fuelKind);
    w.u32(capacity);
    w.u32(dataVersion);
}

const char* AnnexFuelStorage::Check() const
{
    return fuelKind > kMaxFuelKind ? "unknown fuel kind" : nullptr;
}

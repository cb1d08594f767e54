/*
 * Streams one air facility record in a fixed field order and checks its type; Read itself does not
 * test the reader for failure.
 */
#include "annex/AnnexAirFacility.h"

#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexAirFacility::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    type = r.u32();
    sizeAndCapacity = r.u16();
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexAirFacility::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(type);
    w.u16(sizeAndCapacity);
    // Written whatever format the record came from, so reading it back needs a format with data
    // versions.
    w.u32(dataVersion);
}

const char* AnnexAirFacility::Check() const
{
    return type > kMaxAirFacilityType ? "unknown air facility type" : nullptr;
}

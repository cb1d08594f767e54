/*
 * Streams one communication record, its fields written in the order they are read; Check returns
 * null for an accepted type and a message otherwise.
 */
#include "annex/AnnexComm.h"

#include "annex/AnnexFields.h"
#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexComm::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    commType = r.u16();
    commFlags = r.u32();
    range = r.u16();
    textIndex = r.u16();
    name = ReadAnnexString(r);
    channels = r.u8();
    // A format without this field leaves the value the object already had, 0 in a new one.
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexComm::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u16(commType);
    w.u32(commFlags);
    w.u16(range);
    w.u16(textIndex);
    WriteAnnexString(w, name);
    w.u8(channels);
    w.u32(dataVersion);
}

const char* AnnexComm::Check() const
{
    return commType > kMaxCommType ? "unknown comm type" : nullptr;
}

/*
 * Reads and writes the header of a database file and keeps the versions found there in globals.
 * ReadAnnexHeader must run first, because ReadAnnexHeaderBlock decides from AnnexVersion whether
 * there is a block to read. CurrentAnnexFormat then bundles the results for the record readers.
 */
#include "annex/AnnexFormat.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

std::uint32_t AnnexVersion = 0;
std::uint32_t CountryFileVersion = 1;
std::atomic<bool> AnnexesLoading{false};

AnnexFormat CurrentAnnexFormat()
{
    return AnnexFormat{AnnexVersion, ToAnnexFormatVersion(DatabaseFormatVersion()), AnnexesLoading.load()};
}

AnnexFormatVersion ToAnnexFormatVersion(const FormatVersion& v)
{
    return {v.A(), v.B(), v.C(), v.D()};
}

AnnexHeaderStatus ReadAnnexHeader(ByteReader& r)
{
    if (r.Left() < 4) {
        // Too short for a header: only an old file holding a bare (empty) list can be this small.
        AnnexVersion = 0;
        return r.ok() ? AnnexHeaderStatus::Older : AnnexHeaderStatus::Truncated;
    }
    ByteReader probe = r;  // a headerless file is read again from here
    AnnexVersion = probe.u32();
    // In a headerless file these four bytes are the record count and the start of the first
    // record, so r moves past them only when they pass as a version.
    if (AnnexVersion > 0xFFFF)
        AnnexVersion = 0;
    else
        r = probe;
    if (AnnexVersion == kCurrentAnnexVersion) return AnnexHeaderStatus::Current;
    if (AnnexVersion > kCurrentAnnexVersion) return AnnexHeaderStatus::Later;
    return AnnexHeaderStatus::Older;
}

AnnexHeaderStatus ReadAnnexHeaderBlock(ByteReader& r)
{
    // Such files have no block: nothing is consumed and DatabaseFormatVersion() keeps its value.
    if (AnnexVersion <= 1) return AnnexHeaderStatus::Current;
    const std::uint32_t headerFormat = r.u32();
    if (!r.ok()) return AnnexHeaderStatus::Truncated;
    if (headerFormat > kCurrentAnnexHeaderFormat) return AnnexHeaderStatus::BadFormat;
    r.u8();  // the mark byte
    if (headerFormat == 2) {
        FormatVersion v;
        if (!v.Read(r)) return AnnexHeaderStatus::Truncated;
        DatabaseFormatVersion() = v;
    } else {
        const auto& d = DefaultDatabaseFormatVersion;
        DatabaseFormatVersion() = FormatVersion(d[0], d[1], d[2], d[3]);
    }
    return r.ok() ? AnnexHeaderStatus::Current : AnnexHeaderStatus::Truncated;
}

void WriteAnnexHeader(ByteWriter& w, const AnnexFormatVersion& version)
{
    w.u32(kCurrentAnnexVersion);
    w.u32(kCurrentAnnexHeaderFormat);
    w.u8(kAnnexHeaderMark);
    for (auto part : version) w.u16(part);
}

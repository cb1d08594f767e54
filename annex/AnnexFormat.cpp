#include "annex/AnnexFormat.h"

#include "common/ByteStream.h"

std::uint32_t AnnexVersion = 0;
AnnexFormatVersion DatabaseFormatVersion{0, 0, 0, 0};
std::uint32_t CountryFileVersion = 1;
std::atomic<bool> AnnexesLoading{false};

AnnexFormat CurrentAnnexFormat()
{
    return AnnexFormat{AnnexVersion, DatabaseFormatVersion, AnnexesLoading.load()};
}

AnnexHeaderStatus ReadAnnexHeader(ByteReader& r)
{
    const std::size_t start = r.position();
    if (r.remaining() < 4) {
        // Too short for a header: only an old file holding a bare (empty) list can be this small.
        AnnexVersion = 0;
        return r.ok() ? AnnexHeaderStatus::Older : AnnexHeaderStatus::Truncated;
    }
    AnnexVersion = r.u32();
    if (AnnexVersion > 0xFFFF) {
        AnnexVersion = 0;
        r.seek(start);
    }
    if (AnnexVersion == kCurrentAnnexVersion) return AnnexHeaderStatus::Current;
    if (AnnexVersion > kCurrentAnnexVersion) return AnnexHeaderStatus::Later;
    return AnnexHeaderStatus::Older;
}

AnnexHeaderStatus ReadAnnexHeaderBlock(ByteReader& r)
{
    if (AnnexVersion <= 1) return AnnexHeaderStatus::Current;
    const std::uint32_t headerFormat = r.u32();
    if (!r.ok()) return AnnexHeaderStatus::Truncated;
    if (headerFormat > kCurrentAnnexHeaderFormat) return AnnexHeaderStatus::BadFormat;
    r.u8();  // reserved
    if (headerFormat == 2) {
        AnnexFormatVersion v{};
        for (auto& part : v) part = r.u16();
        if (!r.ok()) return AnnexHeaderStatus::Truncated;
        DatabaseFormatVersion = v;
    } else {
        DatabaseFormatVersion = DefaultDatabaseFormatVersion;
    }
    return r.ok() ? AnnexHeaderStatus::Current : AnnexHeaderStatus::Truncated;
}

void WriteAnnexHeader(ByteWriter& w, const AnnexFormatVersion& version)
{
    w.u32(kCurrentAnnexVersion);
    w.u32(kCurrentAnnexHeaderFormat);
    w.u8(0);
    for (auto part : version) w.u16(part);
}

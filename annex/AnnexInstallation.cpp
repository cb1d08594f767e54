/*
 * Converts an installation, with its placed facilities, own position and name, to and from the
 * stream, Read and Write using the same field order.
 */
#include "annex/AnnexInstallation.h"

#include "annex/AnnexFields.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexInstallation::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    facilities.clear();
    const std::uint16_t n = r.u16();
    // A placement takes 2 + 4 + 4 = 10 bytes. On a refused count the method stops here and leaves
    // the later fields untouched.
    if (!r.CheckCount(n, 10, "installation facilities")) return;
    facilities.reserve(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        FacilityPlacement p;
        p.id = r.u16();
        p.latitude = r.i32();
        p.longitude = r.i32();
        facilities.push_back(p);
    }
    latitude = r.i32();
    longitude = r.i32();
    name = ReadAnnexString(r);
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexInstallation::Write(ByteWriter& w) const
{
    w.u16(id);
    if (!w.count16(facilities.size(), "installation facilities")) return;
    for (const auto& p : facilities) {
        w.u16(p.id);
        w.i32(p.latitude);
        w.i32(p.longitude);
    }
    w.i32(latitude);
    w.i32(longitude);
    WriteAnnexString(w, name);
    w.u32(dataVersion);
}

/*
 * Moves a warhead record between its stored bytes and the object, with Write storing the radii and
 * data version that Read takes only from formats that have them.
 */
#include "annex/AnnexWarhead.h"

#include "annex/AnnexFields.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexWarhead::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    kind = r.u32();
    capacity = r.u16();
    number = r.u16();
    // Older records go straight on to textIndex, and both radii keep their previous values, 0 in a
    // new object.
    if (f.atLeast(kWarheadRadiusVersion)) {
        damageRadius_nm = r.f64();
        killRadius_nm = r.f64();
    }
    textIndex = r.u16();
    name = ReadAnnexString(r);
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexWarhead::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(kind);
    w.u16(capacity);
    w.u16(number);
    w.f64(damageRadius_nm);
    w.f64(killRadius_nm);
    w.u16(textIndex);
    WriteAnnexString(w, name);
    w.u32(dataVersion);
}

/*
 * Reads engine plants in several stored widths and writes them in one form, with fuel, boost and
 * reheat figures as doubles.
 */
#include "annex/AnnexPropulsion.h"

#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "annex/AnnexFields.h"
#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexPropulsion::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    primaryKind = r.u32();
    secondaryKind = r.u32();
    // One version test governs three tables: older files hold words for the fuel and boost
    // figures, which widen to double without loss, and have no reheat figures.
    const bool doubleFigures = f.atLeast(kDoubleFuelFigureVersion);
    for (auto& v : fuelRates) v = doubleFigures ? r.f64() : r.u16();
    for (auto& v : boostFactors) v = doubleFigures ? r.f64() : r.u16();
    // Zeroed before the test so that an object read again from an older file does not keep its
    // former reheat figures.
    reheatFigures.fill(0);
    if (doubleFigures)
        for (auto& v : reheatFigures) v = r.f64();
    // A session loading a 3.7.1.0 file or older goes with a database of the short form.
    const Session* session = CurrentSession();
    const bool doubleAltitudes =
        f.atLeast(kDoubleAltitudeVersion) && !(session && session->fileVersion <= FormatVersion(3, 7, 1, 0));
    for (auto& e : performance) e.Read(r, doubleAltitudes);
    textIndex = r.u16();
    name = ReadAnnexString(r);
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexPropulsion::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(primaryKind);
    w.u32(secondaryKind);
    for (auto v : fuelRates) w.f64(v);
    for (auto v : boostFactors) w.f64(v);
    for (auto v : reheatFigures) w.f64(v);
    for (const auto& e : performance) e.Write(w);
    w.u16(textIndex);
    WriteAnnexString(w, name);
    w.u32(dataVersion);
}

// Null means the record is acceptable; both engine kinds have to be known.
const char* AnnexPropulsion::Check() const
{
    if (!IsKnownPropulsionKind(primaryKind) || !IsKnownPropulsionKind(secondaryKind)) return "unknown propulsion kind";
    return nullptr;
}

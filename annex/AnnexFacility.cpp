/*
 * Converts one fixed-facility record to and from its binary stream form. Read and Write walk the
 * fields in the same order, since the stream has no tags and a swapped pair would be misread. Read
 * does not test for a short stream itself; AnnexList asks the reader afterwards and then calls
 * Check, which turns down an unknown armour level.
 */
#include "annex/AnnexFacility.h"

#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexFacility::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    sensorArmor = r.u32();
    generalArmor = r.u32();
    ReadIdList(r, airFacilities);
    ReadArcList(r, sensors);
    ReadArcList(r, mounts);
    ReadIdList(r, comms);
    ReadIdList(r, magazines);
    ReadIdList(r, fuelStorage);
    visual.Read(r);
    infrared.Read(r);
    radar.Read(r);
    facilityFlags = r.u32();
    textIndex = r.u16();
    name = ReadAnnexString(r);
    damagePoints = r.u16();
    mastHeight_10m = r.u16();
    airThreat = r.u8();
    surfaceThreat = r.u8();
    subThreat = r.u8();
    strikeThreat = r.u8();
    missileDefence = r.u8();
    // Files of annex version 0 lack this word, so the field keeps its default of 0.
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexFacility::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(sensorArmor);
    w.u32(generalArmor);
    WriteIdList(w, airFacilities);
    WriteArcList(w, sensors);
    WriteArcList(w, mounts);
    WriteIdList(w, comms);
    WriteIdList(w, magazines);
    WriteIdList(w, fuelStorage);
    visual.Write(w);
    infrared.Write(w);
    radar.Write(w);
    w.u32(facilityFlags);
    w.u16(textIndex);
    WriteAnnexString(w, name);
    w.u16(damagePoints);
    w.u16(mastHeight_10m);
    w.u8(airThreat);
    w.u8(surfaceThreat);
    w.u8(subThreat);
    w.u8(strikeThreat);
    w.u8(missileDefence);
    // Written without a test, because WriteAnnexHeader marks new files as annex version 3.
    w.u32(dataVersion);
}

const char* AnnexFacility::Check() const
{
    if (sensorArmor > kMaxArmorLevel || generalArmor > kMaxArmorLevel) return "unknown armour level";
    return nullptr;
}

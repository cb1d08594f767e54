/*
 * Converts aircraft classes between the file's field order and memory; figures derived after
 * loading are not written, so they have to be computed again after a read.
 */
#include "annex/AnnexPlane.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexPlane::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    ReadTypeCode(r, typeCode);
    visual.Read(r);
    infrared.Read(r);
    radar.Read(r);
    ReadIdList(r, propulsion);
    ReadArcList(r, sensors);
    ReadArcList(r, mounts);
    AnnexIdList loadoutIds;
    ReadIdList(r, loadoutIds);
    // The file holds bare ids, so the ranges start at 0 until they are derived. Clearing first
    // keeps a second Read into the same object from appending to the old loadouts.
    loadouts.clear();
    for (auto l : loadoutIds) loadouts.push_back(LoadoutRange{l, 0});
    ReadIdList(r, comms);
    ReadIdList(r, fuelStorage);
    length_dm = r.u16();
    span_dm = r.u16();
    weight_kg = r.u32();
    crew = r.u8();
    unloadedAirToAir_10ths = r.u8();
    loadedAirToAir_10ths = r.u8();
    planeFlags = r.u32();
    // The width read here must match the file's version, because one byte too many or too few
    // would shift the fields that follow.
    climbRate_mps = f.atLeast(kClimbRateWordVersion) ? r.u16() : r.u8();
    textIndex = r.u16();
    pictureIndex = r.u16();
    name = ReadAnnexString(r);
    modelNumber = ReadAnnexString(r);
    airThreat = r.u8();
    surfaceThreat = r.u8();
    subThreat = r.u8();
    strikeThreat = r.u8();
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexPlane::Write(ByteWriter& w) const
{
    w.u16(id);
    WriteTypeCode(w, typeCode);
    visual.Write(w);
    infrared.Write(w);
    radar.Write(w);
    WriteIdList(w, propulsion);
    WriteArcList(w, sensors);
    WriteArcList(w, mounts);
    // The ids are copied out in list order and the ranges dropped, which gives back the plain id
    // list that Read expects.
    AnnexIdList loadoutIds;
    for (const auto& l : loadouts) loadoutIds.push_back(l.id);
    WriteIdList(w, loadoutIds);
    WriteIdList(w, comms);
    WriteIdList(w, fuelStorage);
    w.u16(length_dm);
    w.u16(span_dm);
    w.u32(weight_kg);
    w.u8(crew);
    w.u8(unloadedAirToAir_10ths);
    w.u8(loadedAirToAir_10ths);
    w.u32(planeFlags);
    // Written as a word whatever the width it was read with, so the output needs a header version
    // of at least kClimbRateWordVersion.
    w.u16(climbRate_mps);
    w.u16(textIndex);
    w.u16(pictureIndex);
    WriteAnnexString(w, name);
    WriteAnnexString(w, modelNumber);
    w.u8(airThreat);
    w.u8(surfaceThreat);
    w.u8(subThreat);
    w.u8(strikeThreat);
    w.u32(dataVersion);
}

// An empty model number gives the name alone, without a leading blank.
std::string AnnexPlane::FullTitle() const
{
    return modelNumber.empty() ? name : modelNumber + ' ' + name;
}

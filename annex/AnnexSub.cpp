/*
 * Moves a submarine class record between its stored bytes and the object. Read and Write mirror
 * each other field by field, since nothing in the stream marks where a field begins. The order
 * differs from the ship's, so code cannot be copied between the two unchanged.
 */
#include "annex/AnnexSub.h"

#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexSub::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    ReadTypeCode(r, typeCode);
    // Signed, as depths are stored below zero: -45 stands for 450 m down.
    maxDepth_10m = r.i16();
    passiveSonar.Read(r);
    activeSonar.Read(r);
    // The damage points sit between the sonar signatures and the other three, unlike the ship,
    // which stores them before all five.
    damagePoints = r.u16();
    visual.Read(r);
    infrared.Read(r);
    radar.Read(r);
    ReadIdList(r, propulsion);
    ReadArcList(r, sensors);
    ReadArcList(r, mounts);
    ReadIdList(r, magazines);
    ReadIdList(r, comms);
    ReadIdList(r, fuelStorage);
    length_dm = r.u16();
    displacement_t = r.u32();
    crew = r.u16();
    textIndex = r.u16();
    pictureIndex = r.u16();
    subFlags = r.u32();
    name = ReadAnnexString(r);
    modelNumber = ReadAnnexString(r);
    airThreat = r.u8();
    surfaceThreat = r.u8();
    subThreat = r.u8();
    strikeThreat = r.u8();
    // Read only when the format has it, while Write stores it every time.
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexSub::Write(ByteWriter& w) const
{
    w.u16(id);
    WriteTypeCode(w, typeCode);
    w.i16(maxDepth_10m);
    passiveSonar.Write(w);
    activeSonar.Write(w);
    w.u16(damagePoints);
    visual.Write(w);
    infrared.Write(w);
    radar.Write(w);
    WriteIdList(w, propulsion);
    WriteArcList(w, sensors);
    WriteArcList(w, mounts);
    WriteIdList(w, magazines);
    WriteIdList(w, comms);
    WriteIdList(w, fuelStorage);
    w.u16(length_dm);
    w.u32(displacement_t);
    w.u16(crew);
    w.u16(textIndex);
    w.u16(pictureIndex);
    w.u32(subFlags);
    WriteAnnexString(w, name);
    WriteAnnexString(w, modelNumber);
    w.u8(airThreat);
    w.u8(surfaceThreat);
    w.u8(subThreat);
    w.u8(strikeThreat);
    w.u32(dataVersion);
}

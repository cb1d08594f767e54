/*
 * Moves a ship class record between its stored bytes and the object, then offers a check of its
 * codes and a printable title. The record has no field markers, so Read and Write must list the
 * same fields in the same order. Only the closing data version depends on the format when reading;
 * Write stores it in every record.
 */
#include "annex/AnnexShip.h"

#include "annex/AnnexTypes.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"

void AnnexShip::Read(ByteReader& r, const AnnexFormat& f)
{
    id = r.u16();
    shipType = r.u32();
    ReadTypeCode(r, typeCode);
    generalArmor = r.u32();
    engineeringArmor = r.u32();
    bridgeArmor = r.u32();
    sensorArmor = r.u32();
    damagePoints = r.u16();
    ReadIdList(r, airFacilities);
    passiveSonar.Read(r);
    activeSonar.Read(r);
    visual.Read(r);
    infrared.Read(r);
    radar.Read(r);
    // From here the equipment lists mix two kinds: sensors and mounts carry arc entries, the
    // others plain ids. Swapping a list or its kind would misread the rest of the record.
    ReadIdList(r, propulsion);
    ReadArcList(r, sensors);
    ReadArcList(r, mounts);
    ReadIdList(r, comms);
    ReadIdList(r, fuelStorage);
    ReadIdList(r, magazines);
    ReadIdList(r, spareIds);
    length_dm = r.u16();
    displacement_t = r.u32();
    crew = r.u16();
    shipFlags = r.u32();
    shipFlags2 = r.u32();
    maxSeaState = r.u8();
    fuelTransferRate_tpm = r.u8();
    troopCapacity = r.u16();
    cargoCapacity = r.u32();
    textIndex = r.u16();
    pictureIndex = r.u16();
    name = ReadAnnexString(r);
    modelNumber = ReadAnnexString(r);
    airThreat = r.u8();
    surfaceThreat = r.u8();
    subThreat = r.u8();
    strikeThreat = r.u8();
    missileDefence = r.u8();
    // An older record ends with the threat bytes; dataVersion then stays as it was, 0 in a new
    // object.
    if (f.hasDataVersion()) dataVersion = r.u32();
}

void AnnexShip::Write(ByteWriter& w) const
{
    w.u16(id);
    w.u32(shipType);
    WriteTypeCode(w, typeCode);
    w.u32(generalArmor);
    w.u32(engineeringArmor);
    w.u32(bridgeArmor);
    w.u32(sensorArmor);
    w.u16(damagePoints);
    WriteIdList(w, airFacilities);
    passiveSonar.Write(w);
    activeSonar.Write(w);
    visual.Write(w);
    infrared.Write(w);
    radar.Write(w);
    WriteIdList(w, propulsion);
    WriteArcList(w, sensors);
    WriteArcList(w, mounts);
    WriteIdList(w, comms);
    WriteIdList(w, fuelStorage);
    WriteIdList(w, magazines);
    WriteIdList(w, spareIds);
    w.u16(length_dm);
    w.u32(displacement_t);
    w.u16(crew);
    w.u32(shipFlags);
    w.u32(shipFlags2);
    w.u8(maxSeaState);
    w.u8(fuelTransferRate_tpm);
    w.u16(troopCapacity);
    w.u32(cargoCapacity);
    w.u16(textIndex);
    w.u16(pictureIndex);
    WriteAnnexString(w, name);
    WriteAnnexString(w, modelNumber);
    w.u8(airThreat);
    w.u8(surfaceThreat);
    w.u8(subThreat);
    w.u8(strikeThreat);
    w.u8(missileDefence);
    w.u32(dataVersion);
}

// Reports the first problem found, the ship type before the armour. Zero passes in both cases, and
// flags and ids are not looked at.
const char* AnnexShip::Check() const
{
    if (shipType > kMaxShipType) return "unknown ship type";
    // The four levels share one range, 0 to 4, and one message, so the text does not tell which of
    // them failed.
    for (auto a : {generalArmor, engineeringArmor, bridgeArmor, sensorArmor})
        if (a > kMaxArmorLevel) return "unknown armour level";
    return nullptr;
}

// With type code text "CG", no model number and the name "Alpha" the result is "CG Alpha " with
// the closing blank kept; with all three parts empty it is an empty string.
std::string AnnexShip::FullTitle() const
{
    std::string t;
    for (const std::string& part : {TypeCodeText(typeCode), modelNumber, name})
        if (!part.empty()) t += part + ' ';
    return t;
}

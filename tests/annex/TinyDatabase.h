#pragma once
// A small consistent database for the secure-load and on-demand tests, built in the main lists
// and written through the records' own writers.
//
//   ship 1: sensor 10, mount 20, magazine 21, propulsion 30, comm 40
//   sub 2: sensor 11, mount 22, propulsion 31, comm 41
//   plane 3: sensor 10, mount 20, loadout 80, propulsion 33, comm 40
//   facility 4: sensor 12, mount 20, magazine 21, air facility 90, comm 43
//   mount 20 -> weapon records 50; magazine 21 -> 50, 51; mount 22 -> 52; loadout 80 -> 51
//   weapon records 50 -> weapon 60, 51 -> 61, 52 -> 62
//   weapon 60: warhead 70, propulsion 32, comm 42, seeker sensor 14
//   weapon 61: warhead 71 (kind 2, carries weapon 63); weapon 62: warhead 70
//   weapon 63: warhead 72 (kind 2, carries weapon 64); weapon 64: warhead 73
//   mount 20 names director sensor 13
//   unrelated: ship 5, sensor 15, weapon 65, propulsion 39, comm 49
#include <memory>
#include <string>

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexLists.h"
#include "common/ByteWriter.h"
#include "support/AnnexTestData.h"

namespace tiny {

template <class T, class L>
T& Add(L* list, std::uint16_t id)
{
    auto rec = std::make_unique<T>();
    rec->id = id;
    T& ref = *rec;
    list->Insert(std::move(rec));
    return ref;
}

inline void Build()
{
    DeleteAllAnnexes();
    CountryAnnex.RemoveAll();
    CreateAllAnnexes();
    Add<Country>(&CountryAnnex, 1).name = "Testland";

    auto& ship = Add<AnnexShip>(ShipAnnex, 1);
    ship.sensors = {{10, 0xFF}};
    ship.mounts = {{20, 0x0F}};
    ship.magazines = {21};
    ship.propulsion = {30};
    ship.comms = {40};
    Add<AnnexShip>(ShipAnnex, 5).sensors = {{15, 1}};

    auto& sub = Add<AnnexSub>(SubAnnex, 2);
    sub.sensors = {{11, 1}};
    sub.mounts = {{22, 1}};
    sub.propulsion = {31};
    sub.comms = {41};

    auto& plane = Add<AnnexPlane>(PlaneAnnex, 3);
    plane.sensors = {{10, 1}};
    plane.mounts = {{20, 1}};
    plane.loadouts = {{80, 0}};
    plane.propulsion = {33};
    plane.comms = {40};

    auto& fac = Add<AnnexFacility>(FacilityAnnex, 4);
    fac.sensors = {{12, 1}};
    fac.mounts = {{20, 1}};
    fac.magazines = {21};
    fac.airFacilities = {90};
    fac.comms = {43};

    for (std::uint16_t id : {10, 11, 12, 13, 14, 15})
        Add<AnnexSensor>(SensorAnnex, id).name = "sensor " + std::to_string(id);
    auto& m20 = Add<AnnexMount>(MountAnnex, 20);
    m20.weaponRecs = {50};
    m20.sensors = {13};
    Add<AnnexMount>(MountAnnex, 22).weaponRecs = {52};
    Add<AnnexMount>(MagazineAnnex, 21).weaponRecs = {50, 51};
    Add<AnnexLoadout>(LoadoutAnnex, 80).weaponRecs = {51};
    Add<WeaponRec>(WeaponRecAnnex, 50).weaponId = 60;
    Add<WeaponRec>(WeaponRecAnnex, 51).weaponId = 61;
    Add<WeaponRec>(WeaponRecAnnex, 52).weaponId = 62;

    auto& w60 = Add<AnnexWeapon>(WeaponAnnex, 60);
    w60.warheads = {70};
    w60.propulsion = {32};
    w60.comms = {42};
    w60.sensors = {{14, 1}};
    Add<AnnexWeapon>(WeaponAnnex, 61).warheads = {71};
    Add<AnnexWeapon>(WeaponAnnex, 62).warheads = {70};
    Add<AnnexWeapon>(WeaponAnnex, 63).warheads = {72};
    Add<AnnexWeapon>(WeaponAnnex, 64).warheads = {73};
    Add<AnnexWeapon>(WeaponAnnex, 65);

    Add<AnnexWarhead>(WarheadAnnex, 70).capacity = 100;
    auto& w71 = Add<AnnexWarhead>(WarheadAnnex, 71);
    w71.kind = 2;
    w71.capacity = 63;
    auto& w72 = Add<AnnexWarhead>(WarheadAnnex, 72);
    w72.kind = 2;
    w72.capacity = 64;
    Add<AnnexWarhead>(WarheadAnnex, 73).capacity = 5;

    for (std::uint16_t id : {30, 31, 32, 33, 39})
        Add<AnnexPropulsion>(PropulsionAnnex, id);
    for (std::uint16_t id : {40, 41, 42, 43, 49})
        Add<AnnexComm>(CommAnnex, id);
    Add<AnnexAirFacility>(AirFacilityAnnex, 90);
    Add<AnnexFuelStorage>(FuelAnnex, 95);
    Add<AnnexInstallation>(InstallationAnnex, 96);
}

/// Writes the seventeen .dat files of the lists into the folder (names in lower case).
template <class Folder>
void WriteDatFiles(const Folder& dir)
{
    for (std::size_t i = 0; i < kAnnexFileCount; ++i) {
        ByteWriter w;
        WriteAnnexFile(static_cast<AnnexFileIndex>(i), w);
        dir.Write(kAnnexFileNames[i], std::vector<unsigned char>(w.Data().begin(), w.Data().end()));
    }
}

inline std::string Payload()
{
    ByteWriter w;
    WriteContainerPayload(w);
    return w.Data();
}

/// Empties the program's lists so a test sees only what it loads.
inline void Clear()
{
    annexdata::ResetAnnexes();  // also drops cross references and dialog lists built by a load
    DeleteAllAnnexes();
}

}  // namespace tiny

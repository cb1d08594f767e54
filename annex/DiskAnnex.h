#pragma once
// The disk annex: a second, small set of database lists holding one ship, sub, plane, facility
// or weapon class and the records it depends on, read on demand for the platform display when
// the class is not in the main lists. Reads come from the same source as the start-up load.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "annex/AnnexLists.h"

class AnnexDatabaseSource;

class DiskAnnex {
public:
    enum class Kind : std::uint8_t { Ship = 0, Sub = 1, Plane = 2, Facility = 3, Weapon = 4 };

    /// `source` is borrowed; null means the program's loaded database (AnnexSourceInUse).
    explicit DiskAnnex(AnnexDatabaseSource* source = nullptr) : source_(source) {}

    /// Loads the class and its dependents unless it is the class loaded last.
    void Load(Kind kind, std::uint16_t id);
    /// Empties every list but propulsion and warheads, which keep what any load read.
    void Reset();
    /// Empties all fourteen lists: the database they came from has been replaced.
    void Clear();

    // Each list is null until a load needs it.
    const AnnexList<AnnexShip>* Ships() const { return ships_.get(); }
    const AnnexList<AnnexSub>* Subs() const { return subs_.get(); }
    const AnnexList<AnnexPlane>* Planes() const { return planes_.get(); }
    const AnnexList<AnnexFacility>* Facilities() const { return facilities_.get(); }
    const AnnexList<AnnexWeapon>* Weapons() const { return weapons_.get(); }
    const AnnexList<AnnexSensor>* Sensors() const { return sensors_.get(); }
    const AnnexList<AnnexMount>* Mounts() const { return mounts_.get(); }
    const AnnexList<AnnexMount>* Magazines() const { return magazines_.get(); }
    const AnnexList<AnnexLoadout>* Loadouts() const { return loadouts_.get(); }
    const AnnexList<WeaponRec>* WeaponRecs() const { return weaponRecs_.get(); }
    const AnnexList<AnnexWarhead>* Warheads() const { return warheads_.get(); }
    const AnnexList<AnnexPropulsion>* Propulsion() const { return propulsion_.get(); }
    const AnnexList<AnnexComm>* Comms() const { return comms_.get(); }
    const AnnexList<AnnexAirFacility>* AirFacilities() const { return airFacilities_.get(); }

    /// Lists read from the source since construction (for checking that a repeat reads nothing).
    std::size_t ListReads() const { return listReads_; }

private:
    using IdSet = std::set<std::uint16_t>;

    template <class T>
    void ReadStep(std::unique_ptr<AnnexList<T>>& list, AnnexFileIndex file, const IdSet& ids);
    template <class T>
    bool LoadPlatform(std::unique_ptr<AnnexList<T>>& list, AnnexFileIndex file, std::uint16_t id);

    void ShipLikeChain(const IdSet& sensors, const IdSet& mounts, const IdSet& magazines);
    void WeaponChain();
    void EquipmentSensors();
    AnnexDatabaseSource* Source() const;

    AnnexDatabaseSource* source_;
    std::optional<std::pair<Kind, std::uint16_t>> last_;
    std::size_t listReads_ = 0;

    std::unique_ptr<AnnexList<AnnexShip>> ships_;
    std::unique_ptr<AnnexList<AnnexSub>> subs_;
    std::unique_ptr<AnnexList<AnnexPlane>> planes_;
    std::unique_ptr<AnnexList<AnnexFacility>> facilities_;
    std::unique_ptr<AnnexList<AnnexWeapon>> weapons_;
    std::unique_ptr<AnnexList<AnnexSensor>> sensors_;
    std::unique_ptr<AnnexList<AnnexMount>> mounts_;
    std::unique_ptr<AnnexList<AnnexMount>> magazines_;
    std::unique_ptr<AnnexList<AnnexLoadout>> loadouts_;
    std::unique_ptr<AnnexList<WeaponRec>> weaponRecs_;
    std::unique_ptr<AnnexList<AnnexWarhead>> warheads_;
    std::unique_ptr<AnnexList<AnnexPropulsion>> propulsion_;
    std::unique_ptr<AnnexList<AnnexComm>> comms_;
    std::unique_ptr<AnnexList<AnnexAirFacility>> airFacilities_;
};

/// The program's disk annex (main thread, under the UI lock, like its callers).
DiskAnnex& ProgramDiskAnnex();
void LoadDiskAnnexShip(std::uint16_t id);
void LoadDiskAnnexSub(std::uint16_t id);
void LoadDiskAnnexPlane(std::uint16_t id);
void LoadDiskAnnexFacility(std::uint16_t id);
void LoadDiskAnnexWeapon(std::uint16_t id);
void ResetDiskAnnex();

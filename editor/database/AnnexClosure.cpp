#include "editor/database/AnnexClosure.h"

#include <deque>
#include <memory>

#include "annex/AnnexLists.h"
#include "gameui/GameErrors.h"

namespace {

constexpr std::uint32_t kWarheadSensor = 1;
constexpr std::uint32_t kWarheadWeapon = 2;

IDRecList& S(AnnexIdSets& sets, AnnexKind k) { return sets.Set(k); }

/// Adds the id unless the set holds it already; true when added.
bool Add(IDRecList& set, std::uint16_t id)
{
    if (set.Contains(id)) return false;
    set.Insert(std::make_unique<IDRec>(id));
    return true;
}

/// Visits the set's ids in ascending order (repeats included) with the record of each that the list
/// holds; ids without a record are passed over.
template <class T, class F>
void ForEachRecord(IDRecList& set, const AnnexList<T>* list, F&& f)
{
    if (!list) return;
    for (IDRec* e = set.First(); e; e = IDRecList::Next(e))
        if (const T* rec = list->Find(e->GetId())) f(*rec);
}

void AddIds(IDRecList& target, const AnnexIdList& ids)
{
    for (std::uint16_t id : ids) Add(target, id);
}

void AddIds(IDRecList& target, const AnnexArcList& arcs)
{
    for (const AnnexArcEntry& e : arcs) Add(target, e.id);
}

}  // namespace

void AddInstallationFacilities(AnnexIdSets& sets)
{
    IDRecList& facilities = S(sets, AnnexKind::Facility);
    IDRecList& installations = S(sets, AnnexKind::Installation);
    for (IDRec* e = installations.First(); e; e = IDRecList::Next(e)) {
        const AnnexInstallation* rec = InstallationAnnex ? InstallationAnnex->Find(e->GetId()) : nullptr;
        if (!rec) {
            ReportNonfatalError("Cannot find Installation Annex Entry!");
            continue;
        }
        for (const FacilityPlacement& p : rec->facilities) Add(facilities, p.id);
    }
}

void AddAirFacilities(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::AirFacility);
    ForEachRecord(S(sets, AnnexKind::Ship), ShipAnnex, [&](const AnnexShip& r) { AddIds(target, r.airFacilities); });
    ForEachRecord(S(sets, AnnexKind::Facility), FacilityAnnex, [&](const AnnexFacility& r) { AddIds(target, r.airFacilities); });
}

void AddLoadouts(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Loadout);
    ForEachRecord(S(sets, AnnexKind::Plane), PlaneAnnex, [&](const AnnexPlane& r) {
        for (const LoadoutRange& l : r.loadouts) Add(target, l.id);
    });
}

void AddMagazines(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Magazine);
    ForEachRecord(S(sets, AnnexKind::Ship), ShipAnnex, [&](const AnnexShip& r) { AddIds(target, r.magazines); });
    ForEachRecord(S(sets, AnnexKind::Sub), SubAnnex, [&](const AnnexSub& r) { AddIds(target, r.magazines); });
    ForEachRecord(S(sets, AnnexKind::Facility), FacilityAnnex, [&](const AnnexFacility& r) { AddIds(target, r.magazines); });
}

void AddMounts(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Mount);
    ForEachRecord(S(sets, AnnexKind::Ship), ShipAnnex, [&](const AnnexShip& r) { AddIds(target, r.mounts); });
    ForEachRecord(S(sets, AnnexKind::Sub), SubAnnex, [&](const AnnexSub& r) { AddIds(target, r.mounts); });
    ForEachRecord(S(sets, AnnexKind::Facility), FacilityAnnex, [&](const AnnexFacility& r) { AddIds(target, r.mounts); });
    ForEachRecord(S(sets, AnnexKind::Plane), PlaneAnnex, [&](const AnnexPlane& r) { AddIds(target, r.mounts); });
}

void AddWeaponRecs(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::WeaponRec);
    ForEachRecord(S(sets, AnnexKind::Mount), MountAnnex, [&](const AnnexMount& r) { AddIds(target, r.weaponRecs); });
    ForEachRecord(S(sets, AnnexKind::Loadout), LoadoutAnnex, [&](const AnnexLoadout& r) { AddIds(target, r.weaponRecs); });
    ForEachRecord(S(sets, AnnexKind::Magazine), MagazineAnnex, [&](const AnnexMount& r) { AddIds(target, r.weaponRecs); });
}

void AddRecordWeapons(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Weapon);
    ForEachRecord(S(sets, AnnexKind::WeaponRec), WeaponRecAnnex, [&](const WeaponRec& r) { Add(target, r.weaponId); });
}

void AddWarheadPayloads(AnnexIdSets& sets)
{
    IDRecList& weapons = S(sets, AnnexKind::Weapon);
    IDRecList& warheads = S(sets, AnnexKind::Warhead);
    IDRecList& sensors = S(sets, AnnexKind::Sensor);
    if (!WeaponAnnex) return;
    // Every weapon of the set once, then each weapon a warhead adds: the same sets as walking the whole
    // weapon set again after every round, without recursion.
    std::deque<std::uint16_t> work;
    for (IDRec* e = weapons.First(); e; e = IDRecList::Next(e)) work.push_back(e->GetId());
    while (!work.empty()) {
        const AnnexWeapon* weapon = WeaponAnnex->Find(work.front());
        work.pop_front();
        if (!weapon) continue;
        for (std::uint16_t warheadId : weapon->warheads) {
            if (warheads.Contains(warheadId)) continue;
            if (const AnnexWarhead* w = WarheadAnnex ? WarheadAnnex->Find(warheadId) : nullptr) {
                if (w->kind == kWarheadSensor) Add(sensors, w->capacity);
                if (w->kind == kWarheadWeapon && Add(weapons, w->capacity)) work.push_back(w->capacity);
            }
            Add(warheads, warheadId);
        }
    }
}

void AddComms(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Comm);
    ForEachRecord(S(sets, AnnexKind::Ship), ShipAnnex, [&](const AnnexShip& r) { AddIds(target, r.comms); });
    ForEachRecord(S(sets, AnnexKind::Sub), SubAnnex, [&](const AnnexSub& r) { AddIds(target, r.comms); });
    ForEachRecord(S(sets, AnnexKind::Facility), FacilityAnnex, [&](const AnnexFacility& r) { AddIds(target, r.comms); });
    ForEachRecord(S(sets, AnnexKind::Plane), PlaneAnnex, [&](const AnnexPlane& r) { AddIds(target, r.comms); });
    ForEachRecord(S(sets, AnnexKind::Weapon), WeaponAnnex, [&](const AnnexWeapon& r) { AddIds(target, r.comms); });
}

void AddFuels(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Fuel);
    ForEachRecord(S(sets, AnnexKind::Ship), ShipAnnex, [&](const AnnexShip& r) { AddIds(target, r.fuelStorage); });
    ForEachRecord(S(sets, AnnexKind::Sub), SubAnnex, [&](const AnnexSub& r) { AddIds(target, r.fuelStorage); });
    ForEachRecord(S(sets, AnnexKind::Facility), FacilityAnnex, [&](const AnnexFacility& r) { AddIds(target, r.fuelStorage); });
    ForEachRecord(S(sets, AnnexKind::Plane), PlaneAnnex, [&](const AnnexPlane& r) { AddIds(target, r.fuelStorage); });
    ForEachRecord(S(sets, AnnexKind::Weapon), WeaponAnnex, [&](const AnnexWeapon& r) { AddIds(target, r.fuelStorage); });
}

void AddPropulsions(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Propulsion);
    ForEachRecord(S(sets, AnnexKind::Ship), ShipAnnex, [&](const AnnexShip& r) { AddIds(target, r.propulsion); });
    ForEachRecord(S(sets, AnnexKind::Sub), SubAnnex, [&](const AnnexSub& r) { AddIds(target, r.propulsion); });
    ForEachRecord(S(sets, AnnexKind::Weapon), WeaponAnnex, [&](const AnnexWeapon& r) { AddIds(target, r.propulsion); });
    ForEachRecord(S(sets, AnnexKind::Plane), PlaneAnnex, [&](const AnnexPlane& r) { AddIds(target, r.propulsion); });
}

void AddSensors(AnnexIdSets& sets)
{
    IDRecList& target = S(sets, AnnexKind::Sensor);
    ForEachRecord(S(sets, AnnexKind::Ship), ShipAnnex, [&](const AnnexShip& r) { AddIds(target, r.sensors); });
    ForEachRecord(S(sets, AnnexKind::Facility), FacilityAnnex, [&](const AnnexFacility& r) { AddIds(target, r.sensors); });
    ForEachRecord(S(sets, AnnexKind::Sub), SubAnnex, [&](const AnnexSub& r) { AddIds(target, r.sensors); });
    ForEachRecord(S(sets, AnnexKind::Weapon), WeaponAnnex, [&](const AnnexWeapon& r) { AddIds(target, r.sensors); });
    ForEachRecord(S(sets, AnnexKind::Plane), PlaneAnnex, [&](const AnnexPlane& r) { AddIds(target, r.sensors); });
    ForEachRecord(S(sets, AnnexKind::Mount), MountAnnex, [&](const AnnexMount& r) { AddIds(target, r.sensors); });
}

void CloseAnnexIdSets(AnnexIdSets& sets, bool withInstallations)
{
    if (withInstallations) AddInstallationFacilities(sets);
    AddAirFacilities(sets);
    AddLoadouts(sets);
    AddMagazines(sets);
    AddMounts(sets);
    AddWeaponRecs(sets);
    AddRecordWeapons(sets);
    AddWarheadPayloads(sets);  // the weapons it adds get their comms, fuel, propulsion and sensors below
    AddComms(sets);
    AddFuels(sets);
    AddPropulsions(sets);
    AddSensors(sets);
}

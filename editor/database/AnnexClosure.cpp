/*
 * Extends a group of annex id sets until it also holds the ids its records refer to: ships bring
 * in their mounts, mounts their weapon records, and so on down to sensors. Each pass reads the
 * records of some kinds and adds the ids found there to other sets, with a Closing object keeping
 * duplicates out. Passes depend on the sets filled by earlier ones, so CloseAnnexIdSets runs them
 * from holders to contents. The Add functions run one pass each and leave that order to the
 * caller.
 */
#include "editor/database/AnnexClosure.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

#include "annex/AnnexLists.h"
#include "common/GameErrors.h"

namespace {

// For these two warhead kinds the record's `capacity` holds an id: a sensor's for the first, a
// weapon's for the second.
constexpr std::uint32_t kWarheadSensor = 1;
constexpr std::uint32_t kWarheadWeapon = 2;

// The group being closed, with a bit per id mirroring each set's members: the presence test before
// every add is a bit test instead of a tree search, which keeps the cost per record flat as the
// database grows. The sets themselves are changed only through their own insert.
class Closing {
public:
    explicit Closing(AnnexIdSets& sets) : m_sets(sets) {}

    IDRecList& Set(AnnexKind k) { return m_sets.Set(k); }

    // The upper ten bits of the id choose a 64-bit word and the lower six the bit within it: id
    // 130 is bit 2 of word 2.
    bool Contains(AnnexKind k, std::uint16_t id) { return Bits(k)[id >> 6] >> (id & 63) & 1; }

    /// Adds the id unless the set holds it already; true when added.
    bool Add(AnnexKind k, std::uint16_t id)
    {
        std::vector<std::uint64_t>& bits = Bits(k);
        const std::uint64_t bit = std::uint64_t{1} << (id & 63);
        if (bits[id >> 6] & bit) return false;
        bits[id >> 6] |= bit;
        // Goes together with the bit set above; inserting into the set elsewhere while this object
        // lives would leave the bits out of step, and a later Add could insert a duplicate.
        m_sets.Set(k).Insert(std::make_unique<IDRec>(id));
        return true;
    }

    void Add(AnnexKind k, const AnnexIdList& ids)
    {
        for (std::uint16_t id : ids) Add(k, id);
    }

    void Add(AnnexKind k, const AnnexArcList& arcs)
    {
        for (const AnnexArcEntry& e : arcs) Add(k, e.id);
    }

    /// Visits the set's ids in ascending order (repeats included) with the record of each that the
    /// list holds; ids without a record are passed over.
    template <class T, class F>
    void ForEachRecord(AnnexKind k, const AnnexList<T>* list, F&& f)
    {
        // A list that is not loaded counts as having no records, so the pass adds nothing from it.
        if (!list) return;
        IDRecList& set = m_sets.Set(k);
        // Walks the live set, so `f` should add to a different kind than `k`, as the passes below
        // do.
        for (IDRec* e = set.First(); e; e = IDRecList::Next(e))
            if (const T* rec = list->Find(e->GetId())) f(*rec);
    }

private:
    // Builds the bits of a kind on first use from what the set holds at that moment; from then on
    // only Add updates them. The 1024 words cover each possible 16-bit id, so no index needs a
    // bounds check.
    std::vector<std::uint64_t>& Bits(AnnexKind k)
    {
        std::vector<std::uint64_t>& bits = m_bits[static_cast<std::size_t>(k)];
        if (bits.empty()) {
            bits.assign(65536 / 64, 0);
            IDRecList& set = m_sets.Set(k);
            for (IDRec* e = set.First(); e; e = IDRecList::Next(e)) bits[e->GetId() >> 6] |= std::uint64_t{1} << (e->GetId() & 63);
        }
        return bits;
    }

    AnnexIdSets& m_sets;
    std::array<std::vector<std::uint64_t>, AnnexIdSets::kCount> m_bits;
};

using K = AnnexKind;

// Walks the set by hand instead of using ForEachRecord because an id without a record is reported
// here, not silently passed over. The walk then goes on with the next installation.
void InstallationFacilities(Closing& c)
{
    IDRecList& installations = c.Set(K::Installation);
    for (IDRec* e = installations.First(); e; e = IDRecList::Next(e)) {
        const AnnexInstallation* rec = InstallationAnnex ? InstallationAnnex->Find(e->GetId()) : nullptr;
        if (!rec) {
            ReportNonfatalError("Cannot find Installation Annex Entry!");
            continue;
        }
        for (const FacilityPlacement& p : rec->facilities) c.Add(K::Facility, p.id);
    }
}

// Reads the Facility set, so facilities placed by installations must already be in it.
void AirFacilities(Closing& c)
{
    c.ForEachRecord(K::Ship, ShipAnnex, [&](const AnnexShip& r) { c.Add(K::AirFacility, r.airFacilities); });
    c.ForEachRecord(K::Facility, FacilityAnnex, [&](const AnnexFacility& r) { c.Add(K::AirFacility, r.airFacilities); });
}

void Loadouts(Closing& c)
{
    c.ForEachRecord(K::Plane, PlaneAnnex, [&](const AnnexPlane& r) {
        for (const LoadoutRange& l : r.loadouts) c.Add(K::Loadout, l.id);
    });
}

void Magazines(Closing& c)
{
    c.ForEachRecord(K::Ship, ShipAnnex, [&](const AnnexShip& r) { c.Add(K::Magazine, r.magazines); });
    c.ForEachRecord(K::Sub, SubAnnex, [&](const AnnexSub& r) { c.Add(K::Magazine, r.magazines); });
    c.ForEachRecord(K::Facility, FacilityAnnex, [&](const AnnexFacility& r) { c.Add(K::Magazine, r.magazines); });
}

void Mounts(Closing& c)
{
    c.ForEachRecord(K::Ship, ShipAnnex, [&](const AnnexShip& r) { c.Add(K::Mount, r.mounts); });
    c.ForEachRecord(K::Sub, SubAnnex, [&](const AnnexSub& r) { c.Add(K::Mount, r.mounts); });
    c.ForEachRecord(K::Facility, FacilityAnnex, [&](const AnnexFacility& r) { c.Add(K::Mount, r.mounts); });
    c.ForEachRecord(K::Plane, PlaneAnnex, [&](const AnnexPlane& r) { c.Add(K::Mount, r.mounts); });
}

// Mounts, loadouts and magazines must be complete by now, since their weapon records are gathered
// here. Magazine records have the same type as mount records.
void WeaponRecs(Closing& c)
{
    c.ForEachRecord(K::Mount, MountAnnex, [&](const AnnexMount& r) { c.Add(K::WeaponRec, r.weaponRecs); });
    c.ForEachRecord(K::Loadout, LoadoutAnnex, [&](const AnnexLoadout& r) { c.Add(K::WeaponRec, r.weaponRecs); });
    c.ForEachRecord(K::Magazine, MagazineAnnex, [&](const AnnexMount& r) { c.Add(K::WeaponRec, r.weaponRecs); });
}

// Adds the weapon id without checking that WeaponAnnex has such a record; later passes skip ids
// they cannot find.
void RecordWeapons(Closing& c)
{
    c.ForEachRecord(K::WeaponRec, WeaponRecAnnex, [&](const WeaponRec& r) { c.Add(K::Weapon, r.weaponId); });
}

// Follows weapons to their warheads and on to the weapons those release. If weapon 10 has warhead
// 7 of the weapon kind with capacity 12, weapon 12 joins the set and the queue, and its own
// warheads are read in turn.
void WarheadPayloads(Closing& c)
{
    if (!WeaponAnnex) return;
    // Every weapon of the set once, then each weapon a warhead adds: the same sets as walking the whole
    // weapon set again after every round, without recursion.
    std::deque<std::uint16_t> work;
    IDRecList& weapons = c.Set(K::Weapon);
    // Ids are copied to a queue first because the loop below inserts into this same set; new
    // weapons are queued explicitly, wherever they land in the order.
    for (IDRec* e = weapons.First(); e; e = IDRecList::Next(e)) work.push_back(e->GetId());
    while (!work.empty()) {
        const AnnexWeapon* weapon = WeaponAnnex->Find(work.front());
        work.pop_front();
        if (!weapon) continue;
        for (std::uint16_t warheadId : weapon->warheads) {
            // A warhead shared by several weapons is expanded at most once.
            if (c.Contains(K::Warhead, warheadId)) continue;
            if (const AnnexWarhead* w = WarheadAnnex ? WarheadAnnex->Find(warheadId) : nullptr) {
                if (w->kind == kWarheadSensor) c.Add(K::Sensor, w->capacity);
                // Add returns false for a weapon already in the set, so it is not queued again.
                // This ends the loop even when two weapons release each other.
                if (w->kind == kWarheadWeapon && c.Add(K::Weapon, w->capacity)) work.push_back(w->capacity);
            }
            // Done even when no warhead record was found: the set keeps each id that a weapon
            // refers to.
            c.Add(K::Warhead, warheadId);
        }
    }
}

// Reads weapons as well as platforms, so it must follow the passes that add weapons; the fuel,
// propulsion and sensor passes have the same need.
void Comms(Closing& c)
{
    c.ForEachRecord(K::Ship, ShipAnnex, [&](const AnnexShip& r) { c.Add(K::Comm, r.comms); });
    c.ForEachRecord(K::Sub, SubAnnex, [&](const AnnexSub& r) { c.Add(K::Comm, r.comms); });
    c.ForEachRecord(K::Facility, FacilityAnnex, [&](const AnnexFacility& r) { c.Add(K::Comm, r.comms); });
    c.ForEachRecord(K::Plane, PlaneAnnex, [&](const AnnexPlane& r) { c.Add(K::Comm, r.comms); });
    c.ForEachRecord(K::Weapon, WeaponAnnex, [&](const AnnexWeapon& r) { c.Add(K::Comm, r.comms); });
}

void Fuels(Closing& c)
{
    c.ForEachRecord(K::Ship, ShipAnnex, [&](const AnnexShip& r) { c.Add(K::Fuel, r.fuelStorage); });
    c.ForEachRecord(K::Sub, SubAnnex, [&](const AnnexSub& r) { c.Add(K::Fuel, r.fuelStorage); });
    c.ForEachRecord(K::Facility, FacilityAnnex, [&](const AnnexFacility& r) { c.Add(K::Fuel, r.fuelStorage); });
    c.ForEachRecord(K::Plane, PlaneAnnex, [&](const AnnexPlane& r) { c.Add(K::Fuel, r.fuelStorage); });
    c.ForEachRecord(K::Weapon, WeaponAnnex, [&](const AnnexWeapon& r) { c.Add(K::Fuel, r.fuelStorage); });
}

// Facilities are not read here, unlike in the comms and fuel passes.
void Propulsions(Closing& c)
{
    c.ForEachRecord(K::Ship, ShipAnnex, [&](const AnnexShip& r) { c.Add(K::Propulsion, r.propulsion); });
    c.ForEachRecord(K::Sub, SubAnnex, [&](const AnnexSub& r) { c.Add(K::Propulsion, r.propulsion); });
    c.ForEachRecord(K::Weapon, WeaponAnnex, [&](const AnnexWeapon& r) { c.Add(K::Propulsion, r.propulsion); });
    c.ForEachRecord(K::Plane, PlaneAnnex, [&](const AnnexPlane& r) { c.Add(K::Propulsion, r.propulsion); });
}

// Mounts carry sensors of their own, so the Mount set must be filled first. Sensors brought in by
// warheads are already present and are not added twice.
void Sensors(Closing& c)
{
    c.ForEachRecord(K::Ship, ShipAnnex, [&](const AnnexShip& r) { c.Add(K::Sensor, r.sensors); });
    c.ForEachRecord(K::Facility, FacilityAnnex, [&](const AnnexFacility& r) { c.Add(K::Sensor, r.sensors); });
    c.ForEachRecord(K::Sub, SubAnnex, [&](const AnnexSub& r) { c.Add(K::Sensor, r.sensors); });
    c.ForEachRecord(K::Weapon, WeaponAnnex, [&](const AnnexWeapon& r) { c.Add(K::Sensor, r.sensors); });
    c.ForEachRecord(K::Plane, PlaneAnnex, [&](const AnnexPlane& r) { c.Add(K::Sensor, r.sensors); });
    c.ForEachRecord(K::Mount, MountAnnex, [&](const AnnexMount& r) { c.Add(K::Sensor, r.sensors); });
}

// Gives a single pass its own Closing, so the bits are rebuilt from the sets on each call and
// callers may change the sets between calls.
template <void (*Pass)(Closing&)>
void Run(AnnexIdSets& sets)
{
    Closing c(sets);
    Pass(c);
}

}  // namespace

void AddInstallationFacilities(AnnexIdSets& sets) { Run<InstallationFacilities>(sets); }
void AddAirFacilities(AnnexIdSets& sets) { Run<AirFacilities>(sets); }
void AddLoadouts(AnnexIdSets& sets) { Run<Loadouts>(sets); }
void AddMagazines(AnnexIdSets& sets) { Run<Magazines>(sets); }
void AddMounts(AnnexIdSets& sets) { Run<Mounts>(sets); }
void AddWeaponRecs(AnnexIdSets& sets) { Run<WeaponRecs>(sets); }
void AddRecordWeapons(AnnexIdSets& sets) { Run<RecordWeapons>(sets); }
void AddWarheadPayloads(AnnexIdSets& sets) { Run<WarheadPayloads>(sets); }
void AddComms(AnnexIdSets& sets) { Run<Comms>(sets); }
void AddFuels(AnnexIdSets& sets) { Run<Fuels>(sets); }
void AddPropulsions(AnnexIdSets& sets) { Run<Propulsions>(sets); }
void AddSensors(AnnexIdSets& sets) { Run<Sensors>(sets); }

// One Closing serves the whole run, so each kind's bits are built once. Moving a pass ahead of one
// that fills its source sets would lose ids: with WeaponRecs before Mounts, the weapons of newly
// added mounts would be missing.
void CloseAnnexIdSets(AnnexIdSets& sets, bool withInstallations)
{
    Closing c(sets);
    // When this is skipped, the Installation set is not read and only facilities already in their
    // set are followed.
    if (withInstallations) InstallationFacilities(c);
    AirFacilities(c);
    Loadouts(c);
    Magazines(c);
    Mounts(c);
    WeaponRecs(c);
    RecordWeapons(c);
    WarheadPayloads(c);  // the weapons it adds get their comms, fuel, propulsion and sensors below
    Comms(c);
    Fuels(c);
    Propulsions(c);
    Sensors(c);
}


/*
 * Turns the record ids of a database entry into equipment objects and puts them in lists handed in
 * by the caller. The builders add to what a list already holds, so a caller that rebuilds must
 * empty it first. Mounts and magazines share one route: MountFromDatabase fills a mount's weapons
 * and sensors, then trims the weapons to the record's capacity. A loadout reuses the weapon, comm,
 * sensor and fuel builders, but hangs the extra equipment directly on the unit.
 */
#include "Arena/Entities/EquipmentBuilders.h"
#include "sensors/SensorKinds.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "Arena/Entities/Unit.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexTypes.h"
#include "common/GameErrors.h"
#include "sensors/Comm.h"

namespace {
constexpr std::uint32_t kCommBroadcast = 0x1;
constexpr std::uint16_t kCommLandLine = 40;

void AddSensor(IDListOfFileMgr<Sensor>& list, std::uint16_t sensorId, std::uint32_t arcs, Platform* owner, bool mount)
{
    const AnnexSensor* rec = SensorAnnex ? SensorAnnex->Find(sensorId) : nullptr;
    if (!rec) return;
    // The test applies to mounts only; the platform builder passes false and so keeps types 10 and
    // 11.
    if (mount && (rec->sensorType == 10 || rec->sensorType == 11)) return;  // suites stay with the platform
    auto s = CreateSensorFromDatabase(sensorId);  // null for a type that makes no sensor
    if (!s) return;
    // A record of type 1 or 10 without a stored range gets one worked out from its detection
    // difference; a stored range other than 0 is kept.
    if ((rec->sensorType == 1 || rec->sensorType == 10) && rec->maxRange_nm == 0)
        s->maxRange.SetRaw(RadarRangeFromDifferential(rec->activeDetectionDiff));
    s->SetId(list.NextFreeId());
    s->arcs = static_cast<std::uint16_t>(arcs == 0 ? 255 : arcs);
    s->owner = owner;
    list.Insert(std::move(s));
}

/// Title of a weapon in the overfill report: model number, blank, name (131 characters at most).
std::string WeaponTitle(std::uint16_t weaponId)
{
    const AnnexWeapon* w = WeaponAnnex ? WeaponAnnex->Find(weaponId) : nullptr;
    if (!w) return "Unknown Weapon";
    // Without a model number the name stands alone, so the title has no leading blank.
    std::string t = w->modelNumber.empty() ? w->name : w->modelNumber + " " + w->name;
    if (t.size() > 131) t.resize(131);
    return t;
}
}  // namespace

std::uint16_t BuildAirFacilities(IDListOfFileMgr<AirFacility>& list, const AnnexIdList& ids)
{
    std::uint32_t sum = 0;
    std::uint16_t i = 0;
    for (std::uint16_t rid : ids) {
        auto f = AirFacility::FromDatabase(rid);
        // Ids follow the position in the record and not the list's next free id, so the list has
        // to be empty on entry or ids would repeat.
        f->SetId(++i);
        // Only the first capacity slot counts. A hangar with 10 and an open parking area with 6
        // there give 16; a runway adds nothing.
        if (f->type == static_cast<std::uint32_t>(AirFacilityType::Hangar) ||
            f->type == static_cast<std::uint32_t>(AirFacilityType::OpenParking))
            sum += f->capacity[0];
        list.Insert(std::move(f));
    }
    return static_cast<std::uint16_t>(sum);
}

void BuildComms(IDListOfFileMgr<Comm>& list, const AnnexIdList& ids)
{
    std::vector<std::unique_ptr<Comm>> made;
    for (std::uint16_t rid : ids) made.push_back(Comm::FromDatabase(rid));
    // Two passes over the finished comms keep the record's order within each group: broadcast,
    // plain, broadcast comes out as plain, first broadcast, second broadcast. The null test passes
    // over records that gave no comm.
    for (bool broadcast : {false, true})
        for (auto& c : made)
            if (c && ((c->flags & kCommBroadcast) != 0) == broadcast) {
                c->SetId(list.NextFreeId());
                list.Insert(std::move(c));
            }
}

void BuildPlatformSensors(IDListOfFileMgr<Sensor>& list, const AnnexArcList& entries, Platform* owner)
{
    for (const AnnexArcEntry& e : entries) AddSensor(list, e.id, e.arcs, owner, false);
}

void BuildMountSensors(IDListOfFileMgr<Sensor>& list, const AnnexIdList& ids, Platform* owner, std::uint16_t arcs)
{
    for (std::uint16_t sid : ids) AddSensor(list, sid, arcs, owner, true);
}

void BuildPropulsion(IDListOfFileMgr<Propulsion>& list, const AnnexIdList& ids)
{
    for (std::uint16_t rid : ids) {
        auto p = Propulsion::FromDatabase(rid);
        p->SetId(list.NextFreeId());
        list.Insert(std::move(p));
    }
}

void BuildFuelStorages(ListOfFileMgr<FuelStorage>& list, const AnnexIdList& ids)
{
    // The list takes a raw pointer, so release gives up ownership here.
    for (std::uint16_t rid : ids) list.Append(std::make_unique<FuelStorage>(rid).release());
}

// Appends to the mount's weapons without clearing them, so repeated calls add up. The result
// covers the entries of this call alone.
std::uint16_t BuildWeaponRecs(Mount& mount, const AnnexIdList& recordIds, std::vector<std::uint16_t>* missing)
{
    std::uint32_t need = 0;
    for (std::uint16_t rid : recordIds) {
        const WeaponRec* rec = WeaponRecAnnex ? WeaponRecAnnex->Find(rid) : nullptr;
        if (!rec) {
            // An entry of count 0 and load size 0 has no load units: leave it out and say so.
            if (missing) missing->push_back(rid);
            continue;
        }
        Mount::WeaponEntry e;
        e.id = mount.NextWeaponId();
        e.weaponId = rec->weaponId;
        e.maxCount = rec->maxCount;
        e.count = rec->count;
        e.rateOfFire = rec->rateOfFire;
        // Load sizes 0 and 1 both become 1, so an entry made here is loaded by at least one weapon
        // at a time.
        e.loadSize = rec->loadSize < 2 ? 1 : rec->loadSize;
        need += e.LoadUnits();
        mount.weapons.push_back(e);
    }
    return static_cast<std::uint16_t>(need);
}

// Fills weapons first, because the units they need are compared with the capacity afterwards. The
// caller gives the mount its id in the list.
std::unique_ptr<Mount> MountFromDatabase(std::uint16_t recordId, Platform* owner, std::uint16_t arcs)
{
    auto m = std::make_unique<Mount>();
    m->state = 2;
    m->owner = owner;
    AnnexList<AnnexMount>* list = owner ? MountAnnex : MagazineAnnex;
    const AnnexMount* rec = list ? list->Find(recordId) : nullptr;
    // Ends with just state and owner set, and posts no message.
    if (!rec) return m;
    std::vector<std::uint16_t> missing;
    const std::uint16_t need = BuildWeaponRecs(*m, rec->weaponRecs, &missing);
    m->rateOfFire = rec->rateOfFire;
    BuildMountSensors(m->sensors, rec->sensors, owner, arcs);
    m->capacity = rec->capacity;
    std::string text;
    for (std::uint16_t rid : missing)
        text += "Weapon Mount " + rec->name + " names weapon record " + std::to_string(rid) + ", which is missing: skipped\n";
    if (m->capacity < need) {
        // Weapons go from the front of the list until the excess is used up. With capacity 40 and
        // need 50 the excess is 10: a first entry of 4 units goes whole, leaving 6 to be taken
        // from the next.
        std::uint32_t excess = need - m->capacity;
        text += "Weapon Mount " + rec->name + " is overfilled, discarding excess weapons\n";
        for (Mount::WeaponEntry& e : m->weapons) {
            if (excess == 0) break;
            const std::uint32_t u = e.LoadUnits();
            // Dropping an entry without load units would free no capacity, so it is left alone and
            // not reported.
            if (u == 0) continue;
            std::uint32_t dropped = 0;
            if (u <= excess) {
                dropped = e.count;
                // The emptied entry stays in the mount with count 0.
                e.count = 0;
                excess -= u;
            } else {
                // Each round frees one unit by dropping one load. With 40 weapons at load size 2
                // and an excess of 6, 12 weapons go and 28 stay. The minimum lets a last, partial
                // load go too: 5 weapons at load size 4 go as 4, then 1.
                while (e.count > 0 && excess > 0) {
                    const std::uint32_t load = std::min<std::uint32_t>(e.count, e.LoadSize());
                    e.count = static_cast<std::uint16_t>(e.count - load);
                    dropped += load;
                    --excess;
                }
            }
            text += std::to_string(dropped) + " " + WeaponTitle(e.weaponId) + " heaved overboard...\n";
        }
    }
    if (!text.empty()) PostGameMessage(text);
    // Has to follow the trimming and the capacity assignment, so that it works on the final
    // values.
    m->RecalculateFreeCapacity();
    m->databaseId = recordId;
    m->mountFlags = rec->mountFlags;
    m->arcs = arcs;
    return m;
}

void BuildMounts(IDListOfFileMgr<Mount>& list, const AnnexArcList& entries, Platform* owner)
{
    for (const AnnexArcEntry& e : entries) {
        auto m = MountFromDatabase(e.id, owner, static_cast<std::uint16_t>(e.arcs));
        m->SetId(list.NextFreeId());
        list.Insert(std::move(m));
    }
}

void BuildMagazines(IDListOfFileMgr<Mount>& list, const AnnexIdList& ids)
{
    for (std::uint16_t rid : ids) {
        // The null owner selects the magazine list. Arcs of 0 reach the magazine's sensors as 255.
        auto m = MountFromDatabase(rid, nullptr, 0);
        m->SetId(list.NextFreeId());
        m->mountFlags |= Mount::kFlagMagazine;
        // A magazine with the rack bit carries it in the old aviation position, as a read mount does.
        if (m->mountFlags & Mount::kFlagLoadout) m->mountFlags = (m->mountFlags & ~Mount::kFlagLoadout) | 0x8u;
        // Repeated for a missing record, where MountFromDatabase returns before it stores the id.
        m->databaseId = rid;
        list.Insert(std::move(m));
    }
}

void AddLoadoutMount(Unit& u, std::uint16_t loadoutId)
{
    const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(loadoutId) : nullptr;
    if (!lo) return;
    // The stores are added after this call, so its trimming to capacity does not touch them.
    auto m = MountFromDatabase(0, &u, 17);
    m->SetId(u.mounts.NextFreeId());
    m->rateOfFire = lo->rateOfFire;
    m->mountFlags |= Mount::kFlagLoadout;
    // From here on the id names a loadout record and not a mount record.
    m->databaseId = loadoutId;
    for (std::uint16_t rid : lo->weaponRecs) {
        const WeaponRec* rec = WeaponRecAnnex ? WeaponRecAnnex->Find(rid) : nullptr;
        const AnnexWeapon* w = rec && WeaponAnnex ? WeaponAnnex->Find(rec->weaponId) : nullptr;
        if (!w) continue;
        // One record per call, because the weapon behind each record may also bring equipment for
        // the unit.
        BuildWeaponRecs(*m, AnnexIdList{rid});
        switch (w->weaponType) {
        case static_cast<std::uint32_t>(WeaponType::SensorPod):
            BuildComms(u.comms, w->comms);
            BuildPlatformSensors(u.sensors, w->sensors, &u);
            break;
        case static_cast<std::uint32_t>(WeaponType::BuddyStore):
            // A buddy store is also a tank, hence the fall through to the fuel storages.
            u.OnBuddyStoreLoaded();
            [[fallthrough]];
        case static_cast<std::uint32_t>(WeaponType::DropTank):
        case static_cast<std::uint32_t>(WeaponType::FerryTank):
            // Each tank brings its own set: a count of 2 with one storage id adds two storages, a
            // count of 0 none.
            for (std::uint16_t i = 0; i < rec->count; ++i) BuildFuelStorages(u.fuelStorages, w->fuelStorage);
            break;
        default: break;
        }
    }
    m->rateOfFire = lo->rateOfFire;
    u.mounts.Insert(std::move(m));
}

// Gives 0 when no comm qualifies. With a broadcast-only comm of range 100 and another of 60, the
// result is 100, or 60 with freeOnly.
std::uint16_t LargestCommRange(IDListOfFileMgr<Comm>& comms, bool freeOnly)
{
    std::uint16_t best = 0;
    for (const Comm* c = comms.First(); c; c = IDListOf<Comm>::Next(c)) {
        if (c->commType == kCommLandLine) continue;
        if (freeOnly && (c->flags & kCommBroadcast)) continue;
        best = std::max(best, c->range.Get());
    }
    return best;
}

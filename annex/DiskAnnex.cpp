/*
 * Fills a small set of record lists with one requested class and the records it refers to,
 * following ids from list to list. Load empties the per-class lists, reads the class record, then
 * runs steps whose order matters, since they collect ids from lists that earlier steps filled.
 * ReadStep does the reading for all of them and fetches just the ids a list still lacks.
 * Propulsion and warhead records survive from one load to the next, so those two lists can hold
 * records unrelated to the current class.
 */
#include "annex/DiskAnnex.h"

#include "annex/AnnexDatabaseLoad.h"
#include "annex/AnnexDatabaseSource.h"
#include "common/ByteReader.h"

namespace {

// Keeps the list object, so a list pointer taken from an accessor such as Ships() outlives a
// reset. A list that no load has needed stays null.
template <class T>
void Empty(std::unique_ptr<AnnexList<T>>& list)
{
    if (list)
        list->RemoveAll();
}

template <class T>
void Ensure(std::unique_ptr<AnnexList<T>>& list)
{
    if (!list)
        list = std::make_unique<AnnexList<T>>();
}

// A null list counts as empty. The shared steps rely on this: a weapon load visits mounts_ and
// loadouts_, which may never have been created.
template <class T, class F>
void Each(const std::unique_ptr<AnnexList<T>>& list, F&& f)
{
    if (list)
        list->ForEach(f);
}

void AddArcIds(std::set<std::uint16_t>& out, const AnnexArcList& l)
{
    for (const auto& e : l)
        out.insert(e.id);
}

void AddIds(std::set<std::uint16_t>& out, const AnnexIdList& l) { out.insert(l.begin(), l.end()); }

}  // namespace

// Looked up anew for each read, so an annex without its own source follows whichever database is
// in use at that moment. The result can be null.
AnnexDatabaseSource* DiskAnnex::Source() const { return source_ ? source_ : AnnexSourceInUse(); }

void DiskAnnex::Reset()
{
    Empty(loadouts_);
    Empty(magazines_);
    Empty(mounts_);
    Empty(planes_);
    Empty(sensors_);
    Empty(ships_);
    Empty(subs_);
    Empty(facilities_);
    Empty(weapons_);
    Empty(weaponRecs_);
    Empty(airFacilities_);
    Empty(comms_);
    // Without this, a repeat of the last request would return early from Load and leave the
    // emptied lists empty.
    last_.reset();
}

// ReadStep skips ids a list already holds, so propulsion and warhead records kept from a replaced
// database would be served in place of the new ones.
void DiskAnnex::Clear()
{
    Reset();
    Empty(propulsion_);
    Empty(warheads_);
}

template <class T>
void DiskAnnex::ReadStep(std::unique_ptr<AnnexList<T>>& list, AnnexFileIndex file, const IdSet& ids)
{
    // Created even when nothing is read, so callers may dereference the list after any ReadStep.
    Ensure(list);
    IdSet wanted;
    // Ids already held are not read again: with {4, 7} asked for and 4 in the list, only 7 is
    // wanted, and with both held the file is not touched.
    for (auto id : ids)
        if (!list->Find(id))
            wanted.insert(id);
    AnnexDatabaseSource* source = Source();
    if (wanted.empty() || !source)
        return;
    // Counts attempts, so a read that fails is included.
    ++listReads_;
    std::string error;
    const bool ok = source->ReadList(file, [&](ByteReader& r, const AnnexFormat& f) {
        return list->ReadListKeeping(r, f, wanted, &error);
    });
    // A file that cannot be read only leaves its records out; later steps still run.
    if (!ok && !error.empty())
        LogAnnexProgress(std::string(kAnnexFileNames[static_cast<std::size_t>(file)]) + ": " + error);
}

// Judges success by looking the id up, so an unreadable file, a null source and an id absent from
// the file all give false.
template <class T>
bool DiskAnnex::LoadPlatform(std::unique_ptr<AnnexList<T>>& list, AnnexFileIndex file, std::uint16_t id)
{
    ReadStep(list, file, IdSet{id});
    return list->Find(id) != nullptr;
}

void DiskAnnex::WeaponChain()
{
    // Warheads, the weapons that kind-2 warheads carry, and those weapons' warheads: two levels.
    // Only the warheads of this load's weapons count: warheads kept from earlier loads must not
    // pull their payload weapons into an unrelated class's load.
    IdSet ids;
    Each(weapons_, [&](const AnnexWeapon& w) { AddIds(ids, w.warheads); });
    ReadStep(warheads_, AnnexFileIndex::Warhead, ids);
    IdSet payloads;
    // Looks up this load's ids instead of walking warheads_. Find gives null for a warhead that
    // could not be read. For kind 2, capacity holds the id of the carried weapon.
    for (auto whId : ids)
        if (const AnnexWarhead* h = warheads_->Find(whId); h && h->kind == 2)
            payloads.insert(h->capacity);
    ReadStep(weapons_, AnnexFileIndex::Weapon, payloads);
    // Covers the payload weapons just added. If weapon 10 has warhead 5 of kind 2 with capacity
    // 20, weapon 20 is read above and its warheads here; should one of those be kind 2 as well,
    // its weapon is not followed.
    ids.clear();
    Each(weapons_, [&](const AnnexWeapon& w) { AddIds(ids, w.warheads); });
    ReadStep(warheads_, AnnexFileIndex::Warhead, ids);
}

// Has to run once mounts, magazines, loadouts and weapons are complete, payload weapons included.
// The sensors found are added to those the class itself named.
void DiskAnnex::EquipmentSensors()
{
    // Directors of mounts and loadouts and the weapons' own seekers, so that the display finds
    // every sensor the shown equipment names.
    IdSet ids;
    Each(mounts_, [&](const AnnexMount& m) { AddIds(ids, m.sensors); });
    Each(magazines_, [&](const AnnexMount& m) { AddIds(ids, m.sensors); });
    Each(loadouts_, [&](const AnnexLoadout& l) { AddIds(ids, l.sensors); });
    Each(weapons_, [&](const AnnexWeapon& w) { AddArcIds(ids, w.sensors); });
    ReadStep(sensors_, AnnexFileIndex::Sensor, ids);
}

// Goes from mounts and magazines to weapon records, from those to weapons, and on to warheads.
// Each read supplies the ids for the next, so the steps cannot be reordered.
void DiskAnnex::ShipLikeChain(const IdSet& sensors, const IdSet& mounts, const IdSet& magazines)
{
    ReadStep(sensors_, AnnexFileIndex::Sensor, sensors);
    ReadStep(mounts_, AnnexFileIndex::Mount, mounts);
    ReadStep(magazines_, AnnexFileIndex::Magazine, magazines);
    IdSet ids;
    Each(mounts_, [&](const AnnexMount& m) { AddIds(ids, m.weaponRecs); });
    Each(magazines_, [&](const AnnexMount& m) { AddIds(ids, m.weaponRecs); });
    ReadStep(weaponRecs_, AnnexFileIndex::WeaponRec, ids);
    ids.clear();
    Each(weaponRecs_, [&](const WeaponRec& w) { ids.insert(w.weaponId); });
    ReadStep(weapons_, AnnexFileIndex::Weapon, ids);
    WeaponChain();
}

void DiskAnnex::Load(Kind kind, std::uint16_t id)
{
    // Only a repeat of the last request is answered from what is held: a class that an earlier
    // load brought in as a dependent lacks its own dependents.
    if (last_ && last_->first == kind && last_->second == id)
        return;
    // Also forgets the last request. A class that is not found leaves it unset, so asking again
    // tries the source again.
    Reset();

    IdSet weaponProps, weaponComms;
    auto weaponDeps = [&] {
        Each(weapons_, [&](const AnnexWeapon& w) {
            AddIds(weaponProps, w.propulsion);
            AddIds(weaponComms, w.comms);
        });
    };

    // The class's own plants and radios, with those of the weapons it carries.
    auto powerAndComms = [&](const auto& p) {
        IdSet props;
        AddIds(props, p.propulsion);
        // Needs weapons_ already filled, which is why the chains run before powerAndComms.
        weaponDeps();
        props.insert(weaponProps.begin(), weaponProps.end());
        ReadStep(propulsion_, AnnexFileIndex::Propulsion, props);
        ReadStep(comms_, AnnexFileIndex::Comm, IdSet(p.comms.begin(), p.comms.end()));
    };
    // Ships and submarines name the same kinds of equipment.
    auto shipLike = [&](auto& list, AnnexFileIndex file) {
        if (!LoadPlatform(list, file, id))
            return false;
        // The reference stays good through the chain because the later steps read into other
        // lists.
        const auto& p = *list->Find(id);
        IdSet s, m, g;
        AddArcIds(s, p.sensors);
        AddArcIds(m, p.mounts);
        AddIds(g, p.magazines);
        ShipLikeChain(s, m, g);
        powerAndComms(p);
        return true;
    };

    switch (kind) {
    case Kind::Ship:
        if (!shipLike(ships_, AnnexFileIndex::Ship))
            return;
        break;
    case Kind::Sub:
        if (!shipLike(subs_, AnnexFileIndex::Sub))
            return;
        break;
    case Kind::Plane: {
        if (!LoadPlatform(planes_, AnnexFileIndex::Plane, id))
            return;
        const AnnexPlane& p = *planes_->Find(id);
        IdSet s, m, l;
        AddArcIds(s, p.sensors);
        AddArcIds(m, p.mounts);
        for (const auto& e : p.loadouts)
            l.insert(e.id);
        ReadStep(sensors_, AnnexFileIndex::Sensor, s);
        ReadStep(mounts_, AnnexFileIndex::Mount, m);
        ReadStep(loadouts_, AnnexFileIndex::Loadout, l);
        IdSet ids;
        Each(mounts_, [&](const AnnexMount& x) { AddIds(ids, x.weaponRecs); });
        Each(loadouts_, [&](const AnnexLoadout& x) { AddIds(ids, x.weaponRecs); });
        ReadStep(weaponRecs_, AnnexFileIndex::WeaponRec, ids);
        ids.clear();
        Each(weaponRecs_, [&](const WeaponRec& w) { ids.insert(w.weaponId); });
        ReadStep(weapons_, AnnexFileIndex::Weapon, ids);
        WeaponChain();
        powerAndComms(p);
        break;
    }
    case Kind::Facility: {
        if (!LoadPlatform(facilities_, AnnexFileIndex::Facility, id))
            return;
        const AnnexFacility& p = *facilities_->Find(id);
        IdSet s, m, g;
        AddArcIds(s, p.sensors);
        AddArcIds(m, p.mounts);
        AddIds(g, p.magazines);
        ShipLikeChain(s, m, g);
        // Only this case fills airFacilities_. It has no propulsion step, so propulsion_ may still
        // be null afterwards.
        ReadStep(airFacilities_, AnnexFileIndex::AirFacility, IdSet(p.airFacilities.begin(), p.airFacilities.end()));
        ReadStep(comms_, AnnexFileIndex::Comm, IdSet(p.comms.begin(), p.comms.end()));
        break;
    }
    case Kind::Weapon: {
        if (!LoadPlatform(weapons_, AnnexFileIndex::Weapon, id))
            return;
        WeaponChain();
        // Follows WeaponChain so that the propulsion and comms of carried weapons are gathered
        // along with those of the requested one.
        weaponDeps();
        ReadStep(propulsion_, AnnexFileIndex::Propulsion, weaponProps);
        ReadStep(comms_, AnnexFileIndex::Comm, weaponComms);
        break;
    }
    }
    EquipmentSensors();
    // Reached even if some dependents could not be read; a repeat request then does not retry them
    // until a reset or another load intervenes.
    last_ = std::make_pair(kind, id);
}

DiskAnnex& ProgramDiskAnnex()
{
    static DiskAnnex annex;
    return annex;
}

void LoadDiskAnnexShip(std::uint16_t id) { ProgramDiskAnnex().Load(DiskAnnex::Kind::Ship, id); }
void LoadDiskAnnexSub(std::uint16_t id) { ProgramDiskAnnex().Load(DiskAnnex::Kind::Sub, id); }
void LoadDiskAnnexPlane(std::uint16_t id) { ProgramDiskAnnex().Load(DiskAnnex::Kind::Plane, id); }
void LoadDiskAnnexFacility(std::uint16_t id) { ProgramDiskAnnex().Load(DiskAnnex::Kind::Facility, id); }
void LoadDiskAnnexWeapon(std::uint16_t id) { ProgramDiskAnnex().Load(DiskAnnex::Kind::Weapon, id); }
// Leaves propulsion and warheads in place, so it does not suit a change of database; Clear does.
void ResetDiskAnnex() { ProgramDiskAnnex().Reset(); }

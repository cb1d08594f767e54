/*
 * Turns the database's "this entry uses those" lists round into "this entry is used by those"
 * lists, and shows or writes the result. The builders walk the annex lists and file each user's id
 * under what it uses, going through mounts, loadouts and weapon records where the use is indirect.
 * The results stay in four sets that last as long as the process and hold ids only. Collectors
 * therefore look each user up in the database again to get its text, and counts, dialogs and text
 * files are made from the sets. A set must be filled before it is read; the views and the weapon
 * text do this themselves when the first list is empty.
 */
#include "editor/database/EditorCrossReferences.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "annex/AnnexLists.h"
#include "annex/DiskAnnexLists.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"

namespace {

// The warhead kind whose capacity field holds a weapon id instead of an amount.
constexpr std::uint32_t kWarheadWeapon = 2;
constexpr std::uint32_t kCrossReferenceLayout = 12;

// Matches the 31-wide name column of NumText, so a long name cannot push the count out of line.
std::string Cut31(const std::string& s) { return s.size() > 31 ? s.substr(0, 31) : s; }

template <class T>
std::string DisplayName(const T& rec)
{
    return EntryDisplayName(rec.modelNumber, rec.name);
}

// One list being filled, with its entries indexed by id for the build: each reference costs an index
// step instead of a search of the list.
class Filling {
public:
    // One slot for each 16-bit id, so indexing needs no range check. The list is emptied to agree
    // with the empty index; a second Filling on the same list would wipe what the first one added.
    explicit Filling(CrossReferenceList& list) : m_list(list), m_at(65536, nullptr) { list.RemoveAll(); }

    void Add(std::uint16_t referenced, std::uint16_t referrer)
    {
        // A reference to the slot, so setting x below also records the new entry in the index.
        CrossReference*& x = m_at[referenced];
        if (!x) {
            auto fresh = std::make_unique<CrossReference>();
            fresh->id = referenced;
            // Taken before the move empties `fresh`. The index borrows the pointer and relies on
            // the list keeping that object for as long as the Filling is used.
            x = fresh.get();
            m_list.Insert(std::move(fresh));
        }
        AddReferrer(*x, referrer);
    }
    void Add(const AnnexIdList& ids, std::uint16_t referrer)
    {
        for (std::uint16_t id : ids) Add(id, referrer);
    }
    // Only the ids count here; whatever else an arc entry holds is ignored.
    void Add(const AnnexArcList& ids, std::uint16_t referrer)
    {
        for (const AnnexArcEntry& e : ids) Add(e.id, referrer);
    }

    // Keeps the ids ascending and free of duplicates, which the binary search needs. With {3, 7,
    // 9}, adding 12 appends it, adding 7 changes nothing and adding 5 gives {3, 5, 7, 9}.
    static void AddReferrer(CrossReference& x, std::uint16_t referrer)
    {
        AnnexIdList& ids = x.classIds;
        // Builders walk their referrers in ascending order, so the place is nearly always the end.
        if (ids.empty() || ids.back() < referrer) {
            ids.push_back(referrer);
            return;
        }
        // Also reached when the last id equals the referrer, as when a ship lists one sensor
        // twice; the search then finds it and nothing is added.
        const auto at = std::lower_bound(ids.begin(), ids.end(), referrer);
        if (at == ids.end() || *at != referrer) ids.insert(at, referrer);
    }

private:
    CrossReferenceList& m_list;
    std::vector<CrossReference*> m_at;
};

// The records of one database list by id, taken once per build (the database does not change meanwhile).
template <class T>
class RecordIndex {
public:
    // A null list leaves every slot null, so each lookup reads as "not in the database".
    explicit RecordIndex(const AnnexList<T>* list) : m_at(65536, nullptr)
    {
        if (list) list->ForEach([&](const T& rec) { m_at[rec.id] = &rec; });
    }
    const T* operator[](std::uint16_t id) const { return m_at[id]; }

private:
    std::vector<const T*> m_at;
};

// A database list that is null counts as an empty one.
template <class T, class F>
void Walk(const AnnexList<T>* list, F&& f)
{
    if (list) list->ForEach(f);
}

// Sensors carried on the mounts of a platform (mount list entries only).
void AddMountSensors(Filling& list, const RecordIndex<AnnexMount>& mountsById, const AnnexArcList& mounts,
                     std::uint16_t referrer)
{
    // The sensor is filed under the platform's id, not the mount's. Mount ids the database lacks
    // are skipped.
    for (const AnnexArcEntry& m : mounts)
        if (const AnnexMount* mount = mountsById[m.id]) list.Add(mount->sensors, referrer);
}

// The weapons of the weapon records `recs` names; records the database lacks are passed over.
void AddRecordWeapons(Filling& list, const RecordIndex<WeaponRec>& recsById, const AnnexIdList& recs,
                      std::uint16_t referrer)
{
    // Files under the weapon the record names, not under the record's own id; AddKnownRecords does
    // the opposite.
    for (std::uint16_t id : recs)
        if (const WeaponRec* rec = recsById[id]) list.Add(rec->weaponId, referrer);
}

// Follows mount entry, mount, weapon record, weapon. If ship 10 has mount 5, and that mount's
// record 80 names weapon 300, then 10 is filed under 300.
void AddMountWeapons(Filling& list, const RecordIndex<AnnexMount>& mountsById, const RecordIndex<WeaponRec>& recsById,
                     const AnnexArcList& mounts, std::uint16_t referrer)
{
    for (const AnnexArcEntry& m : mounts)
        if (const AnnexMount* mount = mountsById[m.id]) AddRecordWeapons(list, recsById, mount->weaponRecs, referrer);
}

// The record is looked up only to check that it exists; the reference is filed under the record id
// itself.
void AddKnownRecords(Filling& list, const RecordIndex<WeaponRec>& recsById, const AnnexIdList& recs,
                     std::uint16_t referrer)
{
    for (std::uint16_t id : recs)
        if (recsById[id]) list.Add(id, referrer);
}

std::uint32_t Referrers(const CrossReferenceList& list, std::uint16_t id)
{
    const CrossReference* x = FindCrossReference(id, list);
    return x ? static_cast<std::uint32_t>(x->classIds.size()) : 0;
}

// Lists each record, also those with a count of zero, in the order the list walks them.
template <class T, class Count>
std::string NumText(const AnnexList<T>* list, Count count)
{
    std::string text;
    Walk(list, [&](const T& rec) {
        // A line needs at most 6 + 3 + 31 + 4 + 6 + 1 = 51 characters: ids have up to five digits,
        // names are cut, and five lists of at most 65536 users add up to 327680, six digits.
        char line[128];
        std::snprintf(line, sizeof line, "%-6d : %-31s    %6d\n", static_cast<int>(rec.id), Cut31(rec.name).c_str(),
                      static_cast<int>(count(rec.id)));
        text += line;
    });
    return text;
}

/// Replaces a file of the current folder; a file that cannot be written is reported with its path.
void WriteCurrentFolderFile(const char* name, const std::string& text)
{
    std::ofstream out(name, std::ios::out | std::ios::trunc);
    if (out) out << text;
    // The flush pushes buffered text out now, so a full disk shows up here; left to the
    // destructor, the failure would go unnoticed.
    if (!out || !out.flush()) {
        std::error_code ec;
        // The error_code form does not throw; if the full path cannot be worked out, the bare name
        // is reported.
        const auto where = std::filesystem::absolute(name, ec);
        ReportNonfatalError(std::string("Cannot write ") + (ec ? std::string(name) : where.string()));
    }
}

// Appends a member per referrer of `id` in `list` that `find` still finds, with the text `text` gives.
template <class T, class Find, class Text>
void CollectFrom(const CrossReferenceList& list, std::uint16_t id, Find find, Text text, DialogList& out)
{
    // `out` is not cleared here, so a collector can call this once per kind of user and get them
    // one after another.
    const CrossReference* x = FindCrossReference(id, list);
    if (!x) return;
    for (std::uint16_t referrer : x->classIds) {
        const T* rec = find(referrer);
        // The set may be older than the database, so a user deleted since the last build is
        // dropped here.
        if (!rec) continue;
        dialog_list_member m;
        m.text = text(*rec);
        m.id = referrer;
        out.push_back(std::move(m));
    }
}

// Makes the lookup CollectFrom needs; a null list finds nothing.
template <class T>
auto In(const AnnexList<T>* list)
{
    return [list](std::uint16_t id) -> const T* { return list ? list->Find(id) : nullptr; };
}

template <class T>
std::string Named(const T& rec)
{
    return Cut31(rec.name);
}

// Unlike DisplayName and Named, this ends in a line break and does not shorten the name.
template <class T>
std::string SensorViewText(const T& rec)
{
    return rec.modelNumber + " " + rec.name + "\n";
}

void OpenView(const char* title, DialogList members)
{
    auto spec = NewDialogSpec(kCrossReferenceLayout, nullptr);
    AddListDialData(*spec, std::move(members));
    ShowDialog(std::move(spec), 0, 0, title);
}

// Builds first and collects after, since collecting reads the set. `empty` is tested by the caller
// on one list only: if nothing in the database belongs in that list, it stays empty and each view
// builds again.
template <class Collect>
void ShowView(const char* title, bool empty, void (*build)(), Collect collect, std::uint16_t id)
{
    if (empty) build();
    DialogList members;
    if (!collect(id, members)) return;
    OpenView(title, std::move(members));
}

}  // namespace

CommCrossReferenceSet& CommCrossReferences()
{
    static auto* set = new CommCrossReferenceSet;  // lives until the process ends
    return *set;
}
// This set and the two below are never deleted either, so references to them stay valid through
// static destruction.
SensorCrossReferenceSet& SensorCrossReferences()
{
    static auto* set = new SensorCrossReferenceSet;
    return *set;
}
WeaponCrossReferenceSet& WeaponCrossReferences()
{
    static auto* set = new WeaponCrossReferenceSet;
    return *set;
}
WeaponRecCrossReferenceSet& WeaponRecCrossReferences()
{
    static auto* set = new WeaponRecCrossReferenceSet;
    return *set;
}

// Searches the list on each call, where Filling uses its index, but keeps the same sorted,
// duplicate-free ids. Do not use it on a list a live Filling is working on: the index would not
// know the new entry and could insert a second one for that id.
void AddCrossReference(CrossReferenceList& list, std::uint16_t referenced, std::uint16_t referrer)
{
    CrossReference* x = list.Find(referenced);
    if (!x) {
        auto fresh = std::make_unique<CrossReference>();
        fresh->id = referenced;
        x = fresh.get();
        list.Insert(std::move(fresh));
    }
    Filling::AddReferrer(*x, referrer);
}

const CrossReference* FindCrossReference(std::uint16_t referenced, const CrossReferenceList& list)
{
    return list.Find(referenced);
}

void BuildCommCrossReference()
{
    CommCrossReferenceSet& s = CommCrossReferences();
    // The constructors empty all five lists before the first walk, so nothing from an earlier
    // build survives.
    Filling ship(s.ship), sub(s.sub), plane(s.plane), weapon(s.weapon), facility(s.facility);
    Walk(ShipAnnex, [&](const AnnexShip& r) { ship.Add(r.comms, r.id); });
    Walk(SubAnnex, [&](const AnnexSub& r) { sub.Add(r.comms, r.id); });
    Walk(PlaneAnnex, [&](const AnnexPlane& r) { plane.Add(r.comms, r.id); });
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) { weapon.Add(r.comms, r.id); });
    Walk(FacilityAnnex, [&](const AnnexFacility& r) { facility.Add(r.comms, r.id); });
}

void FillSensorCrossReferences()
{
    SensorCrossReferenceSet& s = SensorCrossReferences();
    Filling ship(s.ship), sub(s.sub), plane(s.plane), weaponSensor(s.weaponSensor), weaponDirector(s.weaponDirector),
        mount(s.mount), facility(s.facility);
    // Built once and shared by the ship and facility walks below.
    const RecordIndex<AnnexMount> mounts(MountAnnex);
    Walk(ShipAnnex, [&](const AnnexShip& r) {
        ship.Add(r.sensors, r.id);
        // Uses the same referrer as the line above, so a sensor fitted both directly and on a
        // mount still counts the ship once.
        AddMountSensors(ship, mounts, r.mounts, r.id);
    });
    // Sub and aircraft mounts are not searched for sensors.
    Walk(SubAnnex, [&](const AnnexSub& r) { sub.Add(r.sensors, r.id); });
    Walk(PlaneAnnex, [&](const AnnexPlane& r) { plane.Add(r.sensors, r.id); });
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) { weaponSensor.Add(r.sensors, r.id); });
    // Kept apart from the weapons' own sensors because the view marks directors and sensor.num
    // leaves them out.
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) { weaponDirector.Add(r.directors, r.id); });
    Walk(MountAnnex, [&](const AnnexMount& r) { mount.Add(r.sensors, r.id); });
    Walk(FacilityAnnex, [&](const AnnexFacility& r) {
        facility.Add(r.sensors, r.id);
        AddMountSensors(facility, mounts, r.mounts, r.id);
    });
}

void FillWeaponCrossReferences()
{
    WeaponCrossReferenceSet& s = WeaponCrossReferences();
    Filling ship(s.ship), sub(s.sub), plane(s.plane), payloadCarrier(s.payloadCarrier), mount(s.mount),
        facility(s.facility);
    const RecordIndex<AnnexMount> mounts(MountAnnex);
    const RecordIndex<WeaponRec> recs(WeaponRecAnnex);
    const RecordIndex<AnnexLoadout> loadouts(LoadoutAnnex);
    const RecordIndex<AnnexWarhead> warheads(WarheadAnnex);
    // Magazines are left out: a weapon held only in a magazine is no reference of its platform.
    Walk(ShipAnnex, [&](const AnnexShip& r) { AddMountWeapons(ship, mounts, recs, r.mounts, r.id); });
    Walk(SubAnnex, [&](const AnnexSub& r) { AddMountWeapons(sub, mounts, recs, r.mounts, r.id); });
    Walk(PlaneAnnex, [&](const AnnexPlane& r) {
        AddMountWeapons(plane, mounts, recs, r.mounts, r.id);
        // Loadout weapons go into the same list as mount weapons; an aircraft that has a weapon
        // both ways is listed once.
        for (const LoadoutRange& l : r.loadouts)
            if (const AnnexLoadout* loadout = loadouts[l.id]) AddRecordWeapons(plane, recs, loadout->weaponRecs, r.id);
    });
    // A "Weapon" warhead's payload is the carried weapon's id itself.
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) {
        for (std::uint16_t warheadId : r.warheads) {
            const AnnexWarhead* w = warheads[warheadId];
            // The kind test matters: for another kind the capacity is not a weapon id and would
            // create a false reference. The carried weapon is the one referenced, the carrying
            // weapon the referrer.
            if (w && w->kind == kWarheadWeapon) payloadCarrier.Add(w->capacity, r.id);
        }
    });
    // Filed under the mount's own id. Neither weapon.num nor the carrier view reads this list.
    Walk(MountAnnex, [&](const AnnexMount& r) { AddRecordWeapons(mount, recs, r.weaponRecs, r.id); });
    Walk(FacilityAnnex, [&](const AnnexFacility& r) { AddMountWeapons(facility, mounts, recs, r.mounts, r.id); });
}

void BuildWeaponRecCrossReference()
{
    WeaponRecCrossReferenceSet& s = WeaponRecCrossReferences();
    Filling mount(s.mount), magazine(s.magazine), loadout(s.loadout);
    const RecordIndex<WeaponRec> recs(WeaponRecAnnex);
    Walk(MountAnnex, [&](const AnnexMount& r) { AddKnownRecords(mount, recs, r.weaponRecs, r.id); });
    // Magazines share the mounts' record type but come from their own list with its own ids, so
    // they need a separate cross reference.
    Walk(MagazineAnnex, [&](const AnnexMount& r) { AddKnownRecords(magazine, recs, r.weaponRecs, r.id); });
    Walk(LoadoutAnnex, [&](const AnnexLoadout& r) { AddKnownRecords(loadout, recs, r.weaponRecs, r.id); });
}

// Only reads the set, so it must be filled first. Mounts and directors are not added in: a sensor
// on one mount fitted to three ships counts 3, not 4.
std::string SensorNumText()
{
    const SensorCrossReferenceSet& s = SensorCrossReferences();
    return NumText(SensorAnnex, [&](std::uint16_t id) {
        return Referrers(s.ship, id) + Referrers(s.sub, id) + Referrers(s.plane, id) + Referrers(s.weaponSensor, id) +
               Referrers(s.facility, id);
    });
}

// Mounts are left out, but weapons carrying this one as a payload count. Two ships, one aircraft
// and one such weapon give 2 + 0 + 1 + 1 + 0 = 4.
std::string WeaponNumText()
{
    const WeaponCrossReferenceSet& s = WeaponCrossReferences();
    return NumText(WeaponAnnex, [&](std::uint16_t id) {
        return Referrers(s.ship, id) + Referrers(s.sub, id) + Referrers(s.plane, id) + Referrers(s.payloadCarrier, id) +
               Referrers(s.facility, id);
    });
}

void BuildSensorCrossReference()
{
    // Must come first, as the text is counted from the set.
    FillSensorCrossReferences();
    WriteCurrentFolderFile("sensor.num", SensorNumText());
}

void BuildWeaponCrossReference()
{
    FillWeaponCrossReferences();
    WriteCurrentFolderFile("weapon.num", WeaponNumText());
}

// Each builder reads only the database and its own set, so none depends on another having run.
void RebuildCrossReferences()
{
    BuildCommCrossReference();
    BuildSensorCrossReference();
    BuildWeaponCrossReference();
    BuildWeaponRecCrossReference();
}

// Members come grouped by kind of user. A member's id is only unique within its kind: ship 12 and
// sub 12 would both appear with id 12.
bool CollectCommReferences(std::uint16_t id, DialogList& out)
{
    out.clear();
    const CommCrossReferenceSet& s = CommCrossReferences();
    CollectFrom<AnnexShip>(s.ship, id, In(ShipAnnex), DisplayName<AnnexShip>, out);
    CollectFrom<AnnexSub>(s.sub, id, In(SubAnnex), DisplayName<AnnexSub>, out);
    CollectFrom<AnnexPlane>(s.plane, id, In(PlaneAnnex), DisplayName<AnnexPlane>, out);
    CollectFrom<AnnexWeapon>(s.weapon, id, In(WeaponAnnex), DisplayName<AnnexWeapon>, out);
    CollectFrom<AnnexFacility>(s.facility, id, In(FacilityAnnex), Named<AnnexFacility>, out);
    return !out.empty();
}

// Lists mounts and directors too, so it can show more users than sensor.num counts. A weapon using
// the sensor both ways appears twice, the second time marked as director.
bool CollectSensorReferences(std::uint16_t id, DialogList& out)
{
    out.clear();
    const SensorCrossReferenceSet& s = SensorCrossReferences();
    // Whole names here, a blank even without a model number.
    CollectFrom<AnnexShip>(s.ship, id, In(ShipAnnex), SensorViewText<AnnexShip>, out);
    CollectFrom<AnnexSub>(s.sub, id, In(SubAnnex), SensorViewText<AnnexSub>, out);
    CollectFrom<AnnexPlane>(s.plane, id, In(PlaneAnnex), SensorViewText<AnnexPlane>, out);
    CollectFrom<AnnexMount>(s.mount, id, In(MountAnnex), [](const AnnexMount& r) { return r.name + "\n"; }, out);
    CollectFrom<AnnexWeapon>(s.weaponSensor, id, In(WeaponAnnex), SensorViewText<AnnexWeapon>, out);
    CollectFrom<AnnexWeapon>(
        s.weaponDirector, id, In(WeaponAnnex),
        [](const AnnexWeapon& r) { return r.modelNumber + " " + r.name + " (Director)\n"; }, out);
    CollectFrom<AnnexFacility>(s.facility, id, In(FacilityAnnex), [](const AnnexFacility& r) { return r.name + "\n"; }, out);
    return !out.empty();
}

// Reads only three of the set's lists: a weapon used just by facilities, mounts or as a payload
// gives false.
bool CollectWeaponCarriers(std::uint16_t id, DialogList& out)
{
    out.clear();
    const WeaponCrossReferenceSet& s = WeaponCrossReferences();
    CollectFrom<AnnexShip>(s.ship, id, In(ShipAnnex), DisplayName<AnnexShip>, out);
    CollectFrom<AnnexSub>(s.sub, id, In(SubAnnex), DisplayName<AnnexSub>, out);
    CollectFrom<AnnexPlane>(s.plane, id, In(PlaneAnnex), DisplayName<AnnexPlane>, out);
    return !out.empty();
}

bool CollectWeaponRecReferences(std::uint16_t id, DialogList& out)
{
    out.clear();
    const WeaponRecCrossReferenceSet& s = WeaponRecCrossReferences();
    // Mounts, magazines and loadouts are listed by name alone, cut to 31 characters.
    CollectFrom<AnnexMount>(s.mount, id, In(MountAnnex), Named<AnnexMount>, out);
    CollectFrom<AnnexMount>(s.magazine, id, In(MagazineAnnex), Named<AnnexMount>, out);
    CollectFrom<AnnexLoadout>(s.loadout, id, In(LoadoutAnnex), Named<AnnexLoadout>, out);
    return !out.empty();
}

void ShowCommCrossReference(std::uint16_t id)
{
    ShowView("Comm XReference", CommCrossReferences().ship.Count() == 0, BuildCommCrossReference,
             CollectCommReferences, id);
}

void ShowSensorCrossReference(std::uint16_t id)
{
    // Opening this view can write a file: the builder passed here also replaces sensor.num.
    ShowView("Sensor XReference", SensorCrossReferences().ship.Count() == 0, BuildSensorCrossReference,
             CollectSensorReferences, id);
}

void ShowWeaponCrossReference(std::uint16_t id)
{
    ShowView("Mount XReference", WeaponCrossReferences().ship.Count() == 0, BuildWeaponCrossReference,
             CollectWeaponCarriers, id);
}

void ShowWeaponRecCrossReference(std::uint16_t id)
{
    // This set has no ship list, so the mount list tells whether it was built.
    ShowView("WeaponRec XReference", WeaponRecCrossReferences().mount.Count() == 0, BuildWeaponRecCrossReference,
             CollectWeaponRecReferences, id);
}

std::string WeaponCrossReferenceText()
{
    // Building here also replaces weapon.num in the current folder.
    if (WeaponCrossReferences().ship.Count() == 0) BuildWeaponCrossReference();
    std::string text;
    // Reused for each weapon; the collector empties it first, so no carriers leak from one weapon
    // to the next.
    DialogList carriers;
    Walk(WeaponAnnex, [&](const AnnexWeapon& w) {
        text += DisplayName(w) + "\n";
        if (CollectWeaponCarriers(w.id, carriers))
            for (const dialog_list_member& m : carriers) text += "\t" + m.text + "\n";
        else
            text += "\tNONE\n";
        text += "\n";
    });
    return text;
}

void WriteWeaponCrossReferenceFile()
{
    // The text is complete before the file is opened, so the build it may trigger runs before the
    // old file is replaced.
    WriteCurrentFolderFile("weapxref.txt", WeaponCrossReferenceText());
}

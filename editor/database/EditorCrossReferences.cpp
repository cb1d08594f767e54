#include "editor/database/EditorCrossReferences.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "annex/AnnexLists.h"
#include "annex/DiskAnnexLists.h"
#include "gameui/DialogSpecLeast.h"
#include "gameui/GameErrors.h"

namespace {

constexpr std::uint32_t kWarheadWeapon = 2;
constexpr std::uint32_t kCrossReferenceLayout = 12;

std::string Cut31(const std::string& s) { return s.size() > 31 ? s.substr(0, 31) : s; }

template <class T>
std::string DisplayName(const T& rec)
{
    return EntryDisplayName(rec.modelNumber, rec.name);
}

void AddIds(CrossReferenceList& list, const AnnexIdList& ids, std::uint16_t referrer)
{
    for (std::uint16_t id : ids) AddCrossReference(list, id, referrer);
}

void AddIds(CrossReferenceList& list, const AnnexArcList& ids, std::uint16_t referrer)
{
    for (const AnnexArcEntry& e : ids) AddCrossReference(list, e.id, referrer);
}

template <class T, class F>
void Walk(const AnnexList<T>* list, F&& f)
{
    if (list) list->ForEach(f);
}

// Sensors carried on the mounts of a platform (mount list entries only).
void AddMountSensors(CrossReferenceList& list, const AnnexArcList& mounts, std::uint16_t referrer)
{
    if (!MountAnnex) return;
    for (const AnnexArcEntry& m : mounts)
        if (const AnnexMount* mount = MountAnnex->Find(m.id)) AddIds(list, mount->sensors, referrer);
}

// The weapons of the weapon records `recs` names; records the database lacks are passed over.
void AddRecordWeapons(CrossReferenceList& list, const AnnexIdList& recs, std::uint16_t referrer)
{
    if (!WeaponRecAnnex) return;
    for (std::uint16_t id : recs)
        if (const WeaponRec* rec = WeaponRecAnnex->Find(id)) AddCrossReference(list, rec->weaponId, referrer);
}

void AddMountWeapons(CrossReferenceList& list, const AnnexArcList& mounts, std::uint16_t referrer)
{
    if (!MountAnnex) return;
    for (const AnnexArcEntry& m : mounts)
        if (const AnnexMount* mount = MountAnnex->Find(m.id)) AddRecordWeapons(list, mount->weaponRecs, referrer);
}

void AddKnownRecords(CrossReferenceList& list, const AnnexIdList& recs, std::uint16_t referrer)
{
    if (!WeaponRecAnnex) return;
    for (std::uint16_t id : recs)
        if (WeaponRecAnnex->Find(id)) AddCrossReference(list, id, referrer);
}

std::uint32_t Referrers(const CrossReferenceList& list, std::uint16_t id)
{
    const CrossReference* x = FindCrossReference(id, list);
    return x ? static_cast<std::uint32_t>(x->classIds.size()) : 0;
}

template <class T, class Count>
std::string NumText(const AnnexList<T>* list, Count count)
{
    std::string text;
    Walk(list, [&](const T& rec) {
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
    if (!out || !out.flush()) {
        std::error_code ec;
        const auto where = std::filesystem::absolute(name, ec);
        ReportNonfatalError(std::string("Cannot write ") + (ec ? std::string(name) : where.string()));
    }
}

// Appends a member per referrer of `id` in `list` that `find` still finds, with the text `text` gives.
template <class T, class Find, class Text>
void CollectFrom(const CrossReferenceList& list, std::uint16_t id, Find find, Text text, DialogList& out)
{
    const CrossReference* x = FindCrossReference(id, list);
    if (!x) return;
    for (std::uint16_t referrer : x->classIds) {
        const T* rec = find(referrer);
        if (!rec) continue;
        dialog_list_member m;
        m.text = text(*rec);
        m.id = referrer;
        out.push_back(std::move(m));
    }
}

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

void AddCrossReference(CrossReferenceList& list, std::uint16_t referenced, std::uint16_t referrer)
{
    CrossReference* x = list.Find(referenced);
    if (!x) {
        auto fresh = std::make_unique<CrossReference>();
        fresh->id = referenced;
        x = fresh.get();
        list.Insert(std::move(fresh));
    }
    AnnexIdList& ids = x->classIds;
    // Builders walk their referrers in ascending order, so the place is nearly always the end.
    if (ids.empty() || ids.back() < referrer) {
        ids.push_back(referrer);
        return;
    }
    const auto at = std::lower_bound(ids.begin(), ids.end(), referrer);
    if (at == ids.end() || *at != referrer) ids.insert(at, referrer);
}

const CrossReference* FindCrossReference(std::uint16_t referenced, const CrossReferenceList& list)
{
    return list.Find(referenced);
}

void BuildCommCrossReference()
{
    CommCrossReferenceSet& s = CommCrossReferences();
    for (auto* l : {&s.ship, &s.sub, &s.plane, &s.weapon, &s.facility}) l->RemoveAll();
    Walk(ShipAnnex, [&](const AnnexShip& r) { AddIds(s.ship, r.comms, r.id); });
    Walk(SubAnnex, [&](const AnnexSub& r) { AddIds(s.sub, r.comms, r.id); });
    Walk(PlaneAnnex, [&](const AnnexPlane& r) { AddIds(s.plane, r.comms, r.id); });
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) { AddIds(s.weapon, r.comms, r.id); });
    Walk(FacilityAnnex, [&](const AnnexFacility& r) { AddIds(s.facility, r.comms, r.id); });
}

void FillSensorCrossReferences()
{
    SensorCrossReferenceSet& s = SensorCrossReferences();
    for (auto* l : {&s.ship, &s.sub, &s.plane, &s.weaponSensor, &s.weaponDirector, &s.mount, &s.facility}) l->RemoveAll();
    Walk(ShipAnnex, [&](const AnnexShip& r) {
        AddIds(s.ship, r.sensors, r.id);
        AddMountSensors(s.ship, r.mounts, r.id);
    });
    // Sub and aircraft mounts are not searched for sensors.
    Walk(SubAnnex, [&](const AnnexSub& r) { AddIds(s.sub, r.sensors, r.id); });
    Walk(PlaneAnnex, [&](const AnnexPlane& r) { AddIds(s.plane, r.sensors, r.id); });
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) { AddIds(s.weaponSensor, r.sensors, r.id); });
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) { AddIds(s.weaponDirector, r.directors, r.id); });
    Walk(MountAnnex, [&](const AnnexMount& r) { AddIds(s.mount, r.sensors, r.id); });
    Walk(FacilityAnnex, [&](const AnnexFacility& r) {
        AddIds(s.facility, r.sensors, r.id);
        AddMountSensors(s.facility, r.mounts, r.id);
    });
}

void FillWeaponCrossReferences()
{
    WeaponCrossReferenceSet& s = WeaponCrossReferences();
    for (auto* l : {&s.ship, &s.sub, &s.plane, &s.payloadCarrier, &s.mount, &s.facility}) l->RemoveAll();
    // Magazines are left out: a weapon held only in a magazine is no reference of its platform.
    Walk(ShipAnnex, [&](const AnnexShip& r) { AddMountWeapons(s.ship, r.mounts, r.id); });
    Walk(SubAnnex, [&](const AnnexSub& r) { AddMountWeapons(s.sub, r.mounts, r.id); });
    Walk(PlaneAnnex, [&](const AnnexPlane& r) {
        AddMountWeapons(s.plane, r.mounts, r.id);
        if (!LoadoutAnnex) return;
        for (const LoadoutRange& l : r.loadouts)
            if (const AnnexLoadout* loadout = LoadoutAnnex->Find(l.id)) AddRecordWeapons(s.plane, loadout->weaponRecs, r.id);
    });
    // A "Weapon" warhead's payload is the carried weapon's id itself.
    Walk(WeaponAnnex, [&](const AnnexWeapon& r) {
        if (!WarheadAnnex) return;
        for (std::uint16_t warheadId : r.warheads) {
            const AnnexWarhead* w = WarheadAnnex->Find(warheadId);
            if (w && w->kind == kWarheadWeapon) AddCrossReference(s.payloadCarrier, w->capacity, r.id);
        }
    });
    Walk(MountAnnex, [&](const AnnexMount& r) { AddRecordWeapons(s.mount, r.weaponRecs, r.id); });
    Walk(FacilityAnnex, [&](const AnnexFacility& r) { AddMountWeapons(s.facility, r.mounts, r.id); });
}

void BuildWeaponRecCrossReference()
{
    WeaponRecCrossReferenceSet& s = WeaponRecCrossReferences();
    for (auto* l : {&s.mount, &s.magazine, &s.loadout}) l->RemoveAll();
    Walk(MountAnnex, [&](const AnnexMount& r) { AddKnownRecords(s.mount, r.weaponRecs, r.id); });
    Walk(MagazineAnnex, [&](const AnnexMount& r) { AddKnownRecords(s.magazine, r.weaponRecs, r.id); });
    Walk(LoadoutAnnex, [&](const AnnexLoadout& r) { AddKnownRecords(s.loadout, r.weaponRecs, r.id); });
}

std::string SensorNumText()
{
    const SensorCrossReferenceSet& s = SensorCrossReferences();
    return NumText(SensorAnnex, [&](std::uint16_t id) {
        return Referrers(s.ship, id) + Referrers(s.sub, id) + Referrers(s.plane, id) + Referrers(s.weaponSensor, id) +
               Referrers(s.facility, id);
    });
}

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
    FillSensorCrossReferences();
    WriteCurrentFolderFile("sensor.num", SensorNumText());
}

void BuildWeaponCrossReference()
{
    FillWeaponCrossReferences();
    WriteCurrentFolderFile("weapon.num", WeaponNumText());
}

void RebuildCrossReferences()
{
    BuildCommCrossReference();
    BuildSensorCrossReference();
    BuildWeaponCrossReference();
    BuildWeaponRecCrossReference();
}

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
    ShowView("WeaponRec XReference", WeaponRecCrossReferences().mount.Count() == 0, BuildWeaponRecCrossReference,
             CollectWeaponRecReferences, id);
}

std::string WeaponCrossReferenceText()
{
    if (WeaponCrossReferences().ship.Count() == 0) BuildWeaponCrossReference();
    std::string text;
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
    WriteCurrentFolderFile("weapxref.txt", WeaponCrossReferenceText());
}

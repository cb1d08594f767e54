/*
 * Builds a cut-down set of annex files from the entries selected in a dialog. The selected ids
 * seed one id set per annex kind, CloseAnnexIdSets works on those sets, and each loaded record
 * whose id is then in its set is copied to an export list. The copies supply the text and picture
 * indexes for the .id files and the contents of the .dat files. The id sets, export lists and
 * index sets are shared by all these steps, so each step relies on the one before it having run.
 */
#include "editor/database/MakeAnnexes.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "editor/database/AnnexClosure.h"
#include "common/DialogSpec.h"
#include "common/GameErrors.h"
#include "platform/Paths.h"

// Positions must match those of ResourceIndexSets::sets, since WriteResourceIndexFiles uses one
// counter for both. The names go to the writer bare, without ExportFolder() in front.
const std::array<const char*, kResourceIndexCount> kResourceIndexFileNames = {
    "shiptext.id", "shippic.id", "plantext.id", "planepic.id", "subtext.id", "subpic.id", "mouttext.id", "senstext.id", "weaptext.id",
};

// Drives both ReloadExportLists and WriteExportDatFiles, so a kind left out here would be neither
// refilled nor written.
const std::array<ExportFile, 16> kExportFiles = {{
    {AnnexKind::AirFacility, "airfacil.dat"}, {AnnexKind::Comm, "comm.dat"},       {AnnexKind::Facility, "facility.dat"},
    {AnnexKind::Fuel, "fuel.dat"},            {AnnexKind::Installation, "installa.dat"}, {AnnexKind::Loadout, "loadout.dat"},
    {AnnexKind::Mount, "mount.dat"},          {AnnexKind::Magazine, "magazine.dat"}, {AnnexKind::Plane, "plane.dat"},
    {AnnexKind::Propulsion, "propuls.dat"},   {AnnexKind::Sensor, "sensor.dat"},   {AnnexKind::Ship, "ship.dat"},
    {AnnexKind::Sub, "sub.dat"},              {AnnexKind::Weapon, "weapon.dat"},   {AnnexKind::WeaponRec, "weaprec.dat"},
    {AnnexKind::Warhead, "warhead.dat"},
}};

AnnexIdSets& ExportIdSets()
{
    // Created on the first call and kept until the program ends, so ids stay from one export to
    // the next unless cleared.
    static AnnexIdSets sets;
    return sets;
}

ExportAnnexLists& TheExportAnnexLists()
{
    static ExportAnnexLists lists;
    return lists;
}

ResourceIndexSets& TheResourceIndexSets()
{
    static ResourceIndexSets sets;
    return sets;
}

namespace {

// The loaded list and the export list of a kind, handed to `f` together.
template <class F>
void WithLists(AnnexKind kind, F&& f)
{
    // `f` must be generic, because each case passes a different record type. The loaded list comes
    // as a pointer that callers test for null, the export list as a reference.
    ExportAnnexLists& e = TheExportAnnexLists();
    switch (kind) {
    case AnnexKind::AirFacility: f(AirFacilityAnnex, e.airFacilities); return;
    case AnnexKind::Comm: f(CommAnnex, e.comms); return;
    case AnnexKind::Facility: f(FacilityAnnex, e.facilities); return;
    case AnnexKind::Fuel: f(FuelAnnex, e.fuels); return;
    case AnnexKind::Installation: f(InstallationAnnex, e.installations); return;
    case AnnexKind::Loadout: f(LoadoutAnnex, e.loadouts); return;
    case AnnexKind::Mount: f(MountAnnex, e.mounts); return;
    case AnnexKind::Magazine: f(MagazineAnnex, e.magazines); return;
    case AnnexKind::Plane: f(PlaneAnnex, e.planes); return;
    case AnnexKind::Propulsion: f(PropulsionAnnex, e.propulsions); return;
    case AnnexKind::Sensor: f(SensorAnnex, e.sensors); return;
    case AnnexKind::Ship: f(ShipAnnex, e.ships); return;
    case AnnexKind::Sub: f(SubAnnex, e.subs); return;
    case AnnexKind::Weapon: f(WeaponAnnex, e.weapons); return;
    case AnnexKind::WeaponRec: f(WeaponRecAnnex, e.weaponRecs); return;
    case AnnexKind::Warhead: f(WarheadAnnex, e.warheads); return;
    }
}

void AddOnce(IDRecList& set, std::uint16_t id)
{
    // Keeps ids unique within a set, which is why records sharing a text index yield a single line
    // in the .id file.
    if (!set.Contains(id)) set.Insert(std::make_unique<IDRec>(id));
}

// Text (and picture) indexes of each id of a set; an id the export list lacks is reported.
template <class T, class Take>
void CollectFrom(IDRecList& ids, const AnnexList<T>& list, const char* missing, Take take)
{
    for (IDRec* e = ids.First(); e; e = IDRecList::Next(e)) {
        const T* rec = list.Find(e->GetId());
        if (!rec) {
            ReportNonfatalError(missing);
            continue;
        }
        take(*rec);
    }
}

bool WriteOrReport(const std::string& path, const std::string& bytes)
{
    if (WriteFileReplacing(path, bytes)) return true;
    ReportNonfatalError("Unable to write " + path);
    return false;
}

}  // namespace

void MergeIdSet(IDRecList& target, IDRecList& source)
{
    for (IDRec* e = source.First(); e; e = IDRecList::Next(e)) AddOnce(target, e->GetId());
}

void MergeUsageSetsIntoExport()
{
    AnnexIdSets& usage = TheWorldIdSets();
    AnnexIdSets& exported = ExportIdSets();
    // Sets are paired by position and the usage sets stay unchanged. MakeAnnexes clears the export
    // sets when it starts, so ids merged before that do not reach its output.
    for (int i = 0; i < AnnexIdSets::kCount; ++i) MergeIdSet(exported.Set(i), usage.Set(i));
}

std::string ExportFolder()
{
    std::string folder = Game().exportDir;
    if (folder.empty()) folder = Program().programFolder + "TEMP/";
    folder = plat::ToNativePath(folder);
    // Callers append file names directly, so the slash is needed: a folder a/b becomes a/b/ and
    // then a/b/ship.dat.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

void ReloadExportLists()
{
    for (const ExportFile& file : kExportFiles) {
        IDRecList& keep = ExportIdSets().Set(file.kind);
        WithLists(file.kind, [&](auto* loaded, auto& out) {
            // Emptied before the null test, so an annex that is not loaded gives an empty list and
            // not the records of an earlier export.
            out.RemoveAll();
            if (!loaded) return;
            // Copies through the records' own writer and reader, so an edit made since the last save
            // goes out as the editor shows it, in exactly the bytes the database save writes.
            loaded->ForEach([&](const auto& rec) {
                if (!keep.Contains(rec.id)) return;
                ByteWriter w;
                rec.Write(w);
                ByteReader r(w.Data());
                auto copy = std::make_unique<std::decay_t<decltype(rec)>>();
                copy->Read(r, AnnexFormat{});
                // A copy that does not read back is left out without a message here. For the six
                // kinds CollectResourceIndexes looks up, its id is then reported as not found.
                if (r.ok()) out.Insert(std::move(copy));
            });
        });
    }
}

void CollectResourceIndexes()
{
    ResourceIndexSets& idx = TheResourceIndexSets();
    // The sets outlive the call, so indexes from an earlier export must go before new ones are
    // collected.
    for (IDRecList& set : idx.sets) set.RemoveAll();
    ExportAnnexLists& lists = TheExportAnnexLists();
    AnnexIdSets& ids = ExportIdSets();
    CollectFrom(ids.Set(AnnexKind::Ship), lists.ships, "Ship Not Found in Annex!", [&](const AnnexShip& r) {
        AddOnce(idx.Set(ResourceIndex::ShipText), r.textIndex);
        AddOnce(idx.Set(ResourceIndex::ShipPicture), r.pictureIndex);
    });
    CollectFrom(ids.Set(AnnexKind::Plane), lists.planes, "Plane Not Found in Annex!", [&](const AnnexPlane& r) {
        AddOnce(idx.Set(ResourceIndex::PlaneText), r.textIndex);
        AddOnce(idx.Set(ResourceIndex::PlanePicture), r.pictureIndex);
    });
    CollectFrom(ids.Set(AnnexKind::Sub), lists.subs, "Sub Not Found in Annex!", [&](const AnnexSub& r) {
        AddOnce(idx.Set(ResourceIndex::SubText), r.textIndex);
        AddOnce(idx.Set(ResourceIndex::SubPicture), r.pictureIndex);
    });
    CollectFrom(ids.Set(AnnexKind::Mount), lists.mounts, "Mount Not Found in Annex!",
                [&](const AnnexMount& r) { AddOnce(idx.Set(ResourceIndex::MountText), r.textIndex); });
    CollectFrom(ids.Set(AnnexKind::Sensor), lists.sensors, "Sensor Not Found in Annex!",
                [&](const AnnexSensor& r) { AddOnce(idx.Set(ResourceIndex::SensorText), r.textIndex); });
    CollectFrom(ids.Set(AnnexKind::Weapon), lists.weapons, "Weapon Not Found in Annex!",
                [&](const AnnexWeapon& r) { AddOnce(idx.Set(ResourceIndex::WeaponText), r.textIndex); });
    WriteResourceIndexFiles();
}

void WriteResourceIndexFiles()
{
    ResourceIndexSets& idx = TheResourceIndexSets();
    for (std::size_t i = 0; i < kResourceIndexCount; ++i) {
        std::string text;
        for (IDRec* e = idx.sets[i].First(); e; e = IDRecList::Next(e)) text += std::to_string(e->GetId()) + "\r\n";
        // Appends a real zero byte that counts in the string's length. Ids 5 and 12 in that order
        // give 3 + 4 + 1 = 8 bytes; an empty set gives a file of one byte.
        text += '\0';
        WriteOrReport(kResourceIndexFileNames[i], text);
    }
}

void WriteExportDatFiles()
{
    const std::string folder = ExportFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Tests the folder itself, because create_directories also returns false when the folder
    // already exists.
    if (!std::filesystem::is_directory(folder, ec)) {
        ReportNonfatalError("Unable to create the export folder " + folder);
        return;
    }
    for (const ExportFile& file : kExportFiles) {
        ByteWriter w;
        WriteAnnexHeader(w);
        WithLists(file.kind, [&](auto*, auto& out) { out.WriteList(w); });
        // One report for the folder: a file that fails there will not be the only one.
        if (!w.ok() || !WriteOrReport(plat::ResolveCaseInsensitive(folder + file.name), w.Data())) return;
    }
}

void MakeAnnexes(DialogSpec& spec)
{
    AnnexIdSets& sets = ExportIdSets();
    sets.Clear();
    // The order must match the dialog's lists, as position k in one is taken as position k in the
    // other.
    static constexpr AnnexKind kListKinds[] = {AnnexKind::Ship, AnnexKind::Sub, AnnexKind::Plane, AnnexKind::Facility,
                                              AnnexKind::Installation};
    // Stops at the shorter of the two, so a dialog with fewer lists is accepted. Only ids 1 to
    // 65535 pass: the cast to 16 bits would otherwise turn 65537 into 1.
    for (std::size_t k = 0; k < std::size(kListKinds) && k < spec.lists.size(); ++k)
        for (const dialog_list_member& m : spec.lists[k])
            if (m.Selected() && m.id > 0 && m.id <= 0xFFFF) AddOnce(sets.Set(kListKinds[k]), static_cast<std::uint16_t>(m.id));
    // Must run after the seeding and before ReloadExportLists, which copies just the ids present
    // in the sets at that moment.
    CloseAnnexIdSets(sets, true);
    ReloadExportLists();
    CollectResourceIndexes();
    WriteExportDatFiles();
}

/*
 * Turns a menu code and the marked row of a select window into work on the annex lists: copying,
 * deleting or printing one record. The functions taking a DialogSpec read the code from its data
 * and the id from its first list; for a delete, AnnexKindOfCode turns the code into a kind and
 * WithList hands out that kind's global list. A delete first gathers the entries and the open
 * scenario's units that reach the record, and asks the user only when there are some. A copy is
 * completed in memory, inserted under a fresh id and then opened for editing.
 */
#include "editor/database/EntryActions.h"

#include <algorithm>
#include <array>

#include "Arena/Arena.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/EventTypes.h"
#include "Event/NewUnitEvent.h"
#include "annex/AnnexLists.h"
#include "editor/database/AnnexReports.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "editor/database/AnnexClosure.h"
#include "editor/database/EditorCrossReferences.h"
#include "editor/database/EditorTools.h"
#include "editor/scenario/AnnexUsageSets.h"
#include "common/GameErrors.h"
#include "gameui/Game2UI.h"
#include "uikit/UIWindowManager.h"
#include "uikit/UIWindowObject.h"

namespace {

// Edit code of each annex kind, in AnnexKind order.
constexpr std::array<int, 16> kEditCodeOfKind{
    kEditAirFacility, kEditComm, kEditFacility, kEditFuel, kEditInstallation, kEditLoadout, kEditMagazine, kEditMount,
    kEditPlane, kEditPropulsion, kEditSensor, kEditShip, kEditSub, kEditWeapon, kEditWeaponRec, kEditWarhead,
};

// The kind's numeric value is the index, so kEditCodeOfKind must stay in the order of AnnexKind
// and grow with it.
int EditCodeOfKind(AnnexKind kind) { return kEditCodeOfKind[static_cast<std::size_t>(kind)]; }

// Calls f with the list of the kind (null when the lists are not made).
template <class F>
void WithList(AnnexKind kind, F&& f)
{
    // The lists hold different record types, so f has to be generic and compile for each of them.
    // Callers also have to test the pointer they get before using it.
    switch (kind) {
    case AnnexKind::AirFacility: f(AirFacilityAnnex); return;
    case AnnexKind::Comm: f(CommAnnex); return;
    case AnnexKind::Facility: f(FacilityAnnex); return;
    case AnnexKind::Fuel: f(FuelAnnex); return;
    case AnnexKind::Installation: f(InstallationAnnex); return;
    case AnnexKind::Loadout: f(LoadoutAnnex); return;
    case AnnexKind::Magazine: f(MagazineAnnex); return;
    case AnnexKind::Mount: f(MountAnnex); return;
    case AnnexKind::Plane: f(PlaneAnnex); return;
    case AnnexKind::Propulsion: f(PropulsionAnnex); return;
    case AnnexKind::Sensor: f(SensorAnnex); return;
    case AnnexKind::Ship: f(ShipAnnex); return;
    case AnnexKind::Sub: f(SubAnnex); return;
    case AnnexKind::Weapon: f(WeaponAnnex); return;
    case AnnexKind::WeaponRec: f(WeaponRecAnnex); return;
    case AnnexKind::Warhead: f(WarheadAnnex); return;
    }
}

// Leans on the record's copy constructor, then zeroes id and version so the duplicate stands for
// no existing entry until CopyInto numbers it. A record type that cannot be copied needs a routine
// of its own, as the weapon has.
template <class T>
std::unique_ptr<T> Duplicate(const T& source)
{
    auto copy = std::make_unique<T>(source);
    copy->id = 0;
    copy->dataVersion = 0;
    return copy;
}

// Returns 0 for a missing list, an id of 0, an unknown id or a full list; in each case the list is
// left unchanged.
template <class T, class D>
std::uint16_t CopyInto(AnnexList<T>* list, std::uint16_t id, D duplicate)
{
    const T* source = list && id ? list->Find(id) : nullptr;
    if (!source) return 0;
    // Id 0 means "no entry" throughout, which is why it can also signal that no free id is left.
    const std::uint16_t fresh = list->NextFreeId();
    if (fresh == 0) {
        ReportNonfatalError("Every id of the list is in use.");
        return 0;
    }
    // The copy gets its id and name before Insert, which takes over the pointer and leaves copy
    // empty. The source record belongs to the list and is not read again after the insertion.
    std::unique_ptr<T> copy = duplicate(*source);
    copy->id = fresh;
    copy->name = CopyEntryName(source->name);
    list->Insert(std::move(copy));
    return fresh;
}

void Show(UIW_WINDOW* window)
{
    if (window)
        if (UI_WINDOW_MANAGER* windows = Kit().windowManager) windows->AddWindow(window);
}

bool Contains(IDRecList& set, std::uint16_t id)
{
    for (IDRec* e = set.First(); e; e = IDRecList::Next(e))
        if (e->GetId() == id) return true;
    return false;
}

// Delete codes in edit-code order.
constexpr std::array<int, 16> kDeleteCodes{10017, 10018, 10019, 10020, 10021, 10022, 10023, 10024,
                                           10025, 10026, 10027, 10028, 10029, 10030, 10032, 10034};

}  // namespace

std::unique_ptr<AnnexShip> DuplicateShipEntry(const AnnexShip& source) { return Duplicate(source); }
std::unique_ptr<AnnexSub> DuplicateSubEntry(const AnnexSub& source) { return Duplicate(source); }
std::unique_ptr<AnnexPlane> DuplicatePlaneEntry(const AnnexPlane& source) { return Duplicate(source); }
std::unique_ptr<AnnexFacility> DuplicateFacilityEntry(const AnnexFacility& source) { return Duplicate(source); }
std::unique_ptr<AnnexWeapon> DuplicateWeaponEntry(const AnnexWeapon& source)
{
    // The weapon keeps cached ratings and cannot be copied as a value: its stored form carries every
    // stored member, the derived ones follow.
    ByteWriter w;
    // The Read below has to understand exactly what is written here: a default AnnexFormat must
    // describe the layout Write produces, or the members would be filled from the wrong bytes.
    source.Write(w);
    auto copy = std::make_unique<AnnexWeapon>();
    ByteReader r(std::string_view(w.Data()));
    copy->Read(r, AnnexFormat{});
    // Set after Read, so nothing taken from the stored form can replace them. A new weapon member
    // that Write leaves out needs a line here as well.
    copy->externalDamageModel = source.externalDamageModel;
    copy->externalAttackModel = source.externalAttackModel;
    copy->intercept = source.intercept;
    // Cleared after Read for the same reason: an id or version coming out of the stored form must
    // not survive in the duplicate.
    copy->id = 0;
    copy->dataVersion = 0;
    return copy;
}
std::unique_ptr<AnnexInstallation> DuplicateInstallationEntry(const AnnexInstallation& source) { return Duplicate(source); }
std::unique_ptr<AnnexLoadout> DuplicateLoadoutEntry(const AnnexLoadout& source) { return Duplicate(source); }
std::unique_ptr<AnnexMount> DuplicateMountEntry(const AnnexMount& source) { return Duplicate(source); }

std::string CopyEntryName(const std::string& sourceName)
{
    // Five characters of prefix and 26 of the name make 31. A 30-character name loses its last
    // four, and copying a copy puts a second "COPY " in front and can cut five more from the end.
    return "COPY " + sourceName.substr(0, 26);
}

std::uint16_t ChosenEntryId(const DialogSpec& spec)
{
    // A spec without lists reads as nothing chosen. Lists after the first are not looked at, and
    // the member's id is narrowed to 16 bits.
    if (spec.lists.empty()) return 0;
    for (const dialog_list_member& m : spec.lists[0])
        if (m.Selected()) return static_cast<std::uint16_t>(m.id);
    return 0;
}

std::uint16_t CopyEntry(int code, std::uint16_t id)
{
    std::uint16_t fresh = 0;
    int editCode = 0;
    switch (code) {
    case 10074: fresh = CopyInto(SubAnnex, id, DuplicateSubEntry), editCode = kEditSub; break;
    case 10075: fresh = CopyInto(InstallationAnnex, id, DuplicateInstallationEntry), editCode = kEditInstallation; break;
    case 10076: fresh = CopyInto(FacilityAnnex, id, DuplicateFacilityEntry), editCode = kEditFacility; break;
    case 10077: fresh = CopyInto(ShipAnnex, id, DuplicateShipEntry), editCode = kEditShip; break;
    case 10078: fresh = CopyInto(WeaponAnnex, id, DuplicateWeaponEntry), editCode = kEditWeapon; break;
    case 10079: fresh = CopyInto(LoadoutAnnex, id, DuplicateLoadoutEntry), editCode = kEditLoadout; break;
    case 10080: fresh = CopyInto(MountAnnex, id, DuplicateMountEntry), editCode = kEditMount; break;
    case 10081: fresh = CopyInto(PlaneAnnex, id, DuplicatePlaneEntry), editCode = kEditPlane; break;
    // Magazines go through the mount duplicator because both lists hold AnnexMount records.
    case 10082: fresh = CopyInto(MagazineAnnex, id, DuplicateMountEntry), editCode = kEditMagazine; break;
    default: return 0;
    }
    // The new record is already in its list at this point, so the window finds it by the fresh id;
    // a failed copy opens nothing.
    if (fresh) Show(OpenEntryWindow(editCode, fresh));
    return fresh;
}

void CopySelectedEntry(DialogSpec& spec)
{
    CopyEntry(static_cast<int>(spec.data), ChosenEntryId(spec));
}

// Works in two steps: the command code becomes the edit code of its record type, and that is
// looked up in kEditCodeOfKind. The kind argument is written only when the result is true.
bool AnnexKindOfCode(int code, AnnexKind& kind)
{
    int editCode = 0;
    if (code >= kEditSensor && code <= kEditMagazine) editCode = code;
    // The position in kDeleteCodes is the distance from kEditSensor: 10019 stands at index 2 and
    // gives kEditSensor + 2. The table skips 10031 and 10033, so 10032 and 10034 have the
    // distances 14 and 15, and subtracting 10017 would not do.
    for (std::size_t i = 0; i < kDeleteCodes.size() && !editCode; ++i)
        if (kDeleteCodes[i] == code) editCode = kEditSensor + static_cast<int>(i);
    if (!editCode) switch (code) {
        case 10035: case 10051: editCode = kEditSensor; break;
        case 10038: case 10052: case 10073: case 10078: editCode = kEditWeapon; break;
        case 10043: case 10081: editCode = kEditPlane; break;
        case 10044: case 10074: editCode = kEditSub; break;
        case 10046: case 10077: editCode = kEditShip; break;
        case 10047: case 10076: editCode = kEditFacility; break;
        case 10069: editCode = kEditComm; break;
        case 10070: editCode = kEditWeaponRec; break;
        case 10075: editCode = kEditInstallation; break;
        case 10079: editCode = kEditLoadout; break;
        case 10080: editCode = kEditMount; break;
        case 10082: editCode = kEditMagazine; break;
        default: return false;
        }
    for (std::size_t k = 0; k < kEditCodeOfKind.size(); ++k)
        if (kEditCodeOfKind[k] == editCode) {
            kind = static_cast<AnnexKind>(k);
            return true;
        }
    return false;
}

void EntryUsers(AnnexKind kind, std::uint16_t id, AnnexIdSets& users)
{
    users.Clear();
    // Each entry's closure says whether it reaches the one asked about.
    for (int k = 0; k < AnnexIdSets::kCount; ++k) {
        const auto userKind = static_cast<AnnexKind>(k);
        WithList(userKind, [&](auto* list) {
            if (!list) return;
            // Builds a closure for every record of every list, so the time grows with the whole
            // database and not with the number of users found.
            for (std::uint16_t userId : list->Ids()) {
                // The entry's own closure starts from the entry and would always contain it.
                if (userKind == kind && userId == id) continue;
                // Fresh sets for each record, seeded with that record alone, so a hit can only
                // come from what this one reaches. A ship whose mount carries the weapon asked
                // about is found this way, along with the mount.
                AnnexIdSets sets;
                sets.Set(userKind).Insert(std::make_unique<IDRec>(userId));
                CloseAnnexIdSets(sets, true);
                if (Contains(sets.Set(kind), id)) users.Set(userKind).Insert(std::make_unique<IDRec>(userId));
            }
        });
    }
}

std::string EntryUsersText(AnnexIdSets& users)
{
    // Per kind: its name and the first few ids, so the question stays readable.
    constexpr int kShown = 6;
    std::string text;
    for (int k = 0; k < AnnexIdSets::kCount; ++k) {
        int count = 0;
        std::string ids;
        // The walk goes on past the sixth id so that count ends as the total: with eight users the
        // text shows six ids and "and 2 more".
        for (IDRec* e = users.Set(k).First(); e; e = IDRecList::Next(e), ++count)
            if (count < kShown) ids += (count ? ", " : "") + std::to_string(e->GetId());
        // Kinds without users add nothing, so the text is empty exactly when all sets are;
        // DeleteSelectedEntry and DeleteQuestion use that as their test.
        if (count == 0) continue;
        if (count > kShown) ids += " and " + std::to_string(count - kShown) + " more";
        if (!text.empty()) text += "; ";
        text += EditCodeTypeName(EditCodeOfKind(static_cast<AnnexKind>(k))) + " " + ids;
    }
    return text;
}

bool DeleteEntry(AnnexKind kind, std::uint16_t id)
{
    bool removed = false;
    // A missing list or an id of 0 counts as not found, and the units are then left alone.
    WithList(kind, [&](auto* list) { removed = list && id && list->Remove(id); });
    // The open scenario's units may have held the entry.
    if (removed) RefindUnitDatabaseRecords();
    return removed;
}

std::vector<std::string> ScenarioUnitsUsing(AnnexKind kind, std::uint16_t id)
{
    // Holds one name per unit or event, with equal names kept, so its size is the number of units
    // affected; DeleteQuestion counts on that.
    std::vector<std::string> names;
    Arena* world = CurrentWorld();
    if (!world || id == 0) return names;
    // A unit uses what its class (and its aircraft's) reach; a queued new unit what its class reaches.
    auto uses = [&](AnnexIdSets& sets) {
        CloseAnnexIdSets(sets, false);
        return Contains(sets.Set(kind), id);
    };
    for (Unit* u = world->Units().First(); u; u = IDListOfFileMgr<Unit>::Next(u)) {
        // The collectors all fill the same sets, so one closure per unit covers everything it
        // brings in.
        AnnexIdSets sets;
        CollectBaseUnit(*u, sets);
        CollectFacilityUnit(*u, sets);
        CollectUnitAircraft(*u, sets);
        CollectShipUnit(*u, sets);
        CollectSubUnit(*u, sets);
        if (uses(sets)) names.push_back(u->name);
    }
    for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::NewUnit)); e; e = FindNextEvent(e, Code(EventType::NewUnit))) {
        auto* n = static_cast<NewUnitEvent*>(e);
        AnnexKind classKind{};
        // The event's letter tells which list its database id belongs to. Any other letter skips
        // the event, as the continue applies to the surrounding for loop.
        switch (static_cast<char>(n->kind.Get())) {
        case 'S': classKind = AnnexKind::Ship; break;
        case 'U': classKind = AnnexKind::Sub; break;
        case 'P': classKind = AnnexKind::Plane; break;
        case 'F': classKind = AnnexKind::Facility; break;
        case 'B': classKind = AnnexKind::Installation; break;
        case 'W': classKind = AnnexKind::Weapon; break;
        default: continue;
        }
        AnnexIdSets sets;
        sets.Set(classKind).Insert(std::make_unique<IDRec>(n->databaseId.Get()));
        if (uses(sets)) names.push_back(n->name);
    }
    return names;
}

std::string DeleteQuestion(AnnexKind kind, std::uint16_t id, AnnexIdSets& users, const std::vector<std::string>& units)
{
    std::string text = EditCodeTypeName(EditCodeOfKind(kind)) + " " + std::to_string(id) + " is used by " + EntryUsersText(users);
    if (!units.empty()) {
        // The open scenario's units would be left without their record: they are named too.
        constexpr std::size_t kShown = 4;
        std::string named;
        // Names at most four units: six of them give four names and "and 2 more".
        for (std::size_t i = 0; i < units.size() && i < kShown; ++i) named += (i ? ", " : "") + units[i];
        if (units.size() > kShown) named += " and " + std::to_string(units.size() - kShown) + " more";
        // The semicolon is needed only after entry users. With units alone the text runs straight
        // on, as in "Ship 12 is used by the open scenario's unit Alpha."
        text += std::string(EntryUsersText(users).empty() ? "" : "; ") + "the open scenario's " +
                (units.size() == 1 ? "unit " : "units ") + named;
    }
    return text + ".";
}

void DeleteSelectedEntry(DialogSpec& spec)
{
    AnnexKind kind{};
    const std::uint16_t id = ChosenEntryId(spec);
    if (!AnnexKindOfCode(static_cast<int>(spec.data), kind) || id == 0) return;
    // An entry that has left its list since the choice was made ends here, before the search
    // through all closures.
    bool present = false;
    WithList(kind, [&](auto* list) { present = list && list->Find(id); });
    if (!present) return;
    AnnexIdSets users;
    EntryUsers(kind, id, users);
    const std::vector<std::string> units = ScenarioUnitsUsing(kind, id);
    if (EntryUsersText(users).empty() && units.empty()) {
        DeleteEntry(kind, id);
        return;
    }
    // Others name it, or the open scenario's units stand on it: the user decides; references stay
    // when it goes.
    auto question = NewDialogSpec(28, [kind, id](DialogSpec&) { DeleteEntry(kind, id); });
    // The user answers later through the question's hook, which holds kind and id by value and so
    // needs nothing from this call or its spec. DeleteEntry looks the id up again at that time.
    ShowDialog(DeleteQuestion(kind, id, users, units), 28, std::move(question), false);
}

void PrintSelectedEntry(DialogSpec& spec)
{
    const std::uint16_t id = ChosenEntryId(spec);
    // The file of all weapon cross references takes no id and works without a choice. The other
    // branches pass the id on even when it is 0, and every code not listed goes to the entry
    // report.
    switch (static_cast<int>(spec.data)) {
    case 10051: ShowSensorCrossReference(id); return;
    case 10052: ShowWeaponCrossReference(id); return;
    case 10069: ShowCommCrossReference(id); return;
    case 10070: ShowWeaponRecCrossReference(id); return;
    case 10073: WriteWeaponCrossReferenceFile(); return;
    default: break;
    }
    PrintEntryReport(static_cast<int>(spec.data), id);
}

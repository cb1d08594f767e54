/*
 * Turns annex records into dialog specs for the editor windows and writes committed specs back.
 * Each Edit function finds its record or makes a new one, fills a spec with items in a fixed
 * order, puts the record id in the spec's data field, and hands the spec to a window together with
 * its Store function. The Store function finds the record again by that id, checks the item counts
 * and reads the items by position, so the order of the Add calls is a contract between the two.
 * Flag words and single choices are merged with the old value, so bits and values that no row can
 * show survive. Sensor, ship, sub, plane, facility and weapon records can also be printed to a
 * stream, in which case no window is made.
 */
#include "editor/database/RecordEntries.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <string>

#include "annex/AnnexAirFacility.h"
#include "editor/database/AnnexReports.h"
#include "annex/AnnexComm.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexMount.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexPropulsion.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexTypes.h"
#include "annex/AnnexWarhead.h"
#include "annex/AnnexWeapon.h"
#include "annex/AnnexSensor.h"
#include "annex/WeaponRec.h"
#include "editor/database/EquipmentWindows.h"
#include "editor/database/RecordWindows.h"
#include "editor/database/SelectionLists.h"
#include "editor/database/SelectionTables.h"
#include "common/GameErrors.h"
#include "uikit/UIStrings.h"

namespace {
// One less than the 32 passed to each AddStringItem call. Names are cut to this length when shown
// and again when stored, so a record whose name is longer comes back from a store with its first
// 31 characters.
constexpr std::size_t kNameLength = 31;

/// The record with that id, or a new one with the next free id (`created` set); null when every id is taken.
template <class T>
T* FindOrCreate(AnnexList<T>* annex, std::uint16_t id, bool& created, const char* what)
{
    created = false;
    if (!annex) return nullptr;
    // Id 0 is the request for a new record and skips the search. A nonzero id that is not found
    // also falls through to creation, and the new record then gets a free id, not the requested
    // one. Callers must therefore go on with record->id instead of their argument.
    if (T* record = id ? annex->Find(id) : nullptr) return record;
    // NextFreeId reports a full annex as 0, which is why 0 can't serve as a real id. The user is
    // told, and the caller gets null before anything has been inserted.
    const std::uint16_t fresh = annex->NextFreeId();
    if (fresh == 0) {
        ReportNonfatalError(std::string("Every ") + what + " id is in use.");
        return nullptr;
    }
    auto made = std::make_unique<T>();
    made->id = fresh;
    annex->Insert(std::move(made));
    created = true;
    // The unique_ptr was moved into the annex, so the record is looked up again for a pointer to
    // return. The annex owns it; callers must not delete it.
    return annex->Find(fresh);
}

// Builds the undo step for a record that FindOrCreate has just inserted. An existing record gets
// an empty function, so a window can't remove an entry that was there before it opened. The lambda
// keeps the address of the global annex pointer, not its value, so it acts on whatever list is
// loaded when it runs and does nothing when there is none.
template <class T>
std::function<void()> DiscardIfCreated(AnnexList<T>* const* annex, std::uint16_t id, bool created)
{
    if (!created) return nullptr;
    return [annex, id] {
        if (*annex) (*annex)->Remove(id);
    };
}

// Finds the record a committed spec belongs to, through the id the Edit function left in
// spec.data. The lookup is by id and not by a kept pointer, so a record removed while its window
// was open gives null and the Store function returns without writing.
template <class T>
T* RecordOf(AnnexList<T>* annex, const DialogSpec& spec)
{
    return spec.data && annex ? annex->Find(static_cast<std::uint16_t>(spec.data)) : nullptr;
}

// Appends the ids before and after this entry in the given list, as the last two numbers of the
// spec. The Store functions don't read them, but their Shaped checks count them, so this call has
// to stay last among the number items. Both ids start as 0, the value left when the search sets
// nothing.
void AddNeighbours(DialogSpec& spec, DialogList&& all, std::uint16_t id)
{
    std::uint16_t previous = 0, next = 0;
    FindEntryNeighbours(std::move(all), id, previous, next);
    AddNumberItem(spec, static_cast<std::int16_t>(previous));
    AddNumberItem(spec, static_cast<std::int16_t>(next));
}

// Undoes the cast to int16_t made when the value was added. The bits survive the round trip: 40000
// is held in the spec as -25536 and comes back here as 40000.
std::uint16_t U16(std::int16_t v) { return static_cast<std::uint16_t>(v); }

/// The entries a record holds, each id as often as it stands there; an id whose record is gone shows
/// as "NONE<id>" and stays unless removed.
template <class T, class TextOf>
DialogList HeldEntries(AnnexList<T>* annex, const AnnexIdList& ids, TextOf textOf)
{
    DialogList out;
    // One row per stored id, repeats included, because the mount and loadout stores rebuild the
    // record's list from these rows. Dropping a duplicate or an unknown id here would delete it
    // from the record at the next store.
    for (std::uint16_t id : ids) {
        const T* record = annex ? annex->Find(id) : nullptr;
        dialog_list_member m;
        m.text = record ? textOf(*record) : "NONE" + std::to_string(id);
        m.id = id;
        out.push_back(std::move(m));
    }
    return out;
}

DialogList HeldSensors(const AnnexIdList& ids)
{
    return HeldEntries(SensorAnnex, ids, [](const AnnexSensor& r) { return r.name.substr(0, kNameLength); });
}

// Weapon record rows take their text from WeaponRecText, which works from the id, where the sensor
// rows use the record's own name.
DialogList HeldWeaponRecs(const AnnexIdList& ids)
{
    return HeldEntries(WeaponRecAnnex, ids, [](const WeaponRec& r) { return WeaponRecText(r.id); });
}

// Counts the items of one kind in the spec's overall order, which is kept apart from the per-kind
// arrays. Shaped uses it to check that the list items in both agree.
std::size_t Count(const DialogSpec& spec, DialogItemKind kind)
{
    return static_cast<std::size_t>(std::count_if(spec.order.begin(), spec.order.end(), [kind](const auto& o) { return o.first == kind; }));
}

/// Whether a store-back got the items its hook made (a spec of another window is left alone).
bool Shaped(const DialogSpec& spec, std::size_t lists, std::size_t numbers, std::size_t bigs, std::size_t reals, std::size_t strings)
{
    // The counts must match exactly, since the Store functions index these arrays with fixed
    // positions and no further checks. The numbers include the two neighbours: a comm has range,
    // text index, channels, previous and next, hence 5. Adding or removing an item in an Edit
    // function means changing the counts in its Store function, or every commit of that window is
    // silently ignored.
    return spec.lists.size() == lists && spec.numbers.size() == numbers && spec.bigNumbers.size() == bigs && spec.reals.size() == reals &&
           spec.strings.size() == strings && Count(spec, DialogItemKind::List) == lists;
}
}  // namespace

// Merges an edited flag list into the old word. Only bits that were shown as selected can be
// cleared, so bits without a row stay. With old 0x800005, rows 1 and 4 shown selected, and rows 1
// and 8 selected after editing, covered is 5 and word is 9, giving 0x800000 | 9 = 0x800009. The
// shown list must be built from the same old word and the same rows as the edited one.
std::uint32_t StoredFlagWord(const DialogList& edited, const DialogList& shown, std::uint32_t old)
{
    std::uint32_t covered = 0, word = 0;
    for (const dialog_list_member& m : shown)
        if (m.Selected()) covered |= m.id;
    for (const dialog_list_member& m : edited)
        if (m.Selected()) word |= m.id;
    return (old & ~covered) | word;
}

// Returns the id of the first selected row. When nothing is selected, the result depends on
// whether the list could show the old value: if a row carries it, the user has cleared it and the
// result is 0; if none does, the old value is kept. Old value 7 with unselected rows 1 to 5 stays
// 7, but becomes 0 if there is also a row 7.
std::uint32_t StoredChoice(const DialogList& edited, std::uint32_t old)
{
    bool named = false;
    for (const dialog_list_member& m : edited) {
        if (m.Selected()) return m.id;
        named = named || m.id == old;
    }
    return named ? 0 : old;
}

// Comm.

DBCommWindow* EditCommEntry(std::uint16_t id)
{
    // The pattern shared by the Edit functions below: find or create, fill the spec, open the
    // window. Null means that no window was opened, because the annex isn't loaded or has no free
    // id.
    bool created = false;
    AnnexComm* record = FindOrCreate(CommAnnex, id, created, "comm");
    if (!record) return nullptr;
    // Taken from the record because a new one has an id other than the argument. The value goes
    // into spec.data, the neighbour search and the discard function.
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreCommEntry, nullptr);
    spec->data = recordId;
    // Items are stored per kind, each in the order added. The type list is lists[0] and the flags
    // lists[1], while range, text index and channels are numbers[0] to [2]; the string added in
    // between doesn't shift them.
    AddListDialData(*spec, ListCommTypes(record->commType));
    AddListDialData(*spec, BuildFlagList(record->commFlags, editortables::CommFlags(), 17));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->range));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->textIndex));
    AddStringItem(*spec, 32, record->name.substr(0, kNameLength));
    AddNumberItem(*spec, record->channels);
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, ListAllComms(), recordId);
    // The first function opens the same kind of window for another id. The second removes this
    // record again and is empty unless the record was made by this call.
    return DBCommWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditCommEntry(n); },
                                DiscardIfCreated(&CommAnnex, recordId, created));
}

void StoreCommEntry(DialogSpec& spec)
{
    AnnexComm* record = RecordOf(CommAnnex, spec);
    // A vanished record or a spec of another shape leaves the annex untouched. The test comes
    // before the first write, so no record is left half stored.
    if (!record || !Shaped(spec, 2, 5, 1, 0, 1)) return;
    record->commType = static_cast<std::uint16_t>(StoredChoice(spec.lists[0], record->commType));
    // The shown list is rebuilt here from the word still in the record, with the same table and
    // row argument as in EditCommEntry. If the two calls differ, bits are treated as shown when
    // they were not, or the reverse.
    record->commFlags = StoredFlagWord(spec.lists[1], BuildFlagList(record->commFlags, editortables::CommFlags(), 17), record->commFlags);
    record->range = U16(spec.numbers[0]);
    record->textIndex = U16(spec.numbers[1]);
    record->name = spec.strings[0].text.substr(0, kNameLength);
    record->channels = static_cast<std::uint8_t>(spec.numbers[2]);
    record->dataVersion = spec.bigNumbers[0];
}

// Sensor.

DialogList SensorBandList(std::uint32_t word)
{
    DialogList list = ListFrequencyBands(word);
    // With any band bit set, the row with id 0 must not be selected as well. Both EditSensorEntry
    // and StoreSensorEntry build their lists through this function, so the list shown and the list
    // compared against agree.
    if (word != 0)
        for (dialog_list_member& m : list)
            if (m.id == 0) m.state = 0;
    return list;
}

// Works in two modes. Without a stream it opens an editing window; with one it prints the record
// through the same spec and returns null. Null is therefore the normal result of printing as well
// as the sign of a failed open.
DBSensorWindow* EditSensorEntry(std::uint16_t id, std::ostream* out)
{
    // Printing never makes an entry.
    if (out && !(SensorAnnex && SensorAnnex->Find(id))) return nullptr;
    bool created = false;
    AnnexSensor* record = FindOrCreate(SensorAnnex, id, created, "sensor");
    if (!record) return nullptr;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreSensorEntry, nullptr);
    spec->data = recordId;
    AddListDialData(*spec, SensorBandList(record->searchFrequencies));
    AddListDialData(*spec, SensorBandList(record->illuminationFrequencies));
    AddListDialData(*spec, ListSensorTypes(record->sensorType));
    AddNumberItem(*spec, record->searchSignal);
    AddNumberItem(*spec, record->illuminationSignal);
    AddNumberItem(*spec, record->activeDetectionDiff);
    AddNumberItem(*spec, record->activeTrackingDiff);
    AddNumberItem(*spec, record->passiveDetectionDiff);
    AddNumberItem(*spec, record->maxTracks);
    AddNumberItem(*spec, static_cast<std::int16_t>(record->textIndex));
    AddRealItem(*spec, record->maxAltitude);
    AddRealItem(*spec, record->minAltitude);
    AddListDialData(*spec, BuildFlagList(record->searchType, editortables::SensorCapabilities(), 12));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->maxRange_nm));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->minRange_yd));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->rangeAccuracy_yd));
    AddNumberItem(*spec, record->bearingAccuracy_10thDeg);
    AddListDialData(*spec, BuildFlagList(record->ecmType, editortables::SensorEmissionKinds(), 8));
    AddStringItem(*spec, 32, record->name.substr(0, kNameLength));
    AddBigNumberItem(*spec, record->dataVersion);
    // A report shows no neighbours and no annex lists to pick from: building them per entry would
    // make Print Annex quadratic.
    if (!out) AddNeighbours(*spec, ListAllSensors(), recordId);
    // The record existed before this call when printing, so there is nothing to discard. The spec
    // goes to no window here and has to be freed on this path.
    if (out) {
        PrintSensorReport(*spec, *out);
        FreeDialogSpec(std::move(spec));
        return nullptr;
    }
    return DBSensorWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditSensorEntry(n); },
                                  DiscardIfCreated(&SensorAnnex, recordId, created));
}

void StoreSensorEntry(DialogSpec& spec)
{
    AnnexSensor* record = RecordOf(SensorAnnex, spec);
    // 13 numbers are the eleven fields read below plus the two neighbours. A spec built for
    // printing has no neighbours and would be refused.
    if (!record || !Shaped(spec, 5, 13, 1, 2, 1)) return;
    const DialogList* lists = spec.lists.data();
    // The index follows the order of the AddNumberItem calls in EditSensorEntry, not the order of
    // the record's fields. The two altitudes added after the text index are reals, so maxRange_nm
    // comes right after it, as n[7].
    const std::int16_t* n = spec.numbers.data();
    record->searchFrequencies = StoredFlagWord(lists[0], SensorBandList(record->searchFrequencies), record->searchFrequencies);
    record->illuminationFrequencies =
        StoredFlagWord(lists[1], SensorBandList(record->illuminationFrequencies), record->illuminationFrequencies);
    record->sensorType = StoredChoice(lists[2], record->sensorType);
    record->searchSignal = n[0];
    record->illuminationSignal = n[1];
    record->activeDetectionDiff = n[2];
    record->activeTrackingDiff = n[3];
    record->passiveDetectionDiff = n[4];
    record->maxTracks = static_cast<std::uint8_t>(n[5]);
    record->textIndex = U16(n[6]);
    record->maxAltitude = spec.reals[0];
    record->minAltitude = spec.reals[1];
    record->searchType =
        StoredFlagWord(lists[3], BuildFlagList(record->searchType, editortables::SensorCapabilities(), 12), record->searchType);
    record->maxRange_nm = U16(n[7]);
    record->minRange_yd = U16(n[8]);
    record->rangeAccuracy_yd = U16(n[9]);
    record->bearingAccuracy_10thDeg = static_cast<std::uint8_t>(n[10]);
    record->ecmType = StoredFlagWord(lists[4], BuildFlagList(record->ecmType, editortables::SensorEmissionKinds(), 8), record->ecmType);
    record->name = spec.strings[0].text.substr(0, kNameLength);
    record->dataVersion = spec.bigNumbers[0];
}

// Weapon record.

DialogList WeaponChoiceList(std::uint16_t weaponId)
{
    // Lists every weapon with just the given one selected, and is used for the weapon of a weapon
    // record and for a weapon's linked weapon. Id 0 means no weapon and leaves all rows
    // unselected.
    DialogList list = ListAllWeapons(weaponId);
    for (dialog_list_member& m : list) m.state = m.id == weaponId && weaponId != 0 ? 1 : 0;
    // A weapon that is no longer in the annex still gets a selected row, such as "NONE77" for id
    // 77. Without it the list would show no choice, and StoreWeaponRecEntry, which reads only
    // selected rows, would write 0 over the reference.
    if (weaponId != 0 && std::none_of(list.begin(), list.end(), [weaponId](const dialog_list_member& m) { return m.id == weaponId; })) {
        dialog_list_member missing;
        missing.text = "NONE" + std::to_string(weaponId);
        missing.id = weaponId;
        missing.state = 1;
        list.push_back(std::move(missing));
    }
    // Sorted after the missing row is added, so that row takes its place by text as well. The
    // comparison ignores case, and the stable sort leaves weapons of equal name in the order they
    // were listed.
    std::stable_sort(list.begin(), list.end(),
                     [](const dialog_list_member& a, const dialog_list_member& b) { return ui_stricmp(a.text.c_str(), b.text.c_str()) < 0; });
    return list;
}

DBWeaponRecWindow* EditWeaponRecEntry(std::uint16_t id)
{
    bool created = false;
    WeaponRec* record = FindOrCreate(WeaponRecAnnex, id, created, "weapon record");
    if (!record) return nullptr;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreWeaponRecEntry, nullptr);
    spec->data = recordId;
    AddListDialData(*spec, WeaponChoiceList(record->weaponId));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->maxCount));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->count));
    AddNumberItem(*spec, record->rateOfFire);
    AddNumberItem(*spec, record->loadSize);
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, ListAllWeaponRecs(), recordId);
    return DBWeaponRecWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditWeaponRecEntry(n); },
                                     DiscardIfCreated(&WeaponRecAnnex, recordId, created));
}

void StoreWeaponRecEntry(DialogSpec& spec)
{
    WeaponRec* record = RecordOf(WeaponRecAnnex, spec);
    if (!record || !Shaped(spec, 1, 6, 1, 0, 0)) return;
    std::uint16_t weapon = 0;
    // Takes the first selected row with a real id. Unlike StoredChoice this has no fallback to the
    // old value: no selection means weapon 0. That works because WeaponChoiceList gives even a
    // missing weapon a selected row.
    for (const dialog_list_member& m : spec.lists[0])
        if (m.Selected() && m.id != 0) {
            weapon = static_cast<std::uint16_t>(m.id);
            break;
        }
    record->weaponId = weapon;
    record->maxCount = U16(spec.numbers[0]);
    record->count = U16(spec.numbers[1]);
    // The spec holds 16-bit numbers, and the record keeps one byte for each of these two fields.
    // Only the low byte survives: a load size of 300 is stored as 44.
    record->rateOfFire = static_cast<std::int8_t>(spec.numbers[2]);
    record->loadSize = static_cast<std::uint8_t>(spec.numbers[3]);
    record->dataVersion = spec.bigNumbers[0];
}

// Propulsion.

DBPropulsionWindow* EditPropulsionEntry(std::uint16_t id)
{
    bool created = false;
    AnnexPropulsion* record = FindOrCreate(PropulsionAnnex, id, created, "propulsion");
    if (!record) return nullptr;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StorePropulsionEntry, nullptr);
    spec->data = recordId;
    AddListDialData(*spec, ListPropulsionTypes(record->primaryKind));
    AddListDialData(*spec, ListPropulsionTypes(record->secondaryKind));
    // Column by column: all fuel rates, then all boost factors, then all reheat figures.
    // StorePropulsionEntry walks the same three arrays in the same order, so the two loops must be
    // changed together.
    for (const auto* column : {&record->fuelRates, &record->boostFactors, &record->reheatFigures})
        for (double v : *column) AddRealItem(*spec, v);
    for (const PropulsionPerformance& p : record->performance) {
        AddRealItem(*spec, p.maxAltitude_10m);
        AddRealItem(*spec, p.minAltitude_10m);
        AddRealItem(*spec, p.speed_kt);
    }
    AddNumberItem(*spec, static_cast<std::int16_t>(record->textIndex));
    AddStringItem(*spec, 32, record->name.substr(0, kNameLength));
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, ListAllPropulsions(), recordId);
    return DBPropulsionWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditPropulsionEntry(n); },
                                      DiscardIfCreated(&PropulsionAnnex, recordId, created));
}

void StorePropulsionEntry(DialogSpec& spec)
{
    AnnexPropulsion* record = RecordOf(PropulsionAnnex, spec);
    // The 60 reals are the entries of the three columns plus three figures for each performance
    // row. Changing the size of any of these arrays in the record changes this count.
    if (!record || !Shaped(spec, 2, 3, 1, 60, 1)) return;
    record->primaryKind = StoredChoice(spec.lists[0], record->primaryKind);
    record->secondaryKind = StoredChoice(spec.lists[1], record->secondaryKind);
    // One running index over all reals. It isn't reset between the columns and the performance
    // rows, because the spec holds them as a single sequence.
    std::size_t r = 0;
    for (auto* column : {&record->fuelRates, &record->boostFactors, &record->reheatFigures})
        for (double& v : *column) v = spec.reals[r++];
    for (PropulsionPerformance& p : record->performance) {
        p.maxAltitude_10m = spec.reals[r++];
        p.minAltitude_10m = spec.reals[r++];
        // Speeds are whole knots: the typed fraction goes (the field keeps 0..65535).
        const double speed = spec.reals[r++];
        // The limits are tested before the cast, since converting a double outside the range of
        // uint16_t is undefined. A speed of 612.9 is stored as 612, -5 as 0 and 70000 as 65535.
        p.speed_kt = speed <= 0 ? 0 : speed >= 65535 ? 65535 : static_cast<std::uint16_t>(speed);
    }
    record->textIndex = U16(spec.numbers[0]);
    record->name = spec.strings[0].text.substr(0, kNameLength);
    record->dataVersion = spec.bigNumbers[0];
}

// Air facility.

DBAirFacilityWindow* EditAirFacilityEntry(std::uint16_t id)
{
    bool created = false;
    AnnexAirFacility* record = FindOrCreate(AirFacilityAnnex, id, created, "air facility");
    if (!record) return nullptr;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreAirFacilityEntry, nullptr);
    spec->data = recordId;
    AddListDialData(*spec, ListAirFacilityTypes(record->type));
    // Accepted sizes and capacity share one word in the record. They are shown as two items, and
    // StoreAirFacilityEntry packs them together again.
    AddListDialData(*spec, ListAircraftSizes(record->AcceptedSizes()));
    AddNumberItem(*spec, record->Capacity());
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, ListAllAirFacilities(), recordId);
    return DBAirFacilityWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditAirFacilityEntry(n); },
                                       DiscardIfCreated(&AirFacilityAnnex, recordId, created));
}

void StoreAirFacilityEntry(DialogSpec& spec)
{
    AnnexAirFacility* record = RecordOf(AirFacilityAnnex, spec);
    if (!record || !Shaped(spec, 2, 3, 1, 0, 0)) return;
    record->type = StoredChoice(spec.lists[0], record->type);
    // Worked out before the packed word is overwritten, because the fallback of StoredChoice still
    // needs the old accepted sizes.
    const auto size = static_cast<std::uint8_t>(StoredChoice(spec.lists[1], record->AcceptedSizes()));
    const auto capacity = static_cast<std::uint8_t>(spec.numbers[0]);
    // The size goes into the low byte and the capacity into the high byte; the shift binds tighter
    // than the or. Size 3 with capacity 20 gives 3 | 5120 = 5123. Both were narrowed to a byte
    // first, so a large capacity can't spill out of its half.
    record->sizeAndCapacity = static_cast<std::uint16_t>(size | capacity << 8);
    record->dataVersion = spec.bigNumbers[0];
}

// Mount and magazine.

namespace {
// Mounts and magazines share a record type but name their flags differently. Edit and store both
// take the rows from here, so the comparison in StoredFlagWord uses the table the user saw.
std::span<const EnumRow> MountFlagRows(bool magazine) { return magazine ? editortables::MagazineFlags() : editortables::MountFlags(); }

// Serves both mounts and magazines, which differ in their annex, flag rows, neighbours and store
// function. The flag must be passed on consistently: the same id can exist in both annexes, and a
// wrong one would edit an unrelated record.
DBMountWindow* EditMountOrMagazine(std::uint16_t id, bool magazine)
{
    // A pointer to the global pointer, because DiscardIfCreated reads the global again when it
    // runs. FindOrCreate gets the list it points to now.
    AnnexList<AnnexMount>* const* annex = magazine ? &MagazineAnnex : &MountAnnex;
    bool created = false;
    AnnexMount* record = FindOrCreate(*annex, id, created, magazine ? "magazine" : "mount");
    if (!record) return nullptr;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, magazine ? StoreMagazineEntry : StoreMountEntry, nullptr);
    spec->data = recordId;
    AddListDialData(*spec, ListArmourClasses(record->armor));
    // Held entries and the full annex list come in pairs. Lists 1 and 3 are what the record holds
    // and are read back at the store; lists 2 and 4 only offer entries to pick from.
    AddListDialData(*spec, HeldSensors(record->sensors));
    AddListDialData(*spec, ListAllSensors());
    AddListDialData(*spec, HeldWeaponRecs(record->weaponRecs));
    AddListDialData(*spec, ListAllWeaponRecs());
    AddNumberItem(*spec, record->rateOfFire);
    AddNumberItem(*spec, static_cast<std::int16_t>(record->capacity));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->textIndex));
    AddListDialData(*spec, BuildFlagList(record->mountFlags, MountFlagRows(magazine), 1));
    AddStringItem(*spec, 32, record->name.substr(0, kNameLength));
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, magazine ? ListAllMagazines() : ListAllMounts(), recordId);
    // The two lambdas have different types, but as neither captures anything, the conditional can
    // turn both into the same function pointer type. A capture in either one would stop this from
    // compiling.
    auto reopen = magazine ? [](std::uint16_t n) -> UIW_WINDOW* { return EditMagazineEntry(n); }
                           : [](std::uint16_t n) -> UIW_WINDOW* { return EditMountEntry(n); };
    return DBMountWindow::Create(std::move(spec), magazine, reopen, DiscardIfCreated(annex, recordId, created));
}

void StoreMountOrMagazine(DialogSpec& spec, bool magazine)
{
    AnnexMount* record = RecordOf(magazine ? MagazineAnnex : MountAnnex, spec);
    if (!record || !Shaped(spec, 6, 5, 1, 0, 1)) return;
    record->armor = StoredChoice(spec.lists[0], record->armor);
    // The rows replace the record's list as they stand. The order is that of the dialog, without
    // the merge by KeptOrder that ships, subs, planes, facilities and weapons get.
    record->sensors = MakeIdRecs(spec.lists[1]);
    record->weaponRecs = MakeIdRecs(spec.lists[3]);
    record->rateOfFire = static_cast<std::int8_t>(spec.numbers[0]);
    record->capacity = U16(spec.numbers[1]);
    record->textIndex = U16(spec.numbers[2]);
    record->mountFlags = StoredFlagWord(spec.lists[5], BuildFlagList(record->mountFlags, MountFlagRows(magazine), 1), record->mountFlags);
    record->name = spec.strings[0].text.substr(0, kNameLength);
    record->dataVersion = spec.bigNumbers[0];
}
}  // namespace

DBMountWindow* EditMountEntry(std::uint16_t id) { return EditMountOrMagazine(id, false); }
DBMountWindow* EditMagazineEntry(std::uint16_t id) { return EditMountOrMagazine(id, true); }
void StoreMountEntry(DialogSpec& spec) { StoreMountOrMagazine(spec, false); }
void StoreMagazineEntry(DialogSpec& spec) { StoreMountOrMagazine(spec, true); }

// Loadout.

std::uint32_t LoadoutTargetTypes(const AnnexIdList& weaponRecs)
{
    // Combines the targets of all weapons the loadout carries, following weapon record to weapon.
    // A weapon record or weapon that isn't found adds nothing, so an empty loadout, or one with
    // only broken references, gives 0.
    std::uint32_t bits = 0;
    for (std::uint16_t recId : weaponRecs) {
        const WeaponRec* rec = WeaponRecAnnex ? WeaponRecAnnex->Find(recId) : nullptr;
        const AnnexWeapon* weapon = rec && WeaponAnnex ? WeaponAnnex->Find(rec->weaponId) : nullptr;
        if (!weapon) continue;
        // Guns don't count towards the targets of a loadout, and a decoy counts as kTargetRadar in
        // place of its own legal targets. For a gun, a decoy and a weapon with legal targets 0x4,
        // the result is kTargetRadar | 0x4.
        if (weapon->weaponType == static_cast<std::uint32_t>(WeaponType::Gun)) continue;
        bits |= weapon->weaponType == static_cast<std::uint32_t>(WeaponType::Decoy) ? kTargetRadar : weapon->legalTargets;
    }
    return bits;
}

DBLoadoutWindow* EditLoadoutEntry(std::uint16_t id)
{
    bool created = false;
    AnnexLoadout* record = FindOrCreate(LoadoutAnnex, id, created, "loadout");
    if (!record) return nullptr;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreLoadoutEntry, nullptr);
    spec->data = recordId;
    AddListDialData(*spec, ListArmourClasses(record->armor));
    AddListDialData(*spec, HeldSensors(record->sensors));
    AddListDialData(*spec, ListAllSensors());
    AddListDialData(*spec, HeldWeaponRecs(record->weaponRecs));
    AddListDialData(*spec, ListAllWeaponRecs());
    AddNumberItem(*spec, record->rateOfFire);
    AddNumberItem(*spec, static_cast<std::int16_t>(record->capacity));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->readyTime_min));
    AddListDialData(*spec, BuildFlagList(record->loadoutFlags, editortables::LoadoutFlags(), 0));
    AddStringItem(*spec, 32, record->name.substr(0, kNameLength));
    // Shown for information as lists[6]. StoreLoadoutEntry counts this list but doesn't read it.
    AddListDialData(*spec, ListTargetTypes(record->targetTypes));
    for (std::uint8_t threat : {record->airThreat, record->surfaceThreat, record->subThreat, record->strikeThreat}) AddNumberItem(*spec, threat);
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, ListAllLoadouts(), recordId);
    return DBLoadoutWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditLoadoutEntry(n); },
                                   DiscardIfCreated(&LoadoutAnnex, recordId, created));
}

void StoreLoadoutEntry(DialogSpec& spec)
{
    AnnexLoadout* record = RecordOf(LoadoutAnnex, spec);
    if (!record || !Shaped(spec, 7, 9, 1, 0, 1)) return;
    record->armor = StoredChoice(spec.lists[0], record->armor);
    record->sensors = MakeIdRecs(spec.lists[1]);
    // Has to be stored before the target types are worked out further down, since these are
    // derived from the record's new weapon list.
    record->weaponRecs = MakeIdRecs(spec.lists[3]);
    record->rateOfFire = static_cast<std::int8_t>(spec.numbers[0]);
    record->capacity = U16(spec.numbers[1]);
    record->readyTime_min = U16(spec.numbers[2]);
    record->loadoutFlags = StoredFlagWord(spec.lists[5], BuildFlagList(record->loadoutFlags, editortables::LoadoutFlags(), 0), record->loadoutFlags);
    record->name = spec.strings[0].text.substr(0, kNameLength);
    // The target types follow from the weapons; the list only shows them.
    record->targetTypes = LoadoutTargetTypes(record->weaponRecs);
    // Indexes 3 to 6 continue after rate of fire, capacity and ready time, in the order of the
    // loop that added them: air, surface, sub, strike.
    record->airThreat = static_cast<std::uint8_t>(spec.numbers[3]);
    record->surfaceThreat = static_cast<std::uint8_t>(spec.numbers[4]);
    record->subThreat = static_cast<std::uint8_t>(spec.numbers[5]);
    record->strikeThreat = static_cast<std::uint8_t>(spec.numbers[6]);
    record->dataVersion = spec.bigNumbers[0];
}

// Warhead.

DBWarheadWindow* EditWarheadEntry(std::uint16_t id)
{
    bool created = false;
    AnnexWarhead* record = FindOrCreate(WarheadAnnex, id, created, "warhead");
    if (!record) return nullptr;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreWarheadEntry, nullptr);
    spec->data = recordId;
    AddListDialData(*spec, ListWarheadKinds(record->kind));
    AddListDialData(*spec, ListAllSensors());
    // The sensors and weapons offered here don't belong to the warhead record. Their selection is
    // cleared for the weapons, and StoreWarheadEntry reads neither list back.
    DialogList weapons = ListAllWeapons(0);
    for (dialog_list_member& m : weapons) m.state = 0;
    AddListDialData(*spec, std::move(weapons));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->capacity));
    AddNumberItem(*spec, static_cast<std::int16_t>(record->number));
    AddRealItem(*spec, record->damageRadius_nm);
    AddRealItem(*spec, record->killRadius_nm);
    AddNumberItem(*spec, static_cast<std::int16_t>(record->textIndex));
    AddStringItem(*spec, 32, record->name.substr(0, kNameLength));
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, ListAllWarheads(), recordId);
    return DBWarheadWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditWarheadEntry(n); },
                                   DiscardIfCreated(&WarheadAnnex, recordId, created));
}

void StoreWarheadEntry(DialogSpec& spec)
{
    AnnexWarhead* record = RecordOf(WarheadAnnex, spec);
    if (!record || !Shaped(spec, 3, 5, 1, 2, 1)) return;
    // The kind is stored as a flag word, so several rows may be selected at once and bits without
    // a row are kept. The shown list is rebuilt with the call that EditWarheadEntry used.
    record->kind = StoredFlagWord(spec.lists[0], ListWarheadKinds(record->kind), record->kind);
    record->capacity = U16(spec.numbers[0]);
    record->number = U16(spec.numbers[1]);
    record->damageRadius_nm = spec.reals[0];
    record->killRadius_nm = spec.reals[1];
    record->textIndex = U16(spec.numbers[2]);
    record->name = spec.strings[0].text.substr(0, kNameLength);
    record->dataVersion = spec.bigNumbers[0];
}

// Installation.

namespace {
// A degree is 245760 position units, so a minute is 4096. The product is 88473600.
constexpr std::int64_t kFullCircle = 360LL * 245760;

/// What the three fields of a position show: a longitude beyond 180 degrees west of the meridian;
/// the invalid marker as degrees INT16_MIN (shown empty).
Dms ShownDms(std::int32_t value, bool longitude)
{
    // Tested before any arithmetic, because the marker for no position isn't an angle and must not
    // be wrapped or converted.
    if (value == kNoPosition) return {INT16_MIN, 0, 0};
    std::int64_t v = value;
    // Moves the upper half of the circle to negative longitudes. 190 degrees is 46694400 units;
    // less the full circle that is -41779200, shown as -170 degrees. Exactly 180 degrees stays
    // positive, and latitudes are not wrapped.
    if (longitude && v > 180LL * 245760) v -= kFullCircle;
    return DmsOf(static_cast<std::int32_t>(v));
}

// Turns the three typed parts back into a position, starting at parts[0] with the degrees. The old
// value is first passed through ShownDms and compared with what was typed. This is needed because
// the fields are coarser than the stored unit: converting untouched fields would shift the
// position slightly at each store. An unset position that wasn't edited also compares equal and
// stays unset.
std::int32_t StoredPosition(const std::int16_t* parts, std::int32_t old, bool longitude)
{
    const Dms typed{parts[0], parts[1], parts[2]};
    if (typed == ShownDms(old, longitude)) return old;  // untouched: every unit below a 64th of a minute kept
    return PositionOf(typed);
}
}  // namespace

DBInstallationWindow* EditInstallationEntry(std::uint16_t id)
{
    bool created = false;
    AnnexInstallation* record = FindOrCreate(InstallationAnnex, id, created, "installation");
    if (!record) return nullptr;
    // A new installation starts with the no-position marker, so its fields open empty instead of
    // showing whatever coordinates a default record holds. Existing records keep theirs.
    if (created) record->latitude = record->longitude = kNoPosition;
    const std::uint16_t recordId = record->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreInstallationEntry, nullptr);
    spec->data = recordId;
    DialogList facilities;
    for (const FacilityPlacement& p : record->facilities) {
        const AnnexFacility* f = FacilityAnnex ? FacilityAnnex->Find(p.id) : nullptr;
        dialog_list_member m;
        m.text = f ? f->name.substr(0, kNameLength) : "NONE" + std::to_string(p.id);
        m.id = p.id;
        // Each row carries the facility's own coordinates, since the placements are rebuilt from
        // the rows at the store. The same facility may stand in the list more than once with
        // different positions.
        m.position = ListMemberPosition{p.latitude, p.longitude};
        facilities.push_back(std::move(m));
    }
    AddListDialData(*spec, std::move(facilities));
    DialogList all = ListAllFacilities();
    for (dialog_list_member& m : all) m.state = 0;
    AddListDialData(*spec, std::move(all));
    // Latitude first, so it takes numbers 0 to 2 and longitude 3 to 5. StoreInstallationEntry
    // passes the addresses of numbers 0 and 3 on that basis; with the two neighbours this makes 8.
    for (const Dms& d : {ShownDms(record->latitude, false), ShownDms(record->longitude, true)}) {
        AddNumberItem(*spec, static_cast<std::int16_t>(d.degrees));
        AddNumberItem(*spec, static_cast<std::int16_t>(d.minutes));
        AddNumberItem(*spec, static_cast<std::int16_t>(d.seconds));
    }
    AddStringItem(*spec, 32, record->name.substr(0, kNameLength));
    AddBigNumberItem(*spec, record->dataVersion);
    AddNeighbours(*spec, ListAllInstallations(), recordId);
    return DBInstallationWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditInstallationEntry(n); },
                                        DiscardIfCreated(&InstallationAnnex, recordId, created));
}

void StoreInstallationEntry(DialogSpec& spec)
{
    AnnexInstallation* record = RecordOf(InstallationAnnex, spec);
    if (!record || !Shaped(spec, 2, 8, 1, 0, 1)) return;
    // In list order, as the user left them.
    std::vector<FacilityPlacement> placed;
    for (const dialog_list_member& m : spec.lists[0]) {
        // A placement needs both a facility and a position, so rows without either are left out.
        // Facilities missing from the annex are kept, because their rows still have the id and
        // coordinates.
        if (m.id == 0 || !m.position) continue;
        placed.push_back({static_cast<std::uint16_t>(m.id), m.position->latitude, m.position->longitude});
    }
    record->facilities = std::move(placed);
    // The old coordinate goes in as the value to keep when its three fields are unchanged.
    // Latitude and longitude are judged separately, so editing one leaves the other exact.
    record->latitude = StoredPosition(&spec.numbers[0], record->latitude, false);
    record->longitude = StoredPosition(&spec.numbers[3], record->longitude, true);
    record->name = spec.strings[0].text.substr(0, kNameLength);
    record->dataVersion = spec.bigNumbers[0];
}

// Equipment-carrying records: ship, submarine, aircraft, facility.

namespace {
// Adds three numbers in the order bow, side, stern, the order in which TakeSignature reads them.
// Each signature therefore moves the numbers after it by three places.
void AddSignature(DialogSpec& spec, const AspectSignature& s)
{
    AddNumberItem(spec, s.bow);
    AddNumberItem(spec, s.side);
    AddNumberItem(spec, s.stern);
}

/// Reads the three numbers of a signature from `n`, advancing it.
void TakeSignature(AspectSignature& s, const std::int16_t*& n)
{
    s.bow = *n++;
    s.side = *n++;
    s.stern = *n++;
}

std::string ShortName(const std::string& name) { return name.substr(0, kNameLength); }
// Keeps the low byte of a dialog number. Values 0 to 255 come back unchanged, while 300 becomes 44
// and -1 becomes 255.
std::uint8_t U8(std::int16_t v) { return static_cast<std::uint8_t>(v); }

/// A committed current list over the record's: entries that stay keep the record's order (an equal
/// entry first, else one of the same id), new ones follow as the list holds them; value 0 (the "NONE"
/// placeholder) is never stored. An untouched window so stores its record's lists unchanged.
AnnexArcList KeptOrder(const AnnexArcList& old, const DialogList& edited)
{
    // The edited rows as id and arcs, with the row's state used as the arcs. Rows with id 0 are
    // dropped here and so can't match an old entry later.
    AnnexArcList fresh;
    for (const dialog_list_member& m : edited)
        if (m.id != 0) fresh.push_back({static_cast<std::uint16_t>(m.id), m.state});
    // Marks the edited entries already used, so each one is matched once. This matters when a
    // record holds the same id several times: two old entries can't both claim one remaining row.
    std::vector<bool> taken(fresh.size(), false);
    // Returns the index of the first unused entry with the same id, and the same arcs if exact is
    // set. The size of fresh stands for no match, which is why the results are compared with it.
    auto find = [&](const AnnexArcEntry& e, bool exact) -> std::size_t {
        for (std::size_t k = 0; k < fresh.size(); ++k)
            if (!taken[k] && fresh[k].id == e.id && (!exact || fresh[k].arcs == e.arcs)) return k;
        return fresh.size();
    };
    AnnexArcList out;
    for (const AnnexArcEntry& e : old) {
        // The exact search comes first so that an entry with unchanged arcs finds its own row. The
        // second search catches entries whose arcs were edited. Old (5,1), (9,0) with edited
        // (9,0), (5,4), (7,2) gives (5,4), (9,0), (7,2): the changed 5 keeps its first place and
        // the new 7 goes last. An old entry found by neither search was removed by the user.
        std::size_t k = find(e, true);
        if (k == fresh.size()) k = find(e, false);
        if (k == fresh.size()) continue;
        taken[k] = true;
        out.push_back(fresh[k]);
    }
    for (std::size_t k = 0; k < fresh.size(); ++k)
        if (!taken[k]) out.push_back(fresh[k]);
    return out;
}

AnnexArcList Arcs(const AnnexArcList& old, const DialogList& edited) { return KeptOrder(old, edited); }

// Runs the same merge for lists without arcs. Both sides get arcs 0, so the id alone decides a
// match and the selection state of a row isn't mistaken for arcs.
AnnexIdList Ids(const AnnexIdList& old, const DialogList& edited)
{
    AnnexArcList asArcs;
    for (std::uint16_t id : old) asArcs.push_back({id, 0});
    DialogList plain = edited;
    for (dialog_list_member& m : plain) m.state = 0;
    AnnexIdList out;
    for (const AnnexArcEntry& e : KeptOrder(asArcs, plain)) out.push_back(e.id);
    return out;
}

/// Loadouts as an id list, and back keeping the number of every entry that stays.
AnnexIdList LoadoutIds(const std::vector<LoadoutRange>& loadouts)
{
    AnnexIdList ids;
    for (const LoadoutRange& l : loadouts) ids.push_back(l.id);
    return ids;
}

// Gives the ranges back to a merged list of loadout ids, because the dialog shows only the ids.
// Each old entry is used once, so repeats keep their own numbers in turn. Old (12,300), (12,150)
// with ids 12, 12, 40 gives (12,300), (12,150), (40,0): a loadout added by the user starts with
// range 0.
std::vector<LoadoutRange> KeptLoadouts(const AnnexIdList& ids, const std::vector<LoadoutRange>& old)
{
    std::vector<bool> used(old.size(), false);
    std::vector<LoadoutRange> out;
    for (std::uint16_t id : ids) {
        LoadoutRange l{id, 0};
        for (std::size_t k = 0; k < old.size(); ++k)
            if (!used[k] && old[k].id == id) {
                used[k] = true;
                l.range_nm = old[k].range_nm;
                break;
            }
        out.push_back(l);
    }
    return out;
}
}  // namespace

// Fills one spec for both uses. With a stream the ship is printed and null is returned; without
// one a window opens on it.
DBShipWindow* EditShipEntry(std::uint16_t id, std::ostream* out)
{
    // Printing never makes an entry.
    if (out && !(ShipAnnex && ShipAnnex->Find(id))) return nullptr;
    bool created = false;
    AnnexShip* r = FindOrCreate(ShipAnnex, id, created, "ship");
    if (!r) return nullptr;
    const std::uint16_t recordId = r->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreShipEntry, nullptr);
    DialogSpec& s = *spec;
    s.data = recordId;
    AddListDialData(s, ListShipTypes(r->shipType));
    AddStringItem(s, 32, TypeCodeText(r->typeCode));
    for (std::uint32_t armour : {r->generalArmor, r->engineeringArmor, r->bridgeArmor, r->sensorArmor})
        AddListDialData(s, ListArmourClasses(armour));
    AddNumberItem(s, static_cast<std::int16_t>(r->damagePoints));
    AddListDialData(s, ListAirFacilityRefs(r->airFacilities));
    // In a report an empty list takes the place of the annex list. It can't be left out, because
    // the items are found by position: without it the ship's propulsion would no longer be
    // lists[7].
    AddListDialData(s, out ? DialogList{} : ListAllAirFacilities());
    for (const AspectSignature* sig : {&r->passiveSonar, &r->activeSonar, &r->visual, &r->infrared, &r->radar}) AddSignature(s, *sig);
    AddListDialData(s, ListPropulsionRefs(r->propulsion));
    AddListDialData(s, out ? DialogList{} : ListAllPropulsions());
    AddListDialData(s, ListSensorArcRefs(r->sensors));
    AddListDialData(s, out ? DialogList{} : ListAllSensors());
    AddListDialData(s, ListMountArcRefs(r->mounts));
    AddListDialData(s, out ? DialogList{} : ListAllMounts());
    AddListDialData(s, ListCommRefs(r->comms));
    AddListDialData(s, out ? DialogList{} : ListAllComms());
    AddListDialData(s, ListFuelRefs(r->fuelStorage));
    AddListDialData(s, out ? DialogList{} : ListAllFuelStorages());
    AddListDialData(s, ListMagazineRefs(r->magazines));
    AddListDialData(s, out ? DialogList{} : ListAllMagazines());
    AddNumberItem(s, static_cast<std::int16_t>(r->length_dm));
    AddBigNumberItem(s, r->displacement_t);
    AddNumberItem(s, static_cast<std::int16_t>(r->crew));
    AddListDialData(s, BuildFlagList(r->shipFlags, editortables::ShipFlags1(), 42));
    AddListDialData(s, BuildFlagList(r->shipFlags2, editortables::ShipFlags2(), 3));
    AddNumberItem(s, r->maxSeaState);
    AddNumberItem(s, r->fuelTransferRate_tpm);
    AddNumberItem(s, static_cast<std::int16_t>(r->troopCapacity));
    AddBigNumberItem(s, r->cargoCapacity);
    AddNumberItem(s, static_cast<std::int16_t>(r->textIndex));
    AddNumberItem(s, static_cast<std::int16_t>(r->pictureIndex));
    AddStringItem(s, 32, ShortName(r->name));
    AddStringItem(s, 32, ShortName(r->modelNumber));
    for (std::uint8_t v : {r->airThreat, r->surfaceThreat, r->subThreat, r->strikeThreat, r->missileDefence}) AddNumberItem(s, v);
    AddBigNumberItem(s, r->dataVersion);
    AddListDialData(s, ListMountArcs());
    // A report shows no neighbours and no annex lists to pick from: building them per entry would
    // make Print Annex quadratic.
    if (!out) AddNeighbours(s, ListAllShips(), recordId);
    // By now the record is known to be an old one, so no discard function is needed. The report
    // takes over nothing, and the spec is freed here.
    if (out) {
        PrintShipReport(*spec, *out);
        FreeDialogSpec(std::move(spec));
        return nullptr;
    }
    return DBShipWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditShipEntry(n); },
                                DiscardIfCreated(&ShipAnnex, recordId, created));
}

void StoreShipEntry(DialogSpec& spec)
{
    AnnexShip* r = RecordOf(ShipAnnex, spec);
    if (!r || !Shaped(spec, 22, 30, 3, 0, 3)) return;
    // Lists are addressed by fixed index. From 5 to 18 the ship's own entries stand at the odd
    // indexes and are read back; the even ones between them are the annex lists to pick from. List
    // 21 holds the mount arcs and isn't read either.
    const DialogList* l = spec.lists.data();
    // A moving pointer through the numbers, advanced by each read. The reads must follow the order
    // of the AddNumberItem and AddSignature calls in EditShipEntry: one skipped or swapped read
    // puts wrong values in all later fields. 28 of the 30 numbers are read; the last two are the
    // neighbours.
    const std::int16_t* n = spec.numbers.data();
    r->shipType = StoredChoice(l[0], r->shipType);
    r->typeCode = MakeTypeCode(spec.strings[0].text);
    r->generalArmor = StoredChoice(l[1], r->generalArmor);
    r->engineeringArmor = StoredChoice(l[2], r->engineeringArmor);
    r->bridgeArmor = StoredChoice(l[3], r->bridgeArmor);
    r->sensorArmor = StoredChoice(l[4], r->sensorArmor);
    r->damagePoints = U16(*n++);
    // The old list is passed in so that entries the user left alone keep their order in the
    // record. The edited rows may be in a different order.
    r->airFacilities = Ids(r->airFacilities, l[5]);
    for (AspectSignature* sig : {&r->passiveSonar, &r->activeSonar, &r->visual, &r->infrared, &r->radar}) TakeSignature(*sig, n);
    r->propulsion = Ids(r->propulsion, l[7]);
    r->sensors = Arcs(r->sensors, l[9]);
    r->mounts = Arcs(r->mounts, l[11]);
    r->comms = Ids(r->comms, l[13]);
    r->fuelStorage = Ids(r->fuelStorage, l[15]);
    r->magazines = Ids(r->magazines, l[17]);
    r->length_dm = U16(*n++);
    r->displacement_t = spec.bigNumbers[0];
    r->crew = U16(*n++);
    // Table and number must equal those in EditShipEntry, because the list built here stands for
    // what the user was shown. The record still holds the old word when it is built.
    r->shipFlags = StoredFlagWord(l[19], BuildFlagList(r->shipFlags, editortables::ShipFlags1(), 42), r->shipFlags);
    r->shipFlags2 = StoredFlagWord(l[20], BuildFlagList(r->shipFlags2, editortables::ShipFlags2(), 3), r->shipFlags2);
    r->maxSeaState = U8(*n++);
    r->fuelTransferRate_tpm = U8(*n++);
    r->troopCapacity = U16(*n++);
    r->cargoCapacity = spec.bigNumbers[1];
    r->textIndex = U16(*n++);
    r->pictureIndex = U16(*n++);
    r->name = ShortName(spec.strings[1].text);
    r->modelNumber = ShortName(spec.strings[2].text);
    for (std::uint8_t* v : {&r->airThreat, &r->surfaceThreat, &r->subThreat, &r->strikeThreat, &r->missileDefence}) *v = U8(*n++);
    r->dataVersion = spec.bigNumbers[2];
}

DBSubWindow* EditSubEntry(std::uint16_t id, std::ostream* out)
{
    // Printing never makes an entry.
    if (out && !(SubAnnex && SubAnnex->Find(id))) return nullptr;
    bool created = false;
    AnnexSub* r = FindOrCreate(SubAnnex, id, created, "sub");
    if (!r) return nullptr;
    const std::uint16_t recordId = r->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreSubEntry, nullptr);
    DialogSpec& s = *spec;
    s.data = recordId;
    AddStringItem(s, 32, TypeCodeText(r->typeCode));
    AddNumberItem(s, r->maxDepth_10m);
    // The two sonar signatures come before the damage points, and the visual, infrared and radar
    // ones after. StoreSubEntry has to read in that same broken-up order.
    AddSignature(s, r->passiveSonar);
    AddSignature(s, r->activeSonar);
    AddNumberItem(s, static_cast<std::int16_t>(r->damagePoints));
    for (const AspectSignature* sig : {&r->visual, &r->infrared, &r->radar}) AddSignature(s, *sig);
    AddListDialData(s, ListPropulsionRefs(r->propulsion));
    AddListDialData(s, out ? DialogList{} : ListAllPropulsions());
    AddListDialData(s, ListSensorArcRefs(r->sensors));
    AddListDialData(s, out ? DialogList{} : ListAllSensors());
    AddListDialData(s, ListMountArcRefs(r->mounts));
    AddListDialData(s, out ? DialogList{} : ListAllMounts());
    AddListDialData(s, ListMagazineRefs(r->magazines));
    AddListDialData(s, out ? DialogList{} : ListAllMagazines());
    AddListDialData(s, ListCommRefs(r->comms));
    AddListDialData(s, out ? DialogList{} : ListAllComms());
    AddListDialData(s, ListFuelRefs(r->fuelStorage));
    AddListDialData(s, out ? DialogList{} : ListAllFuelStorages());
    AddNumberItem(s, static_cast<std::int16_t>(r->length_dm));
    AddBigNumberItem(s, r->displacement_t);
    for (std::uint16_t v : {r->crew, r->textIndex, r->pictureIndex}) AddNumberItem(s, static_cast<std::int16_t>(v));
    AddListDialData(s, BuildFlagList(r->subFlags, editortables::SubFlags(), 8));
    AddStringItem(s, 32, ShortName(r->name));
    AddStringItem(s, 32, ShortName(r->modelNumber));
    for (std::uint8_t v : {r->airThreat, r->surfaceThreat, r->subThreat, r->strikeThreat}) AddNumberItem(s, v);
    AddBigNumberItem(s, r->dataVersion);
    AddListDialData(s, ListMountArcs());
    // A report shows no neighbours and no annex lists to pick from: building them per entry would
    // make Print Annex quadratic.
    if (!out) AddNeighbours(s, ListAllSubs(), recordId);
    if (out) {
        PrintSubReport(*spec, *out);
        FreeDialogSpec(std::move(spec));
        return nullptr;
    }
    return DBSubWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditSubEntry(n); },
                               DiscardIfCreated(&SubAnnex, recordId, created));
}

void StoreSubEntry(DialogSpec& spec)
{
    AnnexSub* r = RecordOf(SubAnnex, spec);
    // 27 numbers: depth, five signatures of three, damage points, length, crew, two indexes, four
    // threats and two neighbours. That makes 1 + 15 + 1 + 1 + 1 + 2 + 4 + 2.
    if (!r || !Shaped(spec, 14, 27, 2, 0, 3)) return;
    const DialogList* l = spec.lists.data();
    const std::int16_t* n = spec.numbers.data();
    r->typeCode = MakeTypeCode(spec.strings[0].text);
    r->maxDepth_10m = *n++;
    TakeSignature(r->passiveSonar, n);
    TakeSignature(r->activeSonar, n);
    r->damagePoints = U16(*n++);
    for (AspectSignature* sig : {&r->visual, &r->infrared, &r->radar}) TakeSignature(*sig, n);
    // Here the sub's own entries stand at the even indexes 0 to 10, because no type or armour
    // lists come before them as they do for a ship.
    r->propulsion = Ids(r->propulsion, l[0]);
    r->sensors = Arcs(r->sensors, l[2]);
    r->mounts = Arcs(r->mounts, l[4]);
    r->magazines = Ids(r->magazines, l[6]);
    r->comms = Ids(r->comms, l[8]);
    r->fuelStorage = Ids(r->fuelStorage, l[10]);
    r->length_dm = U16(*n++);
    r->displacement_t = spec.bigNumbers[0];
    for (std::uint16_t* v : {&r->crew, &r->textIndex, &r->pictureIndex}) *v = U16(*n++);
    r->subFlags = StoredFlagWord(l[12], BuildFlagList(r->subFlags, editortables::SubFlags(), 8), r->subFlags);
    r->name = ShortName(spec.strings[1].text);
    r->modelNumber = ShortName(spec.strings[2].text);
    for (std::uint8_t* v : {&r->airThreat, &r->surfaceThreat, &r->subThreat, &r->strikeThreat}) *v = U8(*n++);
    r->dataVersion = spec.bigNumbers[1];
}

DBPlaneWindow* EditPlaneEntry(std::uint16_t id, std::ostream* out)
{
    // Printing never makes an entry.
    if (out && !(PlaneAnnex && PlaneAnnex->Find(id))) return nullptr;
    bool created = false;
    AnnexPlane* r = FindOrCreate(PlaneAnnex, id, created, "aircraft");
    if (!r) return nullptr;
    const std::uint16_t recordId = r->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StorePlaneEntry, nullptr);
    DialogSpec& s = *spec;
    s.data = recordId;
    AddStringItem(s, 32, TypeCodeText(r->typeCode));
    for (const AspectSignature* sig : {&r->visual, &r->infrared, &r->radar}) AddSignature(s, *sig);
    AddListDialData(s, ListPropulsionRefs(r->propulsion));
    AddListDialData(s, out ? DialogList{} : ListAllPropulsions());
    AddListDialData(s, ListSensorArcRefs(r->sensors));
    AddListDialData(s, out ? DialogList{} : ListAllSensors());
    AddListDialData(s, ListMountArcRefs(r->mounts));
    AddListDialData(s, out ? DialogList{} : ListAllMounts());
    // Only the loadout ids go into the dialog. The range of each one stays in the record, where
    // StorePlaneEntry picks it up.
    AddListDialData(s, ListLoadoutRefs(LoadoutIds(r->loadouts)));
    AddListDialData(s, out ? DialogList{} : ListAllLoadouts());
    AddListDialData(s, ListCommRefs(r->comms));
    AddListDialData(s, out ? DialogList{} : ListAllComms());
    AddListDialData(s, ListFuelRefs(r->fuelStorage));
    AddListDialData(s, out ? DialogList{} : ListAllFuelStorages());
    AddNumberItem(s, static_cast<std::int16_t>(r->length_dm));
    AddNumberItem(s, static_cast<std::int16_t>(r->span_dm));
    AddBigNumberItem(s, r->weight_kg);
    for (std::uint8_t v : {r->crew, r->unloadedAirToAir_10ths, r->loadedAirToAir_10ths}) AddNumberItem(s, v);
    AddListDialData(s, BuildFlagList(r->planeFlags, editortables::AircraftFlags(), 35));
    for (std::uint16_t v : {r->climbRate_mps, r->textIndex, r->pictureIndex}) AddNumberItem(s, static_cast<std::int16_t>(v));
    AddStringItem(s, 32, ShortName(r->name));
    AddStringItem(s, 32, ShortName(r->modelNumber));
    for (std::uint8_t v : {r->airThreat, r->surfaceThreat, r->subThreat, r->strikeThreat}) AddNumberItem(s, v);
    AddBigNumberItem(s, r->dataVersion);
    AddListDialData(s, ListMountArcs());
    // A report shows no neighbours and no annex lists to pick from: building them per entry would
    // make Print Annex quadratic.
    if (!out) AddNeighbours(s, ListAllPlanes(), recordId);
    if (out) {
        PrintPlaneReport(*spec, *out);
        FreeDialogSpec(std::move(spec));
        return nullptr;
    }
    return DBPlaneWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditPlaneEntry(n); },
                                 DiscardIfCreated(&PlaneAnnex, recordId, created));
}

void StorePlaneEntry(DialogSpec& spec)
{
    AnnexPlane* r = RecordOf(PlaneAnnex, spec);
    // 21 of the 23 numbers are read below, the other two being the neighbours. Lists 0 to 10
    // alternate between the plane's entries and the annex lists, followed by the flags and the
    // mount arcs.
    if (!r || !Shaped(spec, 14, 23, 2, 0, 3)) return;
    const DialogList* l = spec.lists.data();
    const std::int16_t* n = spec.numbers.data();
    r->typeCode = MakeTypeCode(spec.strings[0].text);
    for (AspectSignature* sig : {&r->visual, &r->infrared, &r->radar}) TakeSignature(*sig, n);
    r->propulsion = Ids(r->propulsion, l[0]);
    r->sensors = Arcs(r->sensors, l[2]);
    r->mounts = Arcs(r->mounts, l[4]);
    // Two steps: Ids merges the edited rows with the old order, then KeptLoadouts restores the
    // ranges. Both read the old loadouts, which are replaced only once the whole right side is
    // worked out.
    r->loadouts = KeptLoadouts(Ids(LoadoutIds(r->loadouts), l[6]), r->loadouts);
    r->comms = Ids(r->comms, l[8]);
    r->fuelStorage = Ids(r->fuelStorage, l[10]);
    r->length_dm = U16(*n++);
    r->span_dm = U16(*n++);
    r->weight_kg = spec.bigNumbers[0];
    for (std::uint8_t* v : {&r->crew, &r->unloadedAirToAir_10ths, &r->loadedAirToAir_10ths}) *v = U8(*n++);
    // Heading rows carry no bit; bits no row names (0x800000, 0x40000000, 0x80000000) stay.
    r->planeFlags = StoredFlagWord(l[12], BuildFlagList(r->planeFlags, editortables::AircraftFlags(), 35), r->planeFlags);
    for (std::uint16_t* v : {&r->climbRate_mps, &r->textIndex, &r->pictureIndex}) *v = U16(*n++);
    r->name = ShortName(spec.strings[1].text);
    r->modelNumber = ShortName(spec.strings[2].text);
    for (std::uint8_t* v : {&r->airThreat, &r->surfaceThreat, &r->subThreat, &r->strikeThreat}) *v = U8(*n++);
    r->dataVersion = spec.bigNumbers[1];
}

DBFacilityWindow* EditFacilityEntry(std::uint16_t id, std::ostream* out)
{
    // Printing never makes an entry.
    if (out && !(FacilityAnnex && FacilityAnnex->Find(id))) return nullptr;
    bool created = false;
    AnnexFacility* r = FindOrCreate(FacilityAnnex, id, created, "facility");
    if (!r) return nullptr;
    const std::uint16_t recordId = r->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreFacilityEntry, nullptr);
    DialogSpec& s = *spec;
    s.data = recordId;
    // The sensor armour comes before the general armour here, the reverse of their order in the
    // ship spec. StoreFacilityEntry reads them back in this order.
    AddListDialData(s, ListArmourClasses(r->sensorArmor));
    AddListDialData(s, ListArmourClasses(r->generalArmor));
    AddListDialData(s, ListAirFacilityRefs(r->airFacilities));
    AddListDialData(s, out ? DialogList{} : ListAllAirFacilities());
    AddListDialData(s, ListSensorArcRefs(r->sensors));
    AddListDialData(s, out ? DialogList{} : ListAllSensors());
    AddListDialData(s, ListMountArcRefs(r->mounts));
    AddListDialData(s, out ? DialogList{} : ListAllMounts());
    AddListDialData(s, ListCommRefs(r->comms));
    AddListDialData(s, out ? DialogList{} : ListAllComms());
    AddListDialData(s, ListMagazineRefs(r->magazines));
    AddListDialData(s, out ? DialogList{} : ListAllMagazines());
    AddListDialData(s, ListFuelRefs(r->fuelStorage));
    AddListDialData(s, out ? DialogList{} : ListAllFuelStorages());
    for (const AspectSignature* sig : {&r->visual, &r->infrared, &r->radar}) AddSignature(s, *sig);
    // The facility form passes no flag rows: the word is kept as stored.
    AddListDialData(s, BuildFlagList(r->facilityFlags, editortables::FacilityFlags(), 0));
    AddNumberItem(s, static_cast<std::int16_t>(r->textIndex));
    AddStringItem(s, 32, ShortName(r->name));
    AddNumberItem(s, static_cast<std::int16_t>(r->damagePoints));
    AddNumberItem(s, static_cast<std::int16_t>(r->mastHeight_10m));
    for (std::uint8_t v : {r->airThreat, r->surfaceThreat, r->subThreat, r->strikeThreat, r->missileDefence}) AddNumberItem(s, v);
    AddBigNumberItem(s, r->dataVersion);
    AddListDialData(s, ListMountArcs());
    // A report shows no neighbours and no annex lists to pick from: building them per entry would
    // make Print Annex quadratic.
    if (!out) AddNeighbours(s, ListAllFacilities(), recordId);
    if (out) {
        PrintFacilityReport(*spec, *out);
        FreeDialogSpec(std::move(spec));
        return nullptr;
    }
    return DBFacilityWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditFacilityEntry(n); },
                                    DiscardIfCreated(&FacilityAnnex, recordId, created));
}

void StoreFacilityEntry(DialogSpec& spec)
{
    AnnexFacility* r = RecordOf(FacilityAnnex, spec);
    if (!r || !Shaped(spec, 16, 19, 1, 0, 1)) return;
    const DialogList* l = spec.lists.data();
    const std::int16_t* n = spec.numbers.data();
    r->sensorArmor = StoredChoice(l[0], r->sensorArmor);
    r->generalArmor = StoredChoice(l[1], r->generalArmor);
    r->airFacilities = Ids(r->airFacilities, l[2]);
    r->sensors = Arcs(r->sensors, l[4]);
    r->mounts = Arcs(r->mounts, l[6]);
    r->comms = Ids(r->comms, l[8]);
    r->magazines = Ids(r->magazines, l[10]);
    r->fuelStorage = Ids(r->fuelStorage, l[12]);
    for (AspectSignature* sig : {&r->visual, &r->infrared, &r->radar}) TakeSignature(*sig, n);
    // With no rows shown, nothing is covered and nothing is selected, so the merge returns the old
    // word unchanged.
    r->facilityFlags = StoredFlagWord(l[14], BuildFlagList(r->facilityFlags, editortables::FacilityFlags(), 0), r->facilityFlags);
    r->textIndex = U16(*n++);
    r->name = ShortName(spec.strings[0].text);
    // Follows the text index directly: the name added between them is a string and takes no place
    // among the numbers.
    r->damagePoints = U16(*n++);
    r->mastHeight_10m = U16(*n++);
    for (std::uint8_t* v : {&r->airThreat, &r->surfaceThreat, &r->subThreat, &r->strikeThreat, &r->missileDefence}) *v = U8(*n++);
    r->dataVersion = spec.bigNumbers[0];
}

DBWeapWindow* EditWeaponEntry(std::uint16_t id, std::ostream* out)
{
    // Printing never makes an entry.
    if (out && !(WeaponAnnex && WeaponAnnex->Find(id))) return nullptr;
    bool created = false;
    AnnexWeapon* r = FindOrCreate(WeaponAnnex, id, created, "weapon");
    if (!r) return nullptr;
    const std::uint16_t recordId = r->id;
    auto spec = NewDialogSpec(0, nullptr, 0, StoreWeaponEntry, nullptr);
    DialogSpec& s = *spec;
    s.data = recordId;
    AddListDialData(s, ListTargetTypes(r->legalTargets));
    AddListDialData(s, ListWeaponTypes(r->weaponType));
    AddListDialData(s, ListWarheadRefs(r->warheads));
    AddListDialData(s, out ? DialogList{} : ListAllWarheads());
    // All five signatures are added before the other numbers, so they fill numbers 0 to 14 and the
    // length comes at 15.
    for (const AspectSignature* sig : {&r->passiveSonar, &r->activeSonar, &r->visual, &r->infrared, &r->radar}) AddSignature(s, *sig);
    AddListDialData(s, ListPropulsionRefs(r->propulsion));
    AddListDialData(s, out ? DialogList{} : ListAllPropulsions());
    AddListDialData(s, ListSensorArcRefs(r->sensors));
    AddListDialData(s, out ? DialogList{} : ListAllSensors());
    AddListDialData(s, ListCommRefs(r->comms));
    AddListDialData(s, out ? DialogList{} : ListAllComms());
    AddListDialData(s, ListFuelRefs(r->fuelStorage));
    AddListDialData(s, out ? DialogList{} : ListAllFuelStorages());
    for (std::uint16_t v : {r->length_dm, r->span_dm, r->weight_kg, r->textIndex}) AddNumberItem(s, static_cast<std::int16_t>(v));
    AddNumberItem(s, r->terminalTrajectory);
    AddRealItem(s, r->cruiseAltitude_10m);
    AddNumberItem(s, r->waypoints);
    AddNumberItem(s, r->surfaceHitNear_pct);
    AddNumberItem(s, r->surfaceHitFar_pct);
    AddNumberItem(s, r->airToAirNear);
    AddNumberItem(s, r->airToAirFar);
    AddNumberItem(s, static_cast<std::int16_t>(r->maxLaunchSpeed_kt));
    AddNumberItem(s, static_cast<std::int16_t>(r->minLaunchSpeed_kt));
    AddBigNumberItem(s, r->maxLaunchRange_dnm);
    AddNumberItem(s, static_cast<std::int16_t>(r->minLaunchRange_dnm));
    AddRealItem(s, r->maxLaunchAltitude_10m);
    AddRealItem(s, r->minLaunchAltitude_10m);
    AddNumberItem(s, r->maxSeparation_10m);
    AddStringItem(s, 32, ShortName(r->name));
    AddStringItem(s, 32, ShortName(r->modelNumber));
    for (std::uint8_t v : {r->airThreat, r->surfaceThreat, r->subThreat, r->strikeThreat}) AddNumberItem(s, v);
    AddListDialData(s, ListSensorRefs(r->directors));
    AddListDialData(s, out ? DialogList{} : ListAllSensors());
    AddListDialData(s, BuildFlagList(r->weaponFlags, editortables::WeaponFlags(), 24));
    AddNumberItem(s, static_cast<std::int16_t>(r->climbRate_mps));
    AddNumberItem(s, static_cast<std::int16_t>(r->animationIndex));
    // A second weapon that is gone shows as its own row and is kept.
    AddListDialData(s, out ? DialogList{} : WeaponChoiceList(r->linkedWeapon));
    AddNumberItem(s, r->spareByte);
    AddRealItem(s, r->maxTargetAltitude_10m);
    AddRealItem(s, r->minTargetAltitude_10m);
    AddNumberItem(s, static_cast<std::int16_t>(r->maxTargetSpeed_kt));
    AddBigNumberItem(s, r->dataVersion);
    AddListDialData(s, ListMountArcs());
    // A report shows no neighbours and no annex lists to pick from: building them per entry would
    // make Print Annex quadratic.
    if (!out) AddNeighbours(s, ListAllWeapons(0), recordId);
    if (out) {
        PrintWeaponReport(*spec, *out);
        FreeDialogSpec(std::move(spec));
        return nullptr;
    }
    return DBWeapWindow::Create(std::move(spec), [](std::uint16_t n) -> UIW_WINDOW* { return EditWeaponEntry(n); },
                                DiscardIfCreated(&WeaponAnnex, recordId, created));
}

void StoreWeaponEntry(DialogSpec& spec)
{
    AnnexWeapon* r = RecordOf(WeaponAnnex, spec);
    if (!r || !Shaped(spec, 17, 39, 2, 5, 2)) return;
    const DialogList* l = spec.lists.data();
    // Two moving pointers, one for numbers and one for reals, each advanced only by its own kind.
    // A real standing between two numbers in EditWeaponEntry doesn't disturb the numbers. The five
    // reals are the cruise altitude, the highest and lowest launch altitude, and the highest and
    // lowest target altitude.
    const std::int16_t* n = spec.numbers.data();
    const double* d = spec.reals.data();
    r->legalTargets = StoredFlagWord(l[0], ListTargetTypes(r->legalTargets), r->legalTargets);
    r->weaponType = StoredChoice(l[1], r->weaponType);
    r->warheads = Ids(r->warheads, l[2]);
    for (AspectSignature* sig : {&r->passiveSonar, &r->activeSonar, &r->visual, &r->infrared, &r->radar}) TakeSignature(*sig, n);
    r->propulsion = Ids(r->propulsion, l[4]);
    r->sensors = Arcs(r->sensors, l[6]);
    r->comms = Ids(r->comms, l[8]);
    r->fuelStorage = Ids(r->fuelStorage, l[10]);
    for (std::uint16_t* v : {&r->length_dm, &r->span_dm, &r->weight_kg, &r->textIndex}) *v = U16(*n++);
    r->terminalTrajectory = U8(*n++);
    r->cruiseAltitude_10m = *d++;
    r->waypoints = U8(*n++);
    r->surfaceHitNear_pct = U8(*n++);
    r->surfaceHitFar_pct = U8(*n++);
    r->airToAirNear = static_cast<std::int8_t>(*n++);
    r->airToAirFar = static_cast<std::int8_t>(*n++);
    r->maxLaunchSpeed_kt = U16(*n++);
    r->minLaunchSpeed_kt = U16(*n++);
    // The longest launch range is a big number and the shortest an ordinary one, so they come from
    // different arrays. The data version is therefore bigNumbers[1].
    r->maxLaunchRange_dnm = spec.bigNumbers[0];
    r->minLaunchRange_dnm = U16(*n++);
    r->maxLaunchAltitude_10m = *d++;
    r->minLaunchAltitude_10m = *d++;
    r->maxSeparation_10m = U8(*n++);
    r->name = ShortName(spec.strings[0].text);
    r->modelNumber = ShortName(spec.strings[1].text);
    for (std::uint8_t* v : {&r->airThreat, &r->surfaceThreat, &r->subThreat, &r->strikeThreat}) *v = U8(*n++);
    r->directors = Ids(r->directors, l[12]);
    // Bits 24-31 have no rows: 24-29 stay, 30 and 31 follow the payload below.
    r->weaponFlags = StoredFlagWord(l[14], BuildFlagList(r->weaponFlags, editortables::WeaponFlags(), 24), r->weaponFlags);
    r->climbRate_mps = U16(*n++);
    r->animationIndex = U16(*n++);
    // WeaponChoiceList gives even a missing weapon a selected row, so its id is returned here and
    // kept. If the user clears the selection, the old id still has a row, and the result is 0.
    r->linkedWeapon = static_cast<std::uint16_t>(StoredChoice(l[15], r->linkedWeapon));
    r->spareByte = static_cast<std::int8_t>(*n++);
    r->maxTargetAltitude_10m = *d++;
    r->minTargetAltitude_10m = *d++;
    r->maxTargetSpeed_kt = U16(*n++);
    r->dataVersion = spec.bigNumbers[1];
    // Needs the new warhead list and must run after the flag word has been merged, as bits 30 and
    // 31 of that word follow the payload. Run any earlier, it would judge the old warheads.
    r->ClassifyWarheads();
    // Comes last, when each edited field has its new value.
    r->ResetCaches();
}

/*
 * Turns database records and value tables into the rows of selection lists, and turns such rows
 * back into the id, arc and placement lists that records hold. Table values go through FromTable,
 * whole annexes through ForEachEntry, and Refs and ArcRefs look up the ids a record refers to;
 * Member then makes the row. The way back reads a row's id, state and position but not its text,
 * so shortening a text loses no data. In that direction a row with id 0 counts as no entry and is
 * dropped.
 */
#include "editor/database/SelectionLists.h"

#include <algorithm>
#include <cctype>

#include "annex/AnnexLists.h"
#include "annex/DiskAnnexLists.h"
#include "editor/database/SelectionTables.h"

namespace {

constexpr std::size_t kShortText = 31;  // 32-byte buffers: names, fuel, mounts, loadouts, magazines
constexpr std::size_t kLongText = 63;   // 64-byte buffers: weapon records, air facilities, arc lists

// The limit counts bytes and leaves out the terminating zero, hence 31 for a 32-byte buffer.
std::string Cut(const std::string& s, std::size_t n) { return s.size() > n ? s.substr(0, n) : s; }

// The state has two uses: 0 or 1 as a selection mark in plain lists, and the whole arc mask in the
// lists ArcRefs builds.
dialog_list_member Member(std::string text, std::uint32_t value, std::uint8_t state = 0)
{
    dialog_list_member m;
    m.text = std::move(text);
    m.id = value;
    m.state = state;
    return m;
}

// Keeps the table's order and lists every row, selected or not; the rule sees only the row's
// value. The text is cut, the value is not.
template <class Rule>
DialogList FromTable(std::span<const EnumRow> rows, Rule selected)
{
    DialogList list;
    list.reserve(rows.size());
    for (const EnumRow& r : rows) list.push_back(Member(Cut(r.text, kShortText), r.value, selected(r.value) ? 1 : 0));
    return list;
}

auto Equal(std::uint32_t v) { return [v](std::uint32_t row) { return row == v; }; }
// One shared bit is enough: a row of value 6 is selected by mask 2. A row of value 0 is never
// selected.
auto AnyBit(std::uint32_t mask) { return [mask](std::uint32_t row) { return (row & mask) != 0; }; }

// The rows' texts for a value no row has: the number itself.
std::string RowText(std::span<const EnumRow> rows, std::uint32_t value)
{
    for (const EnumRow& r : rows)
        if (r.value == value) return r.text;
    return std::to_string(value);
}

// Visits the records in ascending id order without holding the list's lock while the member is built
// (building may look into other lists).
template <class T, class F>
void ForEachEntry(const AnnexList<T>* list, F&& f)
{
    if (!list) return;
    // The ids are fetched first and each record is looked up afterwards, so an id whose record is
    // no longer found is skipped.
    for (std::uint16_t id : list->Ids())
        if (const T* rec = list->Find(id)) f(*rec);
}

// With selectIdZero the entry with id 0, if the list has one, starts out selected; otherwise
// nothing is.
template <class T, class Text>
DialogList AllEntries(const AnnexList<T>* list, Text text, bool selectIdZero = false)
{
    DialogList out;
    ForEachEntry(list, [&](const T& rec) { out.push_back(Member(text(rec), rec.id, selectIdZero && rec.id == 0 ? 1 : 0)); });
    return out;
}

// Follows the order of the given ids, not id order, and an id held twice gives two rows. Ids
// without a record are left out, so the result can be shorter than the input.
template <class T, class Text>
DialogList Refs(const AnnexList<T>* list, const AnnexIdList& ids, Text text)
{
    DialogList out;
    if (!list) return out;
    for (std::uint16_t id : ids)
        if (const T* rec = list->Find(id)) out.push_back(Member(text(*rec), id));
    return out;
}

std::string NameOf(const std::string& name) { return Cut(name, kShortText); }

template <class T>
std::string CapacityText(const T& rec)
{
    // The name takes its room first and the capacity gets what is left: a name of 25 characters
    // leaves six, just enough for " c1200".
    return Cut(NameOf(rec.name) + " c" + std::to_string(rec.capacity), kShortText);
}

std::string FuelText(const AnnexFuelStorage& f)
{
    return Cut(RowText(FuelTypeRows(), f.fuelKind) + " X " + std::to_string(f.capacity), kShortText);
}

std::string AirFacilityText(const AnnexAirFacility& a, const char* separator)
{
    // The separator lets the full list put the accepted sizes on a second line while the reference
    // list stays on one. A type or size without a table row appears as its number.
    return Cut(RowText(AirFacilityTypeRows(), a.type) + " X " + std::to_string(a.Capacity()) + separator +
                   RowText(AircraftSizeRows(), a.AcceptedSizes()),
               kLongText);
}

template <class T>
std::string ClassName(const T& rec)
{
    return EntryDisplayName(rec.modelNumber, rec.name);
}

// The low eight bits of the arcs go into both the text and the row's state. MakeIdArcRecs later
// takes the mask from the state, so the state must stay the mask and not become a 0 or 1 mark.
template <class T>
DialogList ArcRefs(const AnnexList<T>* list, const AnnexArcList& arcs, std::string (*text)(const T&))
{
    DialogList out;
    if (!list) return out;
    for (const AnnexArcEntry& e : arcs) {
        const T* rec = list->Find(e.id);
        if (!rec) continue;
        const auto mask = static_cast<std::uint8_t>(e.arcs & 0xFF);
        // The sensor and mount names are at most 31 characters and the arc text is cut to 31, so
        // together they reach 62 and fit the limit of 63.
        out.push_back(Member(Cut(text(*rec) + Cut(DescribeArc(mask), kShortText), kLongText), e.id, mask));
    }
    return out;
}

std::string SensorName(const AnnexSensor& s) { return NameOf(s.name); }
std::string MountName(const AnnexMount& m) { return CapacityText(m); }

// Returns -1, 0 or 1. When one text is the start of the other, the shorter sorts first, so "Alfa"
// comes before "alfa II". The casts to unsigned char are needed because tolower is undefined for
// negative values other than EOF.
int CompareNoCase(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

DialogList ListFrequencyBands(std::uint32_t mask)
{
    // Stricter than AnyBit: a band is selected only when the mask holds all of its bits. A row of
    // value 3 is selected by mask 7 but not by mask 1.
    return FromTable(FrequencyBandRows(), [mask](std::uint32_t row) { return (row & mask) == row; });
}
DialogList ListSensorTypes(std::uint32_t type) { return FromTable(editortables::SensorTypes(), Equal(type)); }
DialogList ListMountArcs() { return FromTable(editortables::MountArcs(), [](std::uint32_t) { return false; }); }
DialogList ListCommTypes(std::uint16_t type)
{
    // The stored type has 16 bits, so only the low half of the row's value is compared: a row of
    // 0x10002 would match type 2.
    return FromTable(editortables::CommTypes(), [type](std::uint32_t row) { return static_cast<std::uint16_t>(row) == type; });
}
DialogList ListPropulsionTypes(std::uint32_t mask) { return FromTable(editortables::PropulsionTypes(), AnyBit(mask)); }
DialogList ListWarheadKinds(std::uint32_t mask) { return FromTable(DamageKindRows(), AnyBit(mask)); }
DialogList ListFuelTypes(std::uint32_t type) { return FromTable(FuelTypeRows(), Equal(type)); }
DialogList ListShipTypes(std::uint32_t type) { return FromTable(editortables::ShipTypes(), Equal(type)); }
DialogList ListArmourClasses(std::uint32_t armour) { return FromTable(editortables::ArmourClasses(), Equal(armour)); }
DialogList ListAirFacilityTypes(std::uint32_t type) { return FromTable(AirFacilityTypeRows(), Equal(type)); }
DialogList ListAircraftSizes(std::uint16_t size)
{
    return FromTable(AircraftSizeRows(), [size](std::uint32_t row) { return static_cast<std::uint16_t>(row) == size; });
}
DialogList ListWeaponTypes(std::uint32_t type) { return FromTable(editortables::WeaponTypes(), Equal(type)); }
DialogList ListTargetTypes(std::uint32_t mask) { return FromTable(editortables::TargetTypes(), AnyBit(mask)); }

DialogList BuildFlagList(std::uint32_t mask, std::span<const EnumRow> table, std::size_t count)
{
    // Asking a span for more rows than it has is undefined, so a count beyond the table is reduced
    // to the table's size.
    return FromTable(table.first(std::min(count, table.size())), AnyBit(mask));
}

DialogList ListAllPropulsions() { return AllEntries(PropulsionAnnex, [](const AnnexPropulsion& r) { return NameOf(r.name); }); }
DialogList ListAllSensors() { return AllEntries(SensorAnnex, [](const AnnexSensor& r) { return NameOf(r.name); }); }
DialogList ListAllComms() { return AllEntries(CommAnnex, [](const AnnexComm& r) { return NameOf(r.name); }); }
DialogList ListAllWarheads() { return AllEntries(WarheadAnnex, [](const AnnexWarhead& r) { return NameOf(r.name); }); }
DialogList ListAllInstallations()
{
    return AllEntries(InstallationAnnex, [](const AnnexInstallation& r) { return NameOf(r.name); });
}
DialogList ListAllCountries() { return AllEntries(&CountryAnnex, [](const Country& r) { return NameOf(r.name); }); }
DialogList ListAllFacilities()
{
    return AllEntries(FacilityAnnex, [](const AnnexFacility& r) { return NameOf(r.name); }, true);
}
DialogList ListAllPlanes() { return AllEntries(PlaneAnnex, ClassName<AnnexPlane>, true); }
DialogList ListAllSubs() { return AllEntries(SubAnnex, ClassName<AnnexSub>, true); }
DialogList ListAllShips() { return AllEntries(ShipAnnex, ClassName<AnnexShip>, true); }
DialogList ListAllWeapons(std::uint16_t selectedId)
{
    DialogList out;
    // Here the caller names the selected weapon; an id that is not in the list leaves every row
    // unselected.
    ForEachEntry(WeaponAnnex, [&](const AnnexWeapon& r) { out.push_back(Member(ClassName(r), r.id, r.id == selectedId ? 1 : 0)); });
    return out;
}
DialogList ListAllMounts() { return AllEntries(MountAnnex, CapacityText<AnnexMount>); }
DialogList ListAllMagazines() { return AllEntries(MagazineAnnex, CapacityText<AnnexMount>); }
DialogList ListAllLoadouts() { return AllEntries(LoadoutAnnex, CapacityText<AnnexLoadout>); }
DialogList ListAllWeaponRecs() { return AllEntries(WeaponRecAnnex, [](const WeaponRec& r) { return WeaponRecText(r.id); }); }
DialogList ListAllFuelStorages() { return AllEntries(FuelAnnex, FuelText); }
DialogList ListFuelStorageChoices() { return ListAllFuelStorages(); }
DialogList ListAllAirFacilities()
{
    return AllEntries(AirFacilityAnnex, [](const AnnexAirFacility& a) { return AirFacilityText(a, "\n"); });
}

DialogList ListWarheadRefs(const AnnexIdList& ids) { return Refs(WarheadAnnex, ids, [](const AnnexWarhead& r) { return NameOf(r.name); }); }
DialogList ListPropulsionRefs(const AnnexIdList& ids)
{
    return Refs(PropulsionAnnex, ids, [](const AnnexPropulsion& r) { return NameOf(r.name); });
}
DialogList ListSensorRefs(const AnnexIdList& ids) { return Refs(SensorAnnex, ids, [](const AnnexSensor& r) { return NameOf(r.name); }); }
DialogList ListCommRefs(const AnnexIdList& ids) { return Refs(CommAnnex, ids, [](const AnnexComm& r) { return NameOf(r.name); }); }
DialogList ListFuelRefs(const AnnexIdList& ids) { return Refs(FuelAnnex, ids, FuelText); }
DialogList ListLoadoutRefs(const AnnexIdList& ids) { return Refs(LoadoutAnnex, ids, CapacityText<AnnexLoadout>); }
DialogList ListMagazineRefs(const AnnexIdList& ids) { return Refs(MagazineAnnex, ids, CapacityText<AnnexMount>); }
DialogList ListWeaponRecRefs(const AnnexIdList& ids)
{
    // Sorting a copy allows the binary search and leaves the caller's order alone. The rows come
    // out in the annex's id order, an id held twice appears once, and each row is marked selected,
    // all of which differs from Refs.
    std::vector<std::uint16_t> held(ids);
    std::sort(held.begin(), held.end());
    DialogList out;
    ForEachEntry(WeaponRecAnnex, [&](const WeaponRec& r) {
        if (std::binary_search(held.begin(), held.end(), r.id)) out.push_back(Member(WeaponRecText(r.id), r.id, 1));
    });
    return out;
}
DialogList ListAirFacilityRefs(const AnnexIdList& ids)
{
    return Refs(AirFacilityAnnex, ids, [](const AnnexAirFacility& a) { return AirFacilityText(a, " "); });
}
DialogList ListSensorArcRefs(const AnnexArcList& arcs) { return ArcRefs(SensorAnnex, arcs, SensorName); }
DialogList ListMountArcRefs(const AnnexArcList& arcs) { return ArcRefs(MountAnnex, arcs, MountName); }

DialogList ListFacilityPosRefs(const std::vector<FacilityPlacement>& placements)
{
    DialogList out;
    if (!FacilityAnnex) return out;
    for (const FacilityPlacement& p : placements) {
        const AnnexFacility* f = FacilityAnnex->Find(p.id);
        if (!f) continue;
        dialog_list_member m = Member(NameOf(f->name), p.id);
        // The position travels with the row because MakeIdPosRecs rebuilds the placement from it
        // and skips rows that have none.
        m.position = ListMemberPosition{p.latitude, p.longitude};
        out.push_back(std::move(m));
    }
    return out;
}

// An unknown record gives an empty text. A record whose weapon is missing still gets a line, with
// the weapon's id after NONE: weapon 7 with count 2 of 4 reads "NONE7 X 2 / 4".
std::string WeaponRecText(std::uint16_t weaponRecId)
{
    const WeaponRec* rec = WeaponRecAnnex ? WeaponRecAnnex->Find(weaponRecId) : nullptr;
    if (!rec) return {};
    const AnnexWeapon* w = WeaponAnnex ? WeaponAnnex->Find(rec->weaponId) : nullptr;
    const std::string weapon = w ? ClassName(*w) : "NONE" + std::to_string(rec->weaponId);
    return Cut(weapon + " X " + std::to_string(rec->count) + " / " + std::to_string(rec->maxCount), kLongText);
}

std::string DescribeArc(std::uint8_t mask)
{
    // The leading space parts the arc from the name that ArcRefs puts in front of it. A named arc
    // must equal the whole mask and is tried before the mask is spelled out bit by bit.
    std::string text = " ";
    for (const EnumRow& r : editortables::NamedArcs())
        if (r.value == mask) return text + r.text;
    for (const EnumRow& r : editortables::ArcBits())
        if (mask & r.value) text += std::string(r.text) + " + ";
    return text;
}

// Takes every row with a nonzero id, whether selected or not, so the caller passes only the rows
// to be stored. The ids come out ascending and duplicates are kept.
AnnexIdList MakeIdRecs(const DialogList& list)
{
    AnnexIdList ids;
    for (const dialog_list_member& m : list)
        if (m.id != 0) ids.push_back(static_cast<std::uint16_t>(m.id));
    std::stable_sort(ids.begin(), ids.end());
    return ids;
}

AnnexArcList MakeIdArcRecs(const DialogList& list)
{
    AnnexArcList arcs;
    for (const dialog_list_member& m : list)
        if (m.id != 0) arcs.push_back({static_cast<std::uint16_t>(m.id), m.state});
    // The sort is stable so that entries with the same id but different arcs, such as one mount
    // fitted twice, keep their order from the list.
    std::stable_sort(arcs.begin(), arcs.end(), [](const AnnexArcEntry& a, const AnnexArcEntry& b) { return a.id < b.id; });
    return arcs;
}

std::vector<FacilityPlacement> MakeIdPosRecs(const DialogList& list)
{
    std::vector<FacilityPlacement> out;
    for (const dialog_list_member& m : list) {
        if (m.id == 0 || !m.position) continue;
        FacilityPlacement p;
        p.id = static_cast<std::uint16_t>(m.id);
        p.latitude = m.position->latitude;
        p.longitude = m.position->longitude;
        out.push_back(p);
    }
    std::stable_sort(out.begin(), out.end(), [](const FacilityPlacement& a, const FacilityPlacement& b) { return a.id < b.id; });
    return out;
}

// Writes one tab-indented line per row and closes with an empty line, so a list with nothing to
// write still gives a single line break. Without all, only selected rows are written.
std::string WriteSelectionListText(const DialogList& list, bool all)
{
    std::string text;
    for (const dialog_list_member& m : list)
        if (m.id != 0 && (all || m.Selected())) text += "\t" + m.text + "\n";
    return text + "\n";
}

// Finds the entries shown before and after the given one in case-blind text order, without
// sorting. Takes over the caller's list. Both results are 0 when the id is not in the list, and
// one of them is 0 when the entry stands at that end.
void FindEntryNeighbours(DialogList&& list, std::uint16_t id, std::uint16_t& previous, std::uint16_t& next)
{
    previous = 0;
    next = 0;
    const DialogList members = std::move(list);
    // The member count serves as "none" for this index and for the two below, as no valid index
    // can equal it. If the id occurs more than once, the last occurrence is used.
    std::size_t wanted = members.size();
    for (std::size_t i = 0; i < members.size(); ++i)
        if (members[i].id == id) wanted = i;
    if (wanted == members.size()) return;
    // The sorted order puts an equal text in front of the members already placed, so among equal texts
    // a later member comes first. Only the two neighbours of the wanted member are needed: one pass
    // finds the greatest member before it and the least one after it in that order.
    const auto before = [&](std::size_t a, std::size_t b) {
        // The index decides between equal texts, so two different members never tie: with "Alfa"
        // at 0 and "ALFA" at 2, member 2 comes first.
        const int c = CompareNoCase(members[a].text, members[b].text);
        return c != 0 ? c < 0 : a > b;
    };
    std::size_t prev = members.size(), after = members.size();
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (i == wanted) continue;
        // As there are no ties, a member that is not before the wanted one must be after it. With
        // the texts "Bravo", "alfa", "Delta", "Charlie" and "Bravo" wanted, prev becomes 1, and
        // after moves from 2 to 3 because "Charlie" is closer.
        if (before(i, wanted)) {
            if (prev == members.size() || before(prev, i)) prev = i;
        } else if (after == members.size() || before(i, after)) {
            after = i;
        }
    }
    if (prev != members.size()) previous = static_cast<std::uint16_t>(members[prev].id);
    if (after != members.size()) next = static_cast<std::uint16_t>(members[after].id);
}

/*
 * Leads the user through the dialogs that add a unit, from a spot on the map to a queued
 * NewUnitEvent. Each step opens a select list; its callback reads the choice and builds the next
 * DialogSpec, which carries the letter, side and position along. The path runs from unit type to
 * country and class, then to a loadout for aircraft or a unit name for ships and submarines picked
 * by country, and ends in CreateAddedUnit. That step also records what it added, and
 * PlaceAnotherUnit uses the record to place the same unit again without dialogs.
 */
#include "editor/scenario/AddUnit.h"

#include <cstring>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/NewUnitEvent.h"
#include "annex/AnnexFacility.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexLoadout.h"
#include "annex/AnnexPlane.h"
#include "annex/AnnexShip.h"
#include "annex/AnnexSub.h"
#include "annex/Country.h"
#include "editor/database/ServiceLists.h"
#include "editor/scenario/UnitMaintenance.h"
#include "Map/Map_Window.h"
#include "common/GameErrors.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"

namespace {
constexpr std::size_t kPartLength = 31;
// Spec layout of the chain: lists[0] the choice, lists[1] the parked aircraft class; numbers[0] the
// letter; bigNumbers: side, latitude, longitude, loadout. The header value is the country (class
// lists) or the chosen class (hull lists).
enum Big : std::size_t { kSide = 0, kLatitude, kLongitude, kLoadout };

std::string Cut(const std::string& s) { return s.substr(0, kPartLength); }

// The length is bounded by the array size because a code that fills the array has no terminating
// zero.
std::string TypeText(const TypeCode& code) { return std::string(code.data(), strnlen(code.data(), code.size())); }

// Type and name are cut separately, so the text can reach 31 + 1 + 31 = 63 characters. Without a
// type the leading blank is left out too.
template <class T>
std::string TitledText(const T& rec)
{
    const std::string type = Cut(TypeText(rec.typeCode));
    return type.empty() ? Cut(rec.name) : type + " " + Cut(rec.name);
}

template <class T, class Text>
DialogList EveryRecord(AnnexList<T>* list, Text text)
{
    DialogList out;
    if (!list) return out;
    list->ForEach([&](const T& rec) {
        dialog_list_member m;
        m.text = text(rec);
        m.id = rec.id;
        // The list is still empty when the first record arrives, so that one alone is marked.
        m.state = out.empty() ? 1 : 0;
        out.push_back(std::move(m));
    });
    return out;
}

DialogList CountryClasses(std::uint16_t country, CountryClassKind kind, std::uint16_t year)
{
    const Country* c = CountryAnnex.Find(country);
    return c ? ListClassesInService(c->Classes(kind), kind, year) : DialogList{};
}

// Returns 0, which the service lists take as any year, when classes are not restricted by time or
// there is no world. The start date counts years from 1900, so 85 becomes 1985.
std::uint16_t StartYear()
{
    if (!Game().classRestrictionByTime) return 0;
    Arena* world = CurrentWorld();
    return world ? static_cast<std::uint16_t>(world->GetStartDate().year + 1900) : 0;
}

// Undoes the unsigned casts of ChainSpec, so southern and western positions survive: -5 is stored
// as 4294967291 and comes back as -5.
LatLonPoint PositionOf(const DialogSpec& spec)
{
    return LatLonPoint{static_cast<std::int32_t>(spec.bigNumbers[kLatitude]), static_cast<std::int32_t>(spec.bigNumbers[kLongitude])};
}

char LetterOf(const DialogSpec& spec) { return static_cast<char>(spec.numbers[0]); }

const dialog_list_member* FirstSelected(const DialogList& list)
{
    for (const dialog_list_member& m : list)
        if (m.Selected()) return &m;
    return nullptr;
}

// The numbers must be added in the order of the Big enum, because later steps read them by index.
// The loadout slot is not added here; the aircraft steps append it as the fourth number.
std::unique_ptr<DialogSpec> ChainSpec(DialogList list, char letter, std::uint16_t side, const LatLonPoint& at,
                                      DialogSpec::Callback ok)
{
    auto spec = NewDialogSpec(0, std::move(ok));
    AddListDialData(*spec, std::move(list));
    AddNumberItem(*spec, letter);
    AddBigNumberItem(*spec, side);
    AddBigNumberItem(*spec, static_cast<std::uint32_t>(at.latitude));
    AddBigNumberItem(*spec, static_cast<std::uint32_t>(at.longitude));
    return spec;
}

// Old marks are cleared first, since EveryRecord marks its first row. "NONE" is then the one
// selected member, and confirming the list unchanged picks no class.
void PutNoneFirst(DialogList& list)
{
    for (dialog_list_member& m : list) m.state = 0;
    dialog_list_member none;
    none.text = "NONE";
    none.state = 1;
    list.insert(list.begin(), std::move(none));
}

void QueueNewUnit(const std::string& name, char letter, std::uint8_t side, std::uint16_t classId, const LatLonPoint& at,
                  std::uint16_t loadout)
{
    auto* point = new PathPoint;
    point->SetLocation(at);
    point->UpdateProjection();
    Arena* world = CurrentWorld();
    auto* event = new NewUnitEvent(name, letter, side, classId, 1, point, 0, 0, loadout, 0);
    // With no world there is no queue to take the event, so it is deleted here.
    if (world) world->Events().Schedule(event, true);
    else delete event;
}

// Declared early because the country callback calls it, while its own body needs the callbacks
// defined in between.
void AskAddUnitClass(char letter, std::uint16_t side, std::uint16_t country, const LatLonPoint& at);

void OnAddUnitCountryChosen(DialogSpec& spec)
{
    std::uint16_t country = 0;
    // " ANY COUNTRY" is the first row and starts out marked, so if a country is marked as well,
    // taking the last mark lets the country win.
    for (const dialog_list_member& m : spec.lists[0])
        if (m.Selected()) country = static_cast<std::uint16_t>(m.id);  // the last one marked
    AskAddUnitClass(LetterOf(spec), static_cast<std::uint16_t>(spec.bigNumbers[kSide]), country, PositionOf(spec));
}

// Puts the chosen aircraft back into lists[0], where CreateAddedUnit looks for the class and name.
// The loadout id has to be read before that move, because the pointer refers to a member of the
// list being replaced.
void OnAddUnitLoadoutChosen(DialogSpec& spec)
{
    const dialog_list_member* loadout = FirstSelected(spec.lists[0]);
    spec.bigNumbers[kLoadout] = loadout ? loadout->id : 0;
    spec.lists[0] = std::move(spec.lists[1]);
    spec.lists[1].clear();
    CreateAddedUnit(spec);
}

void OnAddUnitPlaneChosen(DialogSpec& spec)
{
    spec.value = 0;
    const dialog_list_member* chosen = FirstSelected(spec.lists[0]);
    if (!chosen || chosen->id == 0) {
        PostGameMessage("No Aircraft Type selected, Add Unit cancelled");
        return;
    }
    // Copied with its selected state, so FirstSelected finds it again after the loadout step has
    // moved it back to lists[0].
    dialog_list_member parked = *chosen;
    auto next = ChainSpec(BuildLoadoutList(static_cast<std::uint16_t>(parked.id)), LetterOf(spec),
                          static_cast<std::uint16_t>(spec.bigNumbers[kSide]), PositionOf(spec), OnAddUnitLoadoutChosen);
    // Must be the first number added after ChainSpec, so that it lands at index kLoadout; the
    // loadout step overwrites it.
    AddBigNumberItem(*next, 0);
    AddListDialData(*next, DialogList{parked});
    OpenSelectList(std::move(next), "Select Loadout");
}

// On entry spec.value is the country, not the class. If no such country exists, as with 0 for any
// country, the value is cleared so that CreateAddedUnit takes the class from the selected row and
// skips the name list.
void OnAddUnitHullClassChosen(DialogSpec& spec, bool sub)
{
    const std::uint16_t country = static_cast<std::uint16_t>(spec.value);
    const Country* c = CountryAnnex.Find(country);
    if (!c) {
        spec.value = 0;
        CreateAddedUnit(spec);
        return;
    }
    const dialog_list_member* chosen = FirstSelected(spec.lists[0]);
    const std::uint16_t classId = chosen ? static_cast<std::uint16_t>(chosen->id) : 0;
    if (classId == 0) return;  // "NONE": nothing to name
    DialogList hulls;
    if (sub) ListSubUnitNamesInService(c->Classes(CountryClassKind::Sub), classId, StartYear(), hulls);
    else ListShipUnitNamesInService(c->Classes(CountryClassKind::Ship), classId, StartYear(), hulls);
    auto next = ChainSpec(std::move(hulls), LetterOf(spec), static_cast<std::uint16_t>(spec.bigNumbers[kSide]),
                          PositionOf(spec), CreateAddedUnit);
    // The rows of the next list hold names without a class id, so the class travels in value,
    // which CreateAddedUnit prefers to the row's id.
    next->value = classId;
    OpenSelectList(std::move(next), sub ? "Select Submarine" : "SelectShip");
}

void AskAddUnitClass(char letter, std::uint16_t side, std::uint16_t country, const LatLonPoint& at)
{
    const std::uint16_t year = StartYear();
    const bool byCountry = Game().classRestrictionByCountry;
    DialogList list;
    const char* title = nullptr;
    DialogSpec::Callback ok = CreateAddedUnit;
    switch (letter) {
    case 'B': list = BuildInstallationClassList(country, year), title = "Installation Select"; break;
    case 'F': list = BuildFacilityClassList(country, year), title = "Facility Select"; break;
    // A group leaves title null and so opens no dialog. The "NONE" row added below still matters
    // to it, because CreateAddedUnit gives up when no row is selected.
    case 'G': break;
    case 'P': list = BuildPlaneClassList(country, year), title = "Plane Select", ok = OnAddUnitPlaneChosen; break;
    case 'S':
        list = BuildShipClassList(country, year), title = "Ship Select";
        if (byCountry) ok = [](DialogSpec& s) { OnAddUnitHullClassChosen(s, false); };
        break;
    case 'U':
        list = BuildSubClassList(country, year), title = "Sub Select";
        if (byCountry) ok = [](DialogSpec& s) { OnAddUnitHullClassChosen(s, true); };
        break;
    default: return;
    }
    PutNoneFirst(list);
    auto spec = ChainSpec(std::move(list), letter, side, at, ok);
    // Ships and submarines then go through OnAddUnitHullClassChosen, which expects the country
    // here. For other letters value must stay 0, or CreateAddedUnit would take the country for the
    // class.
    if ((letter == 'S' || letter == 'U') && byCountry) spec->value = country;
    if (letter == 'P') {
        AddBigNumberItem(*spec, 0);
        AddListDialData(*spec, DialogList{});
    }
    if (!title) {
        CreateAddedUnit(*spec);  // a group needs no class
        return;
    }
    OpenSelectList(std::move(spec), title);
}

// Without the restriction by country the question is skipped, and country 0 makes the class lists
// offer the whole annex.
void AskAddUnitCountry(std::uint16_t side, char letter, const LatLonPoint& at)
{
    if (!Game().classRestrictionByCountry) {
        AskAddUnitClass(letter, side, 0, at);
        return;
    }
    OpenSelectList(ChainSpec(BuildCountryList(), letter, side, at, OnAddUnitCountryChosen), "Select Country");
}

void OnUnitTypeChosen(DialogSpec& spec)
{
    const dialog_list_member* chosen = FirstSelected(spec.lists[0]);
    if (!chosen) return;
    StartAddUnit(static_cast<std::uint16_t>(spec.bigNumbers[kSide]), static_cast<char>(chosen->id), PositionOf(spec));
}

bool ValidPosition(const LatLonPoint& p) { return p.latitude != LatLonPoint::kInvalid; }
}  // namespace

// Land rules out ships and submarines. Ice rules out ships alone, so a submarine can still be
// placed under it.
std::vector<UnitTypeButton> UnitTypeButtons(bool land, bool ice)
{
    if (land) return {{"&Aircraft", 'P'}, {"&Facility", 'F'}, {"&Installation", 'B'}};
    std::vector<UnitTypeButton> b{{"&Aircraft", 'P'}};
    if (!ice) b.push_back({"&Ship", 'S'});
    b.push_back({"S&ubmarine", 'U'});
    return b;
}

void PlaceUnitAtPosition(std::int32_t latitude, std::int32_t longitude)
{
    Session* s = CurrentSession();
    if (!s || !s->arena) return;
    const LatLonPoint at{latitude, longitude};
    const bool land = s->map && s->map->IsLand(at);
    // Ice is tested only off land. Without a map both flags stay false, and the choices are those
    // for open water.
    const bool ice = !land && s->map && s->map->IsIce(at);
    DialogList buttons;
    for (const UnitTypeButton& b : UnitTypeButtons(land, ice)) {
        dialog_list_member m;
        m.text = b.text;
        m.id = static_cast<std::uint8_t>(b.letter);
        buttons.push_back(std::move(m));
    }
    // The letter is passed as 0 because the type is not known yet; OnUnitTypeChosen takes it from
    // the id of the chosen row.
    OpenSelectList(ChainSpec(std::move(buttons), 0, s->arena->Sides().GetCurrentSideId(), at, OnUnitTypeChosen),
                   "Select Unit Type");
}

void UseEditorUnitPlacement() { Map_Window::UsePlaceUnitClick(PlaceUnitAtPosition); }

void StartAddUnit(std::uint16_t side, char letter, const LatLonPoint& position)
{
    // strchr also finds the terminating zero of its string, so letter 0 would pass the first test
    // and needs its own.
    if (!std::strchr("BFGPSUW", letter) || letter == 0) return;
    // CreateAddedUnit narrows the side to 8 bits, where 256 would turn into side 0.
    if (side > 255) {
        PostGameMessage("Side " + std::to_string(side) + " cannot hold new units (the highest is 255), Add Unit cancelled");
        return;
    }
    AskAddUnitCountry(side, letter, position);
}

// The year counts only together with a country; the whole annex list is not filtered by it. The
// ship, submarine, facility and installation builders follow the same rule.
DialogList BuildPlaneClassList(std::uint16_t country, std::uint16_t year)
{
    if (country) return CountryClasses(country, CountryClassKind::Plane, year);
    return EveryRecord(PlaneAnnex, TitledText<AnnexPlane>);
}

DialogList BuildSubClassList(std::uint16_t country, std::uint16_t year)
{
    if (country) return CountryClasses(country, CountryClassKind::Sub, year);
    return EveryRecord(SubAnnex, TitledText<AnnexSub>);
}

DialogList BuildShipClassList(std::uint16_t country, std::uint16_t year)
{
    if (country) return CountryClasses(country, CountryClassKind::Ship, year);
    return EveryRecord(ShipAnnex, TitledText<AnnexShip>);
}

DialogList BuildFacilityClassList(std::uint16_t country, std::uint16_t year)
{
    if (country) return CountryClasses(country, CountryClassKind::Facility, year);
    return EveryRecord(FacilityAnnex, [](const AnnexFacility& r) { return Cut(r.name); });
}

DialogList BuildInstallationClassList(std::uint16_t country, std::uint16_t year)
{
    if (country) return CountryClasses(country, CountryClassKind::Installation, year);
    return EveryRecord(InstallationAnnex, [](const AnnexInstallation& r) { return Cut(r.name); });
}

DialogList BuildCountryList()
{
    DialogList out;
    dialog_list_member any;
    any.text = " ANY COUNTRY";
    any.state = 1;
    out.push_back(std::move(any));
    CountryAnnex.ForEach([&out](const Country& c) {
        dialog_list_member m;
        m.text = Cut(c.name);
        m.id = c.id;
        out.push_back(std::move(m));
    });
    return out;
}

// An unknown aircraft class gives an empty list without "Minimal". Otherwise "Minimal" closes the
// list and is preselected, even if none of the class's loadout ids has a record.
DialogList BuildLoadoutList(std::uint16_t planeClass)
{
    DialogList out;
    const AnnexPlane* plane = PlaneAnnex ? PlaneAnnex->Find(planeClass) : nullptr;
    if (!plane) return out;
    for (const auto& entry : plane->loadouts) {
        const AnnexLoadout* lo = LoadoutAnnex ? LoadoutAnnex->Find(entry.id) : nullptr;
        if (!lo) continue;
        dialog_list_member m;
        m.text = Cut(lo->name);
        m.id = lo->id;
        out.push_back(std::move(m));
    }
    dialog_list_member minimal;
    minimal.text = "Minimal";
    minimal.state = 1;
    out.push_back(std::move(minimal));
    return out;
}

void CreateAddedUnit(DialogSpec& spec)
{
    if (spec.lists.empty() || spec.numbers.empty() || spec.bigNumbers.size() < 3) return;
    const dialog_list_member* chosen = FirstSelected(spec.lists[0]);
    if (!chosen) return;
    // After a unit name list, value holds the class and the row gives just the name; after a class
    // list, value is 0 and the row gives both. So value 12 with the row "ABC" creates a unit of
    // class 12 named "ABC".
    const std::uint16_t classId = spec.value != 0 ? static_cast<std::uint16_t>(spec.value) : static_cast<std::uint16_t>(chosen->id);
    const char letter = LetterOf(spec);
    if (classId == 0 && letter != 'G') return;
    const std::string name = chosen->text;
    const std::uint16_t loadout =
        letter == 'P' && spec.bigNumbers.size() > kLoadout ? static_cast<std::uint16_t>(spec.bigNumbers[kLoadout]) : 0;
    const auto side = static_cast<std::uint8_t>(spec.bigNumbers[kSide]);
    QueueNewUnit(name, letter, side, classId, PositionOf(spec), loadout);
    LastAddedUnitRecord() = {name, letter, side, classId, loadout};
}

// One record for the whole program, written by CreateAddedUnit and read by PlaceAnotherUnit.
LastAddedUnit& LastAddedUnitRecord()
{
    static LastAddedUnit last;
    return last;
}

// Applies the placement rules again, since the new spot may differ in kind from the first:
// facilities and installations need land, aircraft may go anywhere on the map, ships need water
// without ice, and submarines need water but may be under ice. Other letters, groups included, are
// not repeated, and a spot that fails is ignored without a message.
void PlaceAnotherUnit(const LatLonPoint& position)
{
    const LastAddedUnit& last = LastAddedUnitRecord();
    Session* s = CurrentSession();
    const Map* map = s ? s->map.get() : nullptr;
    bool ok = false;
    switch (last.letter) {
    case 'B':
    case 'F': ok = s && map && map->IsLand(position); break;
    case 'P': ok = ValidPosition(position) && map && map->Contains(position); break;
    case 'S': ok = ValidPosition(position) && map && map->Contains(position) && !map->IsLand(position) && !map->IsIce(position); break;
    case 'U': ok = ValidPosition(position) && map && map->Contains(position) && !map->IsLand(position); break;
    default: break;
    }
    if (ok) QueueNewUnit(last.name, last.letter, last.side, last.classId, position, last.loadoutId);
}

/*
 * Describes the record dialogs as layout tables and adds the behaviour that the warhead and
 * installation windows need beyond a table. A Make function fills a layout when its window's Table
 * is first asked for, and the same layout then serves later windows. An item's place in a table is
 * also its place in the specification's order, so Field(3) and order[3] mean the same item. The
 * warhead and installation windows build their own lists from the items marked Hidden. Clicks
 * reach their Act, which changes only the objects on screen; their destructors write those lists
 * back into the specification, and only when committing.
 */
#include "editor/database/RecordWindows.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "gameui/InterfaceSetup.h"
#include "uikit/UIString.h"
#include "uikit/UIDataField.h"
#include "uikit/UIDecorations.h"
#include "uikit/UIStrings.h"
#include "uikit/UIVtList.h"

namespace {
using K = EntryItem;

// The prompt starts in column 1 and the field in column 19 of the same row, so a prompt longer
// than 18 characters would run into its field.
EntryFieldSpec Number(K kind, const char* prompt, int row, const char* range, int width = 8)
{
    return {kind, prompt, 1, row, 19, row, width, 1, range};
}

// Uses the Big kind because the upper limit of 4000000 does not fit in 16 bits.
EntryFieldSpec Version() { return {K::Big, "Version Number", 73, 0, 91, 0, 8, 1, "0..4000000"}; }

EntryFieldSpec Name(const char* prompt, int row) { return {K::Text, prompt, 1, row, 19, row, 34, 1, nullptr, 32}; }

// The prompt takes the given row and the list starts on the next one: row 17 with height 14 fills
// rows 18 to 31, which is what the button row has to clear.
EntryFieldSpec List(K kind, const char* prompt, int column, int row, int width, int height)
{
    return {kind, prompt, column, row, column, row + 1, width, height};
}

// Has a kind and nothing else. The tables that use it put two of them last and leave them out of
// displayOrder, so the positions of the real items do not depend on them.
const EntryFieldSpec kNeighbour{K::Neighbour};

EntryLayout MakeCommTable()
{
    EntryLayout t;
    t.caption = "Comm Annex Entry";
    t.items = {
        List(K::OneChoice, "Type of Comm", 1, 6, 32, 10),
        List(K::Check, "Comm Flags", 37, 6, 32, 10),
        // An unsigned member: the range stays within what it holds.
        Number(K::Unsigned16, "Range:", 2, "0..65535"),
        Number(K::Unsigned16, "Text Index:", 1, "0..65535"),
        Name("Name:", 0),
        Number(K::Unsigned16, "Channels:", 3, "0..255", 5),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    // These numbers are positions in items: 4 is the name, 6 the version, 3 the text index. An
    // item inserted further up shifts them, and the specification's order has to change with it.
    t.displayOrder = {4, 6, 3, 2, 5, 0, 1};
    t.buttonRow = 18;
    return t;
}

EntryLayout MakeSensorTable()
{
    EntryLayout t;
    t.caption = "Sensor Annex Entry";
    // Leaves out -32768, the lowest value a signed 16-bit number can hold.
    const char* const signedRange = "-32767..32767";
    const char* const altitudes = "-1000000..100000000";
    t.items = {
        List(K::Check, "Search Frequency", 1, 17, 32, 14),
        List(K::Check, "Illum Frequency", 37, 17, 32, 14),
        List(K::OneChoice, "Sensor Type", 55, 1, 32, 12),
        Number(K::Signed16, "Search Signal", 3, signedRange),
        Number(K::Signed16, "Illum Signal", 4, signedRange),
        Number(K::Signed16, "Act Detect RD", 5, signedRange),
        Number(K::Signed16, "Act Track RD", 6, signedRange),
        Number(K::Signed16, "Pas Detect RD", 7, signedRange),
        // 8-bit members: the fields take what they hold.
        Number(K::Unsigned16, "Max Tracks", 8, "0..255"),
        Number(K::Unsigned16, "Text Index", 2, "0..65535"),
        Number(K::Real, "Max Altitude", 10, altitudes),
        Number(K::Real, "Min Altitude", 11, altitudes),
        List(K::Check, "Search Type", 73, 17, 32, 14),
        Number(K::Unsigned16, "Max Range", 12, "0..65535"),
        Number(K::Unsigned16, "Min Range", 13, "0..65535"),
        Number(K::Unsigned16, "Range Accuracy", 14, "0..65535"),
        Number(K::Unsigned16, "Angle Accuracy", 15, "0..255"),
        List(K::Check, "ECM Type", 91, 1, 32, 12),
        Name("Name", 1),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    // Goes through the upper part of the window first and ends with 0, 1 and 12, the three check
    // lists that stand side by side on row 17.
    t.displayOrder = {19, 18, 2, 17, 9, 3, 4, 5, 6, 7, 8, 10, 11, 13, 14, 15, 16, 0, 1, 12};
    t.buttonRow = 33;
    return t;
}

EntryLayout MakeWeaponRecTable()
{
    EntryLayout t;
    t.caption = "WeaponRec Annex Edit";
    t.items = {
        List(K::OneChoice, "Weapon List", 37, 1, 32, 30),
        Number(K::Unsigned16, "Max Capacity", 3, "0..65535"),
        Number(K::Unsigned16, "Capacity", 5, "0..65535"),
        Number(K::Signed16, "ROF", 1, "-127..127"),
        Number(K::Unsigned16, "Multiple", 7, "1..255"),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    // Follows the screen rather than the items: version and ROF come first, then the weapon list,
    // and then the number fields on rows 3, 5 and 7.
    t.displayOrder = {5, 3, 0, 1, 2, 4};
    return t;
}

EntryLayout MakePropulsionTable()
{
    EntryLayout t;
    t.caption = "Propulsion Annex Entry";
    t.items = {List(K::OneChoice, "Primary Propulsion", 1, 2, 32, 7), List(K::OneChoice, "Boost Propulsion", 37, 2, 32, 7)};
    static const int settingColumns[4] = {19, 37, 55, 73};
    static const int consumptionColumns[3] = {91, 101, 111};
    // A band takes a heading row, three value rows and a blank one, so the four bands start on
    // rows 11, 16, 21 and 26 and the last value stands on row 29.
    const auto bandRow = [](int band) { return 11 + 5 * band; };
    // Consumption: cruise, full, boost, each over the four bands, on the band's first row.
    for (int c = 0; c < 3; ++c)
        for (int b = 0; b < 4; ++b)
            t.items.push_back({K::Real, nullptr, 0, 0, consumptionColumns[c], bandRow(b) + 1, 8, 1, "0..65535"});
    // Performance: per throttle setting, per band, maximum and minimum altitude and speed down the band's rows.
    for (int s = 0; s < 4; ++s)
        for (int b = 0; b < 4; ++b) {
            // The three pushes below must stay in the order maximum altitude, minimum altitude,
            // speed: the keyboard order computes positions from it, and the row headings name the
            // rows in the same order.
            const int row = bandRow(b);
            t.items.push_back({K::Real, nullptr, 0, 0, settingColumns[s], row + 1, 8, 1, "-1000000..100000000"});
            t.items.push_back({K::Real, nullptr, 0, 0, settingColumns[s], row + 2, 8, 1, "-1000000..100000000"});
            t.items.push_back({K::Real, nullptr, 0, 0, settingColumns[s], row + 3, 8, 1, "0..65535"});
        }
    t.items.push_back(Number(K::Unsigned16, "Text Index:", 1, "0..65535"));
    t.items.push_back(Name("Name:", 0));
    t.items.push_back(Version());
    t.items.push_back(kNeighbour);
    t.items.push_back(kNeighbour);
    static const char* const settings[4] = {"Creep/Loiter", "Cruise", "Full", "Flank/Reheat"};
    static const char* const consumption[3] = {"Cruise", "Full", "Boost"};
    static const char* const bands[4] = {"Alt Band 1", "Alt Band 2", "Alt Band 3", "Alt Band 4"};
    t.headings = {{"Throttle Settings", 1, 10}, {"Fuel Consumption", 91, 10}};
    // The column headings share row 11 with the heading of the first band, which is why the values
    // of a band start one row below its own heading.
    for (int s = 0; s < 4; ++s) t.headings.push_back({settings[s], settingColumns[s], 11});
    for (int c = 0; c < 3; ++c) t.headings.push_back({consumption[c], consumptionColumns[c], 11});
    for (int b = 0; b < 4; ++b) {
        t.headings.push_back({bands[b], 1, bandRow(b)});
        t.headings.push_back({"Max Altitude", 1, bandRow(b) + 1});
        t.headings.push_back({"Min Altitude", 1, bandRow(b) + 2});
        t.headings.push_back({"Speed", 1, bandRow(b) + 3});
    }
    // Keyboard order: name, version, text index, the kinds, then the grids band by band.
    t.displayOrder = {63, 64, 62, 0, 1};
    // Items 0 and 1 are the kinds, 2 to 13 the consumption grid and 14 to 61 the performance grid.
    // The performance grid is stored by setting, then band, then value, but is visited row by row
    // across the settings. Speed at Full in band 3 has s = 2, b = 2 and v = 2, giving 14 + (2 * 4
    // + 2) * 3 + 2 = 46.
    for (int b = 0; b < 4; ++b) {
        for (int v = 0; v < 3; ++v)
            for (int s = 0; s < 4; ++s) t.displayOrder.push_back(14 + static_cast<std::size_t>((s * 4 + b) * 3 + v));
        // Consumption is stored by column, four bands each: Boost in band 2 has c = 2 and b = 1,
        // giving 2 + 2 * 4 + 1 = 11.
        for (int c = 0; c < 3; ++c) t.displayOrder.push_back(2 + static_cast<std::size_t>(c * 4 + b));
    }
    t.buttonRow = 32;
    return t;
}

EntryLayout MakeAirFacilityTable()
{
    EntryLayout t;
    t.caption = "Air Facility Entry";
    t.titleBar = false;
    t.items = {
        List(K::OneChoice, "AirFacility Type", 19, 3, 32, 16),
        List(K::OneChoice, "AirFacility Size", 56, 3, 32, 16),
        {K::Unsigned16, "Capacity", 0, 1, 19, 1, 10, 1, "0..255"},
        {K::Big, "Data Version", 75, 0, 91, 0, 8, 1, "0..4000000"},
        kNeighbour,
        kNeighbour,
    };
    t.displayOrder = {3, 2, 0, 1};
    t.buttonColumns[3] = 56;
    return t;
}

// Both variants have the same items in the same places and differ only in their texts, so one set
// of positions serves the pairs and the keyboard order of both.
EntryLayout MakeMountTable(bool magazine)
{
    EntryLayout t;
    t.caption = magazine ? "Magazine Annex Edit" : "Mount Annex Edit";
    t.items = {
        List(K::OneChoice, "Armor", 1, 25, 32, 7),
        List(K::Current, magazine ? "On-Magazine Sensor List" : "On-Mount Sensor List", 1, 7, 50, 6),
        List(K::Annex, "Sensor Annex List", 55, 7, 50, 6),
        List(K::Current, "Weapon Record List", 1, 16, 50, 6),
        List(K::Annex, "Weapon Record Annex List", 55, 16, 50, 6),
        Number(K::Signed16, "ROF", 5, "-127..127"),
        Number(K::Unsigned16, "Capacity", 4, "0..65535"),
        Number(K::Unsigned16, "Text Index", 3, "0..65535"),
        List(K::Check, magazine ? "Magazine Flags" : "Mount Flags", 37, 25, 32, 6),
        Name("Name : ", 1),
        {K::Big, "Version Number", 74, 0, 91, 0, 8, 1, "0..4000000"},
        kNeighbour,
        kNeighbour,
    };
    t.items[0].scrollBar = false;
    // Ties each Current list to the Annex list beside it by item position, along with the codes of
    // the two lists. Moving items 1 to 4 means changing these numbers too.
    t.pairs = {{1, 2, DBMountWindow::kSensors, DBMountWindow::kSensorAnnex},
               {3, 4, DBMountWindow::kWeaponRecs, DBMountWindow::kWeaponRecAnnex}};
    t.displayOrder = {10, 9, 7, 6, 5, 1, 2, 3, 4, 0, 8};
    // Under the title bar row 35 ends below a 768-pixel screen: the buttons stand right under the lists.
    t.buttonRow = 34;
    return t;
}

EntryLayout MakeLoadoutTable()
{
    EntryLayout t;
    t.caption = "Loadout Entry";
    t.titleBar = false;
    t.items = {
        {K::Hidden},
        List(K::Current, "On-Loadout Sensor List", 1, 7, 50, 6),
        List(K::Annex, "Sensor Annex List", 55, 7, 50, 6),
        List(K::Current, "Weapon Record List", 1, 16, 50, 6),
        List(K::Annex, "Weapon Record Annex List", 55, 16, 50, 6),
        Number(K::Signed16, "ROF", 5, "-127..127"),
        Number(K::Unsigned16, "Capacity", 4, "0..65535"),
        Number(K::Unsigned16, "Ready Time", 3, "0..65535"),
        List(K::Check, "Loadout Flags", 37, 25, 32, 6),
        Name("Name : ", 1),
        List(K::View, "Target Types", 1, 25, 32, 6),
        {K::Unsigned16, "Air Threat", 37, 3, 55, 3, 8, 1, "0..255"},
        {K::Unsigned16, "Surface Threat", 37, 4, 55, 4, 8, 1, "0..255"},
        {K::Unsigned16, "Sub Threat ", 37, 5, 55, 5, 8, 1, "0..255"},
        {K::Unsigned16, "Strike Threat", 37, 6, 55, 6, 8, 1, "0..255"},
        {K::Big, "Version Number", 74, 0, 91, 0, 8, 1, "0..4000000"},
        kNeighbour,
        kNeighbour,
    };
    t.pairs = {{1, 2, DBLoadoutWindow::kSensors, DBLoadoutWindow::kSensorAnnex, true},
               {3, 4, DBLoadoutWindow::kWeaponRecs, DBLoadoutWindow::kWeaponRecAnnex, true}};
    // Item 0 is Hidden and so is left out here, but it keeps its place: without it every later
    // item would slip by one against the specification's order, the pairs and this list.
    t.displayOrder = {15, 9, 7, 6, 5, 11, 12, 13, 14, 1, 2, 3, 4, 10, 8};
    t.buttonRow = 35;
    return t;
}

EntryLayout MakeWarheadTable()
{
    EntryLayout t;
    t.caption = "Warhead Annex Edit";
    t.items = {
        {K::Hidden},
        {K::Hidden},
        {K::Hidden},
        Number(K::Unsigned16, "Capacity", 3, "0..65535"),
        Number(K::Unsigned16, "Number", 4, "0..65535"),
        Number(K::Real, "Damage Radius", 5, "0..65535"),
        Number(K::Real, "Kill Radius", 6, "0..65535"),
        Number(K::Unsigned16, "Text Index", 2, "0..65535"),
        Name("Name : ", 1),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    // Items 0 to 2 are missing because the window builds the kind and payload lists itself.
    // Capacity has to stay item 3, since the window reaches it through Field(3).
    t.displayOrder = {9, 8, 7, 3, 4, 5, 6};
    t.headings = {{"Warhead Type", 1, 7}, {"Warhead Modifier", 37, 7}, {"Payload Annex", 73, 7}, {"Gun Class", 1, 20}};
    return t;
}

// Neither cast is checked, so a list sorted by this function may hold only buttons as its entries.
int ByText(UI_ELEMENT* a, UI_ELEMENT* b)
{
    return ui_stricmp(static_cast<UIW_BUTTON*>(a)->GetText(), static_cast<UIW_BUTTON*>(b)->GetText());
}

// A list made without sorting keeps the order in which its entries are added. The caller owns the
// result until it adds the list to a window.
UIW_VT_LIST* NewList(int left, int top, int width, int height, bool sorted, bool multiple, bool scrollBar)
{
    auto* list = new UIW_VT_LIST(left, top, width, height, sorted ? ByText : nullptr,
                                 static_cast<std::uint16_t>(WNF_NO_WRAP | (multiple ? WNF_SELECT_MULTIPLE : 0)), 0);
    // The region's right and bottom edges are inclusive: left 1 with width 32 ends at column 32,
    // not 33.
    list->relativeRegion = {left, top, left + width - 1, top + height - 1};
    if (scrollBar) list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
    return list;
}

/// Which kind list a warhead kind bit stands in: 0 type, 1 modifier ("None", "Cluster"), 2 gun class.
int KindListOf(std::uint32_t bit)
{
    // Bits 0x10000 to 0x800000 are gun classes. Of the lower values, all but 0 and 2048 are types.
    // What is left, including any value above 0x800000, falls to the modifier list.
    if (bit >= 0x10000 && bit <= 0x800000) return 2;
    if (bit != 0 && bit != 2048 && bit < 0x10000) return 0;
    return 1;
}

EntryLayout MakeInstallationTable()
{
    EntryLayout t;
    t.caption = "Installation Entry";
    t.titleBar = false;
    // Each part takes negative numbers, as the sign of a position less than one degree from zero
    // can only stand on its minutes or seconds.
    const auto part = [](const char* prompt, int column, int row, const char* range) {
        return EntryFieldSpec{K::Signed16, prompt, column, row, column + 18, row, 6, 1, range};
    };
    t.items = {
        {K::Hidden},
        {K::Hidden},
        part("Latitude Degrees", 1, 2, "-90..90"),
        part("Latitude Minutes", 1, 3, "-59..59"),
        part("Latitude Seconds", 1, 4, "-59..59"),
        part("Longitude Degrees", 37, 2, "-180..180"),
        part("Longitude Minutes", 37, 3, "-59..59"),
        part("Longitude Seconds", 37, 4, "-59..59"),
        Name("Facility Name", 0),
        Version(),
        kNeighbour,
        kNeighbour,
    };
    t.displayOrder = {8, 9, 2, 3, 4, 5, 6, 7};
    // The two middle headings stand one row above the offset fields the window adds itself, on
    // rows 7 to 9 and 11 to 13.
    t.headings = {{"Facility List", 1, 6}, {"Current Facility Latitude", 37, 6}, {"Current Facility Longitude", 37, 10},
                  {"Facility Annex List", 73, 6}};
    return t;
}
}  // namespace

// A degree is 245760 units and a minute 4096. Seconds are counted in steps of 64 units, 64 steps
// to the minute, and scaled by 15/16 to run from 0 to 59. The value 2581504 gives 10 degrees,
// leaving 123904; that is 30 minutes, leaving 1024; and 1024 is 16 steps, or 15 seconds. Anything
// finer than a second is cut off.
Dms DmsOf(std::int32_t value)
{
    // Widened before the sign changes, because the negative of INT32_MIN does not fit in 32 bits.
    const std::int64_t v = value < 0 ? -static_cast<std::int64_t>(value) : value;
    Dms d{static_cast<int>(v / 245760), static_cast<int>((v % 245760) / 4096), static_cast<int>((((v % 4096) / 64) * 15) / 16)};
    // Every part takes the sign, so half a degree below zero, -122880, becomes 0, -30, 0 and does
    // not lose its direction with the zero degrees.
    if (value < 0) d = {-d.degrees, -d.minutes, -d.seconds};
    return d;
}

// One negative part makes the whole position negative, and the sizes of the parts are added up:
// -10, 30, 0 means ten and a half degrees below zero, not nine and a half.
std::int32_t PositionOf(const Dms& dms)
{
    const bool negative = dms.degrees < 0 || dms.minutes < 0 || dms.seconds < 0;
    const std::int64_t d = std::abs(dms.degrees), m = std::abs(dms.minutes), s = std::abs(dms.seconds);
    // Seconds are rounded up to whole steps so that DmsOf, which rounds down, returns the same
    // number. For 59 seconds, (59 * 16 + 14) / 15 is 63 steps, and 63 * 15 / 16 is 59 again. Sixty
    // minutes simply carry into one degree.
    std::int64_t v = (d * 60 + m) * 4096 + ((s * 16 + 14) / 15) * 64;
    if (negative) v = -v;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// The entry carries its own offset, so the list itself is the working copy of the facilities until
// the window commits.
FacilityEntry::FacilityEntry(UI_CALLBACK callback, const std::string& text, std::uint16_t id, std::int32_t lat, std::int32_t lon)
    : EntryButton(callback, BTF_NO_3D | BTF_DOUBLE_CLICK, 31, text, id, DBInstallationWindow::kFacility), latitude(lat), longitude(lon)
{
}

// The layout is a function static: built on the first call and valid until the program ends, so
// the returned reference does not go stale.
const EntryLayout& DBInstallationWindow::Table()
{
    static const EntryLayout table = MakeInstallationTable();
    return table;
}

DBInstallationWindow::DBInstallationWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)
    : DBTableWindow<DBInstallationWindow>(std::move(spec), std::move(reopen), std::move(discard))
{
    const DialogSpec& s = Spec();
    // Not sorted, because the order of these entries is the order the destructor writes back; the
    // annex list is only picked from and is sorted by text.
    m_facilities = NewList(1, 7, 32, 25, false, false, true);
    for (const dialog_list_member& m : s.lists[s.order[0].second]) {
        // A member without a position starts at offset 0, 0 and is written back with that
        // position.
        const ListMemberPosition at = m.position.value_or(ListMemberPosition{0, 0});
        m_facilities->AddObject(new FacilityEntry(ButtonHandler, m.text, static_cast<std::uint16_t>(m.id), at.latitude, at.longitude));
    }
    m_annex = NewList(73, 7, 32, 25, true, false, true);
    for (const dialog_list_member& m : s.lists[s.order[1].second])
        m_annex->AddObject(new EntryButton(ButtonHandler, BTF_NO_3D | BTF_DOUBLE_CLICK, 31, m.text, m.id, kAnnexFacility));
    AddObject(m_facilities);
    AddObject(m_annex);
    static const char* const prompts[3] = {"Degrees", "Minutes", "Seconds"};
    static const char* const ranges[3] = {"-180..180", "-60..60", "-60..60"};
    for (int k = 0; k < 6; ++k) {
        // The first three fields take rows 7 to 9 for latitude and the other three rows 11 to 13
        // for longitude; k = 4 is the longitude minutes on row 12.
        const int row = (k < 3 ? 7 : 11) + k % 3;
        int zero = 0;
        m_offset[k] = new UIW_INTEGER(55, row, 6, &zero, ranges[k % 3], 0x804, PositionFunction);
        AddObject(new UIW_PROMPT(37, row, prompts[k % 3], 0));
        AddObject(m_offset[k]);
    }
    BlankUnsetPositions();
}

void DBInstallationWindow::BlankUnsetPositions()
{
    // A position not set yet shows an empty degrees field and stays unless typed over.
    const DialogSpec& s = Spec();
    // Items 2 and 5 are the degrees of latitude and longitude. INT16_MIN marks an unset position
    // and lies outside the range of both fields, so it cannot be confused with a value in range.
    for (std::size_t item : {2u, 5u})
        if (s.numbers[s.order[item].second] == INT16_MIN)
            if (auto* field = dynamic_cast<UIW_STRING*>(Field(item)); field && field->Text() && *field->Text()) field->SetText(-1, "");
}

int DBInstallationWindow::HandleEvent(UI_EVENT& event)
{
    // The base class goes first; blanking before it would be undone by the formatting that the
    // event sets off.
    const int result = DBEntryWindow::HandleEvent(event);
    // Fields format their values again when the window is made on screen.
    if (event.type == UIEventCode::Create || event.type == UIEventCode::Initialize) BlankUnsetPositions();
    return result;
}

// This body runs before the base class destructors, while the fields and the facility list still
// exist to be read.
DBInstallationWindow::~DBInstallationWindow()
{
    if (Committing()) {
        // A degrees field left empty gives back the unset position it stood for.
        for (std::size_t item : {2u, 5u})
            if (auto* field = dynamic_cast<UIW_INTEGER*>(Field(item)); field && field->Text() && !*field->Text())
                field->SetText(-1, std::to_string(field->GetValue()).c_str());
        DialogSpec& s = MutableSpec();
        DialogList& list = s.lists[s.order[0].second];
        list.clear();
        for (UI_WINDOW_OBJECT* o = m_facilities->First(); o; o = UIW_WINDOW::Next(o)) {
            auto* entry = dynamic_cast<FacilityEntry*>(o);
            // Skips the placeholder, which has id 0, and anything in the list that is not a
            // facility. An installation showing only the placeholder therefore gives an empty
            // list.
            if (!entry || entry->Value() == 0) continue;
            dialog_list_member m;
            m.text = entry->GetText();
            m.id = entry->Value();
            m.position = ListMemberPosition{entry->latitude, entry->longitude};
            list.push_back(std::move(m));
        }
    }
    // Frees the last facility taken out of the list, which no longer has a parent to delete it;
    // with none removed this is a null pointer and does nothing.
    delete m_removed;
}

// With no facility chosen all six fields go back to zero.
void DBInstallationWindow::ShowOffset()
{
    const Dms lat = m_chosen ? DmsOf(m_chosen->latitude) : Dms{};
    const Dms lon = m_chosen ? DmsOf(m_chosen->longitude) : Dms{};
    int values[6] = {lat.degrees, lat.minutes, lat.seconds, lon.degrees, lon.minutes, lon.seconds};
    for (int k = 0; k < 6; ++k) m_offset[k]->SetValue(&values[k]);
}

// Reads all six fields whichever one changed, because the sign of any part applies to its whole
// coordinate. With no facility chosen, typed numbers go nowhere.
void DBInstallationWindow::TakeOffset()
{
    if (!m_chosen) return;
    int v[6];
    for (int k = 0; k < 6; ++k) v[k] = m_offset[k]->AcceptedValue();
    m_chosen->latitude = PositionOf({v[0], v[1], v[2]});
    m_chosen->longitude = PositionOf({v[3], v[4], v[5]});
}

// A static callback gets no window pointer, so it climbs from the field through its parents until
// it meets the installation window. The code is passed back unchanged.
int DBInstallationWindow::PositionFunction(UI_WINDOW_OBJECT* object, UI_EVENT&, int code)
{
    for (UI_WINDOW_OBJECT* o = object; o; o = o->parent)
        if (auto* w = dynamic_cast<DBInstallationWindow*>(o)) {
            w->TakeOffset();
            break;
        }
    return code;
}

// Handles the buttons of the two facility lists and leaves all others to the base class. An annex
// entry adds a new facility, even when the same one is already listed; a facility entry is chosen
// by code 1002 and taken out by code 1012.
int DBInstallationWindow::Act(UIW_BUTTON* button, int code)
{
    auto* entry = dynamic_cast<EntryButton*>(button);
    if (!entry || (button->value != kFacility && button->value != kAnnexFacility)) return DBEntryWindow::Act(button, code);
    if (button->value == kAnnexFacility) {
        if (code != 1002) return 0;
        // Collects the entries before anything is removed. A single entry with id 0 is the
        // placeholder and makes way for the first real facility. It can be deleted at once,
        // because m_chosen is never set to an entry with id 0.
        std::vector<UI_WINDOW_OBJECT*> held;
        for (UI_WINDOW_OBJECT* o = m_facilities->First(); o; o = UIW_WINDOW::Next(o))
            if (dynamic_cast<EntryButton*>(o)) held.push_back(o);
        if (held.size() == 1 && static_cast<EntryButton*>(held[0])->Value() == 0) {
            m_facilities->RemoveObject(held[0]);
            delete held[0];
        }
        // A new facility stands on the installation's position until moved.
        m_facilities->AddObject(new FacilityEntry(ButtonHandler, entry->GetText(), static_cast<std::uint16_t>(entry->Value()), 0, 0));
    } else if (auto* facility = dynamic_cast<FacilityEntry*>(entry)) {
        if (code == 1012) {
            // The placeholder itself cannot be taken out.
            if (facility->Value() == 0) return 0;
            m_facilities->RemoveObject(facility);
            delete m_removed;  // never the entry whose handler runs now
            // Deletion waits until the next removal or the window's end, because the handler of
            // this button is still running.
            m_removed = facility;
            // m_chosen must not go on pointing at an entry that has left the list; the ShowOffset
            // below then clears the fields.
            m_chosen = nullptr;
            bool empty = true;
            for (UI_WINDOW_OBJECT* o = m_facilities->First(); o && empty; o = UIW_WINDOW::Next(o)) empty = !dynamic_cast<EntryButton*>(o);
            // Puts the placeholder back once the last facility has gone. It has no callback, and
            // its id 0 keeps it out of the committed list.
            if (empty) m_facilities->AddObject(new FacilityEntry(nullptr, kPlaceholder, 0, 0, 0));
        } else if (code == 1002) {
            m_chosen = facility->Value() ? facility : nullptr;
        }
        ShowOffset();
    }
    // Redrawn only while the window is on screen.
    if (screenId) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        m_facilities->HandleEvent(redisplay);
    }
    return 0;
}

const EntryLayout& DBWarheadWindow::Table()
{
    static const EntryLayout table = MakeWarheadTable();
    return table;
}

// Splits the one kind list of the specification over three lists on screen, while m_kinds keeps
// all entries in the specification's order so that the destructor can write their states back by
// index.
DBWarheadWindow::DBWarheadWindow(std::unique_ptr<DialogSpec> spec, Hook reopen, std::function<void()> discard)
    : DBTableWindow<DBWarheadWindow>(std::move(spec), std::move(reopen), std::move(discard))
{
    const DialogSpec& s = Spec();
    m_kindLists[0] = NewList(1, 8, 32, 12, false, false, true);
    m_kindLists[1] = NewList(37, 8, 32, 12, false, true, true);
    m_kindLists[2] = NewList(1, 21, 32, 12, false, true, true);
    for (const dialog_list_member& m : s.lists[s.order[0].second]) {
        const int which = KindListOf(m.id);
        // Types are radio buttons, as a warhead has one type; modifiers and gun classes are check
        // boxes and can be combined.
        const std::uint16_t flags = which == 0 ? (BTF_NO_3D | BTF_RADIO_BUTTON) : (BTF_NO_3D | BTF_CHECK_BOX);
        auto* entry = new EntryButton(ButtonHandler, flags, 31, m.text, m.id, kKindEntry);
        if (m.Selected()) entry->statusFlags |= WOS_SELECTED;
        m_kindLists[which]->AddObject(entry);
        m_kinds.push_back(entry);
    }
    for (UIW_VT_LIST* list : m_kindLists) AddObject(list);
    const int codes[2] = {kSensorEntry, kWeaponEntry};
    // Both payload lists are filled now, but at most one payload list is attached to the window at
    // a time; the others wait outside it.
    for (int k = 0; k < 2; ++k) {
        m_payloads[k] = NewList(73, 8, 32, 24, true, false, true);
        for (const dialog_list_member& m : s.lists[s.order[static_cast<std::size_t>(1 + k)].second])
            m_payloads[k]->AddObject(new EntryButton(ButtonHandler, BTF_NO_3D | BTF_DOUBLE_CLICK, 31, m.text, m.id, codes[k]));
    }
    m_payloads[2] = NewList(73, 8, 32, 24, false, false, false);
    m_payloads[2]->AddObject(new EntryButton(nullptr, BTF_NO_3D | BTF_DOUBLE_CLICK, 32, kPlaceholder, 0, 0));
    // As the record stands: its payload list, the Capacity field as it is.
    m_payload = PayloadOfKinds();
    // Attached directly and not through ShowPayload, which would set the Capacity field to zero
    // and lose the record's stored reference.
    if (UIW_VT_LIST* shown = PayloadList()) AddObject(shown);
}

// The last selected entry in the specification's order decides. Kind 1 gives the sensor list, kind
// 2 the weapon list and any other kind the placeholder list; None comes back only when nothing is
// selected.
DBWarheadWindow::Payload DBWarheadWindow::PayloadOfKinds() const
{
    Payload payload = Payload::None;
    for (const EntryButton* e : m_kinds)
        if (e->statusFlags & WOS_SELECTED) payload = e->Value() == 1 ? Payload::Sensor : e->Value() == 2 ? Payload::Weapon : Payload::Other;
    return payload;
}

// Returns null for Payload::None, so callers test the result before using it.
UIW_VT_LIST* DBWarheadWindow::PayloadList() const
{
    switch (m_payload) {
    case Payload::Sensor: return m_payloads[0];
    case Payload::Weapon: return m_payloads[1];
    case Payload::Other: return m_payloads[2];
    default: return nullptr;
    }
}

void DBWarheadWindow::ShowPayload(Payload payload)
{
    // The Capacity field starts over only when the payload changes: a click on a kind of the same
    // payload keeps the reference it holds.
    if (payload == m_payload) return;
    // Has to come before m_payload changes, because PayloadList finds the old list through it.
    if (UIW_VT_LIST* old = PayloadList()) RemoveObject(old);
    m_payload = payload;
    if (auto* capacity = dynamic_cast<UIW_INTEGER*>(Field(3))) {
        int zero = 0;
        capacity->SetValue(&zero);
        // With a sensor or weapon payload the field holds the id picked from the list, so it
        // cannot be typed into; for other payloads it is an ordinary number field.
        if (payload == Payload::Sensor || payload == Payload::Weapon)
            capacity->objectFlags |= WOF_NON_SELECTABLE;
        else
            capacity->objectFlags &= static_cast<std::uint16_t>(~WOF_NON_SELECTABLE);
    }
    if (UIW_VT_LIST* now = PayloadList()) {
        AddObject(now);
        // A list added to a window already on screen has missed the window's own Initialize and
        // Create events, so it is sent them here.
        if (screenId) {
            UI_EVENT init(UIEventCode::Initialize), create(UIEventCode::Create);
            now->HandleEvent(init);
            now->HandleEvent(create);
        }
    }
    if (screenId) {
        UI_EVENT redisplay(UIEventCode::Redisplay);
        HandleEvent(redisplay);
    }
}

int DBWarheadWindow::Act(UIW_BUTTON* button, int code)
{
    auto* entry = dynamic_cast<EntryButton*>(button);
    // Only kind and payload entries are handled here; every other button goes to the base class.
    if (!entry || (button->value != kKindEntry && button->value != kSensorEntry && button->value != kWeaponEntry))
        return DBEntryWindow::Act(button, code);
    if (code != 1002) return 0;
    if (button->value == kKindEntry) {
        UI_EVENT none;
        // The parent list tells the two behaviours apart: a type replaces the one picked before,
        // while a modifier or gun class is switched by itself.
        if (entry->parent == m_kindLists[0])
            PickOneEntry(entry, none, 1002);
        else
            ToggleEntry(entry, none, 1002);
        // Must follow the change of selection, since the payload is worked out from the selected
        // entries.
        ShowPayload(PayloadOfKinds());
        return 0;
    }
    if (auto* capacity = dynamic_cast<UIW_INTEGER*>(Field(3))) {
        // A click on a payload entry puts that record's id into the Capacity field, which is how
        // the reference reaches the specification.
        int id = static_cast<int>(entry->Value());
        capacity->SetValue(&id);
    }
    return 0;
}

DBWarheadWindow::~DBWarheadWindow()
{
    if (Committing()) {
        DialogSpec& s = MutableSpec();
        DialogList& kinds = s.lists[s.order[0].second];
        // Relies on m_kinds having been filled in the order of this list; the double limit keeps
        // the loop inside both.
        for (std::size_t k = 0; k < kinds.size() && k < m_kinds.size(); ++k)
            kinds[k].state = (m_kinds[k]->statusFlags & WOS_SELECTED) ? 1 : 0;
    }
    // The attached payload list is taken out first so that the window does not delete it as a
    // child; then all three are deleted here, attached or not.
    if (UIW_VT_LIST* shown = PayloadList()) RemoveObject(shown);
    for (UIW_VT_LIST* list : m_payloads) delete list;
}

const EntryLayout& DBLoadoutWindow::Table()
{
    static const EntryLayout table = MakeLoadoutTable();
    return table;
}

// Keeps one table per variant, since the captions differ and windows of both kinds can be open
// together.
const EntryLayout& DBMountWindow::Table(bool magazine)
{
    static const EntryLayout mount = MakeMountTable(false);
    static const EntryLayout magazines = MakeMountTable(true);
    return magazine ? magazines : mount;
}

// The specification is checked against the layout of the same variant before a window exists; when
// it does not fit, the caller gets null.
DBMountWindow* DBMountWindow::Create(std::unique_ptr<DialogSpec> spec, bool magazine, Hook reopen, std::function<void()> discard)
{
    if (!Accepts(spec, Table(magazine), discard)) return nullptr;
    return new DBMountWindow(std::move(spec), magazine, std::move(reopen), std::move(discard));
}

DBMountWindow::DBMountWindow(std::unique_ptr<DialogSpec> spec, bool magazine, Hook reopen, std::function<void()> discard)
    : DBEntryWindow(std::move(spec), Table(magazine), std::move(reopen), std::move(discard)), m_magazine(magazine)
{
}

// Filling this table takes nested loops over 67 items and their headings, so it pays to do it
// once.
const EntryLayout& DBPropulsionWindow::Table()
{
    static const EntryLayout table = MakePropulsionTable();
    return table;
}

const EntryLayout& DBAirFacilityWindow::Table()
{
    static const EntryLayout table = MakeAirFacilityTable();
    return table;
}

const EntryLayout& DBCommWindow::Table()
{
    static const EntryLayout table = MakeCommTable();
    return table;
}

const EntryLayout& DBSensorWindow::Table()
{
    static const EntryLayout table = MakeSensorTable();
    return table;
}

const EntryLayout& DBWeaponRecWindow::Table()
{
    static const EntryLayout table = MakeWeaponRecTable();
    return table;
}

/*
 * Holds the field tables and detailed-signature settings for the ship, sub, plane, facility and
 * weapon windows. Each Make function builds an EntryLayout once, and the frame pairs its items by
 * position with those of the dialog specification, so categories, arc item, keyboard order and the
 * signature settings all refer to fields by bare index. Inserting or moving one item therefore
 * means renumbering every later index in the same table and in the matching Signature().
 * DBEquipmentWindow adds the detailed-signature buttons to the frame, ties the signature editor to
 * &Ok and &Cancel, and builds signature requests from what the fields currently show.
 */
#include "editor/database/EquipmentWindows.h"

#include "gameui/InterfaceSetup.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"
#include "Arena/ProgramSettings.h"

namespace {
using K = EntryItem;

// The left column's standard row: prompt at column 1, field at column 19. The width of 8 cells
// ends a field at column 26.
EntryFieldSpec Number(K kind, const char* prompt, int row, const char* range, int width = 8)
{
    return {kind, prompt, 1, row, 19, row, width, 1, range};
}

/// A field with its prompt 18 columns to the left.
EntryFieldSpec At(K kind, const char* prompt, int column, int row, const char* range, int width = 8)
{
    return {kind, prompt, column - 18, row, column, row, width, 1, range};
}

// The length counts the terminator, so 5 admits four characters and 32 admits thirty-one. There is
// no range text, since that belongs to numbers.
EntryFieldSpec Text(const char* prompt, int row, int width, int maxLength) { return {K::Text, prompt, 1, row, 19, row, width, 1, nullptr, maxLength}; }

// The row given is the prompt's; the list starts one row below it. With row 7 and height 5 the
// prompt is on row 7 and the list takes rows 8 to 12, which matters when fitting anything
// underneath.
EntryFieldSpec List(K kind, const char* prompt, int column, int row, int width, int height)
{
    return {kind, prompt, column, row, column, row + 1, width, height};
}

// Previous and next use the same constant, so only position tells them apart. They have to stay
// the last two items of every table.
const EntryFieldSpec kNeighbour{K::Neighbour};
// Current, annex and arc items carry no position of their own: the place comes from the layout's
// shared area (pairRow, pairHeight and the three column and width pairs).
const EntryFieldSpec kCurrent{K::Current};
const EntryFieldSpec kAnnex{K::Annex};
const EntryFieldSpec kArcs{K::Arcs};
// Leaves out -32768, which a Signed16 item could otherwise show. The sub's Max Depth borrows the
// same range.
constexpr const char* kSignature = "-32767..32767";

/// One signature row: the prompt, then the front, side and rear fields.
void SignatureRow(std::vector<EntryFieldSpec>& items, const char* prompt, int row)
{
    // Each row adds exactly three items, front, side, rear, so a field's index is the block's
    // start plus 3 times the row plus the aspect. In the ship table the block starts at 9, which
    // puts Visual (row 2) side (1) at 9 + 6 + 1 = 16.
    items.push_back({K::Signed16, prompt, 1, row, 19, row, 8, 1, kSignature});
    items.push_back({K::Signed16, nullptr, 0, 0, 37, row, 8, 1, kSignature});
    items.push_back({K::Signed16, nullptr, 0, 0, 55, row, 8, 1, kSignature});
}

// The columns 19, 37 and 55 repeat those of SignatureRow and must change together with them. It
// appends, so headings already in the layout stay.
void SignatureHeadings(EntryLayout& t, int row)
{
    t.headings.push_back({"Signatures", 1, row});
    t.headings.push_back({"Front Aspect", 19, row});
    t.headings.push_back({"Side Aspect", 37, row});
    t.headings.push_back({"Rear Aspect", 55, row});
}

/// Keyboard order: the given items first, then every other field in item order.
std::vector<std::size_t> OrderStartingWith(std::initializer_list<std::size_t> first, std::size_t count)
{
    // For {2, 0} and a count of 4 the result is 2, 0, 1, 3. A given index must be below the count,
    // as it is used on the marker vector unchecked, and an index given twice would stay in the
    // order twice.
    std::vector<std::size_t> order(first);
    std::vector<bool> taken(count, false);
    for (std::size_t i : order) taken[i] = true;
    // Hidden, list and neighbour items are appended like the others, so the result names each item
    // of the table. This is why callers ask for the order only after their last item is in.
    for (std::size_t i = 0; i < count; ++i)
        if (!taken[i]) order.push_back(i);
    return order;
}

// Item order is what ties a field to its value. The frame compares only kinds and count with the
// specification, so two swapped Unsigned16 rows would still be accepted and each would be read
// back into the other's item. Screen position is independent of this order.
EntryLayout MakeShipTable()
{
    EntryLayout t;
    t.caption = "Ship Annex Entry";
    t.items = {
        // Ship Type wide enough for "Surface Combatant"; the armour lists move over for it.
        List(K::OneChoice, "Ship Type", 37, 3, 21, 6),  // the list one row lower than its prompt's next
        Text("Type", 0, 7, 5),
        List(K::OneChoice, "General Armor", 58, 1, 15, 5),
        List(K::OneChoice, "Engineering Armor", 58, 7, 15, 5),
        List(K::OneChoice, "Bridge Armor", 76, 1, 15, 5),
        List(K::OneChoice, "Sensor Armor", 76, 7, 15, 5),
        Number(K::Unsigned16, "Orig DP", 3, "0..65535"),
        kCurrent, kAnnex,  // air facilities
    };
    static const char* const signatures[5] = {"Pass Sonar", "Act Sonar", "Visual", "Thermal", "Radar"};
    // Items 9 to 23, on screen rows 18 to 22. DBShipWindow::Signature() places its buttons on the
    // same rows.
    for (int s = 0; s < 5; ++s) SignatureRow(t.items, signatures[s], 18 + s);
    // Items 24 to 35, two for each category in the order named here: propulsion 24 and 25, sensors
    // 26 and 27, mounts 28 and 29, and so on. The categories below pick them by these numbers, in
    // a different order.
    for (int k = 0; k < 6; ++k) {  // propulsion, sensors, mounts, comms, fuel, magazines
        t.items.push_back(kCurrent);
        t.items.push_back(kAnnex);
    }
    // Begins at item 36, so Name is 47, Model Number 48 and the arc list 55. The first two numbers
    // are repeated in DBShipWindow::Signature().
    const std::vector<EntryFieldSpec> rest = {
        Number(K::Unsigned16, "Length", 4, "0..65535"),
        Number(K::Big, "Displacement", 5, "0..4000000"),
        Number(K::Unsigned16, "Crew", 6, "0..65535"),
        // Wide enough for their longest captions; the second's three rows need no scroll bar.
        List(K::Check, "Ship Flags 1", 91, 1, 35, 9),
        List(K::Check, "Ship Flags 2", 91, 12, 35, 9),
        Number(K::Unsigned16, "Max Sea State", 7, "0..9"),
        Number(K::Unsigned16, "Fuel Xfer Rate", 8, "0..255"),
        Number(K::Unsigned16, "Troop Capacity", 9, "0..65535"),
        // A 32-bit member: a number item would wrap 100000.
        Number(K::Big, "Cargo Capacity", 10, "0..4000000"),
        Number(K::Unsigned16, "Text Index", 11, "0..65535"),
        Number(K::Unsigned16, "Picture Index", 12, "0..65535"),
        Text("Name", 1, 34, 32),
        Text("Model Number", 2, 34, 32),
        Number(K::Unsigned16, "Air Threat", 13, "0..255"),
        Number(K::Unsigned16, "Surface Threat", 14, "0..255"),
        Number(K::Unsigned16, "Sub Threat", 15, "0..255"),
        Number(K::Unsigned16, "Strike Threat", 16, "0..255"),
        At(K::Unsigned16, "Missile Defense", 55, 15, "0..255"),
        At(K::Big, "Data Version", 91, 0, "0..2000000"),
        kArcs,
        kNeighbour,
        kNeighbour,
    };
    t.items.insert(t.items.end(), rest.begin(), rest.end());
    t.items[0].row = 5;  // "Ship Type" stands on row 3, its list from row 5
    SignatureHeadings(t, 17);
    // Each entry gives caption, column, the codes of button, current list and annex list, the two
    // item indices, and whether arcs apply. Mounts stand first because the frame starts with
    // category 0 on show. Codes must differ within one window, as the frame finds the category of
    // a clicked entry by its code.
    t.categories = {
        {"Mo&unt", 1, 1011, 1001, 1002, 28, 29, true},       {"Ma&gazine", 19, 1022, 1020, 1021, 34, 35, false},
        {"P&ropulsion", 37, 1012, 1003, 1004, 24, 25, false}, {"&Sensor", 55, 1013, 1005, 1006, 26, 27, true},
        {"Co&mm", 73, 1014, 1007, 1008, 30, 31, false},      {"&Fuel", 91, 1015, 1009, 1010, 32, 33, false},
        {"&Air Facility", 110, 1016, 1017, 1018, 7, 8, false},
    };
    t.arcItem = 55;
    t.arcCode = 1019;
    t.categoryRow = 24;
    // The lists take rows 25 to 32, one row clear of the &Ok row at 34. A change to pairRow or
    // pairHeight has to keep that sum below 34.
    t.pairRow = 25;
    t.pairHeight = 8;
    // Follows the left column down the screen: Type, Name and Model Number on rows 0 to 2, Orig DP
    // on row 3, Length on row 4 and so on to the threats, then Missile Defense. The remaining
    // fields follow in item order.
    t.displayOrder = OrderStartingWith({1, 47, 48, 6, 36, 37, 38, 41, 42, 43, 44, 45, 46, 49, 50, 51, 52, 53}, t.items.size());
    return t;
}

// Here the signatures are not one block: Original DP is item 8, between the sonar rows (2 to 7)
// and the visual, thermal and radar rows (9 to 17). The category pairs start at 18 and the fields
// after them at 30.
EntryLayout MakeSubTable()
{
    EntryLayout t;
    t.caption = "Sub Annex Entry";
    t.items = {Text("Type", 0, 7, 5), Number(K::Signed16, "Max Depth", 3, kSignature)};
    SignatureRow(t.items, "Pass Sonar", 13);
    SignatureRow(t.items, "Act Sonar", 14);
    // Stands between signature rows in the item order although it is drawn up on row 4. Grouping
    // it with the other plain numbers would shift the nine signature items that follow.
    t.items.push_back(Number(K::Unsigned16, "Original DP", 4, "0..65535"));
    SignatureRow(t.items, "Visual", 15);
    SignatureRow(t.items, "Thermal", 16);
    SignatureRow(t.items, "Radar", 17);
    for (int k = 0; k < 6; ++k) {  // propulsion, sensors, mounts, magazines, comms, fuel
        t.items.push_back(kCurrent);
        t.items.push_back(kAnnex);
    }
    const std::vector<EntryFieldSpec> rest = {
        Number(K::Unsigned16, "Length", 5, "0..65535"),
        // A 32-bit member like the ship's.
        Number(K::Big, "Displacement", 6, "0..4000000"),
        Number(K::Unsigned16, "Crew", 7, "0..65535"),
        Number(K::Unsigned16, "Text Index", 8, "0..65535"),
        Number(K::Unsigned16, "Pic Index", 9, "0..65535"),
        List(K::Check, "Sub Flags", 73, 1, 32, 7),
        Text("Name", 1, 34, 32),
        Text("Model Number", 2, 34, 32),
        At(K::Unsigned16, "Air Threat", 55, 3, "0..255"),
        At(K::Unsigned16, "Surface Threat", 55, 4, "0..255"),
        At(K::Unsigned16, "Sub Threat", 55, 5, "0..255"),
        At(K::Unsigned16, "Strike Threat", 55, 6, "0..255"),
        At(K::Big, "Version Number", 91, 0, "0..4000000"),
        kArcs,
        kNeighbour,
        kNeighbour,
    };
    t.items.insert(t.items.end(), rest.begin(), rest.end());
    SignatureHeadings(t, 12);
    // The magazines' annex list uses code 1019, the layout's default for the arc list, so the arc
    // code is set to 1016 below. Leaving the default would give two lists the same code.
    t.categories = {
        {"Mo&unt", 1, 1011, 1001, 1002, 22, 23, true},        {"P&ropulsion", 19, 1012, 1003, 1004, 18, 19, false},
        {"&Sensor", 37, 1013, 1005, 1006, 20, 21, true},      {"Co&mm", 55, 1014, 1007, 1008, 26, 27, false},
        {"&Fuel", 73, 1015, 1009, 1010, 28, 29, false},       {"M&agazines", 91, 1017, 1018, 1019, 24, 25, false},
    };
    t.arcItem = 43;
    t.arcCode = 1016;
    t.categoryRow = 19;
    t.pairRow = 21;
    t.pairHeight = 10;
    // Reads across the screen row by row: Type and Version Number on row 0, Name and Sub Flags on
    // row 1, Model Number on row 2, then Max Depth beside Air Threat on row 3, and so on.
    t.displayOrder = OrderStartingWith({0, 42, 36, 35, 37, 1, 38, 8, 39, 30, 40, 31, 41, 32, 33, 34}, t.items.size());
    return t;
}

// Signatures are items 1 to 9, the category pairs 10 to 21, and the remaining fields start at 22.
// There are no sonar rows.
EntryLayout MakePlaneTable()
{
    EntryLayout t;
    t.caption = "Plane Annex Entry";
    t.items = {Text("Type : ", 0, 7, 5)};
    SignatureRow(t.items, "Visual", 7);
    SignatureRow(t.items, "Thermal", 8);
    SignatureRow(t.items, "Radar", 9);
    for (int k = 0; k < 6; ++k) {  // propulsion, sensors, mounts, loadouts, comms, fuel
        t.items.push_back(kCurrent);
        t.items.push_back(kAnnex);
    }
    const std::vector<EntryFieldSpec> rest = {
        Number(K::Unsigned16, "Length", 10, "0..65535"),
        Number(K::Unsigned16, "Span", 11, "0..65535"),
        Number(K::Big, "Weight", 12, "0..1000000", 12),
        Number(K::Unsigned16, "Crew", 13, "0..255"),
        Number(K::Unsigned16, "Unloaded DATA", 14, "0..100"),
        Number(K::Unsigned16, "Loaded DATA", 15, "0..50"),
        List(K::Check, "Plane Flags", 73, 1, 32, 8),
        Number(K::Unsigned16, "Climb Rate", 16, "0..32767"),
        At(K::Unsigned16, "Text Index", 55, 10, "0..65535"),
        At(K::Unsigned16, "Pic Index", 55, 11, "0..65535"),
        Text("Name : ", 1, 34, 32),
        Text("Model Number :", 2, 34, 32),
        At(K::Unsigned16, "Air Threat", 55, 12, "0..255"),
        At(K::Unsigned16, "Surface Threat", 55, 13, "0..255"),
        At(K::Unsigned16, "Sub Threat", 55, 14, "0..255"),
        At(K::Unsigned16, "Strike Threat", 55, 15, "0..255"),
        At(K::Big, "Version Number", 91, 0, "0..4000000"),
        kArcs,
        kNeighbour,
        kNeighbour,
    };
    t.items.insert(t.items.end(), rest.begin(), rest.end());
    SignatureHeadings(t, 6);
    // The mounts' annex list takes code 1019 here, so the arc list moves to 1011, which no button
    // or list of this table uses.
    t.categories = {
        {"Mo&unt", 1, 1012, 1018, 1019, 14, 15, true},        {"P&ropulsion", 19, 1013, 1003, 1004, 10, 11, false},
        {"&Sensor", 37, 1014, 1005, 1006, 12, 13, true},      {"Co&mm", 55, 1015, 1007, 1008, 18, 19, false},
        {"&Fuel", 73, 1016, 1009, 1010, 20, 21, false},       {"&Loadout", 91, 1017, 1001, 1002, 16, 17, false},
    };
    t.arcItem = 39;
    t.arcCode = 1011;
    t.categoryRow = 18;
    t.pairRow = 20;
    t.pairHeight = 13;
    // Only the top rows need naming: Type, Version Number, Name, Plane Flags, Model Number. Item
    // order already serves for the rest.
    t.displayOrder = OrderStartingWith({0, 38, 32, 28, 33}, t.items.size());
    return t;
}

// Unlike the other tables, the category pairs (2 to 13) come before the signatures (14 to 22). The
// remaining fields start at 23, which makes Name item 25, and there is no Model Number.
EntryLayout MakeFacilityTable()
{
    EntryLayout t;
    t.caption = "Facility Annex Entry";
    // Sensor armour comes before general armour in the item order.
    t.items = {List(K::OneChoice, "Sensor Armor", 1, 7, 16, 5), List(K::OneChoice, "General Armor", 19, 7, 16, 5)};
    for (int k = 0; k < 6; ++k) {  // air facilities, sensors, mounts, comms, magazines, fuel
        t.items.push_back(kCurrent);
        t.items.push_back(kAnnex);
    }
    SignatureRow(t.items, "Visual", 3);
    SignatureRow(t.items, "Thermal", 4);
    SignatureRow(t.items, "Radar", 5);
    const std::vector<EntryFieldSpec> rest = {
        List(K::Check, "Facility Flags", 73, 6, 32, 6),
        At(K::Unsigned16, "Text Index", 55, 6, "0..65535"),
        Text("Name : ", 1, 34, 32),
        At(K::Unsigned16, "Damage Points", 55, 7, "0..65535"),
        At(K::Unsigned16, "Mast Height", 55, 8, "0..65535"),
        At(K::Unsigned16, "Air Threat", 55, 9, "0..255"),
        At(K::Unsigned16, "Surface Threat", 55, 10, "0..255"),
        At(K::Unsigned16, "Sub Threat", 55, 11, "0..255"),
        At(K::Unsigned16, "Strike Threat", 55, 12, "0..255"),
        At(K::Unsigned16, "Missile Defense", 55, 13, "0..255"),
        At(K::Big, "Version Number", 91, 0, "0..4000000"),
        kArcs,
        kNeighbour,
        kNeighbour,
    };
    t.items.insert(t.items.end(), rest.begin(), rest.end());
    // Both armour lists are the first two items, so this has to be adjusted if anything is put
    // ahead of them.
    t.items[0].scrollBar = t.items[1].scrollBar = false;
    SignatureHeadings(t, 2);
    // Over the shared area's three lists.
    t.headings.push_back({"Current Equipment List", t.currentColumn, 18});
    t.headings.push_back({"Current Equipment Arc", t.arcColumn, 18});
    t.headings.push_back({"Equipment Annex List", t.annexColumn, 18});
    // The sensor pair is on show first.
    t.categories = {
        {"&Sensor", 73, 1013, 1005, 1006, 4, 5, true},        {"&Air Facility", 1, 1016, 1017, 1018, 2, 3, false},
        {"Co&mm", 19, 1014, 1007, 1008, 8, 9, false},         {"&Fuel", 37, 1015, 1009, 1010, 12, 13, false},
        {"Mo&unt", 55, 1011, 1001, 1002, 6, 7, true},         {"Ma&gazine", 91, 1022, 1020, 1021, 10, 11, false},
    };
    t.arcItem = 34;
    t.arcCode = 1019;
    t.categoryRow = 17;
    t.pairRow = 19;
    t.pairHeight = 14;
    // Version Number and Name come first, then the nine signature fields, and Text Index (24)
    // before Facility Flags (23), the reverse of their item order.
    t.displayOrder = OrderStartingWith({33, 25, 14, 15, 16, 17, 18, 19, 20, 21, 22, 24, 23, 0, 1}, t.items.size());
    return t;
}
// The category pairs lie in three places: payload at 2 and 3, four pairs at 19 to 26 after the
// signatures, and directors at 51 and 52 among the later fields. The two items without a field, 56
// and 57, still count, so everything after them is numbered with them included.
EntryLayout MakeWeaponTable()
{
    EntryLayout t;
    t.caption = "Weapon Annex Entry";
    constexpr const char* altitudes = "-1000000..100000000";
    t.items = {List(K::Check, "Legal Targets", 91, 13, 32, 6), List(K::OneChoice, "Weapon Type", 73, 6, 18, 13), kCurrent, kAnnex};
    static const char* const signatures[5] = {"Pass Sonar", "Act Sonar", "Visual", "Thermal", "Radar"};
    for (int s = 0; s < 5; ++s) SignatureRow(t.items, signatures[s], 15 + s);
    for (int k = 0; k < 4; ++k) {  // propulsion, sensors, comms, fuel
        t.items.push_back(kCurrent);
        t.items.push_back(kAnnex);
    }
    const std::vector<EntryFieldSpec> rest = {
        Number(K::Unsigned16, "Length", 3, "0..65535"),
        Number(K::Unsigned16, "Span", 4, "0..65535"),
        Number(K::Unsigned16, "Weight", 5, "0..65535"),
        Number(K::Unsigned16, "Text Index", 6, "0..65535"),
        // 8-bit members: the fields take what they hold.
        Number(K::Unsigned16, "Terminal Trj", 8, "0..255"),
        Number(K::Real, "Cruise Altitude", 9, altitudes),
        Number(K::Unsigned16, "Waypoints", 12, "0..255"),
        {K::Unsigned16, "Surface %Hit", 37, 3, 55, 3, 8, 1, "0..100"},
        {K::Unsigned16, nullptr, 0, 0, 73, 3, 8, 1, "0..100"},
        {K::Signed16, "ATA Rating", 37, 4, 55, 4, 8, 1, "-120..120"},
        {K::Signed16, nullptr, 0, 0, 73, 4, 8, 1, "-120..120"},
        At(K::Unsigned16, "Max Launch Spd", 55, 5, "0..65535"),
        At(K::Unsigned16, "Min Launch Spd", 55, 6, "0..65535"),
        // A 32-bit member like the ship's displacement.
        At(K::Big, "Max Launch Rng", 55, 7, "0..4000000"),
        At(K::Unsigned16, "Min Launch Rng", 55, 8, "0..65535"),
        At(K::Real, "Max Launch Alt", 55, 9, altitudes),
        At(K::Real, "Min Launch Alt", 55, 10, altitudes),
        Number(K::Unsigned16, "Snap Up/Down", 11, "0..255"),
        Text("Name", 1, 34, 32),
        Text("Model Number", 2, 34, 32),
        At(K::Unsigned16, "Air Threat", 109, 2, "0..255"),
        At(K::Unsigned16, "Surface Threat", 109, 3, "0..255"),
        At(K::Unsigned16, "Sub Threat", 109, 4, "0..255"),
        At(K::Unsigned16, "Strike Threat", 109, 5, "0..255"),
        kCurrent,
        kAnnex,  // directors
        List(K::Check, "Weapon Flags", 91, 6, 32, 6),
        Number(K::Unsigned16, "Climb Rate", 10, "0..65535"),
        Number(K::Unsigned16, "Animation Index", 7, "0..65535"),
        {K::Hidden},        // the second weapon
        {K::HiddenNumber},  // the spare byte
        At(K::Real, "Max Target Alt", 55, 11, altitudes),
        At(K::Real, "Min Target Alt", 55, 12, altitudes),
        At(K::Unsigned16, "Max Target Spd", 55, 13, "0..65535"),
        At(K::Big, "VersionNumber", 109, 1, "0..4000000"),
        kArcs,
        kNeighbour,
        kNeighbour,
    };
    t.items.insert(t.items.end(), rest.begin(), rest.end());
    // An assignment, so it must come before SignatureHeadings, which appends; the other way round
    // the signature captions would be lost. These two captions stand over the paired fields at
    // columns 55 and 73, Surface %Hit and ATA Rating.
    t.headings = {{"Near (<1/2 Range)", 55, 2}, {"Far (>1/2 Range)", 73, 2}};
    SignatureHeadings(t, 14);
    // The directors' button has code 1019 in this window, hence the arc list's 1016 below. Only
    // sensors carry arcs here.
    t.categories = {
        {"P&ayload", 1, 1011, 1001, 1002, 2, 3, false},      {"P&ropulsion", 19, 1012, 1003, 1004, 19, 20, false},
        {"&Sensor", 37, 1013, 1005, 1006, 21, 22, true},     {"Co&mm", 55, 1014, 1007, 1008, 23, 24, false},
        {"&Fuel", 73, 1015, 1009, 1010, 25, 26, false},      {"&Directors", 91, 1019, 1017, 1018, 51, 52, false},
    };
    t.arcItem = 62;
    t.arcCode = 1016;
    t.categoryRow = 21;
    t.pairRow = 23;
    t.pairHeight = 10;
    // Goes across each screen row before the next: row 3 is Length, both Surface %Hit fields and
    // Surface Threat (27, 34, 35, 48). Legal Targets, item 0, is named last so that it does not
    // fall in ahead of these.
    t.displayOrder = OrderStartingWith({45, 61, 46, 47, 27, 34, 35, 48, 28, 36, 37, 49, 29, 38, 50, 30, 39, 1, 53, 55, 40, 31, 41, 32, 42,
                                        54, 43, 44, 58, 33, 59, 60, 0},
                                       t.items.size());
    return t;
}
}  // namespace

// Adds the buttons of the signature settings on top of what the frame sets up. They belong to no
// item, so they take no part in the specification's item count or in reading back.
DBEquipmentWindow::DBEquipmentWindow(std::unique_ptr<DialogSpec> spec, const EntryLayout& layout, const SignatureButtons& signature, Hook reopen,
                                     std::function<void()> discard)
    : DBEntryWindow(std::move(spec), layout, std::move(reopen), std::move(discard)), m_signature(signature)
{
    // Without the extension the window works as a plain entry window: m_detailed stays empty and
    // DetailedButton() returns null for every kind.
    if (!Program().signatureExtensionLoaded) return;
    for (const SignatureButtons::Row& r : m_signature.rows) {
        auto* b = new DetailedSignatureButton(m_signature.column, r.row, m_signature.width, r.text, r.kind);
        // Kept beside the window's own object list so that DetailedButton() can find a button by
        // its kind.
        m_detailed.push_back(b);
        AddObject(b);
    }
}

// Lets the frame act first, then does the signature side of the same click. The frame's result is
// returned unchanged.
int DBEquipmentWindow::Act(UIW_BUTTON* button, int code)
{
    // Copied before the frame acts, so the test below does not have to touch the button again
    // afterwards.
    const int value = button->value;
    const int result = DBEntryWindow::Act(button, code);
    // &Previous and &Next (8 and 7) do not pass this test, so moving to a neighbour does not close
    // the signature editor here. The server request is dropped only for windows whose settings ask
    // for it.
    if (value == kOk || value == kCancel) {
        CloseSignatureEditorWindow();
        if (m_signature.dropsServerOnClose) DetailedSignature_RequestServer::Destroy();
    }
    // Applies to every button value, not just the closing ones. It is skipped when there is no
    // window manager or the window has no screenId.
    if (m_signature.toFrontAfterCode)
        if (UI_WINDOW_MANAGER* windows = Kit().windowManager; windows && screenId) windows->AddWindow(this);
    return result;
}

// Takes the name from the fields rather than the record, so edits not yet committed already show
// in the label.
SignatureRequest DBEquipmentWindow::SignatureRequestOf(std::uint32_t kind) const
{
    // An item that is missing or is not a string field gives an empty text instead of failing.
    auto textOf = [this](std::size_t item) -> std::string {
        auto* field = dynamic_cast<UIW_STRING*>(Field(item));
        return field ? field->Text() : std::string();
    };
    std::string label = textOf(m_signature.nameItem);
    // With model "M1" and name "Alpha" the label is "M1 - Alpha". An empty model field still
    // leaves the separator, giving " - Alpha"; only the index -1 leaves the model part out.
    if (m_signature.modelItem != static_cast<std::size_t>(-1)) label = textOf(m_signature.modelItem) + " - " + label;
    return {label, m_signature.letter, static_cast<std::uint16_t>(Spec().data), kind};
}

// Null also when the window has no row for the kind: the plane and facility windows have kinds 1
// to 3 only, so 4 and 5 find nothing there.
DetailedSignatureButton* DBEquipmentWindow::DetailedButton(std::uint32_t kind) const
{
    for (DetailedSignatureButton* b : m_detailed)
        if (b->Kind() == kind) return b;
    return nullptr;
}

// Built on the first call and shared by every later one, so the reference stays valid for the rest
// of the run. The other Table() and Signature() functions work the same way.
const EntryLayout& DBShipWindow::Table()
{
    static const EntryLayout t = MakeShipTable();
    return t;
}

const SignatureButtons& DBShipWindow::Signature()
{
    // In order: the letter, the name and model items, the buttons' column and width, then for each
    // button its screen row, kind and caption. Kinds do not follow the rows: row 18 is Pass Sonar
    // with kind 4, row 22 is Radar with kind 1. Rows must match those in MakeShipTable.
    static const SignatureButtons s{'S', 47, 48, 73, 10,
                                    {{18, 4, "Detailed"}, {19, 5, "Detailed"}, {20, 2, "Detailed"}, {21, 3, "Detailed"}, {22, 1, "Detailed"}},
                                    true, true, false};
    return s;
}

const EntryLayout& DBSubWindow::Table()
{
    static const EntryLayout t = MakeSubTable();
    return t;
}

const SignatureButtons& DBSubWindow::Signature()
{
    // Rows 13 to 17 are the sub table's signature rows, with the same kinds as the ship's; 36 and
    // 37 are its Name and Model Number.
    static const SignatureButtons s{'U', 36, 37, 73, 10,
                                    {{13, 4, "Detailed"}, {14, 5, "Detailed"}, {15, 2, "Detailed"}, {16, 3, "Detailed"}, {17, 1, "Detailed"}},
                                    true, false, false};
    return s;
}

const EntryLayout& DBPlaneWindow::Table()
{
    static const EntryLayout t = MakePlaneTable();
    return t;
}

const SignatureButtons& DBPlaneWindow::Signature()
{
    // The buttons are not beside the signature rows 7 to 9, where the Plane Flags list covers
    // column 73 down to row 9. They stand on rows 12 to 14 instead, so their captions name the
    // signature and need 27 cells.
    static const SignatureButtons s{'P', 32, 33, 73, 27,
                                    {{12, 2, "Detailed Visual Signature"}, {13, 3, "Detailed IR Signature"}, {14, 1, "Detailed Radar Signature"}},
                                    true, false, false};
    return s;
}

const EntryLayout& DBFacilityWindow::Table()
{
    static const EntryLayout t = MakeFacilityTable();
    return t;
}

const SignatureButtons& DBFacilityWindow::Signature()
{
    // The model index is -1 because this table has no Model Number, so the label is the name
    // alone. Rows 3 to 5 end just above the Facility Flags prompt on row 6 in the same column.
    static const SignatureButtons s{'F', 25, static_cast<std::size_t>(-1), 73, 10,
                                    {{3, 2, "Detailed"}, {4, 3, "Detailed"}, {5, 1, "Detailed"}},
                                    false, true, true};
    return s;
}

const EntryLayout& DBWeapWindow::Table()
{
    static const EntryLayout t = MakeWeaponTable();
    return t;
}

const SignatureButtons& DBWeapWindow::Signature()
{
    // Beside the signature rows: column 73 would lie on the Weapon Type list.
    static const SignatureButtons s{'W', 45, 46, 63, 10,
                                    {{15, 4, "Detailed"}, {16, 5, "Detailed"}, {17, 2, "Detailed"}, {18, 3, "Detailed"}, {19, 1, "Detailed"}},
                                    true, true, false};
    return s;
}

/*
 * Checks the lists an editor dialog shows and the way back from a list to database records.
 * Enumeration and flag lists come from fixed tables and a value that picks the selected rows;
 * record lists come from annexes that each test fills itself. The converters then turn list
 * members into ids, arcs or positions, with the member's id as the key and 0 marking a row that
 * stands for no record. Text output and the search for alphabetical neighbours work on plain lists
 * without a database.
 */
#include "editor/database/SelectionLists.h"

#include <gtest/gtest.h>

#include <functional>

#include "editor/database/SelectionTables.h"
#include "editor/EditorFixture.h"

// The lists below name each member's text, state, id and position; the attached data and sub-entries
// stay empty on purpose.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using namespace editortest;
using Texts_ = std::vector<std::string>;

// The list is built by a callable, so the builder runs inside the test body and not while the
// parameters are set up. The selected texts are compared in list order, so a row that moves fails
// the case too.
struct EnumCase {
    const char* what;
    std::function<DialogList()> build;
    std::size_t rows;
    Texts_ selected;
};

void PrintTo(const EnumCase& c, std::ostream* os) { *os << c.what; }

class EnumerationBuilders : public ::testing::TestWithParam<EnumCase> {};

TEST_P(EnumerationBuilders, RowsAndSelection)
{
    const EnumCase& c = GetParam();
    const DialogList list = c.build();
    EXPECT_EQ(list.size(), c.rows);
    EXPECT_EQ(SelectedTexts(list), c.selected);
    for (const auto& m : list) EXPECT_LE(m.text.size(), 31u);
}

// Band rows match when all their bits are in the value: 0x8 selects C Band, while D Band, E Band
// and UHF Radio join only at 0x18. None has no bits to miss and so matches any band value, yet the
// propulsion list leaves it out even with all 32 bits set (13 of 14 rows). Weapon types compare
// the whole value: 0x2 is Bomb, 0x3 selects nothing. Two rows may share one value, and then both
// are selected.
INSTANTIATE_TEST_SUITE_P(
    Tables, EnumerationBuilders,
    ::testing::Values(
        EnumCase{"bands 0x18: every bit of the row", [] { return ListFrequencyBands(0x18); }, 30,
                 {"None", "C Band", "D Band", "E Band", "UHF Radio"}},
        EnumCase{"bands 0: only None", [] { return ListFrequencyBands(0); }, 30, {"None"}},
        EnumCase{"bands 0x8: not B Band", [] { return ListFrequencyBands(0x8); }, 30, {"None", "C Band"}},
        EnumCase{"sensor type 12 twice", [] { return ListSensorTypes(12); }, 19, {"Ranging Sonar", "Ranging Array Sonar"}},
        EnumCase{"mount arcs none", [] { return ListMountArcs(); }, 8, {}},
        EnumCase{"comm type 25", [] { return ListCommTypes(25); }, 39, {"Link 16"}},
        EnumCase{"comm type 7 has no row", [] { return ListCommTypes(7); }, 39, {}},
        EnumCase{"propulsion never None", [] { return ListPropulsionTypes(0xFFFFFFFF); }, 14,
                 {"Electric", "Air-Independent", "Diesel", "Gas Turbine", "Steam", "Nuclear", "Rocket", "Turboprop",
                  "Turbojet", "Turbofan", "Missile Coast", "Helo Turboshaft", "Torpedo Engine"}},
        EnumCase{"warhead kinds by bit", [] { return ListWarheadKinds(0x2 | 0x800000); }, 23, {"Weapon", "Gun over 350mm"}},
        EnumCase{"fuel", [] { return ListFuelTypes(4); }, 10, {"Battery"}},
        EnumCase{"ship type", [] { return ListShipTypes(5); }, 6, {"Auxiliary"}},
        EnumCase{"armour", [] { return ListArmourClasses(0); }, 5, {"None"}},
        EnumCase{"air facility type", [] { return ListAirFacilityTypes(4); }, 9, {"Pad with Haul-Down"}},
        EnumCase{"aircraft size", [] { return ListAircraftSizes(0x20); }, 9, {"Medium Aircraft"}},
        EnumCase{"weapon types by equality", [] { return ListWeaponTypes(0x3); }, 15, {}},
        EnumCase{"weapon type bomb", [] { return ListWeaponTypes(0x2); }, 15, {"Bomb"}},
        EnumCase{"target bit 13 twice", [] { return ListTargetTypes(1u << 13); }, 16, {"Air-to-Air Missile", "AAM"}},
        EnumCase{"comm flags bit 8 twice", [] { return BuildFlagList(0x100, editortables::CommFlags(), 17); }, 17,
                 {"4-Channel (Barra 4 Beam)", "8-Channel (Barra 12 Beam)"}},
        EnumCase{"facility flags passed with 0 rows", [] { return BuildFlagList(0x4, editortables::FacilityFlags(), 0); }, 0, {}},
        EnumCase{"aircraft headings never selected",
                 [] {
                     DialogList l = BuildFlagList(0xFFFFFFFF, editortables::AircraftFlags(), 35);
                     // Only the rows with id 0 are kept. All 32 bits are set in the value, so an
                     // empty selection among these 6 shows that a heading is passed over whatever
                     // the mask.
                     std::erase_if(l, [](const dialog_list_member& m) { return m.id != 0; });
                     return l;
                 },
                 6, {}},
        EnumCase{"ship flags bit 31", [] { return BuildFlagList(0x80000000u, editortables::ShipFlags1(), 42); }, 42,
                 {"Helo in-flight refuel capable"}}));

TEST(EditorTables, RowCountsAndArcTexts)
{
    namespace t = editortables;
    const std::pair<const char*, std::size_t> sizes[] = {
        {"comm flags", t::CommFlags().size()},      {"facility", t::FacilityFlags().size()},
        {"loadout", t::LoadoutFlags().size()},      {"magazine", t::MagazineFlags().size()},
        {"mount", t::MountFlags().size()},          {"aircraft", t::AircraftFlags().size()},
        {"capabilities", t::SensorCapabilities().size()}, {"emissions", t::SensorEmissionKinds().size()},
        {"ship 1", t::ShipFlags1().size()},         {"ship 2", t::ShipFlags2().size()},
        {"sub", t::SubFlags().size()},              {"weapon", t::WeaponFlags().size()},
        {"named arcs", t::NamedArcs().size()},      {"arc bits", t::ArcBits().size()},
    };
    // Paired with the table above by index alone: a table added there needs its count at the same
    // place here.
    const std::size_t expected[] = {17, 2, 2, 1, 1, 35, 12, 8, 42, 3, 8, 24, 28, 8};
    for (std::size_t i = 0; i < std::size(sizes); ++i) EXPECT_EQ(sizes[i].second, expected[i]) << sizes[i].first;
    // Equal widths keep the arc texts aligned. DescribeArc returns 22 characters for a named arc,
    // one more than the table text.
    for (const EnumRow& r : t::NamedArcs()) EXPECT_EQ(std::string(r.text).size(), 21u) << r.text;
}

// A mask that equals a named arc gives that arc's text; otherwise the names of its bits are
// joined, each followed by a plus sign, the last one included. 0x81 is bits 0 and 7, hence SB and
// PS; 0x05 is bits 0 and 2, hence SB and SMA. Mask 0 still gives one blank, not an empty text.
TEST(DescribeArc, NamedArcsBitNamesAndBlank)
{
    EXPECT_EQ(DescribeArc(0), " ");
    EXPECT_EQ(DescribeArc(255), " 360  ( 000 - 000 )   ");
    EXPECT_EQ(DescribeArc(0x81), " SB + PS + ");
    EXPECT_EQ(DescribeArc(0x77), " BOW  ( 225 - 135 )   ");
    EXPECT_EQ(DescribeArc(0x05), " SB + SMA + ");
    EXPECT_EQ(DescribeArc(23), " SWF  ( 315 - 135 )   ");  // first of the table wins
}

class ComposedTexts : public EmptyDatabase {};

TEST_F(ComposedTexts, AirFacilityFuelMountAndWeaponRecord)
{
    auto air = std::make_unique<AnnexAirFacility>();
    air->id = 3;
    air->type = 1;
    // The high byte is the capacity and the low byte the size: 12 * 256 + 16 = 3088 reads back as
    // 12 places for size 16, Small Aircraft.
    air->sizeAndCapacity = (12 << 8) | 16;
    AirFacilityAnnex->Insert(std::move(air));
    EXPECT_EQ(Texts(ListAllAirFacilities()), Texts_{"Runway X 12\nSmall Aircraft"});
    // A reference list puts a blank where the full list breaks the line, and drops id 99, which
    // has no record.
    EXPECT_EQ(Texts(ListAirFacilityRefs({3, 99})), Texts_{"Runway X 12 Small Aircraft"});

    auto fuel = std::make_unique<AnnexFuelStorage>();
    fuel->id = 2;
    fuel->fuelKind = 1;
    // Above 2147483647, the largest signed 32-bit value, so the text would turn negative if the
    // capacity were formatted as signed.
    fuel->capacity = 3000000000u;
    FuelAnnex->Insert(std::move(fuel));
    EXPECT_EQ(Texts(ListAllFuelStorages()), Texts_{"Diesel Fuel X 3000000000"});
    EXPECT_EQ(Texts(ListFuelRefs({2})), Texts_{"Diesel Fuel X 3000000000"});

    // Mounts and magazines go in through the same helper, and the flag tells them apart: 4 shows
    // up only as a mount and 5 only as a magazine, even when both ids are asked for.
    AddMount(4, {}, {}, false, 12);
    AddMount(5, {}, {}, true, 40);
    EXPECT_EQ(Texts(ListAllMounts()), Texts_{"Mount 4 c12"});
    EXPECT_EQ(Texts(ListMagazineRefs({5, 4})), Texts_{"Magazine 5 c40"});

    AddWeapon(7, {}, "Harpoon", "RGM-84");
    AddWeaponRec(1, 7, 4, 8);
    // Weapon 77 does not exist. The record is still listed, with NONE and the missing id in place
    // of a name, and 65535 is the largest 16-bit count.
    AddWeaponRec(2, 77, 2, 65535);
    EXPECT_EQ(Texts(ListAllWeaponRecs()), (Texts_{"RGM-84 Harpoon X 4 / 8", "NONE77 X 2 / 65535"}));
    const DialogList refs = ListWeaponRecRefs({2, 1, 9});
    EXPECT_EQ(Values(refs), (std::vector<std::uint32_t>{1, 2}));  // weapon-record order, all selected
    EXPECT_EQ(SelectedTexts(refs).size(), 2u);
}

TEST_F(ComposedTexts, DisplayNamesSelectionOfIdZeroAndMissingReferences)
{
    // Without an argument the selected id is 0, so a record that really has id 0 comes up
    // selected.
    AddPlane(0, {}, {}, "Placeholder");
    AddPlane(1, {}, {}, "Alpha", "X1");
    AddPlane(2, {}, {}, "Beta");
    const DialogList planes = ListAllPlanes();
    EXPECT_EQ(Texts(planes), (Texts_{"Placeholder", "X1 Alpha", "Beta"}));
    EXPECT_EQ(SelectedTexts(planes), Texts_{"Placeholder"});
    AddWeapon(4, {}, "Mk 46", "");
    AddWeapon(5, {}, "Mk 48", "");
    EXPECT_EQ(SelectedTexts(ListAllWeapons(5)), Texts_{"Mk 48"});
    AddSensor(1, std::string(40, 'n'));
    AddSensor(2, "Sonar");
    // Sensor references keep the order and the repeats of the request, unlike the weapon-record
    // references, which come out in record order. Id 9 is dropped, and the name of 40 characters
    // is cut to 31.
    EXPECT_EQ(Texts(ListSensorRefs({9, 2, 1, 2})), (Texts_{"Sonar", std::string(31, 'n'), "Sonar"}));
}

TEST_F(ComposedTexts, ArcListsCarryTheMaskAndCutTheArcText)
{
    AddSensor(1, "Radar");
    const DialogList l = ListSensorArcRefs({{1, 0x77}, {1, 0x05}, {1, 0xFE}, {8, 0xFF}});
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].text, "Radar BOW  ( 225 - 135 )   ");
    EXPECT_EQ(l[0].state, 0x77);
    EXPECT_EQ(l[1].text, "Radar SB + SMA + ");
    // The limit of 31 applies to the arc text alone, not to the joined text: 5 characters of name
    // and 31 of arc make 36.
    EXPECT_EQ(l[2].text, "Radar" + DescribeArc(0xFE).substr(0, 31));
    EXPECT_GT(DescribeArc(0xFE).size(), 31u);
    AddMount(2, {}, {}, false, 6);
    EXPECT_EQ(Texts(ListMountArcRefs({{2, 0x81}})), Texts_{"Mount 2 c6 SB + PS + "});
    // Edited back: the state byte is the arc.
    EXPECT_EQ(MakeIdArcRecs(l), (AnnexArcList{{1, 0x77}, {1, 0x05}, {1, 0xFE}}));
}

TEST_F(ComposedTexts, FacilityPositionsRoundTrip)
{
    AddFacility(3, "Pier");
    AddFacility(1, "Tower");
    std::vector<FacilityPlacement> placed(2);
    placed[0].id = 3;
    placed[0].latitude = 100;
    placed[0].longitude = -200;
    placed[1].id = 1;
    placed[1].latitude = 5;
    placed[1].longitude = 6;
    DialogList l = ListFacilityPosRefs(placed);
    EXPECT_EQ(Texts(l), (Texts_{"Pier", "Tower"}));
    // Neither added member may come back: the first has a position but id 0, the second has id 9
    // but no position.
    l.push_back(dialog_list_member{" Add New Entry", 0, 0, ListMemberPosition{}});
    l.push_back(dialog_list_member{"no position", 0, 9, std::nullopt});
    const auto back = MakeIdPosRecs(l);
    ASSERT_EQ(back.size(), 2u);
    // Records return sorted by id, so facility 1 comes before 3 although it was placed second.
    EXPECT_EQ(back[0], placed[1]);
    EXPECT_EQ(back[1], placed[0]);
}

TEST(Converters, SkipValueZeroAndSortById)
{
    const DialogList addOnly = {{" Add New Entry", 1, 0, std::nullopt}};
    EXPECT_TRUE(MakeIdRecs(addOnly).empty());
    // Id 5 occurs twice and stays twice, so sorting does not remove repeats. The member with state
    // 0 is converted like the others.
    const DialogList l = {{"e", 0, 5, std::nullopt}, {"n", 1, 0, std::nullopt}, {"c", 1, 3, std::nullopt},
                          {"e2", 1, 5, std::nullopt}};
    EXPECT_EQ(MakeIdRecs(l), (AnnexIdList{3, 5, 5}));  // whatever the state
}

TEST(WriteSelectionListText, SelectedOrAllButNeverValueZero)
{
    const DialogList l = {{" Add New Entry", 1, 0, std::nullopt}, {"A", 1, 1, std::nullopt}, {"B", 0, 2, std::nullopt}};
    // A member's line is a tab, the text and a line break; one more line break closes the list,
    // which is all that an empty list writes.
    EXPECT_EQ(WriteSelectionListText(l, false), "\tA\n\n");
    EXPECT_EQ(WriteSelectionListText(l, true), "\tA\n\tB\n\n");
    EXPECT_EQ(WriteSelectionListText({}, true), "\n");
}

TEST(FindEntryNeighbours, SortedWithoutRegardToCase)
{
    const dialog_list_member a{"alpha", 0, 1, std::nullopt}, b{"Bravo", 0, 2, std::nullopt}, c{"charlie", 0, 3, std::nullopt};
    // Three input orders with one expected answer show that the function sorts by itself.
    // Bytewise, Bravo would stand before alpha, since capitals have the lower codes.
    for (const DialogList& order : {DialogList{a, b, c}, DialogList{c, a, b}, DialogList{b, c, a}}) {
        // Started at 9, an id no member has, so that the expected zeros must have been written by
        // the call. Zero means no neighbour on that side, and both are zero when the id is not in
        // the list.
        std::uint16_t prev = 9, next = 9;
        FindEntryNeighbours(DialogList(order), 2, prev, next);
        EXPECT_EQ(prev, 1);
        EXPECT_EQ(next, 3);
        FindEntryNeighbours(DialogList(order), 1, prev, next);
        EXPECT_EQ(prev, 0);
        EXPECT_EQ(next, 2);
        FindEntryNeighbours(DialogList(order), 3, prev, next);
        EXPECT_EQ(prev, 2);
        EXPECT_EQ(next, 0);
        FindEntryNeighbours(DialogList(order), 7, prev, next);
        EXPECT_EQ(prev, 0);
        EXPECT_EQ(next, 0);
    }
    // Equal texts: a later member goes in front of an earlier one.
    std::uint16_t prev = 9, next = 9;
    // The order becomes X (2), x (1), so member 1 has 2 in front of it and nothing behind.
    FindEntryNeighbours(DialogList{{"x", 0, 1, std::nullopt}, {"X", 0, 2, std::nullopt}}, 1, prev, next);
    EXPECT_EQ(prev, 2);
    EXPECT_EQ(next, 0);
}

}  // namespace

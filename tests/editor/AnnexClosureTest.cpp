/*
 * Checks CloseAnnexIdSets, which starts from seeded ids and adds the ids their annex records refer
 * to, directly or through other records. Each test fills the global annexes with small records,
 * seeds one or more id sets, closes them, and compares the resulting ids per kind. Several tests
 * also close the sets again, to show that a closed collection no longer changes or to compare the
 * two forms chosen by the flag. The fixture collects game messages, so tests can tell whether a
 * missing record was reported.
 */
#include "editor/database/AnnexClosure.h"

#include <gtest/gtest.h>

#include "editor/EditorFixture.h"
#include "common/GameErrors.h"
#include "support/AnnexGenerator.h"

namespace {

using namespace editortest;
using Ids = std::vector<std::uint16_t>;

// Returns the ids in list order with duplicates kept, so comparisons check ordering and repetition
// as well as membership. The sets keep ascending order whatever the insertion order.
Ids Of(AnnexIdSets& sets, AnnexKind k)
{
    Ids ids;
    IDRecList& set = sets.Set(k);
    for (IDRec* e = set.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

void Seed(AnnexIdSets& sets, AnnexKind k, Ids ids)
{
    for (auto id : ids) sets.Set(k).Insert(std::make_unique<IDRec>(id));
}

// Serialises all the sets at once, so two states can be compared without going through each kind.
std::string Bytes(AnnexIdSets& sets)
{
    ByteWriter w;
    EXPECT_TRUE(sets.Write(w));
    return w.Data();
}

class Closure : public EmptyDatabase {
protected:
    void SetUp() override
    {
        EmptyDatabase::SetUp();
        // The listener captures this, which is why TearDown clears it before messages and the
        // fixture go away.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        EmptyDatabase::TearDown();
    }
    AnnexIdSets sets;
    std::vector<std::string> messages;
};

TEST_F(Closure, EmptySeedsLeaveSixteenEmptySets)
{
    annexdata::FillFixtureAnnexes();
    // The annexes hold records here, but with no seed nothing leads to them, and the reporting
    // form has nothing to report.
    CloseAnnexIdSets(sets, true);
    for (int i = 0; i < AnnexIdSets::kCount; ++i) EXPECT_EQ(sets.Set(i).Count(), 0u) << i;
    EXPECT_TRUE(messages.empty());
}

TEST_F(Closure, ShipPullsInWeaponsThroughMountsAndTheirPayloads)
{
    // Ship 1: mount 2 -> record 3 -> weapon 4, whose "Weapon" warhead 5 carries weapon 6; weapon 6 has a
    // "Sensor" warhead 7 (sensor 8), comm 9, fuel 10, propulsion 11, sensor 12. A magazine 13 whose
    // record holds sensors of its own (sensor 14): magazines give no sensors.
    AddShip(1, {{20, 0xFF}}, {{2, 0x0F}}, {}, {13});
    ShipAnnex->Find(1)->airFacilities = {30};
    AddMount(2, {3}, {21});
    AddMount(13, {15}, {14}, true);
    AddWeaponRec(3, 4);
    AddWeaponRec(15, 16);
    AddWeapon(4, {5});
    AddWarhead(5, 2, 6);
    AnnexWeapon& carried = AddWeapon(6, {7});
    carried.comms = {9};
    carried.fuelStorage = {10};
    carried.propulsion = {11};
    carried.sensors = {{12, 0}};
    AddWarhead(7, 1, 8);
    Seed(sets, AnnexKind::Ship, {1});
    CloseAnnexIdSets(sets, false);
    EXPECT_EQ(Of(sets, AnnexKind::Mount), Ids{2});
    EXPECT_EQ(Of(sets, AnnexKind::Magazine), Ids{13});
    // Record 3 comes from mount 2 and record 15 from magazine 13, so weapon 16 joins through the
    // magazine even though the magazine's sensor does not.
    EXPECT_EQ(Of(sets, AnnexKind::WeaponRec), (Ids{3, 15}));
    EXPECT_EQ(Of(sets, AnnexKind::Weapon), (Ids{4, 6, 16}));
    EXPECT_EQ(Of(sets, AnnexKind::Warhead), (Ids{5, 7}));
    // Sensor 20 comes from the ship, 21 from the mount, 12 from weapon 6 and 8 from warhead 7.
    EXPECT_EQ(Of(sets, AnnexKind::Sensor), (Ids{8, 12, 20, 21}));  // never 14, the magazine's
    EXPECT_EQ(Of(sets, AnnexKind::Comm), Ids{9});
    EXPECT_EQ(Of(sets, AnnexKind::Fuel), Ids{10});
    EXPECT_EQ(Of(sets, AnnexKind::Propulsion), Ids{11});
    EXPECT_EQ(Of(sets, AnnexKind::AirFacility), Ids{30});  // referenced ids join even when missing

    const std::string once = Bytes(sets);
    // Closing a closed collection must change nothing, down to the serialised bytes.
    CloseAnnexIdSets(sets, false);
    EXPECT_EQ(Bytes(sets), once);
}

// Plane 5 leads to loadout 6, record 7 and weapon 1. Weapons 1 and 2 then carry each other, so the
// work ends only because ids already present are not followed again. Warheads 13 and 14 join, but
// their payload ids 3 and 4 do not: the kind is compared as a whole value, not by its bits.
TEST_F(Closure, WarheadKindsMutualPairsAndPlanes)
{
    AddWeapon(1, {11});
    AddWeapon(2, {12, 13, 14});
    AddWarhead(11, 2, 2);   // 1 carries 2
    AddWarhead(12, 2, 1);   // and 2 carries 1
    AddWarhead(13, 16, 3);  // torpedo: only itself
    AddWarhead(14, 0x3, 4); // the bits of both, not equal to either: only itself
    AddPlane(5, {}, {6});
    AddLoadout(6, {7});
    AddWeaponRec(7, 1);
    Seed(sets, AnnexKind::Plane, {5});
    CloseAnnexIdSets(sets, false);
    EXPECT_EQ(Of(sets, AnnexKind::Loadout), Ids{6});
    EXPECT_EQ(Of(sets, AnnexKind::Weapon), (Ids{1, 2}));
    EXPECT_EQ(Of(sets, AnnexKind::Warhead), (Ids{11, 12, 13, 14}));
    EXPECT_TRUE(Of(sets, AnnexKind::Sensor).empty());
}

// A recursive walk would nest about 65535 weapons deep on this chain. Weapon and warhead share an
// id at each step, so every weapon leads to exactly one new warhead.
TEST_F(Closure, LongestPayloadChainClosesWithoutRecursion)
{
    // Weapons 1 to 65535, each carrying the next; weapon 65535 carries the missing weapon 0.
    for (std::uint32_t i = 1; i <= 65535; ++i) {
        // The loop counter is 32 bits wide because a 16-bit one would wrap from 65535 to 0 and
        // never end the loop.
        const auto id = static_cast<std::uint16_t>(i);
        AddWeapon(id, {id}, "w");
        AddWarhead(id, 2, static_cast<std::uint16_t>(i == 65535 ? 0 : i + 1));
    }
    Seed(sets, AnnexKind::Weapon, {1});
    CloseAnnexIdSets(sets, false);
    // Weapon 0 has no record but is referenced, so it counts among the weapons and brings no
    // warhead. That makes 65536 weapons against 65535 warheads.
    EXPECT_EQ(sets.Set(AnnexKind::Weapon).Count(), 65536u);  // 0 to 65535
    EXPECT_EQ(sets.Set(AnnexKind::Warhead).Count(), 65535u);
    EXPECT_TRUE(sets.Set(AnnexKind::Weapon).CheckConsistency());
}

TEST_F(Closure, InstallationsAreReportedOnlyInTheExportForm)
{
    auto inst = std::make_unique<AnnexInstallation>();
    inst->id = 1;
    inst->facilities = {FacilityPlacement{4, 0, 0}};
    InstallationAnnex->Insert(std::move(inst));
    // Only installation 1 has a record. With the flag off, installations are not followed at all,
    // so facility 4 stays out; with it on, facility 4 joins and 900 and 901 each give one message.
    Seed(sets, AnnexKind::Installation, {1, 900, 901});
    CloseAnnexIdSets(sets, false);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(Of(sets, AnnexKind::Facility).empty());
    CloseAnnexIdSets(sets, true);
    EXPECT_EQ(messages, (std::vector<std::string>(2, "Cannot find Installation Annex Entry!")));
    EXPECT_EQ(Of(sets, AnnexKind::Facility), Ids{4});
}

// Seeded duplicates stay in the list, so ship 3 appears twice. Ids added by the closure are
// checked against the members first: comm 8 is named twice by a ship seeded twice, yet it appears
// once. Ships 0 and 65535 have no record and simply remain.
TEST_F(Closure, RepeatedShipIdsStayAndCountAsMembers)
{
    AddShip(3, {{7, 0}}, {}, {8, 8});
    Seed(sets, AnnexKind::Ship, {3, 3, 0, 65535});
    CloseAnnexIdSets(sets, false);
    EXPECT_EQ(Of(sets, AnnexKind::Ship), (Ids{0, 3, 3, 65535}));
    EXPECT_EQ(Of(sets, AnnexKind::Sensor), Ids{7});
    EXPECT_EQ(Of(sets, AnnexKind::Comm), Ids{8});
}

TEST_F(Closure, GeneratedDatabaseClosesConsistently)
{
    annexdata::FillGeneratedAnnexes(300);
    // Establishes that every generated reference resolves, so the counts below cannot be raised by
    // ids without a record.
    EXPECT_TRUE(CheckAnnexReferences().empty());
    for (AnnexKind k : {AnnexKind::Ship, AnnexKind::Sub, AnnexKind::Plane, AnnexKind::Facility})
        for (std::uint16_t id = 1; id <= 300; ++id) sets.Set(k).Insert(std::make_unique<IDRec>(id));
    CloseAnnexIdSets(sets, true);
    // No weapon or sensor was seeded, so all 300 of each must be reached from ships, subs, planes
    // and facilities.
    EXPECT_EQ(sets.Set(AnnexKind::Weapon).Count(), 300u);
    EXPECT_EQ(sets.Set(AnnexKind::Sensor).Count(), 300u);
    const std::string once = Bytes(sets);
    CloseAnnexIdSets(sets, true);
    EXPECT_EQ(Bytes(sets), once);
}

}  // namespace

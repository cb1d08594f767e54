#include "editor/scenario/AnnexUsageSets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Ship.h"
#include "Arena/SaveGame.h"
#include "MISSION/AirFacility.h"
#include "editor/EditorFixture.h"
#include "support/ScenarioFixtureTest.h"

namespace {

using namespace editortest;
using Ids = std::vector<std::uint16_t>;
using K = AnnexKind;

Ids Of(K k)
{
    Ids ids;
    IDRecList& set = TheWorldIdSets().Set(k);
    for (IDRec* e = set.First(); e; e = IDRecList::Next(e)) ids.push_back(e->GetId());
    return ids;
}

bool AllEmpty()
{
    for (int i = 0; i < WorldIdSets::kCount; ++i)
        if (TheWorldIdSets().Set(i).Count() != 0) return false;
    return true;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The fixture scenario loaded without its unit, an empty database planted per case.
class UsageSets : public ScenarioFileTest {
protected:
    void SetUp() override
    {
        annexdata::ResetAnnexes();
        ScenarioFileTest::SetUp();
        ASSERT_TRUE(LoadScenarioFile(scenario));
        Loaded().Units().Erase(Loaded().Units().Find(1));  // the fixture's own unit
        TheWorldIdSets().Clear();
    }
    void TearDown() override
    {
        TheWorldIdSets().Clear();
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    Arena& Loaded() { return *CurrentSession()->arena; }
    Unit& Add(char letter, std::uint16_t unitId, std::uint16_t dbId)
    {
        auto u = std::make_unique<testunit::TestUnit>(letter, unitId);
        u->databaseId = dbId;
        return *Loaded().Units().Insert(std::move(u));
    }
    Ship& AddCarrier(std::uint16_t unitId, std::uint16_t classId, Ids planes)
    {
        auto s = std::make_unique<Ship>(unitId, classId);
        s->databaseId = classId;  // the class is not planted: the unit keeps the id it was made from
        for (auto p : planes) EXPECT_NE(AddAircraft(s->aircraft, unitId, p, 2, 0, 0), nullptr);
        return static_cast<Ship&>(*Loaded().Units().Insert(std::move(s)));
    }
};

TEST_F(UsageSets, CollectorsFollowTheTypeLetter)
{
    AddPlane(40, {}, {41});
    AddPlane(50, {}, {51, 52});
    AddLoadout(41, {42});
    AddLoadout(51, {53});
    AddLoadout(52, {53});
    AddWeaponRec(42, 60);
    AddWeaponRec(53, 61);
    AddWeapon(60);
    AddWeapon(61);
    AddWeapon(99);
    AddCarrier(10, 7, {40, 50});
    Add('S', 11, 7);  // a second ship of the same class: listed twice
    Add('F', 12, 8);
    Add('F', 13, 8);  // a second facility of the same kind: listed once
    Add('F', 14, 0);  // a facility of id 0 still counts
    Add('B', 15, 0);  // a base without installation adds nothing
    Add('B', 16, 3);
    Add('U', 17, 9);
    Add('U', 18, 9);
    Add('P', 19, 40);
    Add('W', 20, 99);  // weapons in flight, lines and groups add nothing
    Add('L', 21, 98);
    Add('G', 22, 97);
    ComputeAnnexUsageSets();
    EXPECT_EQ(Of(K::Ship), (Ids{7, 7}));
    EXPECT_EQ(Of(K::Sub), (Ids{9, 9}));
    EXPECT_EQ(Of(K::Facility), (Ids{0, 8}));
    EXPECT_EQ(Of(K::Installation), Ids{3});
    EXPECT_EQ(Of(K::Plane), (Ids{40, 50}));
    EXPECT_EQ(Of(K::Loadout), (Ids{41, 51, 52}));  // every loadout of each class, not the entries' own
    EXPECT_EQ(Of(K::WeaponRec), (Ids{42, 53}));
    EXPECT_EQ(Of(K::Weapon), (Ids{60, 61}));  // never 99, the weapon in flight's
    // Again from the units, not added to what is there.
    ComputeAnnexUsageSets();
    EXPECT_EQ(Of(K::Ship), (Ids{7, 7}));
    EXPECT_EQ(Of(K::Plane), (Ids{40, 50}));
}

TEST_F(UsageSets, OnlyShipAndFacilityAircraftListsCount)
{
    AddPlane(40);
    auto f = std::make_unique<Facility>(8);
    f->SetId(30);
    f->databaseId = 8;
    ASSERT_NE(AddAircraft(f->aircraft, 30, 40, 1, 0, 0), nullptr);
    Loaded().Units().Insert(std::move(f));
    ComputeAnnexUsageSets();
    EXPECT_EQ(Of(K::Plane), Ids{40});
    EXPECT_EQ(Of(K::Facility), Ids{8});
    // A sub never has a list of its own to read.
    TheWorldIdSets().Clear();
    Loaded().Units().Erase(Loaded().Units().Find(30));
    Add('U', 31, 9);
    ComputeAnnexUsageSets();
    EXPECT_TRUE(Of(K::Plane).empty());
}

TEST_F(UsageSets, AnEditorSaveRecordsThemEmptiesThemAndALoadRestoresThem)
{
    AddShip(7, {}, {{2, 0x0F}});
    AddMount(2, {3});
    AddWeaponRec(3, 4);
    AddWeapon(4);
    Add('S', 11, 7);
    Add('S', 12, 7);
    SelectGameFileVariant(EditorGameFiles());
    const std::string a = dir.Dir() + "A.scn";
    const std::string b = dir.Dir() + "B.scn";
    ASSERT_TRUE(SaveGame(a));
    EXPECT_TRUE(AllEmpty());
    ASSERT_TRUE(SaveGame(b));  // each save recomputes from the units
    EXPECT_EQ(ReadAll(a), ReadAll(b));
    ASSERT_TRUE(LoadScenarioFile(a)) << (errors.empty() ? "" : errors.back());
    EXPECT_EQ(Of(K::Ship), (Ids{7, 7}));
    EXPECT_EQ(Of(K::Mount), Ids{2});
    EXPECT_EQ(Of(K::Weapon), Ids{4});

    // The game writes what the file held without emptying it.
    SelectGameFileVariant(GameGameFiles());
    ASSERT_TRUE(SaveGame(dir.Dir() + "C.SAV"));
    EXPECT_EQ(Of(K::Ship), (Ids{7, 7}));
}

}  // namespace

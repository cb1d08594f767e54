// The four patrol type lists a formation window opens for its selected member: the item preselected by
// the member's station kind, what confirming a list changes (and what a client sends instead), and a
// window that is missing or closed meanwhile.
#include <gtest/gtest.h>

#include <cstdint>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Formation/StationRecord.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/GameEventSender.h"
#include "common/DialogSpec.h"
#include "common/RandomGen.h"
#include "gameui/DialogWindow.h"
#include "gameui/FormWindowState.h"
#include "gameui/PatrolTypeLists.h"
#include "scenario/Side.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {
using namespace formtest;

// Each test runs against side 1 with ship 1 as its current unit and sole added member of group 10,
// and one formation window open on that group. A test opens a list through `windowId`, reads or
// overwrites the radios of the open dialog, confirms or cancels it, and then checks the ship's
// station kind. Windows, dialogs, build and rules are global state, so `TearDown` puts them back.
class PatrolTypeListsTest : public FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        // A fixed seed keeps random draws the same from run to run.
        GetArenaRandomGen()->Seed(77);
        Group& g = AddGroup(10, sea);
        AddShip(1, sea);
        g.AddMember(1, nullptr);
        World().Sides().Find(1)->operations.RestoreCurrentUnit(1);
        OpenFormWindows().emplace_back(10, 0, 0);
        windowId = OpenFormWindows().back().windowId;
    }
    void TearDown() override
    {
        while (OpenDialog()) CancelOpenDialog();
        CloseFormWindows();
        // One test switches to the client build; left that way, later confirmations would be sent
        // instead of applied.
        missions::SetBuild(missions::Build::Game);
        GetMissionRules().patrolRestricted = false;
        FormationFixture::TearDown();
    }
    // Dereferences both lookups unchecked, so group 10 and member 1 from `SetUp` must still exist.
    StationRecord& Station() { return *FindGroup(10)->FindMemberStation(1); }
    /// The 1-based radio item the open list selects.
    int Selected()
    {
        // -1 means no dialog is open and 0 that no radio is set; radios {false, true, false} give
        // 2.
        const DialogSpec* spec = OpenDialog();
        if (!spec) return -1;
        for (std::size_t i = 0; i < spec->radios.size(); ++i)
            if (spec->radios[i]) return static_cast<int>(i) + 1;
        return 0;
    }
    std::uint16_t windowId = 0;
};

TEST_F(PatrolTypeListsTest, ListsPreselectByTheMembersStationKind)
{
    struct Case {
        bool (*open)(std::uint16_t);
        std::uint8_t kind;
        int item;
    };
    for (const Case c : {Case{&ShipPatrolType, 3, 2}, Case{&ShipPatrolType, 2, 1}, Case{&ShipPatrolType, 5, 3},
                         Case{&HeloPatrolType, 4, 2}, Case{&HeloPatrolType, 8, 3}, Case{&PlanePatrolType, 11, 3},
                         Case{&ACPatrolType, 6, 3}, Case{&ACPatrolType, 9, 1}}) {
        FindGroup(10)->SetMemberStationKind(1, c.kind);
        // Confirms the kind was stored as given, so a wrong item below points to the list.
        ASSERT_EQ(Station().kind.Get(), c.kind);
        ASSERT_TRUE(c.open(windowId));
        EXPECT_EQ(Selected(), c.item) << int(c.kind);
        CancelOpenDialog();
    }
    // Without a group the kind counts as 0: the default item.
    World().Sides().Find(1)->operations.RestoreCurrentUnit(0);
    // The ship still has kind 9 from the last row, but with current unit 0 that kind must not be
    // used.
    ASSERT_TRUE(ShipPatrolType(windowId));
    EXPECT_EQ(Selected(), 2);
    CancelOpenDialog();
    EXPECT_EQ(patroltypes::PreselectedItem(patroltypes::kShipList, 0), 2);
}

TEST_F(PatrolTypeListsTest, ConfirmingAShipListSetsTheKindAndTheAircraftListChangesNoMember)
{
    ASSERT_TRUE(ShipPatrolType(windowId));
    OpenDialog()->radios = {false, false, true};
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(Station().kind.Get(), 5) << "Random";

    // Still 5 from the ship list above.
    const std::uint8_t before = Station().kind;
    ASSERT_TRUE(ACPatrolType(windowId));
    OpenDialog()->radios = {false, true, false, false, false};
    ConfirmOpenDialog();
    EXPECT_EQ(Station().kind.Get(), before) << "the emission dialog completes the change";
    while (OpenDialog()) CancelOpenDialog();

    // A client sends its choice instead.
    missions::SetBuild(missions::Build::Client);
    // Drops earlier entries so that the count of 1 below covers just this confirmation.
    TakeSentShipPatrolSets();
    ASSERT_TRUE(ShipPatrolType(windowId));
    OpenDialog()->radios = {true, false, false};
    ASSERT_TRUE(ConfirmOpenDialog());
    const auto sent = TakeSentShipPatrolSets();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 2);
    // The first item means kind 2, so a local change would show here as 2 instead of 5.
    EXPECT_EQ(Station().kind.Get(), 5) << "the server applies it";
}

TEST_F(PatrolTypeListsTest, AMissingWindowDropsTheRequestAndAClosedOneTheChoice)
{
    // Reported (not fatal), nothing opens.
    EXPECT_FALSE(HeloPatrolType(static_cast<std::uint16_t>(windowId + 7)));
    EXPECT_EQ(OpenDialog(), nullptr);
    ASSERT_TRUE(ShipPatrolType(windowId));
    OpenDialog()->radios = {true, false, false};
    // The list outlives its window: confirming still succeeds, but item 1, which would set kind 2,
    // is dropped.
    CloseFormWindows();
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(Station().kind.Get(), 3) << "unchanged";
}

}  // namespace

/*
 * Checks the free lookup functions and the unit methods that work on the current session's world:
 * interface queries, contact snapshots, sides, networks, dates and events. The fixture makes a
 * fresh session for a test, and Add puts units into its world, which owns them from then on. State
 * is set up through World() or FindSide() and read back through the accessors, so both paths must
 * reach the same session. The last test replaces that single session with one per thread.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "support/MissionTestData.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/UnitInfo.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameDateTime.h"
#include "Event/DeleteUnitEvent.h"
#include "scenario/SideManager.h"
#include "sensors/NetContactInfo.h"
#include "sensors/Network.h"
#include "support/TestUnit.h"
#include "support/ThreadGames.h"
#include "support/WorldFixture.h"

namespace {

using testunit::TestUnit;

class WorldAccess : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
    }
    // The world's list takes ownership, so the reference is good for as long as the unit stays in
    // it. The cast back holds because Insert returns the unit it was given.
    TestUnit& Add(char letter, std::uint16_t unitId)
    {
        return *static_cast<TestUnit*>(World().Units().Insert(std::make_unique<TestUnit>(letter, unitId)));
    }
};

TEST_F(WorldAccess, QueryInterfaceAnswersItsThreeIdsOnly)
{
    TestUnit& u = Add('S', 4);
    const plat::IID other = {0x307B6E02, 0xEDF5, 0x11DB, {0x9E, 0xDF, 0x00, 0x16, 0x76, 0xB0, 0x9D, 0xDB}};
    struct Case { const plat::IID* iid; plat::HRESULT result; void* part; };
    for (const Case& c : {Case{&plat::IID_IUnknown, plat::S_OK, static_cast<plat::IUnknown*>(&u)},
                          Case{&IID_IUnitInfo, plat::S_OK, static_cast<IUnitInfo*>(&u)},
                          Case{&IID_IUnitInfo2, plat::S_OK, static_cast<IUnitInfo2*>(&u)},
                          Case{&other, plat::E_NOINTERFACE, nullptr}}) {
        // Starts out non-null, so the E_NOINTERFACE row proves that a failed query clears the
        // pointer. The expected parts are cast per interface because base subobjects of one unit
        // may lie at different addresses.
        void* out = &u;
        EXPECT_EQ(u.QueryInterface(*c.iid, &out), c.result);
        EXPECT_EQ(out, c.part);
    }
    EXPECT_EQ(u.QueryInterface(IID_IUnitInfo, nullptr), plat::E_POINTER);

    void* out = nullptr;
    ASSERT_EQ(u.QueryInterface(IID_IUnitInfo, &out), plat::S_OK);
    auto* info = static_cast<IUnitInfo*>(out);
    EXPECT_EQ(info->GetUnitType(), 'S');
    EXPECT_EQ(info->GetUnitTypeLetter(), 'S');
    EXPECT_EQ(info->GetID(), 4u);
    EXPECT_EQ(info->GetStoresFill(), 0);
    EXPECT_EQ(info->GetPropulsionSetting(), -1) << "no current plant";
    // Four queries have succeeded by now, yet the first release already returns 1: the value is
    // fixed, not a count of the references left.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(u.Release(), 1u);
    EXPECT_EQ(World().Units().Find(4), &u) << "a release never deletes the unit";
    EXPECT_EQ(u.GetAltitudeBand(), 4) << "no current plant";
}

TEST_F(WorldAccess, ContactSnapshotsReleaseTheOldOneAndWalkInIdOrder)
{
    TestUnit& u = Add('S', 4);
    auto* held = new NetContactInfo;
    // The count goes 1 from new, 2 here, 1 after GetContactInfo and 0 at the Release below.
    // Without this reference the object could be gone before the test looks at it.
    held->AddRef();  // ours, besides the one handed to the unit
    INetContactInfo* info = held;
    u.GetContactInfo(7, &info);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(held->Release(), 0u) << "the unit released the reference it was handed";

    auto* snapshot = new NetContactInfo;
    std::uint32_t unitId = 0, letter = 0, dbId = 0;
    EXPECT_EQ(snapshot->GetNext(&unitId, &letter, &dbId), 0);
    EXPECT_EQ(unitId, 0u);
    // Added with the higher id first, so that a walk in order of insertion would fail.
    snapshot->Add(9, 'P', 3);
    snapshot->Add(2, 'S', 1);
    std::vector<std::uint32_t> seen;
    while (snapshot->GetNext(&unitId, &letter, &dbId)) seen.push_back(unitId * 1000 + letter);
    // Id and letter are packed into one number: unit 2 with 'S' (83) gives 2083, unit 9 with 'P'
    // (80) gives 9080.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2000 + 'S', 9000 + 'P'}));
    // unitId is both the cursor and the result. The end of the walk sets it back to 0, the value
    // that starts a walk from the beginning.
    EXPECT_EQ(unitId, 0u);
    unitId = 5;
    EXPECT_EQ(snapshot->GetNext(&unitId, &letter, &dbId), 0) << "an id not in the snapshot ends the walk";
    snapshot->Release();
}

TEST_F(WorldAccess, RandomRollStaysInRange)
{
    // The result is random, so the bounds are tried 200 times. The argument is an exclusive upper
    // limit, and 0 is accepted and gives 0.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RandomRoll(0), 0);
        EXPECT_EQ(RandomRoll(1), 0);
        EXPECT_LE(RandomRoll(100), 99);
    }
}

TEST_F(WorldAccess, SidesNetworksDatesAndUnitEvents)
{
    World().Sides().AddSide(1);
    FindSide(1)->name = "Blue";
    EXPECT_STREQ(GetSideName(1), "Blue");
    EXPECT_EQ(GetSideName(2), nullptr);
    World().Sides().SetCurrentSide(1);
    ASSERT_EQ(GetCurrentSide(), FindSide(1));

    // A value other than 0 goes in first, so that the reset by SetCurrentNetwork shows.
    World().SetCurrentNetworkId(5);
    SetCurrentNetwork(nullptr);
    EXPECT_EQ(World().CurrentNetworkId(), 0) << "the side has no current unit";
    TestUnit& u = Add('S', 3);
    // With a null argument the network comes from the current side's current unit, so unit 3 has
    // to be both on network 8 and restored as current.
    u.networkId = 8;
    FindSide(1)->operations.RestoreCurrentUnit(3);
    SetCurrentNetwork(nullptr);
    EXPECT_EQ(World().CurrentNetworkId(), 8);

    World().CurrentDate().Set(1991, 1, 1, 0, 0, 0);
    StartDate date;
    ASSERT_TRUE(GetGameDateTime(date));
    // The accessor counts years from 1900, so 1991 becomes 91; month and day keep their values.
    EXPECT_EQ(date.year, 91);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);

    EXPECT_FALSE(HasUnitEventOfType92(3));
    ScheduleEvent(new DeleteUnitEvent(3, 50));
    EXPECT_NE(FindNextUnitEvent(67, nullptr, 3), nullptr);
    // Type 0 also removes the event that was found under type 67, so here it does not select a
    // type of its own.
    RemoveUnitEvents(0, 3);
    EXPECT_EQ(FindNextEvent(nullptr, 255), nullptr);
}

TEST_F(WorldAccess, SetSideMovesTheUnitsMissionAndLeavesItsNetwork)
{
    World().Sides().AddSide(1);
    World().Sides().AddSide(2);
    TestUnit& u = Add('S', 3);
    u.sideId = 1;
    u.networkId = 6;
    // The pending attack is the witness: a SetSide that went ahead for the same side would drop
    // it.
    u.pendingAttacks.Insert(std::make_unique<PendingAttack>(9));
    AddTestMission(FindSide(1)->operations, 40);
    FindSide(1)->operations.AssignUnit(3, 40);
    AddTestMission(FindSide(2)->operations, 41);
    // The new side already has a mission for the unit as well, so the change of side must clear
    // the assignment on both sides.
    FindSide(2)->operations.AssignUnit(3, 41);

    u.SetSide(1, true, false);
    EXPECT_EQ(u.pendingAttacks.Count(), 1u) << "the same side changes nothing";
    u.SetSide(7, true, false);
    EXPECT_EQ(u.sideId, 1) << "no such side";

    u.SetSide(2, true, false);
    EXPECT_EQ(u.sideId, 2);
    EXPECT_EQ(u.pendingAttacks.Count(), 0u);
    EXPECT_EQ(u.networkId, 0);
    EXPECT_EQ(FindSide(1)->operations.MissionOf(3), OperationsManager::kNoMission);
    EXPECT_EQ(FindSide(2)->operations.MissionOf(3), OperationsManager::kNoMission);

    // The unit now belongs to side 2, so MarkRemoved has to clear the current unit there and not
    // on its first side.
    FindSide(2)->operations.RestoreCurrentUnit(3);
    u.MarkRemoved();
    EXPECT_TRUE(u.IsRemoved());
    EXPECT_EQ(FindSide(2)->operations.CurrentUnit(), 0);
}

TEST_F(WorldAccess, EachServerThreadSeesItsOwnWorld)
{
    // Without a current session a lookup in the threads cannot find its answer in the fixture's
    // world.
    SetCurrentSession(nullptr);
    Session a, b;
    a.arena->Units().Insert(std::make_unique<TestUnit>('S', 1));
    b.arena->Units().Insert(std::make_unique<TestUnit>('P', 2));
    // A row per thread, a column per unit id. The threads write separate rows and the test reads
    // them after the joins, so no lock is needed.
    int seen[2][2] = {};
    auto look = [&seen](Session* s, int slot) {
        testsupport::ThreadGame() = s;
        seen[slot][0] = FindUnit(1) != nullptr;
        seen[slot][1] = FindUnit(2) != nullptr;
        testsupport::ThreadGame() = nullptr;
    };
    {
        // The finder is in place before the threads start and goes after both have joined, so no
        // lookup runs without it.
        testsupport::ThreadGames finder;
        std::thread ta(look, &a, 0), tb(look, &b, 1);
        ta.join();
        tb.join();
    }
    EXPECT_EQ(seen[0][0], 1);
    EXPECT_EQ(seen[0][1], 0);
    EXPECT_EQ(seen[1][0], 0);
    EXPECT_EQ(seen[1][1], 1);
}

}  // namespace

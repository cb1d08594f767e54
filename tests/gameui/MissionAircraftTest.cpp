// The mission windows' settings record and the launch windows' mission aircraft: listing a mission's
// aircraft entries, assigning and removing them, splitting, merging and a new loadout for the mission.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/EventTypes.h"
#include "Event/GameEvent.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexTypes.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "common/GameErrors.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/UI2SIDE.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;
// Entry ids are looked up per host, so both carriers can hold an entry 1 without clashing, and a
// reference to an entry needs the host id as well.
constexpr std::uint16_t kCarrier = 50, kRedCarrier = 51;

// Sets up two sides with one carrier apiece and no aircraft, so a test's entry lists hold just
// what it adds. An entry is a group: its count says how many planes share one id, mission, loadout
// and status.
class MissionAircraftTest : public WorldFixture {
protected:
    // The order matters: Ops() dereferences side 1, so the sides must exist before the mission is
    // created. Side 1 is also made current because calls such as GetMissionAircraftList take no
    // side argument.
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1, "Blue");
        World().Sides().AddSide(2, "Red");
        World().Sides().SetCurrentSide(1);
        World().SetGameTime(1000);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        AddCarrier(kCarrier, 1);
        AddCarrier(kRedCarrier, 2);
        strike = Ops().CreateMission("Strike", 9, {99});
        // Zero means that no mission was created. Going on with it would blur the tests, since 0
        // also marks an entry without a mission.
        ASSERT_NE(strike, 0);
    }
    void TearDown() override
    {
        // The listener captures this fixture, so it is taken out before the fixture goes away.
        SetGameMessageListener(nullptr);
        // The selected mission is kept outside the fixture, so a choice left by one test would
        // otherwise reach the next.
        SetSelectedAircraftMission(0);
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    OperationsManager& Ops() { return FindSide(1)->operations; }
    void AddCarrier(std::uint16_t unitId, std::uint16_t side)
    {
        auto s = std::make_unique<Ship>(unitId, id::kCarrier);
        s->sideId = side;
        s->SetLocation(LatLonPoint{0, 0});
        World().Units().Insert(std::move(s));
    }
    // The carrier's list takes ownership and the returned reference points into it, so it holds
    // only while the entry stays in the list. The host must already be in the world and be a Ship,
    // as neither the lookup nor the cast is checked.
    PlaneRec& AddEntry(std::uint16_t host, std::uint16_t entryId, std::uint16_t count, std::uint16_t mission,
                       std::uint16_t loadout = id::kAirToAir, std::uint32_t status = PlaneRec::kReadyBits)
    {
        auto e = std::make_unique<PlaneRec>(entryId);
        e->hostId = host;
        e->classId = id::kFighter;
        e->count = count;
        e->spaceEach = 3;
        e->status = status;
        e->missionId = mission;
        e->loadoutId = loadout;
        return *static_cast<Ship*>(FindUnit(host))->aircraft.Insert(std::move(e));
    }
    PlaneRecList& Entries(std::uint16_t host = kCarrier) { return static_cast<Ship*>(FindUnit(host))->aircraft; }
    // (entry id, count, mission) of every entry of the host.
    std::vector<std::tuple<int, int, int>> Shape(std::uint16_t host = kCarrier)
    {
        // Entries come out in list order, so comparing with an expected vector also checks where a
        // new entry is placed.
        std::vector<std::tuple<int, int, int>> out;
        for (const PlaneRec* e = Entries(host).First(); e; e = PlaneRecList::Next(e))
            out.emplace_back(e->GetId(), e->count, e->missionId);
        return out;
    }
    std::vector<std::string> messages;
    std::uint16_t strike = 0;
};

TEST_F(MissionAircraftTest, AMissionsAircraftAreItsEntriesAndNoMissionHoldsTheUnassigned)
{
    AddEntry(kCarrier, 1, 4, 0);
    AddEntry(kCarrier, 2, 2, strike);
    AddEntry(kCarrier, 3, 1, 1, id::kAirToAir, PlaneRec::kReadyBits | PlaneRec::kLaunchPending);  // launching: not listed
    AddEntry(kRedCarrier, 1, 6, 0);  // another side's
    // Mission 1 is NoMission, yet entry 1 carries mission id 0: both values count as unassigned.
    const auto none = GetMissionAircraftList(1);
    ASSERT_TRUE(none);
    ASSERT_EQ(none->size(), 1u);
    EXPECT_EQ((*none)[0].entryId, 1);
    EXPECT_EQ((*none)[0].hostId, kCarrier);
    EXPECT_EQ((*none)[0].count, 4);
    EXPECT_EQ((*none)[0].classId, id::kFighter);
    const auto flying = GetMissionAircraftList(strike);
    ASSERT_TRUE(flying);
    ASSERT_EQ(flying->size(), 1u);
    EXPECT_EQ((*flying)[0].entryId, 2);
    // An unknown mission gives no list at all, which callers can tell from a list that is empty.
    EXPECT_FALSE(GetMissionAircraftList(77));
    EXPECT_TRUE(messages.empty());
}

TEST_F(MissionAircraftTest, AssigningTakesAsManyAsTheReferenceCountsAndRemovingGivesThemBack)
{
    AddEntry(kCarrier, 1, 4, 0);
    SetSelectedAircraftMission(strike);
    // Three of the four planes are asked for, so the entry is divided: entry 1 keeps 4 - 3 = 1
    // plane unassigned, and a new entry 2 takes 3 into the strike mission.
    AssignAircraftToSelectedMission({MissionAircraftLine{kCarrier, 1, id::kFighter, 3, id::kAirToAir}});
    EXPECT_EQ(SelectedAircraftMission(), 0);  // the choice is used up
    EXPECT_EQ(Shape(), (std::vector<std::tuple<int, int, int>>{{1, 1, 0}, {2, 3, strike}}));

    // Stale, foreign or wrong-mission references move nothing.
    SetSelectedAircraftMission(strike);
    // In turn: the carrier has no entry 9, the second host belongs to Red, and entry 2 is already
    // in the strike mission, so it is not free to assign.
    AssignAircraftToSelectedMission({MissionAircraftLine{kCarrier, 9, id::kFighter, 1, 0}, MissionAircraftLine{kRedCarrier, 1, 0, 1, 0},
                                     MissionAircraftLine{kCarrier, 2, id::kFighter, 1, 0}});
    EXPECT_EQ(Shape(), (std::vector<std::tuple<int, int, int>>{{1, 1, 0}, {2, 3, strike}}));

    SetSelectedAircraftMission(strike);
    // All 3 planes of entry 2 leave, so it keeps its id and just changes mission. It gets mission
    // id 1, not the 0 it started from, and is not joined to entry 1 again.
    RemoveAircraftFromSelectedMission({MissionAircraftLine{kCarrier, 2, id::kFighter, 3, id::kAirToAir}});
    EXPECT_EQ(Shape(), (std::vector<std::tuple<int, int, int>>{{1, 1, 0}, {2, 3, 1}}));

    // Deleting a mission sends its aircraft back to NoMission.
    AssignAircraftToSelectedMission({});
    SetSelectedAircraftMission(strike);
    // The whole entry is taken this time, so nothing is divided and id 2 can be looked up again
    // below.
    AssignAircraftToSelectedMission({MissionAircraftLine{kCarrier, 2, id::kFighter, 3, id::kAirToAir}});
    EXPECT_EQ(Entries().Find(2)->missionId, strike);
    UI2SIDE::DeleteMission(strike, 1);
    EXPECT_EQ(Entries().Find(2)->missionId, 1);
}

TEST_F(MissionAircraftTest, SplitThenMergeGivesTheSameAircraftBack)
{
    AddEntry(kCarrier, 1, 4, strike);
    AddEntry(kCarrier, 2, 2, strike, id::kStrike);  // another loadout is left alone
    EXPECT_EQ(SplitMissionAircraft(kCarrier, strike, id::kFighter, id::kAirToAir, 4), 0);  // not fewer than held
    EXPECT_EQ(SplitMissionAircraft(kCarrier, 1, id::kFighter, id::kAirToAir, 1), 0);       // wrong mission
    EXPECT_EQ(SplitMissionAircraft(kRedCarrier, strike, id::kFighter, id::kAirToAir, 1), 0);
    // One plane is taken from the four. The new entry gets id 3, as 1 and 2 are in use on this
    // carrier, and entry 1 is left with 3.
    const std::uint16_t made = SplitMissionAircraft(kCarrier, strike, id::kFighter, id::kAirToAir, 1);
    ASSERT_EQ(made, 3);
    EXPECT_EQ(Shape(), (std::vector<std::tuple<int, int, int>>{{1, 3, strike}, {2, 2, strike}, {3, 1, strike}}));
    // An entry not ready does not join a ready one.
    AddEntry(kCarrier, 4, 2, strike, id::kAirToAir, 0);
    EXPECT_EQ(MergeMissionAircraft(kCarrier, strike, id::kFighter, id::kAirToAir), 4);
    // Entry 1 absorbs entry 3, 3 + 1 = 4 planes, and entry 3 disappears. Entry 2 stays out for its
    // loadout and entry 4 for its status.
    EXPECT_EQ(Shape(), (std::vector<std::tuple<int, int, int>>{{1, 4, strike}, {2, 2, strike}, {4, 2, strike}}));
    EXPECT_EQ(MergeMissionAircraft(kCarrier, strike, id::kFighter, 77), 0);
}

TEST_F(MissionAircraftTest, ANewLoadoutForTheMissionReadiesTheEntryAgain)
{
    PlaneRec& e = AddEntry(kCarrier, 1, 2, strike, id::kStrike);
    // With aircraft as the mission's targets, the air-to-air loadout beats the strike loadout the
    // entry carries, which forces a change.
    FindSide(1)->operations.FindMission(strike)->targetTypes = kTargetAircraft;
    EXPECT_EQ(ReselectMissionLoadout(kCarrier, strike, 1), id::kAirToAir);
    EXPECT_EQ(e.loadoutId, id::kAirToAir);
    EXPECT_FALSE(e.IsReady());
    // The search starts at the head of the queue. The event names the carrier, not the aircraft
    // entry, as its unit.
    GameEvent* ready = FindNextEvent(nullptr, Code(EventType::ReadyAircraft));
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->GetUnitId(), kCarrier);
    // Already the best: nothing more is queued.
    EXPECT_EQ(ReselectMissionLoadout(kCarrier, strike, 1), id::kAirToAir);
    // Searching onward from the first event shows that the second call added no other behind it.
    EXPECT_EQ(FindNextEvent(ready, Code(EventType::ReadyAircraft)), nullptr);
    EXPECT_EQ(ReselectMissionLoadout(kCarrier, 1, 1), 0);  // not that mission's entry
    EXPECT_EQ(ReselectMissionLoadout(kCarrier, strike, 9), 0);
}

TEST_F(MissionAircraftTest, TheSettingsRecordReachesTheMissionOnlyWhenChangedAndApplied)
{
    // This refers to the live mission, so the checks on it below show what has really reached it,
    // while the settings record is a separate working copy.
    MissionRec& m = *Ops().FindMission(strike);
    m.pursuitRadius = 40;
    Ops().BeginMissionEdit();
    EXPECT_EQ(UI2SIDE::GetMissionSettings(77), nullptr);
    MissionSettings* s = UI2SIDE::GetMissionSettings(strike);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->pursuitRadius, 40);
    EXPECT_EQ(s->flags & MissionRec::kWeaponsFree, m.flags & MissionRec::kWeaponsFree);
    EXPECT_EQ(UI2SIDE::GetMissionSettings(strike), s);  // the same record while the edit lasts
    s->pursuitRadius = 75;
    UI2SIDE::StopEditingMissions(false);
    EXPECT_EQ(m.pursuitRadius, 40);

    Ops().BeginMissionEdit();
    // The record is fetched anew because the earlier pointer belonged to the edit that has ended.
    s = UI2SIDE::GetMissionSettings(strike);
    EXPECT_EQ(s->pursuitRadius, 40);  // the cancelled edit is gone
    s->pursuitRadius = 75;
    // The bit is added with OR so that the flags copied from the mission survive when the whole
    // record is applied.
    s->flags |= MissionRec::kRadarActive;
    UI2SIDE::StopEditingMissions(true);
    EXPECT_EQ(m.pursuitRadius, 75);
    EXPECT_TRUE(m.flags & MissionRec::kRadarActive);
    EXPECT_TRUE(messages.empty());
}

}  // namespace

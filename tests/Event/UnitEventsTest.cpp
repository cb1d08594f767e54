/*
 * Checks the events that damage, destroy, delete, move or report on units: first the exact bytes
 * of their records, then what they do to the world. Most handlers are called directly on a local
 * event, so their effect is seen without the queue; the tests on superseding and delayed deletion
 * go through the queue instead. Each test starts with a session and sides 1 and 2 and adds the
 * units it needs. Expected texts and errors are compared word for word.
 */
#include <gtest/gtest.h>

#include "support/MissionTestData.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/CreateEvent.h"
#include "Event/DamageEffectEvents.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/MessageEvents.h"
#include "Event/RemoteUnitEvents.h"
#include "Event/UnitFateEvents.h"
#include "MISSION/MissionUnitRec.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {
class UnitEventsTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
    }
    // The unit is of kind 'S', a ship, which matters where a delay is counted in minutes. The
    // world owns it, so the reference dies with the unit's deletion.
    testunit::TestUnit& AddUnit(std::uint16_t id, std::uint16_t side = 1)
    {
        auto u = std::make_unique<testunit::TestUnit>('S', id);
        u->sideId.SetRaw(side);
        return *static_cast<testunit::TestUnit*>(World().Units().Insert(std::move(u)));
    }
    static std::string Bytes(const GameEvent& e)
    {
        ByteWriter w;
        e.Write(w);
        return HexBytes(w.Data());
    }
    std::uint32_t Queued(EventType t)
    {
        std::uint32_t n = 0;
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(t)); e; e = World().Events().FindNext(e, Code(t))) ++n;
        return n;
    }
};

TEST_F(UnitEventsTest, StreamFormsByteTable)
{
    UnitDamageEffectEvent effect(0x0102, 30, true, 5);
    effect.SetTime(7);
    StaffNoteEvent note(2, 9);
    note.SetText("Hi");
    NotificationMessageEvent notice(1, "ok", 3);
    StaffMessageEvent staff(nullptr, 1, 2, 256, 'S', 0);
    UserSensorSetEvent sensors(4);
    sensors.SetTime(600);
    RemoteUnitUpdateEvent remote;
    remote.name.SetRaw("A");
    remote.unitId = 5;
    remote.latitude = -1;
    remote.valueH = 9;
    UnitSetSideEvent side(6, -1, 3);
    DamageModelMessageEvent model(8, 0);
    model.SetMessage(2, "xy");
    // Numbers are written low byte first, after the type byte. The layouts differ in ways easily
    // broken: the sensor record puts the unit before the time (04 00, then 58 02 00 00 for 600),
    // and the remote update has no time. The note's length of 3 counts a closing zero after "Hi",
    // while the notice's length of 2 covers just "ok".
    struct Case { const GameEvent& e; const char* hex; };
    for (const Case& c : std::initializer_list<Case>{
             {effect, "64 07 00 00 00 02 01 00 00 1E 00 00 00 01 05 00 00 00"},
             {note, "52 09 00 00 00 02 00 03 00 00 00 48 69 00"},
             {notice, "61 00 00 00 00 01 00 00 00 02 00 00 00 6F 6B 03 00 00 00"},
             {staff, "6C 00 00 00 00 01 00 02 00 00 00 00 00 00 01 53 00 00 00 00 00 00 00 00"},
             {sensors, "56 04 00 58 02 00 00"},
             {remote, "57 01 00 41 05 00 00 00 00 00 00 FF FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 09"},
             {side, "6A 00 00 00 00 06 00 00 00 FF FF 03 00"},
             {model, "60 00 00 00 00 08 00 00 00 02 00 00 00 02 00 00 00 78 79"},
         }) {
        SCOPED_TRACE(c.e.GetType());
        EXPECT_EQ(Bytes(c.e), c.hex);
    }
}

TEST_F(UnitEventsTest, RelativeByteReadsAnyNonZeroAsTrueAndOldCodeWritesAsNew)
{
    // The length of 18 is needed because the text is full of zero bytes. The code 0x63 is accepted
    // on reading but written back as 0x64, and the relative byte 05 comes back as 01.
    const std::string in = std::string("\x63\x00\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x05\x03\x00\x00\x00", 18);
    ByteReader r(in);
    auto e = CreateEvent(r.u8());
    e->Read(r, FormatVersion());
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(static_cast<UnitDamageEffectEvent&>(*e).Relative());
    EXPECT_EQ(Bytes(*e), "64 00 00 00 00 01 00 00 00 02 00 00 00 01 03 00 00 00");
}

TEST_F(UnitEventsTest, DamageEffectSchedulesItsEventOrReportsABadKind)
{
    UnitDamageEffectEvent destroy(3, 10, false, UnitDamageEffectEvent::kDestroyed);
    EXPECT_FALSE(destroy.HandleEvent());
    EXPECT_EQ(Queued(EventType::UnitDestroyed), 1u);
    UnitDamageEffectEvent bad(3, 10, false, 7);
    // Counted after the first event has queued its destruction, so the comparison shows that the
    // bad kind adds nothing.
    const auto before = World().Events().Count();
    EXPECT_FALSE(bad.HandleEvent());
    EXPECT_EQ(World().Events().Count(), before);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid Damage Effect Type in UnitDamageEffectEvent::HandleEvent()");
}

TEST_F(UnitEventsTest, LaterFateEventsSupersedeEarlierOnes)
{
    // Nothing is handled here, so the replacing happens while scheduling. The destruction removes
    // the damage event, and the second destruction, with delay 2, replaces the first.
    ScheduleEvent(new UnitDamagedEvent(3));
    ScheduleEvent(new UnitDestroyedEvent(3, 1));
    ScheduleEvent(new UnitDestroyedEvent(3, 2));  // also for a unit the world does not hold
    EXPECT_EQ(Queued(EventType::UnitDamaged), 0u);
    ASSERT_EQ(Queued(EventType::UnitDestroyed), 1u);
    EXPECT_EQ(static_cast<UnitDestroyedEvent*>(World().Events().FindNext(nullptr, Code(EventType::UnitDestroyed)))->Delay(), 2u);
    ScheduleEvent(new UnitAbortEvent(3));
    ScheduleEvent(new UnitAbortEvent(3));
    EXPECT_EQ(Queued(EventType::UnitAbort), 1u);
}

TEST_F(UnitEventsTest, DestroyedUnitIsMarkedAndLeavesAfterTheDelay)
{
    auto& u = AddUnit(4);
    // Makes the unit its side's current one, so the test can see that destruction clears that
    // reference to 0 instead of leaving the id of a removed unit.
    World().Sides().Find(1)->operations.RestoreCurrentUnit(4);
    UnitDestroyedEvent e(4, 30);
    EXPECT_FALSE(e.HandleEvent());
    EXPECT_TRUE(u.IsRemoved());
    EXPECT_EQ(World().Sides().Find(1)->operations.CurrentUnit(), 0);
    GameEvent* del = World().Events().FindNext(nullptr, Code(EventType::DeleteUnit));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->GetTime(), 30u * 60);  // a ship's delay is in minutes
    // ProcessNext answers true when nothing more is due, so the loop runs until the deletion at
    // 1800 has been handled.
    while (!World().Events().ProcessNext(30 * 60)) {}
    EXPECT_EQ(World().Units().Find(4), nullptr);
}

// The destroyed unit's own operation runs last, on a unit already marked removed and on its way out:
// the victory check and the destruction message of ships, aircraft and facilities hang on it.
TEST_F(UnitEventsTest, DestroyedUnitRunsItsDestructionOperationOnceAfterTheMarking)
{
    struct Destroyed : testunit::TestUnit {
        Destroyed() : TestUnit('S', 6) {}
        void OnDestroyed() override
        {
            ++calls;
            // State is recorded inside the call, because afterwards the order of marking, queuing
            // and calling could no longer be told.
            removedThen = IsRemoved();
            deletionQueued = FindNextEvent(nullptr, Code(EventType::DeleteUnit)) != nullptr;
        }
        int calls = 0;
        bool removedThen = false, deletionQueued = false;
    };
    auto* u = static_cast<Destroyed*>(World().Units().Insert(std::make_unique<Destroyed>()));
    u->sideId.SetRaw(1);
    // Even with a delay of 0 the deletion is only queued, not carried out, so `u` may still be
    // read below.
    UnitDestroyedEvent(6, 0).HandleEvent();
    EXPECT_EQ(u->calls, 1);
    EXPECT_TRUE(u->removedThen);
    EXPECT_TRUE(u->deletionQueued);
    UnitDestroyedEvent(99, 0).HandleEvent();  // no such unit: nothing
}

TEST_F(UnitEventsTest, SideChangeMovesTheUnitAndItsMission)
{
    auto& u = AddUnit(5, 1);
    World().Sides().Find(2)->operations.AssignUnit(5, OperationsManager::kNoMission);
    // Mission 0 means none: the unit arrives on side 2 without a mission.
    UnitSetSideEvent e(5, 2, 0);
    e.HandleEvent();
    EXPECT_EQ(u.sideId.Get(), 2);
    EXPECT_EQ(World().Sides().Find(2)->operations.MissionOf(5), OperationsManager::kNoMission);
    // The mission must exist on the new side before the change, as the event names it by id only.
    AddTestMission(World().Sides().Find(1)->operations, 7);
    UnitSetSideEvent join(5, 1, 7);
    join.HandleEvent();
    EXPECT_EQ(World().Sides().Find(1)->operations.MissionOf(5), 7);
}

TEST_F(UnitEventsTest, MaxSpeedModifierCases)
{
    auto& u = AddUnit(6);
    struct Case { std::uint8_t start; std::uint32_t value; bool relative; std::uint8_t after; };
    // A relative value is taken off the current percentage and stops at 0: 80 - 30 = 50, 40 - 50
    // gives 0, and 0xFFFFFFFF does not wrap. An absolute value is taken off 100 and may only lower
    // the result: 25 means 75, which replaces 90 but not 60. A value of 101 is out of range and
    // changes nothing.
    for (Case c : {Case{40, 50, true, 0}, Case{40, 0xFFFFFFFF, true, 0}, Case{80, 30, true, 50}, Case{90, 0, false, 90},
                   Case{90, 101, false, 90}, Case{90, 25, false, 75}, Case{60, 25, false, 60}}) {
        SCOPED_TRACE(testing::Message() << int(c.start) << " " << c.value << " " << c.relative);
        u.maxSpeedPercent = c.start;
        MaxSpeedModifierEvent(6, c.value, c.relative).HandleEvent();
        EXPECT_EQ(u.maxSpeedPercent.Get(), c.after);
    }
    std::vector<std::string> posted;
    SetGameMessageListener([&](const std::string& t) { posted.push_back(t); });
    // The unit belongs to side 1, so its message reaches the listener once that side is the
    // current one.
    World().Sides().SetCurrentSide(1);
    u.name = "Kestrel";
    u.maxSpeedPercent = 80;
    MaxSpeedModifierEvent(6, 30, true).HandleEvent();
    // The listener refers to a local vector and has to go before the test returns.
    SetGameMessageListener({});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "Unit 6 - Kestrel Max Speed Modifier changed : Current Value = 80,  Adjusted By -30, New Value = 50");
}

TEST_F(UnitEventsTest, StaffNoteShowsOnlyToItsSide)
{
    World().Sides().SetCurrentSide(1);
    std::vector<std::string> posted;
    SetGameMessageListener([&](const std::string& t) { posted.push_back(t); });
    StaffNoteEvent other(2, 0);
    other.SetText("not yours");
    EXPECT_FALSE(other.HandleEvent());
    StaffNoteEvent mine(1, 0);
    mine.SetText("yours");
    mine.HandleEvent();
    SetGameMessageListener({});
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "yours");
}

TEST_F(UnitEventsTest, ClaimedLengthsBeyondTheBytesLeftOrTheLimitFail)
{
    // Just three bytes follow the length, so every claim is too long. The largest is there because
    // adding it to a position could wrap and look small.
    for (std::uint32_t claimed : {50u, 8097u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        ByteWriter w;
        w.u32(0);
        w.u16(1);
        w.u32(claimed);
        w.bytes("abc");
        ByteReader r(w.Data());
        StaffNoteEvent e;
        e.Read(r, FormatVersion());
        EXPECT_FALSE(r.ok());
    }
}

TEST_F(UnitEventsTest, UserSensorSetMarksTheMissionRecordAndClonesWithItsTime)
{
    AddUnit(7);
    UserSensorSetEvent e(7);
    e.SetTime(600);
    // The clone belongs to the caller. It must carry the time set after construction, not just the
    // unit.
    std::unique_ptr<GameEvent> c(e.Clone());
    EXPECT_EQ(c->GetTime(), 600u);
    EXPECT_FALSE(e.HandleEvent());  // in no mission: nothing to mark
    AddTestMission(World().Sides().Find(1)->operations, 12);
    World().Sides().Find(1)->operations.AssignUnit(7, 12);
    e.HandleEvent();
    ASSERT_NE(GetMissionUnitRec(7), nullptr);
    // Joining the mission applied its emission plan (its own mark); the event adds the user's.
    EXPECT_NE(GetMissionUnitRec(7)->flags.Get() & MissionUnitRec::kSensorsSetByUser, 0);
}

TEST_F(UnitEventsTest, ModelMessageIsDueAfterItsDelay)
{
    // The constructor reads the game time, so it has to be set first: 1000 + 180 = 1180.
    World().SetGameTime(1000);
    DamageModelMessageEvent e(3, 180);
    EXPECT_EQ(e.GetTime(), 1180u);
}
}  // namespace

namespace {

TEST_F(UnitEventsTest, ADeletedUnitTakesItsFreshAndFirmTracksOutOfEveryNetwork)
{
    World().SetGameTime(1000);
    struct Case { const char* name; std::uint32_t seenAgo; std::uint16_t flags; bool dropped; };
    // A track counts as fresh up to and including 30 seconds: last seen at 970 it is dropped, at
    // 969 it is not. Either flag, 0x08 or 0x10, has it dropped whatever its age.
    const Case cases[] = {{"seen 30 s ago", 30, 0, true},
                          {"seen 31 s ago", 31, 0, false},
                          {"old but held by flag 0x08", 31, 0x08, true},
                          {"old but held by flag 0x10", 500, 0x10, true}};
    // Units and networks draw on one counter, so no id is used twice while earlier networks stay
    // in the world.
    std::uint16_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testunit::TestUnit& gone = AddUnit(id++, 2);
        Network* net = World().Networks().Insert(std::make_unique<Network>(id++));
        net->AddContact(std::make_unique<Contact>(gone, 1));
        Contact* track = net->FindContact(gone.GetId());
        ASSERT_NE(track, nullptr);
        track->lastDetectionTime = World().GameTime() - c.seenAgo;
        track->detectionFlags = c.flags;
        const std::uint16_t goneId = gone.GetId();
        DeleteUnitEvent(goneId, World().GameTime()).HandleEvent();
        EXPECT_EQ(FindUnit(goneId), nullptr);
        // The track is looked up again by id, since the handling may have changed the network's
        // list. It stays in the list and is merely marked as dropped.
        Contact* left = net->FindContact(goneId);
        ASSERT_NE(left, nullptr) << "the network's upkeep removes it";
        EXPECT_EQ((left->changeFlags & Contact::kDropped) != 0, c.dropped);
    }
}

}  // namespace

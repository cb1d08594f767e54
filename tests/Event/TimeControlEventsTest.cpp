/*
 * Runs alarms, time compression, the end of the game, the victory timer and network deletion
 * through the world's event queue and checks what each handling leaves behind. The fixture makes a
 * session first, because handlers act on both the world and the session. HandleDue then plays the
 * clock by draining all that is due at a chosen second, including events that handlers put back.
 */
#include <gtest/gtest.h>

#include "Arena/Entities/WorldAccessors.h"
#include "Event/CreateEvent.h"
#include "Event/DeleteNetworkEvent.h"
#include "Event/TimeControlEvents.h"
#include "scenario/VictoryTimerEvent.h"
#include "support/WorldFixture.h"

namespace {
class TimeControlTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        MakeSession();
    }
    /// Handles due events at `now` until none is due; answers how many were handled.
    int HandleDue(std::uint32_t now)
    {
        // ProcessNext answers true once nothing is due, so the count excludes that last call. A
        // handler that requeued its event at or before `now` would keep this loop running.
        int n = 0;
        while (!World().Events().ProcessNext(now)) ++n;
        return n;
    }
};

TEST_F(TimeControlTest, DefaultAlarmBytes)
{
    std::unique_ptr<AlarmEvent> alarm(AlarmEvent::MakeDefault());
    ByteWriter w;
    alarm->Write(w);
    EXPECT_EQ(HexBytes(w.Data()), "46 01 84 03 01 00 84 03 00 00");
}

TEST_F(TimeControlTest, AFreshAlarmAfterALoadFiresOnceAndGoesOnFromTheGameTime)
{
    // The next time is counted from the game time, 10000 + 900 = 10900. That is past `now`, so
    // HandleDue stops after one handling.
    World().SetGameTime(10000);
    ScheduleAlarmEvent();
    EXPECT_EQ(HandleDue(10000), 1);  // not once per missed interval
    GameEvent* alarm = World().Events().FindNext(nullptr, Code(EventType::Alarm));
    ASSERT_NE(alarm, nullptr);
    EXPECT_EQ(alarm->GetTime(), 10900u);
    EXPECT_EQ(session->weather.updateDue, 1);
}

TEST_F(TimeControlTest, ADisabledAlarmIsDeletedWithoutActing)
{
    // The length is given because the first byte is zero and would end a C string. That byte is
    // the 1 of the default alarm turned off; the last four give a due time of 5.
    ByteReader r(std::string_view("\x00\x84\x03\x01\x00\x05\x00\x00\x00", 9));
    auto alarm = CreateEvent(70);
    alarm->Read(r, FormatVersion());
    ASSERT_TRUE(r.ok());
    World().Events().Schedule(alarm.release(), true);
    EXPECT_EQ(HandleDue(10), 1);
    EXPECT_EQ(World().Events().Count(), 0u);
    EXPECT_EQ(session->weather.updateDue, 0);
}

TEST_F(TimeControlTest, RemoveAlarmEventsTakesEveryAlarm)
{
    ScheduleAlarmEvent();
    ScheduleAlarmEvent();
    ScheduleEvent(new TimesUpEvent(5));
    RemoveAlarmEvents();
    EXPECT_EQ(World().Events().Count(), 1u);
    EXPECT_EQ(World().Events().First()->GetType(), 73);
}

TEST_F(TimeControlTest, HandlersActOnTheWorldAndTheSession)
{
    ScheduleEvent(new SetTimeCompressionEvent(300));
    HandleDue(0);
    EXPECT_EQ(World().GetTimeCompression(), 300);

    ByteReader r(std::string_view("\x05\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00", 12));
    auto resume = CreateEvent(88);
    resume->Read(r, FormatVersion());
    EXPECT_FALSE(resume->HandleEvent());

    EXPECT_EQ(session->closing, 0);
    ScheduleEvent(new TimesUpEvent(20));
    HandleDue(20);
    EXPECT_EQ(session->closing, 1);
}

TEST_F(TimeControlTest, VictoryTimerRequeuesItselfAMinuteLater)
{
    World().StartVictoryTimer();
    World().StartVictoryTimer();  // replaces the first
    EXPECT_EQ(World().Events().Count(), 1u);
    // Handled at 1, the timer comes back at 1 + 60 = 61.
    EXPECT_EQ(World().Events().First()->GetTime(), 1u);
    HandleDue(1);
    EXPECT_EQ(World().Events().First()->GetTime(), 61u);

    settings.autoRun = true;  // automatic runs have no victory timer
    MakeSession();
    World().StartVictoryTimer();
    EXPECT_EQ(World().Events().Count(), 0u);
}

TEST_F(TimeControlTest, DeleteNetworkLeavesANetworkThatGainedAMember)
{
    World().SetGameTime(42);
    World().Networks().Insert(std::make_unique<Network>(5));
    World().Networks().Insert(std::make_unique<Network>(6));
    DeleteNetworkEvent five(5);
    EXPECT_EQ(five.GetTime(), 42u);
    ScheduleEvent(new DeleteNetworkEvent(5));
    ScheduleEvent(new DeleteNetworkEvent(6));
    // The member joins after the deletion was scheduled, so the check has to happen at handling.
    World().Networks().Find(6)->AddMember(17);
    HandleDue(42);
    EXPECT_EQ(World().Networks().Find(5), nullptr);
    EXPECT_NE(World().Networks().Find(6), nullptr);
}
}  // namespace

/*
 * Checks that the world survives being stored and replayed. One test writes a world, reads it into
 * a new session and writes it again, expecting the same bytes; another feeds the reader each
 * shorter prefix of a record and expects refusal. The last collects change frames from a ticking
 * world, then plays them forward into a fresh session and backward to the start. Each session made
 * replaces the one before, so whatever is compared later must be copied out first.
 */
#include <gtest/gtest.h>

#include "Arena/Entities/WorldAccessors.h"
#include "Arena/ReplayRecorder.h"
#include "Event/TimeControlEvents.h"
#include "scenario/VictoryTimerEvent.h"
#include "support/WorldFixture.h"

namespace {
class ArenaRecordTest : public WorldFixture {};

TEST_F(ArenaRecordTest, TheWorldsPiecesReadBackStoppedWithTheStoredCompression)
{
    MakeSession();
    StartDate start;
    start.year = 85;
    start.month = 6;
    start.day = 30;
    start.hour = 22;
    World().SetStartDate(start);
    World().SetGameTime(7200);
    World().SetTimeCompression(300);
    ScheduleAlarmEvent();
    ScheduleEvent(new TimesUpEvent(9000));
    ByteWriter w;
    ASSERT_TRUE(World().Write(w));

    MakeSession();
    std::uint16_t stored = 0;
    ByteReader r(w.Data());
    ASSERT_TRUE(World().Read(r, ScenarioHeader::GameFormatVersion(), stored));
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(stored, 300);
    // The stored compression comes back only through the out parameter; the world itself stays
    // stopped.
    EXPECT_EQ(World().GetTimeCompression(), 0);
    EXPECT_EQ(World().GameTime(), 7200u);
    EXPECT_EQ(World().CurrentDate().Day(), 1);  // 30 June 22:00 + 2 h
    // Month() counts from 0, so 6 is July, while the start date's month 6 is June.
    EXPECT_EQ(World().CurrentDate().Month(), 6);
    // Stored alarms are dropped (the loader schedules one); a file without a victory timer gets one.
    EXPECT_EQ(World().Events().Count(), 2u);
    // Brings the queue back to what the first write held: the timer added by the read goes out and
    // an alarm goes in. The compression must be set again too, since the read left it at 0.
    World().Events().RemoveUnitEvents(0, Code(EventType::VictoryTimer));
    ScheduleAlarmEvent();
    ByteWriter again;
    World().SetTimeCompression(300);
    ASSERT_TRUE(World().Write(again));
    EXPECT_EQ(HexBytes(again.Data()), HexBytes(w.Data()));

    // A stopped world stores the dial value.
    World().SetTimeCompression(0);
    TimeCompression().dialValue = 60;
    ByteWriter stopped;
    World().Write(stopped);
    EXPECT_EQ(static_cast<unsigned char>(stopped.Data()[22]), 60);  // date, seed, time, sides before it
}

TEST_F(ArenaRecordTest, EveryCutOfTheRecordFails)
{
    MakeSession();
    ScheduleEvent(new TimesUpEvent(10));
    ByteWriter w;
    World().Write(w);
    MakeSession();
    World().SetGameTime(55);
    // Stops one byte short of the full record. The reads share one world, so each starts from
    // whatever the refused one before left behind.
    for (std::size_t n = 0; n < w.Size(); ++n) {
        std::uint16_t stored = 0;
        ByteReader r(std::string_view(w.Data()).substr(0, n));
        EXPECT_FALSE(World().Read(r, ScenarioHeader::GameFormatVersion(), stored)) << n;
    }
}

TEST_F(ArenaRecordTest, ChangeFramesPlayForwardAndBack)
{
    MakeSession(true);
    World().SetTimeCompression(15);
    ScheduleEvent(new VictoryTimerEvent(20));
    std::uint32_t now = 0;
    std::vector<std::string> frames;
    for (int pass = 0; pass < 4; ++pass) {
        std::uint8_t phase;
        do {
            // The phase is taken before the tick that runs it, so the loop ends just after the
            // replay frame phase has run.
            phase = World().GetPhase();
            World().Tick(now += 1000);
        } while (phase != Arena::kReplayFrame);
        // The first pass runs before the clock moved: it writes no frame.
        if (pass > 0) frames.push_back(World().LastChangeFrame());
        else EXPECT_TRUE(World().LastChangeFrame().empty());
        while (World().GetPhase() != Arena::kMovement) World().Tick(now += 1000);
    }
    const std::uint32_t endTime = World().GameTime() - 15;  // the last frame was written before phase 11
    const std::string endQueue = HexBytes([&] {
        ByteWriter q;
        World().Events().Save(q);
        return q.Data();
    }());

    MakeSession();
    session->replayPlayback = 1;
    session->replayFileVersion = ReplayFormatVersion();  // the frames are this program's
    // Carried by reference from frame to frame, through the forward run and the backward one
    // alike.
    std::uint32_t link = 0;
    for (const auto& f : frames) {
        ByteReader r(f);
        ASSERT_TRUE(World().ReadChangeFrame(r, true, FormatVersion(), link));
    }
    EXPECT_EQ(World().GameTime(), endTime);
    ByteWriter q;
    World().Events().Save(q);
    // The fresh session had no events scheduled by the test, so a matching queue must have come
    // from the frames.
    EXPECT_EQ(HexBytes(q.Data()), endQueue);
    // Undoing starts from the newest frame, since each one steps back from the state that its
    // forward play produced.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        ByteReader r(*it);
        ASSERT_TRUE(World().ReadChangeFrame(r, false, FormatVersion(), link));
    }
    EXPECT_EQ(World().GameTime(), 0u);
    EXPECT_EQ(World().Events().Count(), 0u);
    // A frame cut short is refused.
    ByteReader cut(std::string_view(frames[0]).substr(0, frames[0].size() - 1));
    EXPECT_FALSE(World().ReadChangeFrame(cut, true, FormatVersion(), link));
}
}  // namespace

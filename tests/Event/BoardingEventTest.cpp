/*
 * Drives a boarding event by hand through its stages and checks its flags, time and side effects
 * after each one. The fixture puts two units of opposing sides at the same point with the game
 * time at 1000, and the tests preset boardingFlags to enter at a chosen stage. HandleEvent returns
 * true while the event has a further stage to run at its new time, and false once it has ended.
 * The outcome is read from the mission notices, a list shared between tests and therefore cleared
 * around each one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Arena/Entities/WorldAccessors.h"
#include "Event/BoardingEvent.h"
#include "Event/CreateEvent.h"
#include "MISSION/MissionNotices.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

// Course units in one degree, so a full circle is 360 * 245760 = 88473600 and fits in 32 bits.
constexpr std::uint32_t kDeg = 245760;

class BoardingEventTest : public WorldFixture {
protected:
    void SetUp() override
    {
        // The base fixture and the session come first, since World() is used from here on; the
        // sides exist before units refer to them.
        WorldFixture::SetUp();
        MakeSession();
        World().Sides().AddSide(1);
        World().Sides().AddSide(2);
        World().SetGameTime(1000);
        ClearMissionNotices();
        boarder = &Add('S', 1, 1);
        target = &Add('S', 2, 2);
    }
    void TearDown() override
    {
        ClearMissionNotices();
        WorldFixture::TearDown();
    }
    testunit::TestUnit& Add(char letter, std::uint16_t id, std::uint16_t side)
    {
        auto u = std::make_unique<testunit::TestUnit>(letter, id);
        u->sideId = side;
        u->SetLocation(LatLonPoint{0, 0});
        if (letter == 'B') u->SetGroupType('B');
        // The world takes ownership, so the returned reference must not be deleted and is good
        // only while the unit stays there.
        return *static_cast<testunit::TestUnit*>(World().Units().Insert(std::move(u)));
    }
    /// A boarding event with the boarder alongside.
    std::unique_ptr<BoardingEvent> Alongside(std::uint8_t takeOver = 0)
    {
        auto e = std::make_unique<BoardingEvent>(1, 2, takeOver, 0);
        e->boardingFlags = BoardingEvent::kAlongside;
        return e;
    }
    testunit::TestUnit* boarder = nullptr;
    testunit::TestUnit* target = nullptr;
};

TEST_F(BoardingEventTest, RecordReadsBackAndEveryCutFails)
{
    BoardingEvent e(0x0102, 0x0304, 1, 9);
    e.SetTime(77);
    e.boardingFlags = 0x248;
    ByteWriter w;
    e.Write(w);
    // The leading 1 is the type byte, which CreateEvent consumes before Read sees the rest; the
    // whole record is 22 bytes.
    ASSERT_EQ(w.Size(), 1u + 4 + 4 + 4 + 1 + 4 + 4);
    ByteReader r(w.Data());
    auto back = CreateEvent(r.u8());
    ASSERT_NE(back, nullptr);
    back->Read(r, testunit::CurrentFileVersion());
    ASSERT_TRUE(r.ok());
    ByteWriter again;
    back->Write(again);
    EXPECT_EQ(again.Data(), w.Data());
    EXPECT_EQ(back->GetUnitId(), 0x0102);
    EXPECT_EQ(static_cast<BoardingEvent&>(*back).captureMissionId, 0);
    // Cuts run from 1 to 21 bytes: the type byte is present each time, so it is Read that has to
    // fail.
    for (std::size_t n = 1; n < w.Size(); ++n) {
        ByteReader cut(std::string_view(w.Data()).substr(0, n));
        cut.u8();
        BoardingEvent part;
        part.Read(cut, testunit::CurrentFileVersion());
        EXPECT_FALSE(cut.ok()) << n;
    }
}

TEST_F(BoardingEventTest, TheRollResolvesAfterTheSeaStateInMinutes)
{
    for (std::uint8_t sea : {0, 5}) {
        SCOPED_TRACE(int(sea));
        target->weather.seaState = sea;
        auto owned = Alongside();
        BoardingEvent& e = *owned;
        ASSERT_TRUE(e.HandleEvent());
        // Sea state 0 leaves the event due at 1000, while 5 delays it by 300 seconds to 1300.
        EXPECT_EQ(e.GetTime(), 1000u + 60u * sea);
        EXPECT_TRUE(e.boardingFlags & BoardingEvent::kRolled);
        // Either result of the roll is accepted here; the notice checked below must then agree
        // with it.
        EXPECT_NE(e.boardingFlags & (BoardingEvent::kBoarded | BoardingEvent::kFailed), 0u);
        // Next handling: the outcome, then the end with the mission told.
        ClearMissionNotices();
        EXPECT_FALSE(e.HandleEvent());
        ASSERT_FALSE(MissionNotices().empty());
        EXPECT_EQ(MissionNotices().back().kind, MissionNotice::kBoardingFinished);
        EXPECT_EQ(MissionNotices().back().value, (e.boardingFlags & BoardingEvent::kBoarded) ? 1u : 0u);
    }
}

TEST_F(BoardingEventTest, AMovingTargetIsBoardedOnlyAtItsSpeedAndWithinADegree)
{
    target->speed = 10;
    boarder->speed = 10;
    struct Case {
        std::uint32_t targetCourse, boarderCourse;
        std::uint16_t boarderSpeed;
        bool boards;
    };
    const Case cases[] = {
        {359 * kDeg + kDeg / 2, kDeg / 4, 10, true},  // across north: 0.75 degrees apart once folded
        {359 * kDeg, 1 * kDeg, 10, false},            // two degrees
        {90 * kDeg, 90 * kDeg + kDeg / 2, 10, true},
        {90 * kDeg, 92 * kDeg, 10, false},
        {90 * kDeg, 90 * kDeg, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.boarderCourse);
        target->course = c.targetCourse;
        boarder->course = c.boarderCourse;
        boarder->speed = c.boarderSpeed;
        auto owned = Alongside();
        BoardingEvent& e = *owned;
        e.HandleEvent();
        // In the first case the raw difference is 359.25 degrees, which would be refused without
        // folding to 360 - 359.25 = 0.75. The last case has equal courses, so speed alone refuses
        // it.
        EXPECT_EQ((e.boardingFlags & BoardingEvent::kRolled) != 0, c.boards);
        if (!c.boards) {
            EXPECT_EQ(e.boardingFlags & BoardingEvent::kAlongside, 0u);
        }
    }
}

TEST_F(BoardingEventTest, ATakeOverAlwaysSucceedsAndChangesTheTargetsSide)
{
    auto owned = Alongside(1);
    BoardingEvent& e = *owned;
    // Starts just after a won roll, so the test does not depend on chance.
    e.boardingFlags = BoardingEvent::kAlongside | BoardingEvent::kRolled | BoardingEvent::kBoarded;
    ASSERT_TRUE(e.HandleEvent());
    // The take-over needs another 600 seconds: 1000 + 600.
    EXPECT_EQ(e.GetTime(), 1600u);
    EXPECT_TRUE(e.boardingFlags & BoardingEvent::kTakenOver);
    EXPECT_FALSE(e.HandleEvent());
    // The side change is left in the queue as an event of its own, and only its presence is
    // checked.
    GameEvent* side = FindNextEvent(nullptr, Code(EventType::UnitSetSide));
    ASSERT_NE(side, nullptr);
    ASSERT_FALSE(MissionNotices().empty());
    EXPECT_EQ(MissionNotices().back().value, 1u);
}

TEST_F(BoardingEventTest, BasesFacilitiesAndMissingUnitsNeverBoard)
{
    Add('B', 5, 1);
    Add('F', 6, 1);
    // Unit 9 was never added, so it stands for a missing boarder. The flags must stay exactly as
    // set, which shows that no roll took place.
    for (std::uint16_t who : {5, 6, 9}) {
        BoardingEvent e(who, 2, 0, 0);
        e.boardingFlags = BoardingEvent::kAlongside;
        EXPECT_FALSE(e.HandleEvent());
        EXPECT_EQ(e.boardingFlags, BoardingEvent::kAlongside);
    }
    // Here the boarder is also the target.
    BoardingEvent self(2, 2, 0, 0);
    EXPECT_FALSE(self.HandleEvent());
    EXPECT_TRUE(MissionNotices().empty());
}

}  // namespace

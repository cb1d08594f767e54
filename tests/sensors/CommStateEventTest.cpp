/*
 * Checks the orders that change a unit's communications state and the link bits on a comm. An
 * order is followed through its byte record, its clone and its text, then through the event queue,
 * where a newer order replaces the same unit's older ones. A contact report over a network is the
 * trigger that creates such an order. The queue belongs to the shared world, so tests that count
 * orders clear it first where other steps may have filled it.
 */
#include <gtest/gtest.h>

#include "ContactFixture.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/CreateEvent.h"
#include "sensors/Comm.h"
#include "sensors/CommStateEvent.h"
#include "sensors/NewContactEvent.h"
#include "support/HexBytes.h"

namespace {
class CommStateTest : public ContactWorld {};

TEST_F(CommStateTest, StreamFormCloneAndTexts)
{
    CommStateEvent e;
    EXPECT_EQ(e.RequestedState(), 5u);
    e.SetUnitId(0x1234);
    e.SetRequestedState(2);
    e.SetTiming(30, -5, 300, 7);
    e.SetTime(90);
    ByteWriter w;
    e.Write(w);
    // In stream order: type 4F, time 90, state 2, then 300, 7, 30, -5 and unit 0x1234, low byte
    // first. The length 17 is passed because the zero bytes would end a plain C string.
    EXPECT_EQ(HexBytes(w.Data()), HexBytes(std::string("\x4F\x5A\x00\x00\x00\x02\x00\x00\x00\x2C\x01\x07\x1E\x00\xFB\x34\x12", 17)));
    std::unique_ptr<GameEvent> copy(e.Clone());
    ByteWriter c;
    copy->Write(c);
    EXPECT_EQ(c.Data(), w.Data()) << "a clone keeps every member and the due time";
    char text[64];
    EXPECT_TRUE(e.Describe(text, sizeof text));
    EXPECT_STREQ(text, "Set communications  intermittant.");
    // With all four timings at zero, state 2 is described as Active.
    e.SetTiming(0, 0, 0, 0);
    e.Describe(text, sizeof text);
    EXPECT_STREQ(text, "Set communications Active.");
    e.SetRequestedState(3);
    // A size of 12 leaves eleven characters and the terminator.
    e.Describe(text, 12);
    EXPECT_STREQ(text, "Set communi");
}

TEST_F(CommStateTest, SchedulingRemovesTheUnitsOtherOrders)
{
    AddUnit('S', 4);
    for (int i = 0; i < 3; ++i) {
        auto* e = new CommStateEvent();
        e->SetUnitId(4);
        e->SetTime(100 + static_cast<std::uint32_t>(i));
        ScheduleEvent(e);
    }
    // Another unit's order must survive: one left for unit 4 and one for unit 5 make 2.
    auto* other = new CommStateEvent();
    other->SetUnitId(5);
    ScheduleEvent(other);
    EXPECT_EQ(CountQueued(EventType::CommState), 2);
}

TEST_F(CommStateTest, AReportOverTheLinkMakesTheUnitTransmitOnce)
{
    Unit& reporter = AddUnit('S', 1);
    Unit& enemy = AddUnit('S', 2, 10.2, 20.2, 2);
    AddNetwork(5, {1});
    World().Events().Clear();
    facts.transmits = true;
    NewContactEvent e(0, std::make_unique<Contact>(enemy, 1));
    e.SetReporterId(1);
    e.HandleEvent();
    // The first report sets this flag, and the second report finds it set and schedules nothing.
    EXPECT_TRUE(reporter.Flags() & Unit::kFlagMutual);
    ASSERT_EQ(CountQueued(EventType::CommState), 1);
    auto* order = static_cast<CommStateEvent*>(World().Events().FindNext(nullptr, Code(EventType::CommState)));
    EXPECT_EQ(order->RequestedState(), CommStateEvent::kActive);
    EXPECT_EQ(order->GetUnitId(), 1);
    // Needed for the last check: as a new order replaces the unit's old one, the count would
    // otherwise be 1 either way.
    World().Events().Clear();
    NewContactEvent again(0, std::make_unique<Contact>(enemy, 1));
    again.SetReporterId(1);
    again.HandleEvent();
    EXPECT_EQ(CountQueued(EventType::CommState), 0) << "a unit already reporting schedules none";
}
}  // namespace

namespace {

TEST(CommLinks, TheLastLinkGoingClearsOnlyTheLinkedBitOfABroadcastComm)
{
    Comm c(1);
    c.channels = 4;
    c.flags = Comm::kBroadcast | Comm::kReceiveOnly;
    c.AddLink(7);
    EXPECT_EQ(c.flags.Get(), Comm::kBroadcast | Comm::kReceiveOnly | Comm::kLinked);
    c.AddLink(8);
    // The linked bit depends on whether any link remains, so removing one of two must leave it
    // set.
    c.RemoveLink(7);
    EXPECT_EQ(c.flags.Get() & Comm::kLinked, Comm::kLinked) << "a link is left";
    c.RemoveLink(8);
    EXPECT_EQ(c.flags.Get(), Comm::kBroadcast | Comm::kReceiveOnly) << "the broadcast and receive-only bits stay";
    EXPECT_EQ(c.state.Get(), 3u);
}

}  // namespace

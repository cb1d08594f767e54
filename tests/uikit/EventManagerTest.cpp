// The kit's event queue: order, flags, a full queue, the close button's pending flag, device messages.
#include <gtest/gtest.h>

#include <stdexcept>

#include "KitFixture.h"
#include "gameui/ApplicationClose.h"
#include "uikit/UIKeyboard.h"

namespace {
// Gives each event a type that identifies it in the drained list: Program(3) comes back as 10003.
UI_EVENT Program(int n)
{
    return UI_EVENT(static_cast<UIEventCode>(10000 + n));
}

/// A device that answers with its type and records what it received.
class RecordingDevice : public UI_DEVICE {
public:
    RecordingDevice(int type, std::vector<int>& order) : UI_DEVICE(type, kDeviceOn), m_order(order) {}
    // Returns the device's own type, so the result of a send shows whose answer the queue passed
    // back.
    int HandleEvent(const UI_EVENT& event) override
    {
        m_order.push_back(type);
        last = static_cast<int>(event.type);
        return type;
    }
    void Poll() override { ++polls; }
    int last = 0;
    int polls = 0;

private:
    std::vector<int>& m_order;
};

using EventQueue = KitTest;
}  // namespace

// The capacity is 100, so the loop leaves 10000 to 10099 queued. Both later events are refused and
// counted as lost, even the one put with flag 0, which asks for the front.
TEST_F(EventQueue, AFullQueueKeepsWhatItHolds)
{
    for (int i = 0; i < UI_QUEUE_BLOCK::kElements; ++i) events->Put(Program(i));
    events->Put(Program(500));
    events->Put(Program(501), 0);
    EXPECT_EQ(events->QueuedCount(), 100);
    EXPECT_EQ(events->LostEvents(), 2);
    const std::vector<int> types = Drain();
    ASSERT_EQ(types.size(), 100u);
    EXPECT_EQ(types.front(), 10000);
    EXPECT_EQ(types.back(), 10099);
}

TEST_F(EventQueue, ExitCloseAndNoWindowsDisplaceTheNewestOrdinaryEvent)
{
    for (int i = 0; i < UI_QUEUE_BLOCK::kElements; ++i) events->Put(Program(i));
    // Exit takes the tail place of 10099. CloseFront then passes over that Exit, removes 10098 and
    // goes to the front, leaving -11, 10000 to 10097, 1000: still 100 entries.
    events->Put(UI_EVENT(UIEventCode::Exit));
    events->Put(UI_EVENT(UIEventCode::CloseFront), 0);
    std::vector<int> types = Drain();
    ASSERT_EQ(types.size(), 100u);
    EXPECT_EQ(types.front(), -11);
    EXPECT_EQ(types[1], 10000);
    EXPECT_EQ(types[98], 10097);  // 10098 and 10099, the newest ordinary ones, gave way
    EXPECT_EQ(types.back(), 1000);

    // A queue of nothing but events that are never lost drops the newcomer.
    for (int i = 0; i < UI_QUEUE_BLOCK::kElements; ++i) events->Put(UI_EVENT(UIEventCode::NoWindows));
    events->Put(UI_EVENT(UIEventCode::Exit));
    types = Drain();
    ASSERT_EQ(types.size(), 100u);
    // NoWindows has code -3; had Exit displaced one of them, the last entry would be 1000.
    EXPECT_EQ(types.back(), -3);
}

TEST_F(EventQueue, OrderAndGetFlags)
{
    events->Put(Program(1));
    events->Put(Program(2));
    // The queue now reads 10003, 10001, 10002. Two peeks give the same event because a peek
    // removes nothing; kQueueNewest then takes 10002 from the tail, and plain calls empty the rest
    // from the front.
    events->Put(Program(3), 0);  // delivered next
    UI_EVENT e;
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueuePeek), 0);
    EXPECT_EQ(static_cast<int>(e.type), 10003);
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueuePeek), 0);
    EXPECT_EQ(static_cast<int>(e.type), 10003);
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNewest), 0);
    EXPECT_EQ(static_cast<int>(e.type), 10002);
    ASSERT_EQ(events->Get(e, kQueueNoWait), 0);
    EXPECT_EQ(static_cast<int>(e.type), 10003);
    ASSERT_EQ(events->Get(e, kQueueNoWait), 0);
    EXPECT_EQ(static_cast<int>(e.type), 10001);
    // An empty queue with kQueueNoWait returns -2 at once. Both fields below must be back at 0
    // even after this failed call.
    EXPECT_EQ(events->Get(e, kQueueNoWait), -2);
    EXPECT_EQ(events->level, 0);
    EXPECT_EQ(events->outerFlags, 0);
}

TEST_F(EventQueue, ThePendingCloseBecomesAnExitAtTheTail)
{
    events->Put(Program(1));
    UserEventApplicationClose();
    UI_EVENT e;
    // Get turns the pending close into a queued Exit before it picks an event, so kQueueNewest
    // finds Exit rather than 10001. The peek leaves it queued, yet the pending flag is already
    // cleared.
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNewest | kQueuePeek), 0);
    EXPECT_EQ(e.type, UIEventCode::Exit);
    EXPECT_EQ(e.rawCode, 11234);
    EXPECT_FALSE(ApplicationClosePending());
    EXPECT_EQ(Drain(), (std::vector<int>{10001, 1000}));
}

TEST_F(EventQueue, AWaitingGetPollsUntilTheScriptDeliversAndFailsWhenItEnds)
{
    events->AddDevice(new UID_KEYBOARD(input));
    input.Key(input.Now() + 50, 1, 'a');
    UI_EVENT e;
    const auto start = input.Now();
    // Without kQueueNoWait the call keeps polling until the key scheduled 50 ticks ahead arrives.
    ASSERT_EQ(events->Get(e, 0), 0);
    EXPECT_EQ(e.rawCode, 0x1E61);
    EXPECT_GE(input.Now() - start, 50);
    // The script has nothing left, so a waiting call throws instead of looping forever.
    EXPECT_THROW(events->Get(e, 0), std::runtime_error);
}

TEST_F(EventQueue, DeviceMessages)
{
    EXPECT_EQ(SendDeviceEvent(1296, kMouseDevice), 1296);  // no such device: the code itself
    EXPECT_EQ(SetCursorPosition(3, 4), -100);
    EXPECT_EQ(events->SendToDevices(UI_EVENT(UIEventCode::DeviceOff), kAllDevices), -2);

    std::vector<int> order;
    auto* cursor = new RecordingDevice(kCursorDevice, order);
    auto* keyboard = new RecordingDevice(kKeyboardDevice, order);
    auto* mouse = new RecordingDevice(kMouseDevice, order);
    events->AddDevice(cursor);
    events->AddDevice(keyboard);
    events->AddDevice(mouse);
    events->AddDevice(mouse);  // already there: nothing
    EXPECT_EQ(order, (std::vector<int>{50, 10, 30}));  // each initialised once, as added
    // Adding a device sends it an event of type -9.
    EXPECT_EQ(mouse->last, -9);

    order.clear();
    // A broadcast follows ascending device type, not the order of adding (50, 10, 30), and returns
    // the last device's answer, here 50.
    EXPECT_EQ(events->SendToDevices(UI_EVENT(UIEventCode::DeviceOn), kAllDevices), 50);
    EXPECT_EQ(order, (std::vector<int>{10, 30, 50}));
    EXPECT_EQ(SendDeviceEvent(1297, kMouseDevice), 30);
    EXPECT_EQ(mouse->last, 1297);
    // No device has type 77, so the result is -2, as with an empty list.
    EXPECT_EQ(events->SendToDevices(UI_EVENT(UIEventCode::DeviceOff), 77), -2);

    UI_EVENT e;
    // Only the poll count matters here: one Get polls once even without waiting, and kQueueNoPoll
    // leaves the count at 1.
    events->Get(e, kQueueNoWait);
    EXPECT_EQ(keyboard->polls, 1);
    events->Get(e, kQueueNoWait | kQueueNoPoll);
    EXPECT_EQ(keyboard->polls, 1);

    // A display going away reaches every device as -20.
    UI_EVENT gone(UIEventCode::DisplayChanged);
    gone.data = nullptr;
    EXPECT_EQ(events->SendToDevices(gone, kAllDevices), 50);
    EXPECT_EQ(keyboard->last, -20);
}

TEST_F(EventQueue, ADeletedDeviceLeavesTheListSound)
{
    std::vector<int> order;
    auto* keyboard = new RecordingDevice(kKeyboardDevice, order);
    auto* mouse = new RecordingDevice(kMouseDevice, order);
    events->AddDevice(keyboard);
    events->AddDevice(mouse);
    // Deleted while still listed, and at the head since 10 sorts before 30: destruction itself
    // must unlink it, making the mouse first. A later send to the keyboard returns its own code,
    // 1280, as for a device never added.
    delete keyboard;
    EXPECT_EQ(events->Count(), 1);
    EXPECT_EQ(events->First(), mouse);
    EXPECT_EQ(SendDeviceEvent(1280, kKeyboardDevice), 1280);
}

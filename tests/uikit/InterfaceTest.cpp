// Interface start-up, the main loop's turn and shutdown, on the memory display with scripted input.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "KitFixture.h"
#include "gameui/InterfaceSetup.h"
#include "uikit/UIMouse.h"

namespace {
constexpr int kF4 = 50;

class Interface : public testing::Test {
protected:
    // Runs even when a failed ASSERT leaves a test early, and before library and input are
    // destroyed, both of which were handed to the interface at start-up. In the first test it is a
    // second call, after the test's own DestroyInterface.
    void TearDown() override { DestroyInterface(); }
    MemoryGraphics library;
    ScriptedInputSource input;
};
}  // namespace

TEST_F(Interface, StartsInOrderWithTheMainWindowsAndTheLoopEndsOnExit)
{
    InterfaceSettings settings;
    settings.mouseSpeed = 3;
    const InterfaceStart start = CreateDisplayAndDevices(library, input, settings);
    ASSERT_TRUE(start.mousePresent);
    ASSERT_TRUE(start.displayReady);
    EXPECT_EQ(input.MouseSpeed(), 3);
    UI_EVENT_MANAGER* events = InterfaceEventManager();
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->Count(), 3);
    // The array holds exactly the three devices the ASSERT on Count() has just established;
    // without that check a longer list would write past its end.
    int types[3], i = 0;
    for (UI_ELEMENT* d = events->First(); d; d = d->Next()) types[i++] = static_cast<UI_DEVICE*>(d)->type;
    EXPECT_EQ(types[0], 10);
    EXPECT_EQ(types[1], 30);
    EXPECT_EQ(types[2], 50);
    ASSERT_NE(InterfaceWindowManager(), nullptr);
    EXPECT_EQ(Kit().windowManager, InterfaceWindowManager());

    InterfaceWindowManager()->AddWindow(new ProbeWindow(10, 10, 200, 150));
    bool taken = true;
    // Nothing is queued yet, so this turn neither ends the loop nor reports an event taken.
    EXPECT_FALSE(ProcessNextUIEvent(&taken));
    EXPECT_FALSE(taken);

    // The menu bar and the message log come with the interface, the log first.
    UI_WINDOW_MANAGER* windows = InterfaceWindowManager();
    ASSERT_NE(windows->Last(), nullptr);
    EXPECT_EQ(windows->Last()->numberId, 1);
    EXPECT_EQ(UIW_WINDOW::Previous(windows->Last())->numberId, 2);

    // Alt+F4 closes the front window; the bar never closes, so only the exit event ends the loop.
    input.Hold(input.Now() + 20, kInputAlt).Key(input.Now() + 40, kF4).Hold(input.Now() + 60, 0);
    // Fifty turns of 20 take the clock 1000 on, far past the last scripted input at 60, so a loop
    // that wrongly ended on Alt+F4 would be caught.
    bool ended = false;
    for (int turn = 0; turn < 50 && !ended; ++turn) {
        ended = ProcessNextUIEvent(&taken);
        input.Advance(20);
    }
    EXPECT_FALSE(ended);
    // With the probe window closed, window 2 moves up to the front.
    EXPECT_EQ(windows->First()->numberId, 2);
    events->Put(UI_EVENT(UIEventCode::Exit, 11234), kQueueTail);
    EXPECT_TRUE(ProcessNextUIEvent(&taken));

    DestroyInterface();
    EXPECT_EQ(InterfaceEventManager(), nullptr);
    EXPECT_EQ(Kit().windowManager, nullptr);
    EXPECT_EQ(Orvanel_Mouse::global, nullptr);
    // With the interface gone a turn answers true, so a loop still running ends.
    EXPECT_TRUE(ProcessNextUIEvent());
}

TEST_F(Interface, NoMouseStopsTheStart)
{
    input.SetMousePresent(false);
    const InterfaceStart start = CreateDisplayAndDevices(library, input, InterfaceSettings{});
    EXPECT_FALSE(start.mousePresent);
    EXPECT_FALSE(start.displayReady);
    EXPECT_EQ(InterfaceDisplay(), nullptr);
}

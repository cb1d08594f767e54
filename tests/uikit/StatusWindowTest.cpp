// The status bar: durations, the compression as shown, the clock's texts, and the "Staff Alert" button
// that staff windows add and the last one closing removes.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/StaffWindow.h"
#include "gameui/StatusWindow.h"
#include "gameui/UnitStatusRecord.h"
#include "uikit/UIButton.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {

TEST(StatusBar, DurationsInHoursMinutesAndSeconds)
{
    const std::pair<std::uint32_t, const char*> rows[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3725, "1:02:05"}, {36000, "10:00:00"},
                                                          {359999, "99:59:59"}};
    for (auto [seconds, text] : rows) EXPECT_EQ(FormatDurationHMS(seconds), text) << seconds;
    EXPECT_EQ(StatusTimeText(3725), FormatDurationHMS(3725));
}

TEST(StatusBar, CompressionAsShown)
{
    const struct {
        int compression, value;
        std::uint32_t unit;
    } rows[] = {{1, 1, 0x7B005B}, {5, 5, 0x7B005B}, {7, 5, 0x7B005B}, {10, 10, 0x7B005B}, {59, 55, 0x7B005B}, {60, 1, 0x7B005A},
                {120, 2, 0x7B005A}, {300, 5, 0x7B005A}, {1800, 30, 0x7B005A}, {0, 0, 0x7B005C}, {-3, -3, 0x7B005C}};
    for (const auto& r : rows) {
        const ShownCompression shown = CompressionForDisplay(r.compression);
        EXPECT_EQ(shown.value, r.value) << r.compression;
        EXPECT_EQ(shown.unitResource, r.unit) << r.compression;
    }
}

class StatusWindowTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady); }
    void TearDown() override { DestroyInterface(); }
    MemoryGraphics library;
    ScriptedInputSource input;
};

TEST_F(StatusWindowTest, ShowsTheClockItIsGiven)
{
    ClockRecord clock;
    clock.compression = 300;
    clock.year = 126;
    clock.month = 12;
    clock.day = 17;
    clock.hour = 14;
    clock.minute = 5;
    clock.second = 9;
    Status_Window* bar = OpenStatusWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(OpenStatusWindow(), bar);  // one bar: opening again brings it forward
    EXPECT_EQ(bar->relativeRegion.right - bar->relativeRegion.left + 1, Status_Window::kWidth);
    bar->ShowClock(clock);
    EXPECT_EQ(bar->TimeText(), "14:05:09");
    EXPECT_NE(bar->DateText().find("2026"), std::string::npos) << bar->DateText();
    EXPECT_NE(bar->DateText().find("17"), std::string::npos) << bar->DateText();
    EXPECT_EQ(bar->CompressionText(), "5");
    EXPECT_EQ(bar->UnitText(), "Minutes");
    clock.compression = 0;
    bar->ShowClock(clock);
    EXPECT_EQ(bar->CompressionText(), "0");
    EXPECT_EQ(bar->UnitText(), "Stopped");
}

TEST_F(StatusWindowTest, AnOpenAlertAddsTheButtonAndTheLastOneClosedRemovesIt)
{
    Status_Window* bar = OpenStatusWindow();
    ASSERT_NE(bar, nullptr);
    const int height = bar->relativeRegion.bottom - bar->relativeRegion.top;
    Staff_Window* first = ShowStaffWindow("First alert");
    Staff_Window* second = ShowStaffWindow("Second alert");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(bar->AlertButtonShown());
    EXPECT_EQ(bar->relativeRegion.bottom - bar->relativeRegion.top, height + Status_Window::kAlertRoom);
    EXPECT_EQ(InterfaceWindowManager()->Front()->numberId, Staff_Window::kId);  // the alert stays in front

    InterfaceWindowManager()->RemoveWindow(second);
    delete second;
    EXPECT_TRUE(bar->AlertButtonShown());
    InterfaceWindowManager()->RemoveWindow(first);
    delete first;
    EXPECT_FALSE(bar->AlertButtonShown());
    EXPECT_EQ(bar->relativeRegion.bottom - bar->relativeRegion.top, height);
}

}  // namespace

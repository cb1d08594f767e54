// The status bar: durations, the compression as shown, the clock's texts, and the "Staff Alert" button
// that staff windows add and the last one closing removes.
#include <gtest/gtest.h>

#include "DisplayFixture.h"
#include "gameui/FormWindowState.h"
#include "gameui/InterfaceSection.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramWidgets.h"
#include "common/ResourceLoader.h"
#include "gameui/StaffWindow.h"
#include "gameui/StatusWindow.h"
#include "Arena/Entities/UnitStatusInfo.h"
#include "uikit/UIButton.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIWindowManager.h"

namespace {

// Hours are neither padded nor wrapped into days: 36000 gives "10:00:00", and 359999 is 99 * 3600
// + 59 * 60 + 59.
TEST(StatusBar, DurationsInHoursMinutesAndSeconds)
{
    const std::pair<std::uint32_t, const char*> rows[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3725, "1:02:05"}, {36000, "10:00:00"},
                                                          {359999, "99:59:59"}};
    for (auto [seconds, text] : rows) EXPECT_EQ(FormatDurationHMS(seconds), text) << seconds;
    EXPECT_EQ(StatusTimeText(3725), FormatDurationHMS(3725));
}

// Below 60 the value steps down to one the bar can show, so 7 gives 5 and 59 gives 55. From 60 on
// it is divided by 60, so 300 gives 5 and 1800 gives 30 with another unit text. Zero and negative
// values pass unchanged with a third unit.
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

// The bar's record: written by its own writer it reads back to the same bytes; a stored size of any
// kind still gives the bar's own; a bar below or right of the screen moves on whole.
TEST(StatusBarRecords, ReadBackByteEqualAndPlacedOnTheScreen)
{
    const WindowScale screen = WindowScale::ForScreen(640, 480);
    InterfaceLayout layout;
    StatusBarRecord bar;
    bar.left = 390, bar.top = 20, bar.width = 250, bar.height = 100;
    bar.iconLeft = 600, bar.iconTop = 440, bar.iconWidth = 32, bar.iconHeight = 32;
    layout.statusBar = bar;
    ByteWriter w;
    ASSERT_TRUE(SaveInterfaceSection(w, layout, screen));
    ByteReader r(w.Data());
    InterfaceLayout loaded;
    ASSERT_TRUE(LoadInterfaceSection(r, loaded, screen));
    ASSERT_TRUE(loaded.statusBar.has_value());
    ByteWriter again;
    ASSERT_TRUE(SaveInterfaceSection(again, loaded, screen));
    // Comparing the bytes of a second save covers every stored field without listing them.
    EXPECT_EQ(again.Data(), w.Data());

    // One stored record and the place the bar must end up at; the wanted size is the same for all
    // cases and is checked in the loop.
    struct Case {
        const char* what;
        std::uint16_t left, top, width, height;
        std::uint8_t minimized;
        std::int32_t wantLeft, wantTop;
    };
    // On a 640 x 480 screen a bar of 250 x 100 may start no lower than 480 - 100 = 380 and no
    // further right than 640 - 250 = 390. The last case shows the upper limit, where top 0 becomes
    // 14. The first case fits as stored, so just its size changes.
    const Case cases[] = {
        {"another size", 100, 50, 500, 400, 0, 100, 50},
        {"below the screen", 100, 470, 250, 100, 0, 100, 380},
        {"right of the screen", 600, 50, 250, 100, 1, 390, 50},
        {"above the menu bar", 10, 0, 250, 100, 0, 10, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ByteWriter rec;
        // The record is written by hand so that it can hold values the program's own writer would
        // not be given: a leading 4, the four numbers of the bar, one byte for minimized, then the
        // four numbers of the icon. The order must match what LoadInterfaceSection reads.
        rec.u16(4);
        for (std::uint16_t v : {c.left, c.top, c.width, c.height}) rec.u16(v);
        rec.u8(c.minimized);
        for (std::uint16_t v : {std::uint16_t{700}, std::uint16_t{500}, std::uint16_t{32}, std::uint16_t{32}}) rec.u16(v);
        ByteReader in(rec.Data());
        InterfaceLayout got;
        ASSERT_TRUE(LoadInterfaceSection(in, got, screen));
        ASSERT_TRUE(got.statusBar.has_value());
        EXPECT_EQ(got.statusBar->width, Status_Window::kWidth);
        EXPECT_EQ(got.statusBar->height, Status_Window::kHeight);
        EXPECT_EQ(got.statusBar->left, c.wantLeft);
        EXPECT_EQ(got.statusBar->top, c.wantTop);
        EXPECT_EQ(got.statusBar->minimized, c.minimized == 1);
        // The stored icon place of 700, 500 lies off the screen, so the 32-pixel icon is moved
        // back to 608, 448.
        EXPECT_EQ(got.statusBar->iconLeft, 640 - 32);
        EXPECT_EQ(got.statusBar->iconTop, 480 - 32);
    }

    // A record cut short fails the section.
    ByteWriter cut;
    // The record ends after the bar's left edge, so the reader runs out of bytes at the top edge.
    cut.u16(4);
    cut.u16(10);
    ByteReader shortRecord(cut.Data());
    InterfaceLayout none;
    EXPECT_FALSE(LoadInterfaceSection(shortRecord, none, screen));
}

// Builds the whole interface on in-memory graphics and scripted input, so no real screen is
// needed. Both objects are members of the fixture, which keeps them alive until DestroyInterface
// has run.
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
    // Years count from 1900, so 126 has to be shown as 2026.
    clock.year = 126;
    clock.month = 12;
    clock.day = 17;
    clock.hour = 14;
    clock.minute = 5;
    clock.second = 9;
    Status_Window* bar = OpenStatusWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(OpenStatusWindow(), bar);  // one bar: opening again brings it forward
    // The right and bottom edges belong to the region, so a width is the difference plus one.
    EXPECT_EQ(bar->relativeRegion.right - bar->relativeRegion.left + 1, Status_Window::kWidth);
    bar->ShowClock(clock);
    EXPECT_EQ(bar->TimeText(), "14:05:09");
    // Looks for the year and the day separately, which leaves the order and form of the date open.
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
    // Taken without the plus one; that does no harm, because it is compared with a difference
    // measured the same way.
    const int height = bar->relativeRegion.bottom - bar->relativeRegion.top;
    Staff_Window* first = ShowStaffWindow("First alert");
    Staff_Window* second = ShowStaffWindow("Second alert");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(bar->AlertButtonShown());
    // The bar grows downwards to make room for the button and must shrink back by the same amount
    // at the end.
    EXPECT_EQ(bar->relativeRegion.bottom - bar->relativeRegion.top, height + Status_Window::kAlertRoom);
    EXPECT_EQ(InterfaceWindowManager()->Front()->numberId, Staff_Window::kId);  // the alert stays in front

    // RemoveWindow takes the window out of the manager but doesn't free it, so the delete has to
    // follow. One alert is still open after this, so the button stays.
    InterfaceWindowManager()->RemoveWindow(second);
    delete second;
    EXPECT_TRUE(bar->AlertButtonShown());
    InterfaceWindowManager()->RemoveWindow(first);
    delete first;
    EXPECT_FALSE(bar->AlertButtonShown());
    EXPECT_EQ(bar->relativeRegion.bottom - bar->relativeRegion.top, height);
}

TEST_F(StatusWindowTest, TheBarOnScreenGoesIntoTheLayoutAndALoadedOneTakesItsPlace)
{
    Status_Window* bar = OpenStatusWindow();
    ASSERT_NE(bar, nullptr);
    StatusBarRecord moved = bar->Record();
    EXPECT_EQ(moved.width, Status_Window::kWidth);
    moved.left = 40, moved.top = 60;
    bar->Apply(moved);
    InterfaceLayout layout;
    TakeStatusBarRecord(layout);
    ASSERT_TRUE(layout.statusBar.has_value());
    EXPECT_EQ(layout.statusBar->left, 40);
    EXPECT_EQ(layout.statusBar->top, 60);
    InterfaceWindowManager()->RemoveWindow(bar);
    delete bar;
    // No bar may be left at this point; otherwise the one found after applying the layout could be
    // the old one and prove nothing.
    ASSERT_EQ(CurrentStatusWindow(), nullptr);
    ApplyInterfaceLayoutWindows(layout);
    bar = CurrentStatusWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->relativeRegion.left, 40);
    EXPECT_EQ(bar->relativeRegion.top, 60);
}

TEST_F(StatusWindowTest, TheClientsBarIsWiderWithTheRequestedCompressionRow)
{
    // The build is chosen before the bar is opened, since the wider size is expected from the
    // start.
    SetStatusBarBuild(StatusBarBuild::Client);
    // A requested compression of 900 has to appear as 900 / 60 = 15 minutes. It differs from the
    // clock's own 7, shown as 5, so the two rows can't be mixed up unnoticed.
    SetRequestedCompressionSource([] { return 900; });
    Status_Window* bar = OpenStatusWindow();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->relativeRegion.right - bar->relativeRegion.left + 1, Status_Window::kClientWidth);
    EXPECT_EQ(bar->relativeRegion.bottom - bar->relativeRegion.top + 1, Status_Window::kClientHeight);
    ClockRecord clock;
    clock.compression = 7;
    bar->ShowClock(clock);
    EXPECT_EQ(bar->CompressionText(), "5");
    EXPECT_EQ(bar->RequestedText(), "15");
    EXPECT_EQ(bar->RequestedUnitText(), "Minutes");
    const int cw = Kit().display->cellWidth, ch = Kit().display->cellHeight;
    EXPECT_EQ(bar->AlertButton()->relativeRegion.top, 5 * ch);
    // The button is 16 cells wide and centred in whole cells: half of the cells left over, rounded
    // down, then turned back into pixels.
    EXPECT_EQ(bar->AlertButton()->relativeRegion.left, (Status_Window::kClientWidth / cw - 16) / 2 * cw);
    // A loaded record keeps the client's size.
    ByteWriter rec;
    rec.u16(4);
    // The stored size of 250 x 100 is not the client's and must be replaced on loading.
    for (std::uint16_t v : {10, 30, 250, 100}) rec.u16(v);
    rec.u8(0);
    for (int i = 0; i < 4; ++i) rec.u16(0);
    ByteReader in(rec.Data());
    InterfaceLayout got;
    ASSERT_TRUE(LoadInterfaceSection(in, got, WindowScale::ForScreen(640, 480)));
    EXPECT_EQ(got.statusBar->width, Status_Window::kClientWidth);
    EXPECT_EQ(got.statusBar->height, Status_Window::kClientHeight);
    // The other tests here expect kWidth and no requested row, so both settings are put back.
    SetStatusBarBuild(StatusBarBuild::Game);
    SetRequestedCompressionSource(nullptr);
}

TEST_F(StatusWindowTest, MinimizedTheBarShowsItsPicture)
{
    // Without any resource file the bar opens without a picture and without a report.
    Status_Window* plain = OpenStatusWindow();
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->minimizedIcon, nullptr);
    // The plain bar must go first, because OpenStatusWindow would hand back the open bar instead
    // of making one that looks for the picture.
    InterfaceWindowManager()->RemoveWindow(plain);
    delete plain;

    // A made-up icon of the full resource size, zero except for three bytes. It is a std::string
    // built with a length because zero bytes would end a C string.
    std::string icon(kIconResourceBytes, '\0');
    icon[0] = icon[2] = 32;
    icon[kIconHeaderBytes + 5] = 15;
    ResourceLoader::Register(0x30002, icon);
    Status_Window* bar = OpenStatusWindow();
    // Unregistered straight after opening and before the assertions, so a failed one can't leave
    // the icon behind for later tests. The checks below also show that the bar keeps its picture
    // without the registration.
    ResourceLoader::Unregister(0x30002);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->minimizedIcon, nullptr);
    // minimizedIcon has a more general type, so the cast both checks what was created and gives
    // access to HasImage.
    auto* picture = dynamic_cast<Orvanel_Icon*>(bar->minimizedIcon);
    ASSERT_NE(picture, nullptr);
    EXPECT_TRUE(picture->HasImage());
    EXPECT_STREQ(picture->title, "Game Status");
}

}  // namespace

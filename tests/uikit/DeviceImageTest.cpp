#include <gtest/gtest.h>

#include <vector>

#include "support/AnimationTestData.h"
#include "DisplayFixture.h"
#include "support/TempFolder.h"
#include "uikit/KitClock.h"
#include "uikit/UICursor.h"
#include "uikit/UIFGDisplay.h"

namespace {
/// The kit display without the program's replacements: pointer and cursor saved under in the back buffer.
class KitDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        ScreenBackgroundPalette() = UI_PALETTE{1, 3, 3, 1, 1, 3, 3};
        display = std::make_unique<UI_FG_DISPLAY>(library, 640, 480, true);
    }
    int BackPixel(int x, int y) { return library.GetPixel(display->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer), x, y); }

    MemoryGraphics library;
    std::unique_ptr<UI_FG_DISPLAY> display;
};
}  // namespace

TEST_F(KitDisplay, ImagesAreSavedUnderAndKeptOutOfTheWayOfDrawing)
{
    std::vector<std::uint8_t> cursor(2 * 4, 9);
    cursor[0] = 255;  // transparent in the kit's own images
    ASSERT_EQ(display->SetDeviceImage(UI_DISPLAY::kCursor, 50, 50, 2, 4, cursor.data()), 1);
    EXPECT_EQ(BackPixel(51, 50), 9);
    EXPECT_EQ(BackPixel(50, 50), 3);

    // Drawing under the image: it is lifted, the drawing lands, the image goes back over it.
    const UI_PALETTE red{1, 12, 12, 15, 1, 12, 12};
    display->DrawRectangle(kScreenIdAll, 40, 40, 60, 60, &red, 0, true);
    EXPECT_EQ(BackPixel(51, 50), 9);
    EXPECT_EQ(BackPixel(50, 50), 12);
    EXPECT_EQ(BackPixel(45, 45), 12);

    // Moving refuses while a drawing is open, then leaves the drawing behind it.
    display->BeginDraw(1, 0, 0, 639, 479);
    EXPECT_EQ(display->MoveDeviceImage(UI_DISPLAY::kCursor, 100, 100), 0);
    display->EndDraw(1);
    ASSERT_EQ(display->MoveDeviceImage(UI_DISPLAY::kCursor, 100, 100), 1);
    EXPECT_EQ(BackPixel(51, 50), 12);
    EXPECT_EQ(BackPixel(101, 100), 9);
    ASSERT_EQ(display->SetDeviceImage(UI_DISPLAY::kCursor, 100, 100, 2, 4, nullptr), 1);
    EXPECT_EQ(BackPixel(101, 100), 3);
}

// A field's window closed while the display was drawing: the display refuses to move the caret away
// then, so the next poll takes it away; it stays away through the blinks, and the next field to take
// it shows it again.
TEST_F(KitDisplay, ACaretTurnedOffWhileTheDisplayDrawsGoesAtTheNextPoll)
{
    std::int32_t now = 100000;
    SetKitClock([&] { return KitNow{2000, 1, 1, now}; });
    UI_DISPLAY* const kept = UI_DEVICE::display;
    UI_DEVICE::display = display.get();
    UID_CURSOR caret;
    const int background = BackPixel(201, 101);
    const auto show = [&](int x, int y) {
        caret.HandleEvent(UI_EVENT(static_cast<UIEventCode>(1296)));
        UI_EVENT at(UIEventCode::Position);
        at.position = {x, y};
        caret.HandleEvent(at);
    };
    show(200, 100);
    ASSERT_NE(BackPixel(201, 101), background) << "the caret stands";
    display->BeginDraw(1, 0, 0, 639, 479);
    caret.HandleEvent(UI_EVENT(static_cast<UIEventCode>(kDeviceOff)));
    display->EndDraw(1);
    for (int i = 0; i < 6; ++i) {
        now += 50;  // past the blink each time
        caret.Poll();
        EXPECT_EQ(BackPixel(201, 101), background) << "poll " << i;
    }
    EXPECT_EQ(caret.state, kDeviceOff);
    show(300, 100);
    EXPECT_NE(BackPixel(301, 101), background) << "the next field's caret";
    EXPECT_EQ(BackPixel(201, 101), background);
    UI_DEVICE::display = kept;
    SetKitClock({});
}

TEST(ProgramScreenPrimitives, AnOutlineWithABadModeIsReportedAndDrawn)
{
    MemoryGraphics library;
    ProgramScreen screen(library);
    ASSERT_EQ(screen.SetGraphicsMode(480, true, 640), 1);
    testing::internal::CaptureStderr();
    screen.DrawRectOutline({0, 0, 639, 479}, -1, {10, 10, 20, 20}, 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Assert not working\n");
    EXPECT_EQ(library.GetPixel(screen.GetDisplayBitmap(ProgramScreen::BackBuffer), 10, 15), 7);
}

TEST_F(MemoryDisplay, TheMemoryFormPlaysNoAnimation)
{
    TempFolder folder("anim");
    const std::string file = folder.Write("intro.flc", animdata::MakeAnimation({}));
    EXPECT_EQ(display->ShowAnimationFrame(20, file, 30, 8, 4), -1);
    EXPECT_EQ(display->PlayAnimationInRect(10, 10, 42, 26, file), -1);
    EXPECT_EQ(BackPixel(20, 30), kBackground);
}

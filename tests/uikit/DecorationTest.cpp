// Window decorations: maximize and restore images, minimize while maximized, sizing from the border,
// the system menu's items, the title's move, the shared system menu's lifetime.
#include <gtest/gtest.h>

#include "WidgetFixture.h"
#include "uikit/UIDecorations.h"

namespace {
class Decorations : public WidgetTest {
protected:
    /// A decorated top-level window.
    ProbeWindow* Decorated()
    {
        auto* w = new ProbeWindow(40, 40, 300, 200);
        border = new UIW_BORDER;
        system = new UIW_SYSTEM_BUTTON;
        title = new UIW_TITLE("Status");
        minimize = new UIW_MINIMIZE_BUTTON;
        maximize = new UIW_MAXIMIZE_BUTTON;
        for (UI_WINDOW_OBJECT* o : {static_cast<UI_WINDOW_OBJECT*>(border), static_cast<UI_WINDOW_OBJECT*>(system),
                                    static_cast<UI_WINDOW_OBJECT*>(minimize), static_cast<UI_WINDOW_OBJECT*>(maximize),
                                    static_cast<UI_WINDOW_OBJECT*>(title)})
            w->AddObject(o);
        manager->AddWindow(w);
        Drain();
        return w;
    }
    UIW_BORDER* border = nullptr;
    UIW_SYSTEM_BUTTON* system = nullptr;
    UIW_TITLE* title = nullptr;
    UIW_MINIMIZE_BUTTON* minimize = nullptr;
    UIW_MAXIMIZE_BUTTON* maximize = nullptr;
};
}  // namespace

TEST_F(Decorations, MaximizeSwapsToTheRestoreImageAndValue)
{
    ProbeWindow* w = Decorated();
    EXPECT_EQ(maximize->value, -5);
    EXPECT_EQ(maximize->bitmapHeight, 5);
    w->statusFlags |= WOS_MAXIMIZED;
    UI_EVENT create(UIEventCode::Create);
    maximize->HandleEvent(create);
    EXPECT_EQ(maximize->value, -25);
    EXPECT_EQ(maximize->bitmapHeight, 11);
    EXPECT_TRUE(maximize->statusFlags & WOS_SELECTED);
    w->statusFlags &= ~WOS_MAXIMIZED;
    maximize->HandleEvent(create);
    EXPECT_EQ(maximize->value, -5);
}

TEST_F(Decorations, MaximizePressPostsItsCommandWithTheWindowAfterTheRelease)
{
    ProbeWindow* w = Decorated();
    const int x = CenterX(maximize), y = CenterY(maximize);
    events->Put(Release(x, y));
    UI_EVENT press = Press(x, y);
    EXPECT_EQ(maximize->screenRegion.top, border->screenRegion.top);  // the title row, at its right end
    EXPECT_EQ(maximize->HandleEvent(press), 1005);
    UI_EVENT e;
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNoPoll), 0);
    EXPECT_EQ(e.type, UIEventCode::Maximize);
    EXPECT_EQ(e.data, static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(w)));
}

TEST_F(Decorations, MinimizeIsIdleWhileMaximized)
{
    ProbeWindow* w = Decorated();
    w->statusFlags |= WOS_MAXIMIZED;
    UI_EVENT press = Press(CenterX(minimize), CenterY(minimize));
    EXPECT_EQ(minimize->HandleEvent(press), -2);
    EXPECT_EQ(events->QueuedCount(), 0);
}

// A window behind the front one is redrawn with a -203 over all of it when a window that covered it
// closes, and on a whole-screen redisplay: its frame is drawn with it (the closed window's pixels stayed
// in the border's bands, and a redisplay left them too). The frame's colours follow the window's state,
// so the top band is read against the left band, which the same draw paints.
TEST_F(Decorations, TheFrameIsDrawnAgainWhenTheWholeWindowIsRedrawnBehindTheFront)
{
    ProbeWindow* w = Decorated();
    const int x = CenterX(border), y = w->screenRegion.top + 2;            // the top band, between the outlines
    const int leftX = w->screenRegion.left + 2, leftY = CenterY(border);  // the left band
    manager->AddWindow(new ProbeWindow(500, 400, 100, 60));               // in front, clear of it
    auto* cover = new ProbeWindow(0, 0, 640, 480);
    manager->AddWindow(cover);
    const UI_PALETTE paint = Colour(12);
    display->DrawRectangle(cover->screenId, 0, 0, 639, 479, &paint, 0, true);
    ASSERT_EQ(BackPixel(x, y), 12);
    manager->RemoveWindow(cover);
    delete cover;
    EXPECT_NE(BackPixel(x, y), 12);
    EXPECT_EQ(BackPixel(x, y), BackPixel(leftX, leftY));
    display->DrawRectangle(kScreenIdAll, 0, 0, 639, 479, &paint, 0, true);
    UI_EVENT redisplay(UIEventCode::Redisplay);
    manager->HandleEvent(redisplay);
    EXPECT_NE(BackPixel(x, y), 12);
    EXPECT_EQ(BackPixel(x, y), BackPixel(leftX, leftY));
}

TEST_F(Decorations, BorderMasksAndCornerSizing)
{
    ProbeWindow* w = Decorated();
    const UI_REGION r = border->screenRegion;
    EXPECT_EQ(r.left, w->screenRegion.left + 4);
    EXPECT_EQ(border->EdgeMask(r.right - 1, r.bottom - 1), 0xA000);
    EXPECT_EQ(border->EdgeMask(r.left, r.top), 0x1800);
    EXPECT_EQ(border->EdgeMask((r.left + r.right) / 2, r.bottom), 0x8000);

    // A maximized window ignores presses on its border.
    w->statusFlags |= WOS_MAXIMIZED;
    w->seen.clear();
    UI_EVENT press = Press(r.right - 1, r.bottom - 1);
    border->HandleEvent(press);
    EXPECT_FALSE(w->Saw(1014));
}

TEST_F(Decorations, SystemMenuOfAMaximizedWindowOffersRestoreAndClose)
{
    ProbeWindow* w = Decorated();
    w->statusFlags |= WOS_MAXIMIZED;
    UI_EVENT select(UIEventCode::Select);
    system->HandleEvent(select);
    UIW_POP_UP_MENU* menu = UIW_SYSTEM_BUTTON::GenericMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->Shown());
    std::vector<std::string> offered;
    for (UI_WINDOW_OBJECT* o = menu->First(); o; o = UIW_WINDOW::Next(o))
        if (o->IsSelectable()) offered.push_back(static_cast<UIW_BUTTON*>(o)->GetText(true));
    EXPECT_EQ(offered, (std::vector<std::string>{"Restore", "Close"}));
    EXPECT_EQ(menu->Current(), menu->First());
}

TEST_F(Decorations, TitlePressStartsAMoveUnlessMaximized)
{
    ProbeWindow* w = Decorated();
    w->statusFlags |= WOS_MAXIMIZED;
    w->seen.clear();
    clock_h100 += 1000;
    UI_EVENT press = Press(CenterX(title), CenterY(title));
    title->HandleEvent(press);
    EXPECT_FALSE(w->Saw(1013));
}

TEST_F(Decorations, TheLastGenericSystemButtonDeletesTheSharedMenu)
{
    {
        UIW_SYSTEM_BUTTON first, second;
        EXPECT_NE(UIW_SYSTEM_BUTTON::GenericMenu(), nullptr);
    }
    EXPECT_EQ(UIW_SYSTEM_BUTTON::GenericMenu(), nullptr);
}

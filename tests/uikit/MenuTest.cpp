// Menus: hot letters, Escape, moving to the next pull-down, window commands, separators, screen edges.
#include <gtest/gtest.h>

#include "WidgetFixture.h"
#include "uikit/UIMenu.h"

namespace {
constexpr int kEscape = 0x011B, kRight = 0x4D00, kEnter = 0x1C0D;

class Menus : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        window = new ProbeWindow(20, 20, 400, 300);
        bar = new UIW_PULL_DOWN_MENU;
        file = new UIW_PULL_DOWN_ITEM("&File");
        edit = new UIW_PULL_DOWN_ITEM("&Edit");
        open = new UIW_POP_UP_ITEM("&Open", 0, BTF_NO_TOGGLE, &Record);
        disabled = new UIW_POP_UP_ITEM("&Save", MNIF_NON_SELECTABLE, BTF_NO_TOGGLE, &Record);
        save = new UIW_POP_UP_ITEM("Save &as", 0, BTF_NO_TOGGLE, &Record);
        separator = new UIW_POP_UP_ITEM;
        close = new UIW_POP_UP_ITEM("&Close", MNIF_CLOSE);
        for (UI_WINDOW_OBJECT* item : {static_cast<UI_WINDOW_OBJECT*>(open), static_cast<UI_WINDOW_OBJECT*>(disabled),
                                       static_cast<UI_WINDOW_OBJECT*>(save), static_cast<UI_WINDOW_OBJECT*>(separator),
                                       static_cast<UI_WINDOW_OBJECT*>(close)})
            file->menu.AddObject(item);
        edit->menu.AddObject(new UIW_POP_UP_ITEM("&Undo", 0, BTF_NO_TOGGLE, &Record));
        bar->AddObject(file);
        bar->AddObject(edit);
        window->AddObject(bar);
        manager->AddWindow(window);
        Drain();
    }
    int Key(UI_WINDOW_OBJECT& o, int raw, int character = 0)
    {
        UI_EVENT e = KeyEvent(raw, 0, character);
        return o.HandleEvent(e);
    }
    void OpenFile()
    {
        UI_EVENT enter = KeyEvent(kEnter);
        file->HandleEvent(enter);
        ASSERT_TRUE(file->menu.Shown());
    }

    ProbeWindow* window;
    UIW_PULL_DOWN_MENU* bar;
    UIW_PULL_DOWN_ITEM *file, *edit;
    UIW_POP_UP_ITEM *open, *disabled, *save, *separator, *close;
};
}  // namespace

TEST_F(Menus, PullDownOpensItsMenuUnderTheItem)
{
    OpenFile();
    EXPECT_EQ(manager->Front(), &file->menu);
    EXPECT_EQ(file->menu.screenRegion.top, file->screenRegion.bottom + 1);
    EXPECT_EQ(file->menu.screenRegion.left, file->screenRegion.left);
}

TEST_F(Menus, ALetterSelectsTheFirstSelectableItemWithIt)
{
    OpenFile();
    Key(file->menu, 's', 's');  // "&Save" is disabled: nothing
    EXPECT_EQ(CountCalls(1002), 0);
    Key(file->menu, 'a', 'a');
    ASSERT_EQ(CountCalls(1002), 1);
    EXPECT_EQ(calls.back().object, save);
    EXPECT_FALSE(file->menu.Shown());  // the choice closes the menus
}

TEST_F(Menus, EscapeClosesOnlyThatMenu)
{
    OpenFile();
    Drain();
    Key(file->menu, kEscape);
    UI_EVENT e;
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNoPoll), 0);
    EXPECT_EQ(e.type, UIEventCode::CloseFront);
    EXPECT_EQ(e.data, static_cast<void*>(static_cast<UIW_WINDOW*>(&file->menu)));
}

TEST_F(Menus, RightWithoutASubMenuMovesToTheNextPullDown)
{
    OpenFile();
    file->menu.AddObject(open);
    Drain();
    Key(*open, kRight);
    EXPECT_FALSE(file->menu.Shown());
    EXPECT_EQ(Drain(), (std::vector<int>{1053, 1051}));
}

TEST_F(Menus, WindowCommandItemClosesTheMenuAndPostsTheCommandWithTheWindow)
{
    OpenFile();
    file->menu.AddObject(close);
    Drain();
    Key(*close, kEnter);
    EXPECT_FALSE(file->menu.Shown());
    UI_EVENT e;
    std::vector<UI_EVENT> queued;
    while (events->Get(e, kQueueNoWait | kQueueNoPoll) == 0) queued.push_back(e);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().type, UIEventCode::CloseFront);
    EXPECT_EQ(queued.back().data, static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(window)));
}

TEST_F(Menus, SeparatorIsHalfACellHighAndNotSelectable)
{
    OpenFile();
    EXPECT_EQ(separator->itemFlags, MNIF_SEPARATOR);
    EXPECT_FALSE(separator->IsSelectable());
    EXPECT_EQ(separator->relativeRegion.bottom - separator->relativeRegion.top, display->cellHeight / 2);
}

TEST_F(Menus, MenusNearTheScreenEdgeStayOnTheScreen)
{
    UIW_POP_UP_MENU menu;
    menu.AddObject(new UIW_POP_UP_ITEM("A long item text", 0));
    menu.AddObject(new UIW_POP_UP_ITEM("Another", 0));
    menu.Open(nullptr, display->columns - 5, display->lines - 5);
    EXPECT_LE(menu.screenRegion.right, display->columns - 1);
    EXPECT_LE(menu.screenRegion.bottom, display->lines - 1);
    manager->RemoveWindow(&menu);
}

TEST_F(Menus, BarWrapsItsItemsIntoRows)
{
    auto* narrow = new ProbeWindow(20, 20, 60, 200);
    auto* items = new UIW_PULL_DOWN_MENU;
    for (const char* t : {"&Alpha", "&Beta", "&Gamma"}) items->AddObject(new UIW_PULL_DOWN_ITEM(t));
    narrow->AddObject(items);
    manager->AddWindow(narrow);
    const int h = display->cellHeight - display->preSpace - display->postSpace;
    EXPECT_GT(items->screenRegion.bottom - items->screenRegion.top, h + 1);
}

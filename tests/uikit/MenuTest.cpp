// Menus: hot letters, Escape, moving to the next pull-down, window commands, separators, screen edges.
#include <gtest/gtest.h>

#include <tuple>

#include "WidgetFixture.h"
#include "uikit/UIMenu.h"

namespace {
// The low byte of a raw key code is the character it types: 0x1B is 27 for Escape and 0x0D is 13
// for Enter. Right types none, so its low byte is 0.
constexpr int kEscape = 0x011B, kRight = 0x4D00, kEnter = 0x1C0D;

// Builds a probe window whose bar holds File and Edit, and lets each test send keys straight to an
// object instead of through the queue. What happened is then read from two places: items given
// Record as their callback show up in `calls`, while closing and moving on show up as queued
// events. Tests that read the queue call Drain first, so that it holds just the events of the key
// under test.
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
        // The disabled item and the one after it both start with "Save", but their hot letters
        // differ: s here, a for `save`. A letter test can therefore tell a hot letter from a first
        // letter.
        disabled = new UIW_POP_UP_ITEM("&Save", MNIF_NON_SELECTABLE, BTF_NO_TOGGLE, &Record);
        save = new UIW_POP_UP_ITEM("Save &as", 0, BTF_NO_TOGGLE, &Record);
        separator = new UIW_POP_UP_ITEM;
        // This item has a command flag and no callback, so its effect is looked for in the event
        // queue and not in `calls`.
        close = new UIW_POP_UP_ITEM("&Close", MNIF_CLOSE);
        // The order counts: DownAndEnterRunTheNextItem starts on `open`, and its single Down has
        // to pass `disabled` to land on `save`.
        for (UI_WINDOW_OBJECT* item : {static_cast<UI_WINDOW_OBJECT*>(open), static_cast<UI_WINDOW_OBJECT*>(disabled),
                                       static_cast<UI_WINDOW_OBJECT*>(save), static_cast<UI_WINDOW_OBJECT*>(separator),
                                       static_cast<UI_WINDOW_OBJECT*>(close)})
            file->menu.AddObject(item);
        edit->menu.AddObject(new UIW_POP_UP_ITEM("&Undo", 0, BTF_NO_TOGGLE, &Record));
        bar->AddObject(file);
        bar->AddObject(edit);
        window->AddObject(bar);
        manager->AddWindow(window);
        // Adding the window may leave events behind; they are taken out here so that no test
        // mistakes them for its own.
        Drain();
    }
    // Goes directly to the object's handler, so the object need not be in front or current. Hot
    // letters need `character`; the navigation keys leave it 0.
    int Key(UI_WINDOW_OBJECT& o, int raw, int character = 0)
    {
        UI_EVENT e = KeyEvent(raw, 0, character);
        return o.HandleEvent(e);
    }
    // The ASSERT ends this helper and not the test that called it, so after a failed opening the
    // test body still runs on.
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
    // Regions include their last row, so bottom + 1 is the first row below the item: the menu
    // neither covers the item nor leaves a gap.
    EXPECT_EQ(file->menu.screenRegion.top, file->screenRegion.bottom + 1);
    EXPECT_EQ(file->menu.screenRegion.left, file->screenRegion.left);
}

// A menu is as wide as its widest item asks: the text from two cells and 4 pixels in, and a cell height
// (two with a sub-menu) more than the text.
TEST_F(Menus, AMenuIsAsWideAsItsLongestItemsText)
{
    // Added before the menu opens, so that the opening measures it together with the items from
    // SetUp.
    auto* longItem = new UIW_POP_UP_ITEM("Mouseover Display [OFF]", 0, BTF_NO_TOGGLE, &Record);
    file->menu.AddObject(longItem);
    OpenFile();
    UI_DISPLAY* d = Kit().display;
    const int textWidth = d->TextWidth("Mouseover Display [OFF]", 1, 2);
    EXPECT_GE(longItem->screenRegion.right - longItem->screenRegion.left, textWidth + d->cellHeight);
    // The text starts two cells and 4 pixels into the item. With cells 8 wide, an item at 30 and a
    // text of 100 pixels, the menu has to reach 30 + 16 + 4 + 100 = 150.
    EXPECT_GE(file->menu.screenRegion.right, longItem->screenRegion.left + 2 * d->cellWidth + 4 + textWidth);
    for (UI_WINDOW_OBJECT* o = file->menu.First(); o; o = UIW_WINDOW::Next(o))
        EXPECT_EQ(o->screenRegion.right, longItem->screenRegion.right) << "every item as wide as the menu";
}

TEST_F(Menus, ALetterSelectsTheFirstSelectableItemWithIt)
{
    OpenFile();
    // "Save &as" begins with an S too, so this also shows that a disabled item's letter is not
    // passed on to a later item by its first letter.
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
    // Without this the Get below could return an event left over from the opening.
    Drain();
    Key(file->menu, kEscape);
    UI_EVENT e;
    // Get answers 0 when it has an event. The no-wait flag makes an empty queue fail the test
    // instead of blocking it.
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNoPoll), 0);
    EXPECT_EQ(e.type, UIEventCode::CloseFront);
    // The event carries a bare void*, so the menu is first converted to the base whose address is
    // expected there; another base of the same object could have a different address.
    EXPECT_EQ(e.data, static_cast<void*>(static_cast<UIW_WINDOW*>(&file->menu)));
}

TEST_F(Menus, RightWithoutASubMenuMovesToTheNextPullDown)
{
    OpenFile();
    file->menu.AddObject(open);
    Drain();
    Key(*open, kRight);
    EXPECT_FALSE(file->menu.Shown());
    // The whole list is compared, so an extra event or the two in the other order would fail as
    // well.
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
    // Other events may be queued ahead of the command, so the queue is read to its end and the
    // last one is checked.
    std::vector<UI_EVENT> queued;
    while (events->Get(e, kQueueNoWait | kQueueNoPoll) == 0) queued.push_back(e);
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back().type, UIEventCode::CloseFront);
    // Escape posts this same event type with the menu as its data. Here the data has to be the
    // window that holds the bar, or the command would close the wrong thing.
    EXPECT_EQ(queued.back().data, static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(window)));
}

TEST_F(Menus, SeparatorIsHalfACellHighAndNotSelectable)
{
    OpenFile();
    // The item was made without arguments; that alone gives it the separator flag and no other.
    EXPECT_EQ(separator->itemFlags, MNIF_SEPARATOR);
    EXPECT_FALSE(separator->IsSelectable());
    // Whole-number division: a cell height of 21 asks for a difference of 10 between top and
    // bottom.
    EXPECT_EQ(separator->relativeRegion.bottom - separator->relativeRegion.top, display->cellHeight / 2);
}

// Every opening lays the menu out alike, each item as wide as its text needs from where it is drawn
// (a first opening had rows a pixel lower and cut texts, so a remembered row hit its neighbour later).
TEST_F(Menus, EveryOpeningLaysTheItemsOutAlikeAndEachFitsItsText)
{
    // Takes the four edges of every item in list order. Vectors of tuples compare element by
    // element, so a missing item, a changed order or a single pixel of shift makes two layouts
    // unequal.
    auto regions = [this] {
        std::vector<std::tuple<int, int, int, int>> out;
        for (UI_WINDOW_OBJECT* o = file->menu.First(); o; o = UIW_WINDOW::Next(o))
            out.emplace_back(o->screenRegion.left, o->screenRegion.top, o->screenRegion.right, o->screenRegion.bottom);
        return out;
    };
    OpenFile();
    const auto first = regions();
    for (UIW_POP_UP_ITEM* item : {open, save, close}) {
        // The right edge belongs to the item, hence the + 1. An item from 10 to 129 with cells 8
        // wide starts its text at 10 + 16 + 4 = 30 and has 129 - 30 + 1 = 100 pixels of room.
        const int room = item->screenRegion.right - (item->screenRegion.left + 2 * display->cellWidth + 4) + 1;
        EXPECT_GE(room, display->TextWidth(item->GetText(), item->screenId, item->fontId)) << item->GetText(true);
    }
    // The menu is a member of the File item and outlives its time on the screen, so the same
    // object can be opened a second time and compared with its first layout.
    manager->RemoveWindow(&file->menu);
    Drain();
    OpenFile();
    EXPECT_EQ(regions(), first);
}

TEST_F(Menus, MenusNearTheScreenEdgeStayOnTheScreen)
{
    UIW_POP_UP_MENU menu;
    menu.AddObject(new UIW_POP_UP_ITEM("A long item text", 0));
    menu.AddObject(new UIW_POP_UP_ITEM("Another", 0));
    // Asks for a corner 5 pixels short of the right and bottom edges, where neither text fits, so
    // the menu has to move. The last usable column is columns - 1, as regions include their edges.
    menu.Open(nullptr, display->columns - 5, display->lines - 5);
    EXPECT_LE(menu.screenRegion.right, display->columns - 1);
    EXPECT_LE(menu.screenRegion.bottom, display->lines - 1);
    // The menu lives on the stack, so the manager has to let go of it before the test returns.
    manager->RemoveWindow(&menu);
}

TEST_F(Menus, BarWrapsItsItemsIntoRows)
{
    auto* narrow = new ProbeWindow(20, 20, 60, 200);
    auto* items = new UIW_PULL_DOWN_MENU;
    for (const char* t : {"&Alpha", "&Beta", "&Gamma"}) items->AddObject(new UIW_PULL_DOWN_ITEM(t));
    narrow->AddObject(items);
    manager->AddWindow(narrow);
    // The height of a cell without the space above and below it. A bar taller than this by more
    // than a pixel has more than one row in it.
    const int h = display->cellHeight - display->preSpace - display->postSpace;
    EXPECT_GT(items->screenRegion.bottom - items->screenRegion.top, h + 1);
}

// ---------------------------------------------------------------------------------------------------
namespace {
constexpr int kLeft = 0x4B00, kUp = 0x4800, kDown = 0x5000;
// Turns a region into a tuple, so that one EXPECT_EQ compares all four edges.
std::tuple<int, int, int, int> Box(const UI_REGION& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// Has no SetUp of its own: a test calls Build with the kind of bar it wants, or puts a narrower
// window together itself.
class ToolBars : public WidgetTest {
protected:
    /// A window with a tool bar of two buttons and a button of its own below it.
    void Build(bool support)
    {
        window = new ProbeWindow(20, 20, 400, 300, WOF_BORDER);
        bar = new UIW_TOOL_BAR;
        // Set before the bar joins the window, so that the window already sees the flag when it
        // takes the bar in. The |= keeps the flags the constructor gave.
        if (support) bar->objectFlags |= WOF_SUPPORT_OBJECT;
        // The two buttons start at cells 1 and 12 and are 6 wide, which leaves a gap between them;
        // the place test relies on it.
        first = new UIW_BUTTON(1, 0, 6, "One", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &Record);
        second = new UIW_BUTTON(12, 0, 6, "Two", BTF_NO_TOGGLE, WOF_JUSTIFY_CENTER, &Record);
        bar->AddObject(first);
        bar->AddObject(second);
        field = new UIW_BUTTON(1, 1, 6, "Own", BTF_NO_TOGGLE);
        window->AddObject(bar);
        window->AddObject(field);
        manager->AddWindow(window);
        Drain();
    }
    int Key(int raw)
    {
        UI_EVENT e = KeyEvent(raw);
        return bar->HandleEvent(e);
    }

    ProbeWindow* window = nullptr;
    UIW_TOOL_BAR* bar = nullptr;
    UIW_BUTTON *first = nullptr, *second = nullptr, *field = nullptr;
};
}  // namespace

TEST_F(ToolBars, BarCoversTheTopOfTheClientAreaAndItsButtonsKeepTheirPlaces)
{
    for (const bool support : {false, true}) {
        SCOPED_TRACE(support ? "support object" : "child");
        Build(support);
        const UI_REGION& w = window->screenRegion;
        // The bar's frame overlaps the window's: one pixel out on the left, top and right.
        EXPECT_EQ(bar->screenRegion.left, w.left);
        EXPECT_EQ(bar->screenRegion.right, w.right);
        EXPECT_EQ(bar->screenRegion.top, w.top);
        EXPECT_EQ(bar->screenRegion.bottom - bar->screenRegion.top, 19 + 2);
        EXPECT_TRUE(bar->objectFlags & WOF_BORDER);
        // The window's own fields start below the bar.
        EXPECT_GT(field->screenRegion.top, bar->screenRegion.bottom);
        // Buttons keep their own places inside the bar's frame.
        EXPECT_GT(first->screenRegion.left, bar->screenRegion.left);
        EXPECT_GT(second->screenRegion.left, first->screenRegion.right);
        EXPECT_EQ(first->screenRegion.top, second->screenRegion.top);
        EXPECT_GT(first->screenRegion.top, bar->screenRegion.top);
        // The same as "at most the bar's last row": the two bottoms may be equal.
        EXPECT_LT(first->screenRegion.bottom, bar->screenRegion.bottom + 1);
        // Build runs once per kind of bar in this test. The manager gives the window up before it
        // is deleted, and the old pointers stay unused until the next Build sets them again.
        manager->RemoveWindow(window);
        delete window;
    }
}

TEST_F(ToolBars, ArrowsMoveBetweenTheBarsButtons)
{
    Build(false);
    bar->SetCurrent(first);
    Key(kRight);
    EXPECT_EQ(bar->Current(), second);
    Key(kLeft);
    EXPECT_EQ(bar->Current(), first);
    // Both buttons stand in one row, yet Down steps forward like Right and Up steps back like
    // Left.
    Key(kDown);
    EXPECT_EQ(bar->Current(), second);
    Key(kUp);
    EXPECT_EQ(bar->Current(), first);
    UI_EVENT next(UIEventCode::NextField);
    EXPECT_EQ(bar->HandleEvent(next), -2);
}

TEST_F(ToolBars, ClickingAButtonOnTheBarRunsIt)
{
    Build(true);
    // The click goes through the manager, which has to find the button inside a bar that is a
    // support object and not an ordinary child.
    UI_EVENT press = Press(CenterX(second), CenterY(second)), release = Release(CenterX(second), CenterY(second));
    manager->HandleEvent(press);
    manager->HandleEvent(release);
    ASSERT_EQ(CountCalls(1002), 1);
    EXPECT_EQ(calls.back().object, second);
}

TEST_F(ToolBars, WithoutKeptPlacesTheButtonsFlowIntoRowsAndTheBarGrows)
{
    auto* narrow = new ProbeWindow(20, 20, 90, 200, WOF_BORDER);
    auto* flowing = new UIW_TOOL_BAR;
    flowing->windowFlags &= ~WNF_NO_WRAP;
    std::vector<UIW_BUTTON*> buttons;
    // Every button asks for place 0, 0, so any distance between them comes from the flow and not
    // from their own positions.
    for (const char* t : {"Alpha", "Beta", "Gamma"}) buttons.push_back(new UIW_BUTTON(0, 0, 5, t, BTF_NO_TOGGLE));
    for (UIW_BUTTON* b : buttons) flowing->AddObject(b);
    narrow->AddObject(flowing);
    manager->AddWindow(narrow);
    EXPECT_EQ(buttons[0]->screenRegion.left, flowing->screenRegion.left + 1);
    // The last button lies wholly below the first, which proves a second row; a shift within one
    // row would not pass.
    EXPECT_GT(buttons.back()->screenRegion.top, buttons[0]->screenRegion.bottom);
    EXPECT_GE(flowing->screenRegion.bottom, buttons.back()->screenRegion.bottom + 1);
    // 19 + 2 is the height the place test finds for a bar with a single row.
    EXPECT_GT(flowing->screenRegion.bottom - flowing->screenRegion.top, 19 + 2);
}

TEST_F(ToolBars, LayingTheShownBarOutAgainKeepsItsPlace)
{
    Build(false);
    // These are copies and not references, so they keep the old edges while the layout below runs
    // again.
    const UI_REGION barBefore = bar->screenRegion, buttonBefore = second->screenRegion, fieldBefore = field->screenRegion;
    // Done twice, so that a pixel gained on each layout would show.
    for (int i = 0; i < 2; ++i) bar->Request(6, nullptr, 0);
    EXPECT_EQ(Box(bar->screenRegion), Box(barBefore));
    EXPECT_EQ(Box(second->screenRegion), Box(buttonBefore));
    UI_EVENT create(UIEventCode::Create);
    window->HandleEvent(create);
    EXPECT_EQ(Box(bar->screenRegion), Box(barBefore));
    EXPECT_EQ(Box(field->screenRegion), Box(fieldBefore));
}

// A menu shows with its first item current: Down moves on (over the disabled item), Enter runs it.
TEST_F(Menus, DownAndEnterRunTheNextItem)
{
    OpenFile();
    Drain();
    // This Down has 0xE0 in its low byte where kDown has 0, so the menu has to accept that form of
    // the key too. The keys go through the manager, which has to bring them to the open menu.
    for (int raw : {0x50E0, kEnter}) {
        UI_EVENT e = KeyEvent(raw);
        manager->HandleEvent(e);
        Drain();
    }
    ASSERT_EQ(CountCalls(1002), 1);
    EXPECT_EQ(calls.back().object, save);
    EXPECT_FALSE(file->menu.Shown());
}

// The window manager: bringing windows forward, pop-ups, what a closing window repaints, modal windows,
// the end of the main loop, cascading.
#include <gtest/gtest.h>

#include "KitFixture.h"
#include "uikit/UIButton.h"

namespace {
using Manager = KitTest;

int Count(const ProbeWindow* w, int type)
{
    return static_cast<int>(std::count(w->seen.begin(), w->seen.end(), type));
}
}  // namespace

TEST_F(Manager, WindowsComeForwardAndTheFrontOneIsLeftAlone)
{
    auto* back = new ProbeWindow(10, 10, 200, 150);
    auto* front = new ProbeWindow(100, 100, 200, 150);
    manager->AddWindow(back);
    manager->AddWindow(front);
    EXPECT_EQ(manager->First(), front);
    EXPECT_EQ(front->screenId, 3);
    EXPECT_TRUE(back->Saw(-13));
    front->seen.clear();
    EXPECT_EQ(manager->AddWindow(front), front);
    EXPECT_TRUE(front->seen.empty());

    // A click on the back window's uncovered part brings it forward.
    UI_EVENT press = MouseEvent(0x1100, 20, 20);
    manager->HandleEvent(press);
    EXPECT_EQ(manager->First(), back);
    // Ctrl+Tab swaps back.
    UI_EVENT ctrlTab = KeyEvent(0x9400, 4);
    EXPECT_EQ(manager->HandleEvent(ctrlTab), 1040);
    EXPECT_EQ(manager->First(), front);

    std::uint16_t flags = 0;
    EXPECT_EQ(manager->Request(3, &flags, 0), nullptr);
    front->numberId = 42;
    std::uint16_t n = 42;
    EXPECT_EQ(manager->Request(1, &n, 0), static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(front)));
}

TEST_F(Manager, PopUpsStayOnTheScreenAndCloseWhenANormalWindowComes)
{
    auto* parent = new ProbeWindow(100, 400, 200, 60);
    manager->AddWindow(parent);
    bool popUpDeleted = false;
    auto* popUp = new ProbeWindow(-10, 450, 100, 60, 0, WOAF_TEMPORARY, &popUpDeleted);
    popUp->parent = parent;
    popUp->relativeRegion = {-10, 450, 89, 509};  // 10 pixels left of the screen, 100 wide
    manager->AddWindow(popUp);
    EXPECT_EQ(popUp->screenRegion.left, 0);
    EXPECT_EQ(popUp->screenRegion.right, 99);
    EXPECT_EQ(popUp->screenRegion.bottom, 399);  // past the bottom: above its parent
    EXPECT_EQ(popUp->screenRegion.bottom - popUp->screenRegion.top, 59);
    EXPECT_FALSE(parent->Saw(-13) && parent->seen.back() == -13);  // a pop-up leaves its window current

    auto* normal = new ProbeWindow(300, 10, 100, 60);
    manager->AddWindow(normal);
    EXPECT_TRUE(popUpDeleted);
    EXPECT_EQ(manager->Count(), 2);
    EXPECT_EQ(manager->First(), normal);
}

TEST_F(Manager, RemovingAWindowRepaintsOnlyItsArea)
{
    auto* covered = new ProbeWindow(0, 0, 200, 200);
    auto* apart = new ProbeWindow(400, 300, 100, 100);
    auto* nextFront = new ProbeWindow(400, 0, 100, 100);
    auto* closing = new ProbeWindow(100, 100, 200, 200);
    for (ProbeWindow* w : {covered, apart, nextFront, closing}) manager->AddWindow(w);
    for (ProbeWindow* w : {covered, apart, nextFront}) w->seen.clear();
    manager->RemoveWindow(closing);
    EXPECT_EQ(Count(covered, -203), 1);
    EXPECT_EQ(Count(nextFront, -204), 1);
    EXPECT_EQ(Count(apart, -203) + Count(apart, -204), 0);
    EXPECT_EQ(closing->screenId, 0);
    EXPECT_EQ(manager->First(), nextFront);
    // The uncovered part shows the screen's background, as the display painted it at the start.
    EXPECT_EQ(BackPixel(280, 280), kBackground);
    delete closing;
}

// A floating window stays in front of a map brought forward and leaves it the keyboard; any other
// window still comes in front of it.
TEST_F(Manager, FloatingWindowsStayInFrontOfTheMapsAndLeaveThemTheKeysUntilPressedOn)
{
    auto* map = new ProbeWindow(0, 20, 640, 400, 0, WOAF_BELOW_FLOATING);
    auto* board = new ProbeWindow(390, 120, 250, 260, 0, WOAF_FLOATING);
    manager->AddWindow(map);
    manager->AddWindow(board);
    ASSERT_EQ(manager->First(), board);
    map->seen.clear();
    EXPECT_EQ(manager->AddWindow(map), map);
    EXPECT_EQ(manager->First(), board) << "the board stays in front";
    EXPECT_EQ(manager->Next(board), map);
    EXPECT_TRUE(map->Saw(-204)) << "the map is drawn where the board leaves it";
    EXPECT_EQ(manager->KeyboardWindow(), map);
    map->seen.clear();
    UI_EVENT key = KeyEvent(0x4700 | '7', 0, '7');
    manager->HandleEvent(key);
    EXPECT_TRUE(map->Saw(10)) << "the map takes the key";
    // The board's area is its own on the display, not the map's.
    int owner = 0;
    for (UI_REGION_ELEMENT* e = display->First(); e; e = UI_REGION_LIST::Next(e))
        if (500 >= e->region.left && 500 <= e->region.right && 250 >= e->region.top && 250 <= e->region.bottom) owner = e->screenId;
    EXPECT_EQ(owner, board->screenId);
    // A press on the board gives it the keys (Esc closes it) until a press lands on the map again.
    UI_EVENT onBoard = MouseEvent(0x1100, 500, 250);
    manager->HandleEvent(onBoard);
    EXPECT_EQ(manager->KeyboardWindow(), board);
    UI_EVENT onMap = MouseEvent(0x1100, 100, 100);
    manager->HandleEvent(onMap);
    EXPECT_EQ(manager->First(), board);
    EXPECT_EQ(manager->KeyboardWindow(), map);
    manager->HandleEvent(onBoard);
    manager->RemoveWindow(board);
    EXPECT_EQ(manager->KeyboardWindow(), map);
    manager->AddWindow(board);
    EXPECT_EQ(manager->KeyboardWindow(), map) << "a board put back leaves the keys to the map";
    auto* dialog = new ProbeWindow(300, 200, 200, 100);
    manager->AddWindow(dialog);
    EXPECT_EQ(manager->First(), dialog);
    EXPECT_EQ(manager->KeyboardWindow(), dialog);
}

// A press on a button of the map behind a floating board, then the release: the button acts. The
// release went to the board in front, so no tool-bar button of a map acted while the status bar showed.
TEST_F(Manager, APressBehindAFloatingWindowTakesItsDragAndReleaseWithIt)
{
    static int acted = 0;
    acted = 0;
    auto* map = new ProbeWindow(0, 20, 640, 400, 0, WOAF_BELOW_FLOATING);
    auto* button = new UIW_BUTTON(1, 1, 10, "Zoom", BTF_NO_TOGGLE, 0, [](UI_WINDOW_OBJECT*, UI_EVENT&, int code) {
        acted += code == 1002;
        return 0;
    });
    map->AddObject(button);
    auto* board = new ProbeWindow(390, 120, 250, 260, 0, WOAF_FLOATING);
    manager->AddWindow(map);
    manager->AddWindow(board);
    manager->AddWindow(map);
    ASSERT_EQ(manager->First(), board);
    const int x = (button->screenRegion.left + button->screenRegion.right) / 2, y = (button->screenRegion.top + button->screenRegion.bottom) / 2;
    ASSERT_FALSE(board->Contains(x, y));
    board->seen.clear();
    for (int raw : {0x1100, 0x0100, 0x1000}) {  // press, held, release
        UI_EVENT e = MouseEvent(raw, x, y);
        manager->HandleEvent(e);
    }
    EXPECT_EQ(acted, 1) << "the button took its release";
    EXPECT_TRUE(board->seen.empty()) << "the board in front saw none of it";
    EXPECT_EQ(manager->First(), board) << "and stays in front";
    // A release with no press before it still goes to the front window.
    UI_EVENT stray = MouseEvent(0x1000, x, y);
    manager->HandleEvent(stray);
    EXPECT_EQ(Count(board, static_cast<int>(UIEventCode::Mouse)), 1);
    EXPECT_EQ(acted, 1);
}

// A redraw of every window (a redisplay of the screen) draws the current window current, wherever it
// stands in the list: the map behind a floating board keeps the focused look, the board keeps the plain one.
TEST_F(Manager, ARedrawOfEveryWindowKeepsTheFocusedLookOnTheCurrentWindow)
{
    auto* map = new ProbeWindow(0, 20, 640, 400, 0, WOAF_BELOW_FLOATING);
    auto* board = new ProbeWindow(390, 120, 250, 260, 0, WOAF_FLOATING);
    manager->AddWindow(map);
    manager->AddWindow(board);
    manager->AddWindow(map);
    ASSERT_EQ(manager->First(), board);
    ASSERT_TRUE(map->IsCurrent());
    ASSERT_FALSE(board->IsCurrent());
    map->seen.clear();
    board->seen.clear();
    UI_EVENT redisplay(UIEventCode::Redisplay);
    manager->HandleEvent(redisplay);
    EXPECT_EQ(Count(map, -204), 1);
    EXPECT_EQ(Count(board, -204), 0);
    EXPECT_EQ(Count(board, -203), 1);
    EXPECT_TRUE(map->IsCurrent());
    EXPECT_FALSE(board->IsCurrent()) << "two windows drawn current";
    // Only windows, none current: the front one is drawn current, as before.
    manager->RemoveWindow(board);
    map->statusFlags &= ~WOS_CURRENT;
    map->seen.clear();
    manager->HandleEvent(redisplay);
    EXPECT_EQ(Count(map, -204), 1);
    delete board;
}

TEST_F(Manager, ClosingTheLastWindowEndsTheLoopAtTheNextTurn)
{
    manager->AddWindow(new ProbeWindow(10, 10, 200, 150));
    UI_EVENT altF4 = KeyEvent(0x6B00, 8);
    EXPECT_EQ(manager->HandleEvent(altF4), -11);
    EXPECT_EQ(manager->First(), nullptr);
    UI_EVENT next;
    ASSERT_EQ(events->Get(next, kQueueNoWait), 0);
    EXPECT_EQ(next.type, UIEventCode::NoWindows);
    EXPECT_EQ(manager->HandleEvent(next), -3);
    UI_EVENT exit(UIEventCode::Exit);
    EXPECT_EQ(manager->HandleEvent(exit), 1000);
}

TEST_F(Manager, ModalWindowsStopClicksBehindThemAndRefuseSwitchingAndExit)
{
    auto* back = new ProbeWindow(0, 0, 300, 300);
    auto* modal = new ProbeWindow(100, 100, 100, 100, 0, WOAF_MODAL);
    manager->AddWindow(back);
    manager->AddWindow(modal);
    back->seen.clear();
    UI_EVENT press = MouseEvent(0x1100, 10, 10);
    manager->HandleEvent(press);
    EXPECT_EQ(manager->First(), modal);
    EXPECT_TRUE(back->seen.empty());
    UI_EVENT next(static_cast<UIEventCode>(1040));
    EXPECT_EQ(manager->HandleEvent(next), 1040);
    EXPECT_EQ(manager->First(), modal);
    UI_EVENT exit(UIEventCode::ExitAsking);
    EXPECT_EQ(manager->HandleEvent(exit), 1011);

    manager->RemoveWindow(modal);
    delete modal;
    EXPECT_EQ(manager->HandleEvent(exit), 1000);
    manager->exitFunction = [](UI_DISPLAY*, UI_EVENT_MANAGER*, UI_WINDOW_MANAGER*) { return 0; };
    EXPECT_EQ(manager->HandleEvent(exit), 1011);
}

TEST_F(Manager, CascadePlacesWindowsBackmostFirst)
{
    display->cellWidth = 8;
    display->cellHeight = 14;
    ProbeWindow* w[3];
    for (int i = 0; i < 3; ++i) manager->AddWindow(w[i] = new ProbeWindow(200 + 10 * i, 200, 100, 50));
    UI_EVENT cascade(UIEventCode::Cascade);
    manager->HandleEvent(cascade);
    EXPECT_EQ(w[0]->screenRegion.left, 0);
    EXPECT_EQ(w[0]->screenRegion.top, 0);
    EXPECT_EQ(w[1]->screenRegion.left, 24);
    EXPECT_EQ(w[1]->screenRegion.top, 21);
    EXPECT_EQ(w[2]->screenRegion.left, 48);
    EXPECT_EQ(w[2]->screenRegion.top, 42);
    EXPECT_EQ(w[2]->screenRegion.right - w[2]->screenRegion.left, 99);
}

TEST_F(Manager, DeletingAWindowOnTheScreenLeavesNoDanglingLinks)
{
    auto* a = new ProbeWindow(0, 0, 100, 100);
    auto* b = new ProbeWindow(0, 0, 100, 100);
    manager->AddWindow(a);
    manager->AddWindow(b);
    delete b;
    EXPECT_EQ(manager->Count(), 1);
    EXPECT_EQ(manager->First(), a);
    UI_EVENT redisplay(UIEventCode::Redisplay);
    EXPECT_EQ(manager->HandleEvent(redisplay), -17);
}

TEST_F(Manager, PointerPositionsOffEveryWindowReachNone)
{
    auto* w = new ProbeWindow(10, 10, 100, 100);
    manager->AddWindow(w);
    w->seen.clear();
    for (const auto& [x, y] : {std::pair{-5, 20}, std::pair{20, 5000}, std::pair{32767, -32768}}) {
        UI_EVENT press = MouseEvent(0x1100, x, y);
        EXPECT_EQ(manager->HandleEvent(press), 1003);
        UI_EVENT move = MouseEvent(0x0000, x, y);
        EXPECT_EQ(manager->HandleEvent(move), 1001);
    }
    EXPECT_TRUE(w->seen.empty());
}

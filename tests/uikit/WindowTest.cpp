// Windows: children and support objects, placement, focus, mouse routing, hot keys, Alt and Esc, and the
// move and size loop.
#include <gtest/gtest.h>

#include "KitFixture.h"

namespace {
// Each test builds a window of probe children, passes events straight to its HandleEvent, and
// checks the code it returns, which child is current, what the probes logged and where the regions
// ended up. Windows are mostly filled first and then added to the manager, which puts them on the
// screen; screen coordinates count only after that. Moving and sizing read further events from the
// queue inside a single HandleEvent call, so those tests queue the whole gesture, with its ending,
// beforehand. MakeWindow leaves its children in a, b and c, which refer to the latest window made.
class Windows : public KitTest {
protected:
    /// A framed window at (100, 100), 200 x 150, with children a, b, c stacked 30 pixels apart.
    ProbeWindow* MakeWindow(std::uint16_t windowFlags = 0)
    {
        // Regions include both end pixels, so the window covers columns 100 to 299 and rows 100 to
        // 249.
        auto* w = new ProbeWindow(100, 100, 200, 150, WOF_BORDER);
        w->windowFlags = windowFlags;
        a = new ProbeObject(0, 0, 60, 20);
        b = new ProbeObject(0, 30, 60, 20);
        c = new ProbeObject(0, 60, 60, 20);
        // The order matters to the tests: a becomes the current child when the window opens, and
        // Tab treats a as the first and c as the last.
        for (ProbeObject* o : {a, b, c}) w->AddObject(o);
        return w;
    }
    ProbeObject *a = nullptr, *b = nullptr, *c = nullptr;
};

/// A menu bar stand-in: a support object of the menu-bar kind.
ProbeObject* MenuBar()
{
    auto* bar = new ProbeObject(0, 0, 100, 10, WOF_SUPPORT_OBJECT);
    bar->SetKinds({1004});
    return bar;
}
}  // namespace

TEST_F(Windows, ChildrenJoinAndLeave)
{
    ProbeWindow* w = MakeWindow();
    manager->AddWindow(w);
    ASSERT_EQ(w->Current(), a);
    EXPECT_TRUE(a->IsCurrent());
    EXPECT_EQ(a->screenRegion.left, 101);  // inside the frame
    // 100 for the window, 1 for its frame and 30 for the child's own offset.
    EXPECT_EQ(b->screenRegion.top, 131);

    a->seen.clear();
    w->AddObject(a);  // already current: nothing is sent
    EXPECT_TRUE(a->seen.empty());

    // Adding a child the window already has only makes it current: the old one is told with -13,
    // the new one with -204. The select code 1002 stays away because this window lacks
    // WNF_AUTO_SELECT.
    w->AddObject(b);
    EXPECT_EQ(w->Current(), b);
    EXPECT_TRUE(a->Saw(-13));
    EXPECT_TRUE(b->Saw(-204));
    EXPECT_FALSE(b->Saw(1002));

    // A child added to a window on the screen joins it at once.
    auto* late = new ProbeObject(0, 90, 60, 20);
    w->AddObject(late);
    EXPECT_TRUE(late->Saw(-9));
    EXPECT_TRUE(late->Saw(-10));
    EXPECT_NE(late->screenId, 0);
}

TEST_F(Windows, AutoSelectSelectsTheNewCurrentChild)
{
    ProbeWindow* w = MakeWindow(WNF_AUTO_SELECT);
    manager->AddWindow(w);
    w->AddObject(c);
    EXPECT_TRUE(c->Saw(1002));
    EXPECT_TRUE(c->statusFlags & WOS_SELECTED);
}

TEST_F(Windows, RemovingTheCurrentChildMakesTheFirstCurrent)
{
    auto* w = new ProbeWindow(0, 0, 200, 150);
    // A non-selectable child is passed over when the window opens, though it comes first. Once the
    // current child is removed, the first child becomes current even so.
    auto* fixed = new ProbeObject(0, 0, 60, 20, WOF_NON_SELECTABLE);
    auto* field = new ProbeObject(0, 30, 60, 20);
    w->AddObject(fixed);
    w->AddObject(field);
    manager->AddWindow(w);
    ASSERT_EQ(w->Current(), field);
    EXPECT_EQ(w->RemoveObject(field), nullptr);
    EXPECT_EQ(w->Current(), fixed);
    EXPECT_TRUE(field->Saw(-20));
    EXPECT_EQ(field->parent, nullptr);
    // A removed child no longer belongs to the window, so the test has to free it.
    delete field;
}

TEST_F(Windows, StripsTakeTheLowestOrHighestClientRectangle)
{
    UIW_WINDOW w(0, 0, 200, 200);
    // This window never goes through the manager, so the screen id, clip region and client
    // rectangles are filled in by hand.
    w.screenId = 5;
    w.clipRegion = {0, 0, 639, 479};
    // The tops are 50, 150 and 10, deliberately out of order: the strip must be chosen by
    // position, not by place in the list.
    w.clipList.Add(new UI_REGION_ELEMENT(5, 0, 50, 199, 99));
    w.clipList.Add(new UI_REGION_ELEMENT(5, 0, 150, 199, 199));
    w.clipList.Add(new UI_REGION_ELEMENT(5, 0, 10, 199, 40));
    // WOF_JUSTIFY_RIGHT asks for the lowest rectangle, the one at 150; without it the strip takes
    // the highest, at 10.
    UI_WINDOW_OBJECT bottom(0, 0, 1, 1, WOF_NON_FIELD_REGION | WOF_JUSTIFY_RIGHT);
    UI_WINDOW_OBJECT top(0, 0, 1, 1, WOF_NON_FIELD_REGION);
    UI_WINDOW_OBJECT field(5, 5, 10, 10);
    w.ComputeRegion(bottom);
    w.ComputeRegion(top);
    w.ComputeRegion(field);
    EXPECT_EQ(bottom.screenRegion.top, 150);
    EXPECT_EQ(top.screenRegion.top, 10);
    EXPECT_EQ(field.screenRegion.left, 5);
    // An ordinary field counts from the top of the highest rectangle: 10 + 5.
    EXPECT_EQ(field.screenRegion.top, 15);
}

TEST_F(Windows, APressOnANonCurrentChildHoldsTheMouseUntilRelease)
{
    ProbeWindow* w = MakeWindow();
    auto* arrow = new ProbeObject(100, 0, 20, 20, 0, WOAF_NON_CURRENT);
    w->AddObject(arrow);
    manager->AddWindow(w);
    ASSERT_EQ(w->Current(), a);
    const int x = arrow->screenRegion.left + 5, y = arrow->screenRegion.top + 5;
    UI_EVENT press = MouseEvent(0x1100, x, y);
    EXPECT_EQ(w->HandleEvent(press), 1003);
    EXPECT_EQ(w->Current(), arrow);
    // The drag lies over a, but the pressed child still holds the mouse: arrow logs code 30 for
    // press, drag and release, and a logs none.
    UI_EVENT drag = MouseEvent(0x0100, a->screenRegion.left + 2, a->screenRegion.top + 2);
    w->HandleEvent(drag);
    UI_EVENT release = MouseEvent(0x1000, x, y);
    w->HandleEvent(release);
    EXPECT_EQ(std::count(arrow->seen.begin(), arrow->seen.end(), 30), 3);
    EXPECT_EQ(std::count(a->seen.begin(), a->seen.end(), 30), 0);
    // The release hands the current place back to the child that had it before the press.
    EXPECT_EQ(w->Current(), a);
}

TEST_F(Windows, APressMakesTheChildCurrentAndOutsideEverythingGoesToTheWindow)
{
    ProbeWindow* w = MakeWindow();
    manager->AddWindow(w);
    UI_EVENT press = MouseEvent(0x1100, c->screenRegion.left + 1, c->screenRegion.top + 1);
    EXPECT_EQ(w->HandleEvent(press), 1003);
    EXPECT_EQ(w->Current(), c);
    // Inside the window, but right of the children (columns 101 to 160) and below them (last row
    // 180).
    UI_EVENT empty = MouseEvent(0x1100, 280, 230);
    EXPECT_EQ(w->HandleEvent(empty), 1003);
    EXPECT_EQ(w->Current(), c);
}

TEST_F(Windows, TabWrapsUnlessTheWindowSaysNot)
{
    for (std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{WNF_NO_WRAP}}) {
        SCOPED_TRACE(flags);
        ProbeWindow* w = MakeWindow(flags);
        manager->AddWindow(w);
        // Starting from the last child leaves Tab nowhere to go but round to a.
        w->AddObject(c);
        UI_EVENT tab = KeyEvent(0x0F09);
        if (flags & WNF_NO_WRAP) {
            EXPECT_EQ(w->HandleEvent(tab), -2);
            EXPECT_EQ(w->Current(), c);
        } else {
            EXPECT_EQ(w->HandleEvent(tab), 1055);
            EXPECT_EQ(w->Current(), a);
        }
        UI_EVENT back = KeyEvent(0x0F00);
        EXPECT_EQ(w->HandleEvent(back), 1054);
        // Without wrapping, focus stayed on c and steps back to b; with wrapping it had reached a,
        // so stepping back goes round to c.
        EXPECT_EQ(w->Current(), flags ? b : c);
        manager->RemoveWindow(w);
        delete w;
    }
}

TEST_F(Windows, AltLettersReachOnlyTheirCarrier)
{
    ProbeWindow* w = MakeWindow();
    manager->AddWindow(w);
    a->seen.clear();
    // The low byte is 0, so the key carries no character and the letter has to come from the scan
    // code 0x21. With no carrier, the current child must not receive the key either.
    UI_EVENT altF = KeyEvent(0x2100, 8);
    EXPECT_EQ(w->HandleEvent(altF), -2);
    EXPECT_FALSE(a->Saw(10));

    c->hotKey = 'f';
    EXPECT_EQ(w->HandleEvent(altF), 10);
    EXPECT_EQ(w->Current(), c);

    UI_EVENT plain = KeyEvent(0x2166, 0, 'f');  // without Alt: the current child's
    w->HandleEvent(plain);
    EXPECT_TRUE(c->Saw(10));
}

TEST_F(Windows, AltAloneAndEscapeWithAndWithoutAMenuBar)
{
    ProbeWindow* plain = MakeWindow();
    manager->AddWindow(plain);
    UI_EVENT esc = KeyEvent(0x011B);
    EXPECT_EQ(plain->HandleEvent(esc), -2);

    // From here a is the new window's child, no longer the first window's.
    ProbeWindow* w = MakeWindow();
    ProbeObject* bar = MenuBar();
    w->AddObject(bar);
    manager->AddWindow(w);
    ASSERT_EQ(w->Current(), a);
    EXPECT_EQ(w->HandleEvent(esc), 1010);  // an inactive menu bar: consumed, nothing changes
    EXPECT_EQ(w->Current(), a);
    UI_EVENT alt(UIEventCode::AltAlone);
    EXPECT_EQ(w->HandleEvent(alt), -6);
    EXPECT_EQ(w->Current(), bar);
    // The bar remembers who was current, which is where Esc returns to.
    EXPECT_EQ(bar->previousCurrent, a);
    EXPECT_EQ(w->HandleEvent(esc), 1010);
    EXPECT_EQ(w->Current(), a);
}

TEST_F(Windows, SizingWithTheMouseKeepsTheLastLegalWidth)
{
    ProbeWindow* w = MakeWindow();
    manager->AddWindow(w);
    const int minWidth = 10 * display->cellWidth;
    // Dragging from 299 to 250 takes 49 off the width of 200.
    events->Put(MouseEvent(0x0100, 250, 150));                 // right edge to 250: 151 wide
    events->Put(MouseEvent(0x0100, 100 + minWidth - 20, 150));  // too narrow: kept
    // The release is also at the illegal width, so ending the drag must keep the last legal edge,
    // 250.
    events->Put(MouseEvent(0x1000, 100 + minWidth - 20, 150));
    UI_EVENT size(static_cast<UIEventCode>(1014), 0x2000);
    size.position = {299, 150};
    EXPECT_EQ(w->HandleEvent(size), 1014);
    EXPECT_EQ(w->screenRegion.left, 100);
    EXPECT_EQ(w->screenRegion.right, 250);
    EXPECT_EQ(w->screenRegion.bottom, 249);
    UI_EVENT after;
    ASSERT_EQ(events->Get(after, kQueueNoWait | kQueueNoPoll), 0);  // the pointer catches up
    EXPECT_EQ(after.type, UIEventCode::PointerMove);
}

TEST_F(Windows, KeyboardMovesCommitOnEnterAndCancelOnEscapeOrExit)
{
    ProbeWindow* w = MakeWindow();
    manager->AddWindow(w);
    UI_EVENT altF7 = KeyEvent(0x6E00, 8);

    for (UIEventCode end : {UIEventCode::Cancel, UIEventCode::Exit}) {
        // One step right comes first, so a left edge still at 100 shows that the move was undone.
        events->Put(KeyEvent(0x4DE0));
        events->Put(end == UIEventCode::Cancel ? KeyEvent(0x011B) : UI_EVENT(UIEventCode::Exit));
        EXPECT_EQ(w->HandleEvent(altF7), 1013);
        EXPECT_EQ(w->screenRegion.left, 100);
        // Esc is used up by the move, but Exit must stay in the queue for the main loop to see.
        EXPECT_EQ(Drain(), end == UIEventCode::Exit ? std::vector<int>{1000} : std::vector<int>{});
    }

    events->Put(KeyEvent(0x4DE0));
    events->Put(KeyEvent(0x4DE0));
    events->Put(KeyEvent(0x50E0));
    events->Put(KeyEvent(0x1C0D));
    EXPECT_EQ(w->HandleEvent(altF7), 1013);
    EXPECT_EQ(w->screenRegion.left, 100 + 2 * display->cellWidth);
    EXPECT_EQ(w->screenRegion.top, 100 + display->cellHeight);
    EXPECT_EQ(w->screenRegion.right - w->screenRegion.left, 199);
    EXPECT_EQ(a->screenRegion.left, w->screenRegion.left + 1);  // the children came along

    // A window that cannot move ignores the command.
    w->advancedFlags |= WOAF_NO_MOVE;
    // No keys are queued this time, so the call has to return without waiting for any.
    EXPECT_EQ(w->HandleEvent(altF7), 1013);
}

TEST_F(Windows, MaximizeAndRestore)
{
    ProbeWindow* w = MakeWindow();
    manager->AddWindow(w);
    UI_EVENT maximize(UIEventCode::Maximize);
    maximize.data = static_cast<UI_WINDOW_OBJECT*>(w);
    EXPECT_EQ(w->HandleEvent(maximize), -5);
    EXPECT_EQ(w->screenRegion.top, display->cellHeight - 2);
    EXPECT_EQ(w->screenRegion.right, 639);
    UI_EVENT minimize(UIEventCode::Minimize);
    minimize.data = static_cast<UI_WINDOW_OBJECT*>(w);
    // Refused while maximized, and the saved placement must survive it for the next maximize to
    // restore.
    EXPECT_EQ(w->HandleEvent(minimize), -2);
    EXPECT_EQ(w->HandleEvent(maximize), -5);  // maximizing a maximized window restores it
    EXPECT_EQ(w->screenRegion.left, 100);
    EXPECT_EQ(w->screenRegion.bottom, 249);
}

namespace {
/// A scroll bar stand-in: answers every scroll request with a fixed delta.
class FixedScrollBar : public ProbeObject {
public:
    explicit FixedScrollBar(int delta) : ProbeObject(0, 0, 10, 10, WOF_SUPPORT_OBJECT), m_delta(delta) {}
    int HandleEvent(UI_EVENT& event) override
    {
        // The answer travels back in the caller's own event, which is passed by reference.
        event.scroll.delta = m_delta;
        return ProbeObject::HandleEvent(event);
    }

private:
    int m_delta;
};
}  // namespace

TEST_F(Windows, ScrollingStopsAtTheEndsOfTheChildren)
{
    auto* w = new ProbeWindow(100, 100, 200, 62, WOF_BORDER);  // client rows 101..160
    // These locals hide the fixture's a, b and c; MakeWindow's window would be tall enough to show
    // all three children.
    auto* a = new ProbeObject(0, 0, 60, 20);
    auto* b = new ProbeObject(0, 30, 60, 20);
    auto* c = new ProbeObject(0, 60, 60, 20);  // reaches below the client area
    for (ProbeObject* o : {a, b, c}) w->AddObject(o);
    auto* bar = new FixedScrollBar(-10);  // asks the children to move down
    w->AddObject(bar);
    w->Request(133, bar, 0);
    manager->AddWindow(w);
    UI_EVENT scroll(UIEventCode::ScrollVertical);
    EXPECT_EQ(w->HandleEvent(scroll), -2);  // the first child already starts at the top
    EXPECT_EQ(a->screenRegion.top, 101);

    // Makes c current, as the next event scrolls to the current child. It covers rows 161 to 180,
    // so everything moves up 20: a from 101 to 81, c's bottom from 180 to 160.
    w->AddObject(c);
    UI_EVENT toCurrent(UIEventCode::ScrollToCurrentVertical);
    EXPECT_EQ(w->HandleEvent(toCurrent), -304);
    EXPECT_EQ(a->screenRegion.top, 81);
    EXPECT_EQ(c->screenRegion.bottom, 160);
    // Scrolling shifts only the screen regions; the relative ones keep the unscrolled layout.
    EXPECT_EQ(c->relativeRegion.top, 60);  // re-creating puts them back
    // c is now fully in view, so there is nothing left to scroll.
    EXPECT_EQ(w->HandleEvent(toCurrent), -2);
}

// Vertical lists and scroll bars: queued arrow keys, drop-down lists, arrow repeat, the track, the thumb.
#include <gtest/gtest.h>

#include <algorithm>

#include "WidgetFixture.h"
#include "uikit/LabelCheck.h"
#include "uikit/UIButton.h"
#include "uikit/UIMouse.h"
#include "uikit/UIVtList.h"

namespace {
constexpr int kDown = 0x5000, kEnter = 0x1C0D, kPageDown = 0x51E0;

class Lists : public WidgetTest {
protected:
    /// A list in pixels with rows probes, shown in a window.
    UIW_VT_LIST* ShowList(int rows, std::vector<ProbeObject*>& probes, std::uint16_t advanced = 0, int height = 100)
    {
        auto* list = new UIW_VT_LIST(10, 10, 150, height, nullptr, 0, advanced);
        list->statusFlags |= WOS_GRAPHICS;
        for (int i = 0; i < rows; ++i) {
            probes.push_back(new ProbeObject(0, 0, 10, 10));
            list->AddObject(probes.back());
        }
        list->AddObject(probes.front());
        Show({list});
        return list;
    }
};

/// Records the requests a drop-down list sends its parent.
class ListOwner : public UIW_WINDOW {
public:
    ListOwner() : UIW_WINDOW(20, 20, 300, 200) { statusFlags |= WOS_GRAPHICS; }
    void* Request(int code, void* data, int kind) override
    {
        if (code == 512) reported.push_back(static_cast<UI_WINDOW_OBJECT*>(data));
        return UIW_WINDOW::Request(code, data, kind);
    }
    std::vector<UI_WINDOW_OBJECT*> reported;
};
}  // namespace

TEST_F(Lists, RowsAreStackedAndQueuedDownKeysRedrawOnce)
{
    std::vector<ProbeObject*> rows;
    UIW_VT_LIST* list = ShowList(6, rows);
    ASSERT_EQ(list->Current(), rows[0]);
    EXPECT_EQ(rows[1]->screenRegion.top, rows[0]->screenRegion.bottom + 1);
    EXPECT_TRUE(rows[0]->objectFlags & WOF_VIEW_ONLY);
    for (ProbeObject* p : rows) p->seen.clear();
    Drain();
    events->Put(KeyEvent(kDown));
    events->Put(KeyEvent(kDown));
    UI_EVENT down = KeyEvent(kDown);
    list->HandleEvent(down);
    EXPECT_EQ(list->Current(), rows[3]);
    EXPECT_TRUE(rows[3]->Saw(-204));
    EXPECT_FALSE(rows[1]->Saw(-204));
    EXPECT_FALSE(rows[2]->Saw(-204));
    EXPECT_EQ(events->QueuedCount(), 0);
}

TEST_F(Lists, PageDownMovesToTheLastVisibleRowThenAboutAPage)
{
    std::vector<ProbeObject*> rows;
    UIW_VT_LIST* list = ShowList(30, rows, 0, 60);
    UI_EVENT page = KeyEvent(kPageDown);
    list->HandleEvent(page);
    UI_WINDOW_OBJECT* first = list->Current();
    EXPECT_NE(first, rows[0]);
    EXPECT_LE(first->screenRegion.bottom, list->screenRegion.bottom);
    list->HandleEvent(page);
    EXPECT_GT(list->IndexOf(list->Current()), list->IndexOf(first));
    list->AddObject(rows.back());
    list->HandleEvent(page);
    EXPECT_EQ(list->Current(), rows.back());
}

// A list drawn whole gives its draw only to the rows inside its border: a row below the edge would
// show nothing, or its text cut by the edge.
TEST_F(Lists, RowsBelowTheEdgeAreNotDrawn)
{
    std::vector<ProbeObject*> rows;
    UIW_VT_LIST* list = ShowList(30, rows, 0, 60);
    for (ProbeObject* p : rows) p->seen.clear();
    UI_EVENT draw(UIEventCode::ShowInactive);
    draw.region = {0, 0, 639, 479};
    list->HandleEvent(draw);
    int drawn = 0;
    for (ProbeObject* p : rows) {
        const bool inside = p->screenRegion.top < list->screenRegion.bottom;
        EXPECT_EQ(p->Saw(-203), inside) << "row " << p->screenRegion.top << ".." << p->screenRegion.bottom << " of a list to "
                                        << list->screenRegion.bottom;
        drawn += p->Saw(-203) ? 1 : 0;
    }
    EXPECT_GT(drawn, 1);
    EXPECT_LT(drawn, 30);
}

// The label check over a list longer than its view: rows wholly below the view draw nothing and are
// reached by scrolling, so they are not cut; the row the view's bottom runs through is.
TEST_F(Lists, TheLabelCheckTakesRowsOutOfViewAsScrolledAndARowShownInPartAsCut)
{
    auto* list = new UIW_VT_LIST(10, 10, 150, 90, nullptr, 0, 0);
    list->statusFlags |= WOS_GRAPHICS;
    std::vector<UIW_BUTTON*> rows;
    for (int i = 0; i < 12; ++i) {
        rows.push_back(new UIW_BUTTON(0, 0, 10, ("Row " + std::to_string(i)).c_str(), BTF_NO_3D, 0));
        list->AddObject(rows.back());
    }
    auto* window = new ProbeWindow(20, 20, 400, 300);
    window->AddObject(list);
    const std::vector<CutLabel> cut = CheckLabels(*window);
    std::vector<std::string> texts;
    for (const CutLabel& c : cut) texts.push_back(c.text);
    const int bottom = list->screenRegion.bottom;
    int partial = 0, below = 0;
    for (UIW_BUTTON* row : rows) {
        const bool listed = std::find(texts.begin(), texts.end(), row->GetText()) != texts.end();
        if (row->screenRegion.top > bottom) {
            ++below;
            EXPECT_FALSE(listed) << row->GetText() << " is out of view, not cut";
        } else if (row->screenRegion.bottom > bottom) {
            ++partial;
            EXPECT_TRUE(listed) << row->GetText() << " shows in part";
        } else {
            EXPECT_FALSE(listed) << row->GetText() << " shows whole";
        }
    }
    EXPECT_EQ(partial, 1) << Describe(cut);
    EXPECT_GT(below, 4);
}

// A list of whole rows cuts its height when it is created until its view holds whole rows, beside a
// scroll bar of its own region too, and keeps it when created again; a plain list keeps the height it
// was given, and the label check finds the row its view's bottom runs through cut.
TEST_F(Lists, AListOfWholeRowsIsCutDownToTheWholeRowsItsViewHolds)
{
    const int row = display->TextHeight("M", 0, 1) + display->preSpace + display->postSpace;
    ASSERT_GT(row, 4);
    struct Case {
        bool wholeRows, bar;
        int height;  // given
        int kept;    // after Create
        bool whole;  // every row it shows shows whole
    };
    const int sliver = 5 * row + 2 + row / 2;
    // A view lower than one row is left as it is: cut down, it would show nothing.
    for (const Case c : {Case{true, false, sliver, 5 * row + 2, true}, Case{true, true, sliver, 5 * row + 2, true},
                         Case{true, false, 5 * row + 2, 5 * row + 2, true}, Case{true, false, row / 2, row / 2, false},
                         Case{false, false, sliver, sliver, false}}) {
        SCOPED_TRACE(testing::Message() << "whole rows " << c.wholeRows << ", bar " << c.bar << ", height " << c.height);
        auto* list = new UIW_VT_LIST(10, 10, 150, c.height, nullptr, WNF_NO_WRAP, 0);
        list->wholeRows = c.wholeRows;
        list->statusFlags |= WOS_GRAPHICS;
        list->relativeRegion = {10, 10, 159, 10 + c.height - 1};
        if (c.bar) list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT | WOF_NON_FIELD_REGION));
        for (int i = 0; i < 12; ++i) list->AddObject(new UIW_BUTTON(0, 0, 10, ("Row " + std::to_string(i)).c_str(), BTF_NO_3D, 0));
        UIW_WINDOW* window = Show({list});
        EXPECT_EQ(list->screenRegion.bottom - list->screenRegion.top + 1, c.kept);
        const UI_REGION view = list->clipList.First()->region;
        if (c.bar) {
            EXPECT_LT(view.right, list->screenRegion.right - 4);  // the rows' part, left of the bar
        }
        if (c.whole) {
            EXPECT_EQ((view.bottom - view.top + 1) % row, 0);
        }
        EXPECT_EQ(list->Count(), 12);
        const std::vector<CutLabel> cut = CheckLabels(*window);
        EXPECT_EQ(cut.empty(), c.whole) << Describe(cut);
        UI_EVENT create(UIEventCode::Create);
        list->HandleEvent(create);
        EXPECT_EQ(list->screenRegion.bottom - list->screenRegion.top + 1, c.kept);
    }
}

TEST_F(Lists, DropDownClosesOnEnterAndReportsTheRow)
{
    auto* owner = new ListOwner;
    auto* list = new UIW_VT_LIST(10, 10, 150, 80, nullptr, 0, WOAF_TEMPORARY);
    list->statusFlags |= WOS_GRAPHICS;
    std::vector<ProbeObject*> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back(new ProbeObject(0, 0, 10, 10));
        list->AddObject(rows.back());
    }
    owner->AddObject(list);
    manager->AddWindow(owner);
    Drain();
    UI_EVENT down = KeyEvent(kDown);
    list->HandleEvent(down);
    ASSERT_FALSE(owner->reported.empty());
    EXPECT_EQ(owner->reported.back(), list->Current());
    EXPECT_TRUE(list->Current() == rows[1] || list->Current() == rows[0]);
    Drain();
    UI_EVENT enter = KeyEvent(kEnter);
    list->HandleEvent(enter);
    EXPECT_EQ(Drain(), std::vector<int>{-18});
}

namespace {
class Bars : public WidgetTest {
protected:
    /// A vertical bar on its own, over 0..100, delta 1, showing 10.
    UIW_SCROLL_BAR* ShowBar(int height = 200)
    {
        auto* bar = new UIW_SCROLL_BAR(10, 10, 14, height, SBF_VERTICAL, WOF_BORDER);
        bar->statusFlags |= WOS_GRAPHICS;
        Show({bar});
        UI_EVENT info = ScrollInformation(true, 0, 0, 100, 10, 1);
        bar->HandleEvent(info);
        return bar;
    }
};
}  // namespace

TEST_F(Bars, ArrowScrollsAtOnceAndRepeatsWhileHeld)
{
    FollowScript();
    events->AddDevice(new Orvanel_Mouse(input));
    UIW_SCROLL_BAR* bar = ShowBar();
    ASSERT_NE(bar->lastArrow, nullptr);
    const int x = CenterX(bar->lastArrow), y = CenterY(bar->lastArrow);
    const std::int64_t t0 = input.Now();
    input.Move(t0, x, y).Buttons(t0, 1);
    for (int ms = 10; ms <= 300; ms += 10) input.Hold(t0 + ms, 0);
    input.Buttons(t0 + 300, 0);
    input.Advance(1);
    Drain();
    UI_EVENT press = Press(x, y);
    bar->HandleEvent(press);
    // At once, then every 7 hundredths for about 0.3 s: 1 + 4.
    EXPECT_GE(bar->current, 4);
    EXPECT_LE(bar->current, 6);
}

TEST_F(Bars, TrackScrollsByShowingOnce)
{
    UIW_SCROLL_BAR* bar = ShowBar();
    Drain();
    events->Put(Release(CenterX(bar), bar->lastArrow->screenRegion.top - 5));
    UI_EVENT press = Press(CenterX(bar), bar->lastArrow->screenRegion.top - 5);
    bar->HandleEvent(press);
    EXPECT_EQ(bar->current, 10);
}

TEST_F(Bars, ThumbDraggedToTheBottomGivesTheMaximum)
{
    UIW_SCROLL_BAR* bar = ShowBar();
    const int x = CenterX(bar->thumb), y = CenterY(bar->thumb);
    Drain();
    events->Put(Drag(x, y + 1000));
    events->Put(Release(x, bar->screenRegion.bottom - 1));
    UI_EVENT press = Press(x, y);
    bar->HandleEvent(press);
    EXPECT_EQ(bar->current, 100);
    // The thumb ends at the bottom of its travel.
    EXPECT_GE(bar->thumb->screenRegion.bottom, bar->lastArrow->screenRegion.top - 2);

    // A release outside the bar scrolls nothing.
    const int before = bar->current;
    events->Put(Drag(x, y - 1000));
    events->Put(Release(x + 300, y));
    UI_EVENT again = Press(CenterX(bar->thumb), CenterY(bar->thumb));
    bar->HandleEvent(again);
    EXPECT_EQ(bar->current, before);
}

TEST_F(Bars, EmptyRangeKeepsTheThumbAtTheTop)
{
    UIW_SCROLL_BAR* bar = ShowBar();
    UI_EVENT info = ScrollInformation(true, 0, 0, 0, 0, 1);
    bar->HandleEvent(info);
    EXPECT_EQ(bar->thumb->screenRegion.top, bar->firstArrow->screenRegion.bottom);
}

// A list's support bar given no field region of its own (the lobby's lists) is squeezed into the list's
// top-left corner, its arrows leaving no track: it draws nothing there, over the first row's text,
// neither when the list is shown nor when another row is chosen.
TEST_F(Lists, ABarWithNoRoomDrawsNothingOverTheFirstRowWhenTheRowChanges)
{
    auto* list = new UIW_VT_LIST(10, 10, 150, 100, nullptr, 0, 0);
    list->statusFlags |= WOS_GRAPHICS;
    list->AddObject(new UIW_SCROLL_BAR(0, 0, SBF_VERTICAL, WOF_BORDER | WOF_SUPPORT_OBJECT));
    std::vector<ProbeObject*> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back(new ProbeObject(0, 0, 10, 10));
        list->AddObject(rows.back());
    }
    list->AddObject(rows.front());
    Show({list});
    Drain();
    auto* bar = dynamic_cast<UIW_SCROLL_BAR*>(static_cast<UI_WINDOW_OBJECT*>(list->supportList.First()));
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->thumb, nullptr);
    // The bar's corner, and a spot of the same row further right that nothing draws on.
    const UI_REGION corner = bar->screenRegion;
    const int y = list->screenRegion.top + 2, paper = BackPixel(list->screenRegion.left + 60, y);
    const auto cornerIsPaper = [&](const char* when) {
        for (int x = std::max(corner.left, list->screenRegion.left + 1); x <= corner.right + 2; ++x)
            EXPECT_EQ(BackPixel(x, y), paper) << when << ": x " << x << " (the bar's corner " << corner.left << ".." << corner.right << ")";
    };
    cornerIsPaper("shown");
    UI_EVENT down = KeyEvent(kDown);
    list->HandleEvent(down);
    ASSERT_EQ(list->Current(), rows[1]);
    cornerIsPaper("another row chosen");
    // A bar with room keeps its arrows and thumb on screen (Bars above): only the squeezed one is hidden.
    EXPECT_LT(bar->lastArrow->screenRegion.top - bar->firstArrow->screenRegion.bottom, 2);
}

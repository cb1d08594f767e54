// Combo boxes: held text, stepping through rows while closed, dropping the list under the field.
#include <gtest/gtest.h>

#include "WidgetFixture.h"
#include "uikit/UIComboBox.h"

namespace {
class Combos : public WidgetTest {
protected:
    UIW_COMBO_BOX* Make()
    {
        auto* combo = new UIW_COMBO_BOX(2, 2, 20, 6);
        for (const char* t : {"Alpha", "Bravo", "Charlie"}) combo->Add(new UIW_BUTTON(0, 0, 10, t, BTF_NO_TOGGLE | BTF_NO_3D, 0));
        return combo;
    }
    int Key(UI_WINDOW_OBJECT& o, int raw)
    {
        UI_EVENT e = KeyEvent(raw);
        return o.HandleEvent(e);
    }
};
}  // namespace

TEST_F(Combos, TextSetBeforeShowingIsShownAtCreate)
{
    UIW_COMBO_BOX* combo = Make();
    combo->Request(12, const_cast<char*>("Held"), 0);
    Show({combo});
    EXPECT_STREQ(combo->string->Text(), "Held");
}

TEST_F(Combos, DownOnAClosedComboShowsTheNextRow)
{
    UIW_COMBO_BOX* combo = Make();
    Show({combo});
    combo->list.AddObject(combo->list.First());
    Key(*combo, 0x5000);
    EXPECT_STREQ(combo->Text(), "Bravo");
    EXPECT_NE(combo->list.Owner(), static_cast<UI_LIST*>(manager.get()));
    Key(*combo, 0x47E0);  // Home on a view-only combo: the first row
    EXPECT_STREQ(combo->Text(), "Alpha");
}

TEST_F(Combos, DropButtonOpensTheListRightAlignedUnderTheField)
{
    UIW_COMBO_BOX* combo = Make();
    Show({combo});
    Drain();
    UI_EVENT press = Press(CenterX(combo->button), CenterY(combo->button));
    combo->button->HandleEvent(press);
    UI_EVENT e;
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNoPoll), 0);
    EXPECT_EQ(e.type, UIEventCode::Select);
    combo->HandleEvent(e);
    ASSERT_EQ(manager->Front(), &combo->list);
    EXPECT_EQ(combo->list.screenRegion.right, combo->screenRegion.right);
    EXPECT_EQ(combo->list.screenRegion.top, combo->screenRegion.bottom + 1);

    // Choosing a row closes the list and shows the row.
    UI_EVENT down = KeyEvent(0x5000);
    combo->list.HandleEvent(down);
    EXPECT_STREQ(combo->Text(), static_cast<UIW_BUTTON*>(combo->list.Current())->GetText());
    manager->RemoveWindow(&combo->list);
}

TEST_F(Combos, TheClosedListIsLaidOutWithTheCombo)
{
    UIW_COMBO_BOX* combo = Make();
    Show({combo});
    for (UI_WINDOW_OBJECT* row = combo->list.First(); row; row = UIW_WINDOW::Next(row)) {
        EXPECT_GT(row->screenRegion.bottom, row->screenRegion.top);
        EXPECT_GT(row->screenRegion.right, row->screenRegion.left);
    }
    // Laying the list out does not put it on the screen.
    EXPECT_NE(combo->list.Owner(), static_cast<UI_LIST*>(manager.get()));
}

TEST_F(Combos, ShowingTheRowItselfDrawsItInTheFieldsPlace)
{
    UIW_COMBO_BOX* combo = Make();
    combo->windowFlags |= kComboShowObject;
    combo->Request(6, nullptr, 0);
    Show({combo});
    EXPECT_TRUE(combo->statusFlags & WOS_OWNERDRAW);
    EXPECT_TRUE(combo->list.statusFlags & WOS_OWNERDRAW);
    EXPECT_FALSE(combo->Editable());
    EXPECT_TRUE(combo->string->objectFlags & WOF_VIEW_ONLY);
    // The combo is at least as high as its tallest row.
    const UI_WINDOW_OBJECT* first = combo->list.First();
    EXPECT_GE(combo->relativeRegion.bottom - combo->relativeRegion.top, first->relativeRegion.bottom - first->relativeRegion.top);

    combo->list.AddObject(combo->list.First());
    Key(*combo, 0x5000);
    UI_WINDOW_OBJECT* row = combo->list.Current();
    ASSERT_NE(row, first);
    EXPECT_EQ(combo->string->userPointer, static_cast<void*>(row));
    // The row is back in its own place and list afterwards.
    EXPECT_EQ(row->parent, &combo->list);
    EXPECT_NE(row->screenRegion.top, combo->string->screenRegion.top);
    // Texts come from the list: the field holds none.
    EXPECT_STREQ(combo->string->Text(), "");
    // The field's place shows the row's face, not the field's paper.
    const UI_REGION& f = combo->string->screenRegion;
    const int x = f.right - 3, y = (f.top + f.bottom) / 2;
    EXPECT_EQ(BackPixel(x, y), row->lastPalette ? row->lastPalette->colorBackground : -1);
    EXPECT_NE(BackPixel(x, y), combo->string->lastPalette ? combo->string->lastPalette->colorBackground : -1);

    // Redrawing the combo keeps showing the row, not the field's text.
    combo->string->userPointer = nullptr;
    UI_EVENT redraw(UIEventCode::ShowActive);
    redraw.region = combo->screenRegion;
    combo->HandleEvent(redraw);
    EXPECT_EQ(combo->string->userPointer, static_cast<void*>(row));
}

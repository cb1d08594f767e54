// Buttons: pointer press and release, repeat, single and double clicks, check boxes, arrow keys among
// sibling buttons, send-message buttons, and the kit's text helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "WidgetFixture.h"
#include "uikit/UIButton.h"
#include "uikit/UIMouse.h"
#include "uikit/UIStrings.h"

namespace {
using Buttons = WidgetTest;
}

// Leaving the button with the pointer held must raise the face at once, before the release
// arrives. The call count then shows that the release outside did not activate it.
TEST_F(Buttons, ReleaseOutsideDoesNotActivateAndRaisesTheFace)
{
    auto* b = new UIW_BUTTON(1, 1, 10, "&Save", BTF_NO_TOGGLE, 0, &Record);
    Show({b});
    const int x = CenterX(b), y = CenterY(b);
    UI_EVENT press = Press(x, y);
    EXPECT_EQ(b->HandleEvent(press), 1003);
    EXPECT_TRUE(b->buttonStatus & kButtonDepressed);
    UI_EVENT out = Drag(b->screenRegion.right + 30, y);
    EXPECT_EQ(b->HandleEvent(out), -2);
    EXPECT_FALSE(b->buttonStatus & kButtonDepressed);
    UI_EVENT release = Release(b->screenRegion.right + 30, y);
    EXPECT_EQ(b->HandleEvent(release), -2);
    EXPECT_EQ(CountCalls(1002), 0);

    // The same press released inside activates once.
    b->HandleEvent(press);
    UI_EVENT inside = Release(x, y);
    b->HandleEvent(inside);
    // One call and not two: the earlier press that ended outside left nothing pending.
    EXPECT_EQ(CountCalls(1002), 1);
    // A release without a press before it does nothing.
    b->HandleEvent(inside);
    EXPECT_EQ(CountCalls(1002), 1);
}

TEST_F(Buttons, DoubleClicksAreToldFromSingleClicks)
{
    auto* b = new UIW_BUTTON(1, 1, 10, "Go", BTF_NO_TOGGLE | BTF_DOUBLE_CLICK, 0, &Record);
    Show({b});
    const int x = CenterX(b), y = CenterY(b);
    // The clock stands still between press and release, so the time between two clicks is just
    // what the test adds to clock_h100.
    auto click = [&] {
        UI_EVENT press = Press(x, y), release = Release(x, y);
        b->HandleEvent(press);
        b->HandleEvent(release);
    };
    clock_h100 = 20000;
    click();
    // The limit is tested from both sides. Clicks at 20000 and 20049 give one single and one
    // double; further down, a gap of 50 gives two singles, so a double click needs less than 50
    // hundredths.
    clock_h100 += 49;
    click();
    EXPECT_EQ(CountCalls(1002), 1);
    EXPECT_EQ(CountCalls(1012), 1);

    calls.clear();
    // A long pause keeps the next click from pairing with the double click just made.
    clock_h100 += 1000;
    click();
    clock_h100 += 50;
    click();
    EXPECT_EQ(CountCalls(1002), 2);
    EXPECT_EQ(CountCalls(1012), 0);
}

TEST_F(Buttons, InAListEveryClickIsSingle)
{
    auto* list = new UIW_WINDOW(0, 0, 200, 100);
    list->statusFlags |= WOS_GRAPHICS;
    // The parent is a plain window that becomes a list through these kinds, not through a list
    // class of its own.
    list->SetKinds({1001, 1007});
    auto* b = new UIW_BUTTON(0, 0, 10, "Row", BTF_NO_TOGGLE | BTF_DOUBLE_CLICK, 0, &Record);
    list->AddObject(b);
    Show({list});
    const int x = CenterX(b), y = CenterY(b);
    for (int i = 0; i < 2; ++i) {
        // Ten hundredths is well within the double-click time and the button has BTF_DOUBLE_CLICK,
        // so only the list parent can account for two single clicks.
        clock_h100 += 10;
        UI_EVENT press = Press(x, y), release = Release(x, y);
        b->HandleEvent(press);
        b->HandleEvent(release);
    }
    EXPECT_EQ(CountCalls(1002), 2);
    EXPECT_EQ(CountCalls(1012), 0);
}

// One HandleEvent call runs the whole hold: the button keeps taking events until the release. The
// pointer script must therefore be complete before the press is handed over, or nothing would end
// the hold.
TEST_F(Buttons, RepeatFiresOnlyInsideAtMostEverySevenHundredths)
{
    FollowScript();
    events->AddDevice(new Orvanel_Mouse(input));
    auto* b = new UIW_BUTTON(1, 1, 10, "Up", BTF_NO_TOGGLE | BTF_REPEAT, 0, &Record);
    Show({b});
    const int x = CenterX(b), y = CenterY(b);
    const std::int64_t t0 = input.Now();
    input.Move(t0, x, y).Buttons(t0, 1);
    for (int ms = 10; ms < 800; ms += 10) input.Hold(t0 + ms, 0);  // clock ticks while held
    // Added after holds with later times, so the script relies on its time stamps and not on the
    // order of these calls. The pointer is outside from 300 to 500 ms and the release comes at 700
    // ms.
    input.Move(t0 + 300, x + 500, y).Move(t0 + 500, x, y).Buttons(t0 + 700, 0);
    input.Advance(1);
    Drain();
    UI_EVENT press = Press(x, y);
    b->HandleEvent(press);

    // The script counts milliseconds and the recorded calls count hundredths, hence the division
    // by 10.
    const std::int32_t start = static_cast<std::int32_t>(t0 / 10);
    int released = 0;
    std::vector<std::int32_t> repeats;
    for (const Call& c : calls) {
        if (c.code != 1002) continue;
        // The release at 700 ms is 70 hundredths after the start, so calls from then on belong to
        // it and earlier ones are repeats.
        if (c.at_h100 >= start + 70) ++released;
        else repeats.push_back(c.at_h100);
    }
    // A loose lower bound that also keeps the loops below from passing on an empty list. About 50
    // hundredths are spent inside, with room for roughly eight calls 7 apart.
    ASSERT_GE(repeats.size(), 4u);
    for (std::size_t i = 1; i < repeats.size(); ++i) EXPECT_GE(repeats[i] - repeats[i - 1], 7);
    // The pointer leaves at 30, and calls up to 32 are tolerated. One at 33 would fail, while one
    // at 50, when the pointer is back, is fine.
    for (std::int32_t at : repeats) EXPECT_FALSE(at > start + 32 && at < start + 50) << "fired outside at " << at - start;
    EXPECT_EQ(released, 1);  // the final release is handled once
    EXPECT_FALSE(b->buttonStatus & kButtonDepressed);
}

// No release is scripted, so the exit event alone can end the hold. It has to be queued before the
// press is handled, and it must still be in the queue afterwards for the main loop to see.
TEST_F(Buttons, ExitEndsARepeatHoldAndReachesTheMainLoop)
{
    auto* b = new UIW_BUTTON(1, 1, 10, "Up", BTF_NO_TOGGLE | BTF_REPEAT, 0, &Record);
    Show({b});
    // Empties the queue first, so that the final Drain can be compared with exactly one event.
    Drain();
    events->Put(UI_EVENT(UIEventCode::Exit));
    UI_EVENT press = Press(CenterX(b), CenterY(b));
    b->HandleEvent(press);
    EXPECT_EQ(Drain(), std::vector<int>{1000});
    EXPECT_FALSE(b->buttonStatus & kButtonDepressed);
}

TEST_F(Buttons, CheckBoxIsFlatWithoutAutoSizeOrCentre)
{
    // Asks for two options a check box cannot have; the constructor must drop both and add the
    // flat, no-toggle flags itself.
    UIW_BUTTON box(0, 0, 10, "Check", BTF_CHECK_BOX | BTF_AUTO_SIZE, WOF_JUSTIFY_CENTER);
    EXPECT_TRUE(box.buttonFlags & BTF_NO_3D);
    EXPECT_TRUE(box.buttonFlags & BTF_NO_TOGGLE);
    EXPECT_FALSE(box.buttonFlags & BTF_AUTO_SIZE);
    EXPECT_FALSE(box.objectFlags & WOF_JUSTIFY_CENTER);
    EXPECT_EQ(box.depth, 0);
    UIW_BUTTON plain(0, 0, 10, "Plain", BTF_NO_TOGGLE, 0);
    EXPECT_EQ(plain.depth, 2);
}

TEST_F(Buttons, ArrowKeysMoveAmongSelectableSiblingButtonsOnly)
{
    auto* first = new UIW_BUTTON(1, 1, 8, "One");
    auto* skipped = new UIW_BUTTON(1, 3, 8, "Off", BTF_NO_TOGGLE, WOF_NON_SELECTABLE);
    auto* probe = new ProbeObject(100, 100, 10, 10);
    auto* third = new UIW_BUTTON(1, 5, 8, "Three");
    UIW_WINDOW* w = Show({first, skipped, probe, third});
    // Adding first again makes it the current object, which the next line confirms before any key
    // is sent.
    w->AddObject(first);
    ASSERT_EQ(w->Current(), first);
    UI_EVENT down = KeyEvent(0x5000);
    // Down from first must pass over both the non-selectable button and the probe, which is no
    // button, and land on third.
    first->HandleEvent(down);
    EXPECT_EQ(w->Current(), third);
    third->HandleEvent(down);  // wraps past the end
    EXPECT_EQ(w->Current(), first);
    UI_EVENT up = KeyEvent(0x4800);
    first->HandleEvent(up);
    EXPECT_EQ(w->Current(), third);

    auto* alone = new UIW_BUTTON(1, 1, 8, "Alone");
    UIW_WINDOW* single = Show({alone});
    // With no other button to go to, the search must end and leave the current object as it was.
    alone->HandleEvent(down);
    EXPECT_EQ(single->Current(), alone);
}

TEST_F(Buttons, StrippedTextIsAnOwnedCopy)
{
    UIW_BUTTON b(0, 0, 20, "  &Save && Exit  ");
    UIW_BUTTON other(0, 0, 20, "&Other");
    // Stripping removes the outer spaces and the single & that marks the hot key, and turns &&
    // into one &. The hot key is kept in lower case, so S gives 's'.
    const std::string label = b.GetText(true);
    EXPECT_EQ(label, "Save & Exit");
    EXPECT_EQ(other.GetText(true), "Other");
    EXPECT_EQ(label, "Save & Exit");  // not overwritten by the next call
    EXPECT_STREQ(b.GetText(), "  &Save && Exit  ");
    EXPECT_EQ(b.hotKey, 's');
}

TEST_F(Buttons, SendMessagePostsTheValueAndWindowCommandsCarryTheirWindow)
{
    auto* send = new UIW_BUTTON(1, 1, 8, "Send", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, nullptr, 12345);
    auto* close = new UIW_BUTTON(1, 3, 8, "Close", BTF_NO_TOGGLE | BTF_SEND_MESSAGE, 0, nullptr, -11);
    UIW_WINDOW* w = Show({send, close});
    // Clears events left from showing the window, so the first Get below returns what send posted.
    Drain();
    UI_EVENT enter = KeyEvent(0x1C0D);
    send->HandleEvent(enter);
    close->HandleEvent(enter);
    UI_EVENT e;
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNoPoll), 0);
    EXPECT_EQ(static_cast<int>(e.type), 12345);
    // The cast to the base class comes first because a void pointer compares raw addresses, and
    // the base part of an object need not share the address of the whole.
    EXPECT_EQ(e.data, static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(send)));
    ASSERT_EQ(events->Get(e, kQueueNoWait | kQueueNoPoll), 0);
    EXPECT_EQ(static_cast<int>(e.type), -11);
    // The same kind of button with -11 carries its window instead of itself.
    EXPECT_EQ(e.data, static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(w)));
}

TEST_F(Buttons, BitmapArrayIsCopiedAndValueRequests)
{
    UIW_BUTTON b(0, 0, 10, "Pic");
    std::uint8_t pixels[6] = {1, 2, 3, 4, 5, 6};
    b.SetBitmap(3, 2, pixels);
    // Changing the source after the call shows the button holds its own pixels: its first one
    // stays 1.
    pixels[0] = 9;
    ASSERT_NE(b.bitmapArray, nullptr);
    EXPECT_EQ(b.bitmapArray[0], 1);
    int v = 77;
    b.Request(258, &v, 0);
    // Starts at 0, so the 77 can only have come back through the button, stored by request 258 and
    // read by 257.
    int got = 0;
    b.Request(257, &got, 0);
    EXPECT_EQ(got, 77);
}

TEST(KitText, HelpersAreNullSafe)
{
    EXPECT_EQ(ui_strdup(nullptr), nullptr);
    EXPECT_EQ(ui_strlen(nullptr), 0);
    EXPECT_EQ(ui_stricmp("Alpha", "aLPHA"), 0);
    EXPECT_LT(ui_stricmp("abc", "abd"), 0);
    EXPECT_EQ(ui_strnicmp("abcX", "ABCY", 3), 0);
    // An array and not a literal, because the case helpers need text they may write to.
    char s[] = "MiXed";
    EXPECT_STREQ(ui_strupr(s), "MIXED");
    EXPECT_STREQ(ui_strlwr(s), "mixed");
    EXPECT_TRUE(ui_isprint(200));
    EXPECT_FALSE(ui_isprint(255));
    EXPECT_FALSE(ui_isprint('\n'));
    char* copy = ui_strdup("x");
    EXPECT_STREQ(copy, "x");
    // The copy belongs to the caller and is released with delete[], so ui_strdup has to allocate
    // with new[].
    delete[] copy;
}

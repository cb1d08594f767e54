// Window objects: numbering, hot keys, region conversion, the event and palette maps, callbacks.
#include <gtest/gtest.h>

#include <cstring>

#include "KitFixture.h"

namespace {
using WindowObjects = KitTest;
}

TEST_F(WindowObjects, ObjectsAreNumberedUnderTheirRoot)
{
    UIW_WINDOW root(0, 0, 100, 100);
    auto* inner = new UIW_WINDOW(0, 0, 50, 50);
    auto* first = new ProbeObject(0, 0, 5, 5);
    auto* named = new ProbeObject(0, 0, 5, 5);
    named->SetName("NUMID_TITLE");
    auto* second = new ProbeObject(0, 0, 5, 5);
    root.AddObject(first);
    root.AddObject(inner);
    inner->AddObject(named);
    inner->AddObject(second);
    // Numbers are given out when the root receives Initialize, not by AddObject. A container takes
    // its number before its children: inner gets 2, its children 3 and 4.
    UI_EVENT init(UIEventCode::Initialize);
    root.HandleEvent(init);
    EXPECT_EQ(first->numberId, 1);
    EXPECT_STREQ(first->name, "FIELD_1");
    EXPECT_EQ(inner->numberId, 2);
    EXPECT_EQ(named->numberId, 3);
    EXPECT_STREQ(named->name, "NUMID_TITLE");
    // The named object kept its name but still used up number 3, so the next generated name is
    // FIELD_4.
    EXPECT_EQ(second->numberId, 4);
    EXPECT_STREQ(second->name, "FIELD_4");
    // With four descendants, 5 is the first number not yet taken.
    EXPECT_EQ(root.numberId, 5);  // the root counts its descendants

    std::uint16_t n = 4;
    // Request 1 searches by number and 2 by name, ignoring case. The pointer comes back untyped,
    // so the expected one is converted to the base class first; a derived pointer need not have
    // the same address.
    EXPECT_EQ(root.Request(1, &n, 0), static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(second)));
    EXPECT_EQ(root.Request(2, const_cast<char*>("numid_title"), 0), static_cast<void*>(static_cast<UI_WINDOW_OBJECT*>(named)));
}

TEST_F(WindowObjects, HotKeys)
{
    struct Case {
        const char* text;
        int key;
        const char* after;
    };
    // A doubled ampersand is literal text and is skipped, which is why "&&Save &New" yields the n
    // of New, in lower case. A tilde also marks a key and is rewritten to an ampersand; a marker
    // with nothing after it gives 0.
    const Case cases[] = {{"&&Save &New", 'n', "&&Save &New"}, {"Plain", 0, "Plain"}, {"~File", 'f', "&File"}, {"A&&B", 0, "A&&B"}, {"x&", 0, "x&"}};
    for (const Case& c : cases) {
        char text[32];
        // ExtractHotKey edits the text in place, so it needs a writable copy, not the literal.
        std::strcpy(text, c.text);
        EXPECT_EQ(UI_WINDOW_OBJECT::ExtractHotKey(text), c.key) << c.text;
        EXPECT_STREQ(text, c.after);
    }
}

TEST_F(WindowObjects, RegionsConvert)
{
    UI_WINDOW_OBJECT pixels(0, 0, 1, 1);
    pixels.statusFlags |= WOS_GRAPHICS;
    // A right edge of -1 counts from the far side, 640 - 1 = 639, while the negative left edge in
    // the next region stays as it is.
    UI_REGION r{10, 5, -1, 20};
    pixels.ConvertRegion(r, false);
    EXPECT_EQ(r.right, 639);
    r = {-10, 5, 100, 20};
    pixels.ConvertRegion(r, false);
    EXPECT_EQ(r.left, -10);
    EXPECT_EQ(r.right, 100);

    display->cellWidth = 8;
    display->cellHeight = 14;
    UI_WINDOW_OBJECT cells(0, 0, 1, 1);
    // Columns 1 to 10 of 8 pixels span 8 to 87, the right cell included: 11 x 8 - 1. Row 1 of 14
    // pixels spans 14 to 27 and is drawn in by 2 at both ends, giving 16 to 25.
    r = {1, 1, 10, 1};
    cells.ConvertRegion(r, false);
    EXPECT_EQ(r.left, 8);
    EXPECT_EQ(r.top, 16);
    EXPECT_EQ(r.right, 87);
    EXPECT_EQ(r.bottom, 25);
    // The flag records that the object is now in pixels; without it a later conversion would scale
    // the region again.
    EXPECT_TRUE(cells.statusFlags & WOS_GRAPHICS);

    UI_WINDOW_OBJECT farEdge(0, 0, 1, 1);
    // -1 means the last pixel even for an object measured in cells; it is not multiplied by the
    // cell size.
    r = {0, 0, -1, -1};
    farEdge.ConvertRegion(r, true);
    EXPECT_EQ(r.right, 639);
    EXPECT_EQ(r.bottom, 479);

    UI_WINDOW_OBJECT mini(0, 0, 1, 1, WOF_MINICELL);
    r = {5, 5, -5, 15};
    mini.ConvertRegion(r, true);
    EXPECT_EQ(r.left, 4);               // 5 x 8 / 10 = 4.0 stays 4
    EXPECT_EQ(r.top, 7);                // 5 x 14 / 10 = 7
    EXPECT_EQ(r.right, 640 - 4);        // away from zero, then from the far edge
    EXPECT_EQ(r.bottom, 21);            // 15 x 14 / 10 = 21

    // The constructor: negative or zero sizes are coordinates from the far edge.
    UI_WINDOW_OBJECT sized(10, 20, 30, 40);
    // A positive size becomes an inclusive edge: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59.
    EXPECT_EQ(sized.relativeRegion.right, 39);
    EXPECT_EQ(sized.relativeRegion.bottom, 59);
    UI_WINDOW_OBJECT edge(10, 20, -5, 0);
    EXPECT_EQ(edge.relativeRegion.right, -5);
    EXPECT_EQ(edge.relativeRegion.bottom, 0);
}

TEST_F(WindowObjects, EventMapRanksKindsThenRows)
{
    // A text field maps grey Home to its own code; a window to "first"; anything else falls back.
    UI_WINDOW_OBJECT field(0, 0, 1, 1);
    // The same key gives different codes depending on the object's kind, so the kind has to be set
    // before the lookup.
    field.SetKinds({13});
    UI_WINDOW_OBJECT window(0, 0, 1, 1);
    window.SetKinds({1007});
    const UI_EVENT home = KeyEvent(0x47E0);
    EXPECT_EQ(field.MapLogicalEvent(0, home), 1117);
    EXPECT_EQ(window.MapLogicalEvent(0, home), 1056);
    EXPECT_EQ(field.MapLogicalEvent(0, KeyEvent(0x1C0D)), 1002);
    EXPECT_EQ(field.MapLogicalEvent(0, KeyEvent(0x1234)), 10);            // untranslated
    EXPECT_EQ(field.MapLogicalEvent(0, KeyEvent(0x71C0D)), 1002);         // the low 16 bits count
    EXPECT_EQ(field.MapLogicalEvent(0, UI_EVENT(UIEventCode::Exit)), 1000);  // already logical

    // A row holds kind, resulting code, event type, raw key and modifiers; the kind -1 ends the
    // table.
    const UI_EVENT_MAP table[] = {
        {40, 1, 10, 0x100, 0}, {30, 2, 10, 0x100, 0}, {30, 3, 10, 0x100, 0}, {20, 4, 10, 0x200, 0}, {-1, 0, 0, 0, 0},
    };
    // The position in this array is the rank: kind 30 has rank 0 and kind 40 rank 1. For key 0x100
    // the code 2 therefore wins, though the row of kind 40 stands first.
    const int fallback[4] = {30, 40, 18, 18};
    EXPECT_EQ(MatchEventMap(table, KeyEvent(0x100), 20, fallback), 2);  // rank 0 beats rank 1; earlier among equals
    EXPECT_EQ(MatchEventMap(table, KeyEvent(0x200), 20, fallback), 4);  // the primary kind at once
    UI_EVENT modified = KeyEvent(0x100);
    modified.modifiers = 1;
    // The modifiers must match too. No row has 1 there, so the event's own type, 10, comes back.
    EXPECT_EQ(MatchEventMap(table, modified, 20, fallback), 10);
}

TEST_F(WindowObjects, PaletteMapRanks)
{
    // The foreground numbers 1 to 5 identify the rows, so the checks below can tell which one was
    // chosen.
    const UI_PALETTE_MAP table[] = {
        {50, 0x00, UI_PALETTE{1, 1}}, {60, 0x00, UI_PALETTE{1, 2}}, {60, 0x04, UI_PALETTE{1, 3}},
        {70, 0x08, UI_PALETTE{1, 4}}, {70, 0x01, UI_PALETTE{1, 5}}, {-1, 0, UI_PALETTE{}},
    };
    const int fallback[4] = {60, 18, 18, 18};
    auto fg = [&](int state, int kind) { return MatchPaletteMap(table, state, kind, fallback)->colorForeground; };
    EXPECT_EQ(fg(0x01, 70), 5);  // exact kind, mask contained
    // Neither row of kind 70 has its mask contained in state 0x04, so the search moves on to kind
    // 60. There mask 0x04 beats mask 0, although the latter comes first.
    EXPECT_EQ(fg(0x04, 70), 3);  // fallback kind: a contained mask (rank 2) beats mask 0 (rank 3)
    // Mask 0 is contained in any state, which makes that row the default of its kind.
    EXPECT_EQ(fg(0x02, 70), 2);
    const int none[4] = {18, 18, 18, 18};
    EXPECT_EQ(MatchPaletteMap(table, 0x02, 99, none)->colorForeground, 1);  // nothing ranks: the first row

    UI_WINDOW_OBJECT button(0, 0, 1, 1);
    button.SetKinds({2});
    EXPECT_EQ(button.LookupPalette(0, -203)->colorBackground, 7);
    button.objectFlags |= WOF_NON_SELECTABLE;
    // A button that cannot be selected gets the same background for -204, the redraw as current,
    // as for the plain -203.
    EXPECT_EQ(button.LookupPalette(0, -204)->colorBackground, 7);
}

TEST_F(WindowObjects, PressesCountOnlyInsideTheClipRegion)
{
    UI_WINDOW_OBJECT o(0, 0, 1, 1);
    o.screenRegion = {10, 10, 50, 50};
    o.clipRegion = {10, 10, 30, 30};
    UI_EVENT press = MouseEvent(0x1100, 20, 20);
    EXPECT_EQ(o.HandleEvent(press), 1003);
    // Still inside screenRegion, but beyond the clip region's edge at 30, so the press is not
    // taken as one on the object.
    press.position = {40, 40};
    EXPECT_EQ(o.HandleEvent(press), -2);
}

TEST_F(WindowObjects, RequestsAndCallbacks)
{
    UI_WINDOW_OBJECT o(0, 0, 1, 1, 0x0004);
    // A recognisable value, to show that the refused request below leaves the caller's variable
    // untouched.
    std::uint16_t flags = 0x7777;
    EXPECT_EQ(o.Request(3, &flags, 7), nullptr);
    EXPECT_EQ(flags, 0x7777);
    EXPECT_EQ(o.Request(3, &flags, 0), &flags);
    EXPECT_EQ(flags, 0x0004);

    // Static because a lambda converted to a plain function pointer cannot capture; both are set
    // again below so that a repeated run starts afresh.
    static int calls = 0;
    static UI_WINDOW_OBJECT* self = nullptr;
    calls = 0;
    self = &o;
    // A callback may call CallUserFunction on its own object: the nested call returns 0 at once
    // instead of recursing without end. The outer return value, 77, becomes the result of
    // HandleEvent.
    o.callback = [](UI_WINDOW_OBJECT*, UI_EVENT& e, int code) {
        ++calls;
        UI_EVENT again = e;
        EXPECT_EQ(self->CallUserFunction(again, code), 0);  // nested: not called
        return 77;
    };
    UI_EVENT select(UIEventCode::Select);
    EXPECT_EQ(o.HandleEvent(select), 77);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(o.statusFlags & WOS_SELECTED);  // only objects in a window are selected

    UIW_WINDOW window(0, 0, 10, 10);
    auto* child = new ProbeObject(0, 0, 1, 1);
    window.AddObject(child);
    EXPECT_EQ(child->HandleEvent(select), 0);
    EXPECT_TRUE(child->statusFlags & WOS_SELECTED);
    // With this flag on the parent window a second Select clears the selection.
    window.windowFlags |= WNF_SELECT_MULTIPLE;  // toggles
    child->HandleEvent(select);
    EXPECT_FALSE(child->statusFlags & WOS_SELECTED);
}

// One-line text fields and prompts: typing, overstrike, the paste buffer, marks, cursor limits, queued
// keys, filters; the range parser and the typed data fields.
#include <gtest/gtest.h>

#include "WidgetFixture.h"
#include "uikit/UICursor.h"
#include "uikit/UIDataField.h"
#include "uikit/UIString.h"

namespace {
// Kit key codes of the keys the fields use.
constexpr int kLeft = 0x4B00, kRight = 0x4D00, kDelete = 0x53E0, kInsert = 0x52E0, kBackspace = 0x0E08, kCtrlF6 = 0x6300,
              kCtrlInsert = 0x9200, kCtrlF8 = 0x6500, kCtrlRight = 0x7400, kEnd = 0x4FE0, kHome = 0x47E0, kEnter = 0x1C0D;

class Fields : public WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // The paste buffer is shared by all fields and outlives them, so text cut in one test
        // would otherwise turn up in the next.
        KitPasteBuffer().clear();
    }
    // Returns the field's answer, which the cursor tests compare with -2.
    int Key(UIW_STRING& f, int raw)
    {
        UI_EVENT e = KeyEvent(raw);
        return f.HandleEvent(e);
    }
    void Type(UIW_STRING& f, const char* text)
    {
        for (const char* c = text; *c; ++c) {
            // Without the cast, a character above 0x7F could turn negative where char is signed
            // and arrive as a different code.
            UI_EVENT e = Char(static_cast<unsigned char>(*c));
            f.HandleEvent(e);
        }
    }
};
}  // namespace

TEST_F(Fields, FullFieldDropsKeysButOverstrikeReplaces)
{
    UIW_STRING f(0, 0, 20, "", 5, 0, 0);
    Type(f, "abcde");
    EXPECT_STREQ(f.Text(), "abcd");  // maximum 5 holds four
    EXPECT_EQ(f.cursor, 4);
    // A new field inserts; this key switches it to overstrike, where insertMode is 0.
    Key(f, kInsert);
    EXPECT_EQ(f.insertMode, 0);
    // With the cursor at 4 there is no character under it to replace, so even overstrike would
    // have to lengthen a full text.
    Type(f, "x");
    EXPECT_STREQ(f.Text(), "abcd");  // at the end nothing fits
    Key(f, kHome);
    // From the start, X and Y replace a and b; the length stays at four, so the full field accepts
    // them.
    Type(f, "XY");
    EXPECT_STREQ(f.Text(), "XYcd");
    EXPECT_EQ(f.cursor, 2);
    EXPECT_TRUE(f.statusFlags & kFieldChanged);
}

TEST_F(Fields, InsertFlipsTheCaretShape)
{
    auto* caret = new UID_CURSOR;
    events->AddDevice(caret);
    UIW_STRING f(0, 0, 20, "text", 20, 0, 0);
    Key(f, kInsert);
    // 1297 is the caret's image in overstrike, 1296 the one in insert mode.
    EXPECT_EQ(caret->image, 1297);
    Key(f, kInsert);
    EXPECT_EQ(caret->image, 1296);
}

TEST_F(Fields, CutCopyAndPasteShareOneBuffer)
{
    UIW_STRING a(0, 0, 20, "hello world", 40, 0, 0);
    UIW_STRING b(0, 0, 20, "abcd", 40, 0, 0);
    // A mark runs from markBegin up to but not including markEnd: 0 to 5 covers "hello", and 5 to
    // 11 below covers " world" with its blank.
    a.markBegin = 0;
    a.markEnd = 5;
    Key(a, kCtrlInsert);  // copy
    EXPECT_EQ(KitPasteBuffer(), "hello");
    EXPECT_FALSE(a.HasMark());
    EXPECT_STREQ(a.Text(), "hello world");
    a.markBegin = 5;
    a.markEnd = 11;
    Key(a, kCtrlF6);  // cut
    EXPECT_EQ(KitPasteBuffer(), " world");
    EXPECT_STREQ(a.Text(), "hello");
    // After a cut the cursor stands where the removed text began.
    EXPECT_EQ(a.cursor, 5);

    KitPasteBuffer() = "XY";
    b.cursor = 2;
    Key(b, kCtrlF8);
    EXPECT_STREQ(b.Text(), "abXYcd");
    EXPECT_EQ(b.cursor, 4);
    EXPECT_EQ(b.length, 6);

    // A paste that would overflow inserts nothing.
    UIW_STRING small(0, 0, 20, "abc", 5, 0, 0);
    // Three characters plus the two in the buffer make five, but a maximum of 5 holds four. The
    // paste is refused as a whole and not shortened to "X".
    Key(small, kCtrlF8);
    EXPECT_STREQ(small.Text(), "abc");
}

TEST_F(Fields, TypingOverAMarkCutsItFirst)
{
    UIW_STRING f(0, 0, 20, "abcdef", 20, 0, 0);
    f.markBegin = 1;
    f.markEnd = 3;
    f.cursor = 3;
    Type(f, "Z");
    // The replaced text isn't lost: it goes through the same cut as the key, so it replaces what
    // the paste buffer held. The Z then goes in where the mark began.
    EXPECT_EQ(KitPasteBuffer(), "bc");
    EXPECT_STREQ(f.Text(), "aZdef");
}

TEST_F(Fields, Filters)
{
    UIW_STRING under(0, 0, 20, "", 20, STF_UNDERSCORE, 0);
    Type(under, "a b");
    EXPECT_STREQ(under.Text(), "a_b");
    // With both case flags set, upper case wins.
    UIW_STRING upper(0, 0, 20, "", 20, STF_LOWER_CASE | STF_UPPER_CASE, 0);
    Type(upper, "MiX");
    EXPECT_STREQ(upper.Text(), "MIX");
}

TEST_F(Fields, CursorLimitsAnswerNotHandled)
{
    UIW_STRING f(0, 0, 20, "one two", 20, 0, 0);
    Key(f, kHome);
    // -2 is the answer when the key could not move the cursor; a key that did move it must return
    // something else.
    EXPECT_EQ(Key(f, kLeft), -2);
    Key(f, kEnd);
    EXPECT_EQ(f.cursor, 7);
    EXPECT_EQ(Key(f, kRight), -2);
    f.cursor = 4;  // on the last word
    EXPECT_EQ(Key(f, kCtrlRight), -2);
    EXPECT_EQ(f.cursor, 4);
    f.cursor = 0;
    EXPECT_NE(Key(f, kCtrlRight), -2);
    EXPECT_EQ(f.cursor, 4);
}

TEST_F(Fields, QueuedDeletesStopAtTheEnd)
{
    UIW_STRING f(0, 0, 20, "abc", 20, 0, 0);
    // The cursor is on the c, so the first delete empties the rest of the text. The two queued
    // ones find nothing to remove but must still be taken from the queue.
    f.cursor = 2;
    // Leftover events would spoil the count checked at the end.
    Drain();
    events->Put(KeyEvent(kDelete));
    events->Put(KeyEvent(kDelete));
    Key(f, kDelete);
    EXPECT_STREQ(f.Text(), "ab");
    EXPECT_EQ(events->QueuedCount(), 0);

    Key(f, kBackspace);
    EXPECT_STREQ(f.Text(), "a");
    EXPECT_EQ(f.cursor, 1);
}

TEST_F(Fields, QueuedCharactersAreTypedInOnePass)
{
    UIW_STRING f(0, 0, 20, "", 20, 0, 0);
    Drain();
    events->Put(Char('b'));
    events->Put(Char('c'));
    events->Put(KeyEvent(kEnter));
    // Handling the a also takes b and c from the queue, up to the first event that isn't a
    // character.
    Type(f, "a");
    EXPECT_STREQ(f.Text(), "abc");
    EXPECT_EQ(events->QueuedCount(), 1);  // Enter stays
}

TEST_F(Fields, AutoClearMarksAllOnEntryAndTheFirstCursorKeyUnmarks)
{
    auto* other = new UIW_STRING(1, 1, 10, "first", 20);
    auto* f = new UIW_STRING(1, 3, 10, "hello", 20, 0, WOF_BORDER | WOF_AUTO_CLEAR);
    UIW_WINDOW* w = Show({other, f});
    // f is already in the window; adding it again serves to enter it, which is what sets the mark
    // checked below.
    w->AddObject(f);
    ASSERT_TRUE(f->IsCurrent());
    EXPECT_EQ(f->markBegin, 0);
    EXPECT_EQ(f->markEnd, 5);
    EXPECT_EQ(f->cursor, 5);
    // The key does both at once: it drops the mark and moves the cursor from 5 to 4.
    Key(*f, kLeft);
    EXPECT_FALSE(f->HasMark());
    EXPECT_EQ(f->cursor, 4);
}

TEST_F(Fields, PromptHotKeySelectsTheFieldAfterIt)
{
    auto* prompt = new UIW_PROMPT(1, 1, "&Name:");
    auto* field = new UIW_STRING(10, 1, 10, "", 20);
    Show({prompt, field});
    // The letter is stored in lower case, and the prompt passes it on to the field that follows,
    // as it can't be selected itself.
    EXPECT_EQ(prompt->hotKey, 'n');
    EXPECT_EQ(field->hotKey, 'n');
    EXPECT_FALSE(prompt->IsSelectable());
}

TEST_F(Fields, ViewOnlyFieldsDoNotEdit)
{
    UIW_STRING f(0, 0, 20, "fixed", 20, 0, WOF_VIEW_ONLY);
    Type(f, "x");
    Key(f, kDelete);
    EXPECT_STREQ(f.Text(), "fixed");
}

TEST(RangeLists, ParseRange)
{
    struct Case {
        const char* range;
        const char *minimum, *maximum, *rest;
    };
    // A single number is both minimum and maximum. One dot belongs to the number and two separate
    // the limits, so "1.5..2" starts at 1.5. What follows the slash is returned for the next call,
    // or null when there is no slash.
    const Case cases[] = {{"1..10/20", "1", "10", "20"}, {"20", "20", "20", nullptr}, {"1.5..2", "1.5", "2", nullptr}, {"-5...5/7", "-5", "5", "7"}};
    for (const Case& c : cases) {
        std::string lo, hi;
        const char* rest = ParseRange(c.range, lo, hi);
        EXPECT_EQ(lo, c.minimum) << c.range;
        EXPECT_EQ(hi, c.maximum) << c.range;
        if (c.rest)
            EXPECT_STREQ(rest, c.rest);
        else
            EXPECT_EQ(rest, nullptr);
    }
}

TEST_F(Fields, IntegerRangesAndPrefixes)
{
    struct Case {
        const char* range;
        const char* typed;
        int code;
        int value;
    };
    // 15 falls into the gap between the two ranges, so it is refused with code 1 and the stored 7
    // stays. "12abc" counts as its leading 12. 99999999999 doesn't fit an int and is refused,
    // while the smallest int is accepted.
    const Case cases[] = {
        {"1..10/20..30", "15", 1, 7}, {"1..10/20..30", "20", 0, 20}, {"5", "5", 0, 5},         {"5", "6", 1, 7},
        {nullptr, "12abc", 0, 12},    {nullptr, "99999999999", 1, 7}, {nullptr, "-2147483648", 0, INT32_MIN},
    };
    for (const Case& c : cases) {
        int stored = 7;
        // With this flag the field works directly on stored, so the result can be read there after
        // Enter.
        UIW_INTEGER f(0, 0, 10, &stored, c.range, WOF_NO_ALLOCATE_DATA);
        f.SetText(-1, c.typed);
        EXPECT_EQ(f.Validate(1), c.code) << c.typed << " in " << (c.range ? c.range : "");
        UI_EVENT enter = KeyEvent(kEnter);
        f.HandleEvent(enter);
        EXPECT_EQ(stored, c.value) << c.typed;
        // A refused entry is also replaced on screen: typing 15 leaves the text "7".
        EXPECT_EQ(std::string(f.Text()), std::to_string(c.value)) << c.typed;
    }
}

TEST_F(Fields, IntegerFieldKeepsItsOwnCopy)
{
    int caller = 3;
    // Without WOF_NO_ALLOCATE_DATA the field copies the number, so Enter changes what GetValue
    // returns and leaves caller at 3.
    UIW_INTEGER f(0, 0, 10, &caller);
    EXPECT_STREQ(f.Text(), "3");
    f.SetText(-1, "42");
    UI_EVENT enter = KeyEvent(kEnter);
    f.HandleEvent(enter);
    EXPECT_EQ(f.GetValue(), 42);
    EXPECT_EQ(caller, 3);
}

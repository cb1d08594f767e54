// Multi-line text: wrapping, breaks, scrolling with the cursor, joining lines, Enter.
#include <gtest/gtest.h>

#include "WidgetFixture.h"
#include "uikit/UIText.h"

namespace {
constexpr int kDown = 0x5000, kDelete = 0x53E0, kBackspace = 0x0E08, kEnter = 0x1C0D, kEnd = 0x4FE0;

class Texts : public WidgetTest {
protected:
    /// A text window on the screen, in pixels: width characters of the display's cell, lines lines.
    UIW_TEXT* ShowText(const char* content, int columns, int lines, std::uint16_t windowFlags = 0, int maximum = 200)
    {
        // The line height counts the display's spacing before and after the text as well as the
        // glyphs. With the glyph height alone the window would hold fewer rows than asked for, and
        // the scrolling test needs VisibleLines() to be exactly 3.
        const int cell = display->TextWidth("M");
        const int lineHeight = display->TextHeight("M") + display->preSpace + display->postSpace;
        auto* t = new UIW_TEXT(10, 10, columns * cell + 10 + 2, lines * lineHeight + 2, content, maximum, WOF_BORDER);
        // Set before the window is added: without this flag the coordinates are taken as character
        // cells and scaled to pixels.
        t->statusFlags |= WOS_GRAPHICS;
        t->windowFlags |= windowFlags;
        manager->AddWindow(t);
        return t;
    }
    static std::vector<std::string> Lines(const UIW_TEXT& t)
    {
        std::vector<std::string> out;
        // A layout entry is only an offset and a length into the one text. Break characters and
        // the space at a wrap lie between entries, so they never show up in these strings.
        for (const auto& l : t.Layout()) out.emplace_back(t.Text() + l.start, l.length);
        return out;
    }
    int Key(UIW_TEXT& t, int raw)
    {
        UI_EVENT e = KeyEvent(raw);
        return t.HandleEvent(e);
    }
};
using V = std::vector<std::string>;
}  // namespace

TEST_F(Texts, WrapsAtSpacesAndCutsLongWords)
{
    // "alpha beta" takes 10 of the 11 columns and "gamma" no longer fits, so the space at offset
    // 10 becomes the wrap.
    UIW_TEXT* t = ShowText("alpha beta gamma", 11, 4);
    EXPECT_EQ(Lines(*t), (V{"alpha beta", "gamma"}));
    UIW_TEXT* word = ShowText("abcdefghijklmnopqrstuvwxyz", 10, 4);
    const V lines = Lines(*word);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_GE(lines[0].size(), 9u);
    // Joining the pieces proves that a cut inside a word drops no letter, unlike a wrap at a
    // space.
    EXPECT_EQ(lines[0] + lines[1] + (lines.size() > 2 ? lines[2] : ""), "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(Texts, BreaksInEitherOrderAreOneEach)
{
    EXPECT_EQ(Lines(*ShowText("one\r\ntwo", 20, 4)), (V{"one", "two"}));
    EXPECT_EQ(Lines(*ShowText("one\n\rtwo", 20, 4)), (V{"one", "two"}));
    // Two pairs are two breaks, hence one empty line between the words, not three.
    EXPECT_EQ(Lines(*ShowText("one\r\n\r\ntwo", 20, 4)), (V{"one", "", "two"}));
    EXPECT_EQ(Lines(*ShowText("one\n\r\n\rtwo", 20, 4)), (V{"one", "", "two"}));
}

TEST_F(Texts, NoWrapFlagKeepsLongLines)
{
    UIW_TEXT* t = ShowText("alpha beta gamma delta", 8, 3, WNF_NO_WRAP);
    EXPECT_EQ(Lines(*t), (V{"alpha beta gamma delta"}));
}

TEST_F(Texts, DownOnTheLastVisibleLineScrollsOneLineKeepingTheColumn)
{
    UIW_TEXT* t = ShowText("l0xxx\r\nl1xxx\r\nl2xxx\r\nl3\r\nl4xxx", 20, 3);
    ASSERT_EQ(t->VisibleLines(), 3);
    Key(*t, kDown);
    Key(*t, kDown);
    Key(*t, 0x4D00);  // right: column 1
    EXPECT_EQ(t->CurrentLine(), 2);
    EXPECT_EQ(t->TopLine(), 0);
    Key(*t, kDown);
    EXPECT_EQ(t->CurrentLine(), 3);
    EXPECT_EQ(t->TopLine(), 1);
    // Cursor() is an offset into the whole text; subtracting the line's start gives the column.
    EXPECT_EQ(t->Cursor() - t->Layout()[3].start, 1);
    Key(*t, kEnd);
    Key(*t, kDown);  // from column 2 of "l3" to column 2 of "l4xxx"
    EXPECT_EQ(t->Cursor() - t->Layout()[4].start, 2);
    EXPECT_EQ(t->TopLine(), 2);
    // The line fields show the scrolled text.
    EXPECT_EQ(std::string(t->LineField(0)->text, t->LineField(0)->length), "l2xxx");
}

TEST_F(Texts, BackspaceAtAWrappedLineStartRemovesTheWrapSpace)
{
    UIW_TEXT* t = ShowText("alpha beta gamma", 11, 4);
    ASSERT_EQ(Lines(*t), (V{"alpha beta", "gamma"}));
    Key(*t, kDown);
    Key(*t, 0x47E0);  // home of "gamma"
    // 11 is the 10 characters of "alpha beta" plus the wrap space, which belongs to no line.
    // Backspace therefore removes offset 10, a character that is not displayed.
    ASSERT_EQ(t->Cursor(), 11);
    Key(*t, kBackspace);
    EXPECT_STREQ(t->Text(), "alpha betagamma");
}

TEST_F(Texts, DeleteAtALineEndJoinsTheLines)
{
    UIW_TEXT* t = ShowText("one\r\ntwo", 20, 4);
    Key(*t, kEnd);
    // The cursor stands at offset 3, before "\r\n"; one Delete takes both characters, leaving no
    // half of the pair behind.
    Key(*t, kDelete);
    EXPECT_STREQ(t->Text(), "onetwo");
    EXPECT_EQ(Lines(*t), (V{"onetwo"}));
}

TEST_F(Texts, EnterBreaksTheLineOrCopiesAMark)
{
    UIW_TEXT* t = ShowText("onetwo", 20, 4);
    t->editor.cursor = 3;
    Key(*t, kEnter);
    EXPECT_STREQ(t->Text(), "one\r\ntwo");
    EXPECT_EQ(t->CurrentLine(), 1);
    // The mark covers offsets 0 to 2, its end being exclusive. While it exists Enter fills the
    // paste buffer and inserts no break.
    t->editor.markBegin = 0;
    t->editor.markEnd = 3;
    Key(*t, kEnter);
    EXPECT_STREQ(t->Text(), "one\r\ntwo");
    EXPECT_EQ(KitPasteBuffer(), "one");
}

TEST_F(Texts, TypingRelaysTheLines)
{
    UIW_TEXT* t = ShowText("", 11, 4);
    for (const char* c = "alpha beta gamma"; *c; ++c) {
        UI_EVENT e = Char(*c);
        t->HandleEvent(e);
    }
    EXPECT_EQ(Lines(*t), (V{"alpha beta", "gamma"}));
    EXPECT_EQ(t->CurrentLine(), 1);
}

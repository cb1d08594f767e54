// Text drawn by the display in the program's 8 x 16 font, read back from the pixels with the glyph table:
// what the Xvfb tests rely on to read a window's words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "XWindowReader.h"
#include "gameui/FontTable.h"
#include "uikit/UIDisplay.h"

namespace {
class TextReadBack : public MemoryDisplay {
protected:
    /// The back buffer as colours: the ink white, everything else black.
    std::vector<TextLine> Read(int ink)
    {
        std::vector<Rgb> pixels(640 * 480);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) pixels[static_cast<std::size_t>(y * 640 + x)] = BackPixel(x, y) == ink ? Rgb{255, 255, 255} : Rgb{0, 0, 0};
        return DecodeText(pixels, 640, 480, Rgb{255, 255, 255}, ProgramGlyphs());
    }
    void Clear() { display->DrawRectangle(kScreenIdAll, 0, 0, 639, 479, &background, 0, true); }
    const UI_PALETTE white = Colour(15);
    const UI_PALETTE background = Colour(kBackground);
};
}  // namespace

TEST_F(TextReadBack, LinesAtAnyPlaceWithHotKeysGapsAndOtherInk)
{
    Clear();
    display->DrawText(kScreenIdAll, 3, 1, "&File  &Edit   &Window", &white);
    display->DrawText(kScreenIdAll, 101, 207, "Done Loading Scenario.", &white);
    display->DrawText(kScreenIdAll, 101, 221, "Caf\xE9 at 12:30, 45% (ok)?", &white);
    const UI_PALETTE grey = Colour(7);
    display->DrawText(kScreenIdAll, 300, 300, "not this ink", &grey);
    // A window's frame line just left of a line of text, in the text's ink.
    display->DrawText(kScreenIdAll, 104, 260, "Difficulty Setting", &white);
    library.Line(Back(), 101, 240, 101, 290, 15);
    // The frame line alone reads as strokes on rows of its own; the text beside it reads whole.
    std::vector<TextLine> lines;
    for (TextLine& l : Read(15))
        if (l.text.find_first_not_of("|'`") != std::string::npos) lines.push_back(std::move(l));
    ASSERT_EQ(lines.size(), 4u) << JoinedText(lines);
    EXPECT_EQ(lines[0].text, "File  Edit   Window");
    EXPECT_EQ(lines[0].x, 3);
    EXPECT_EQ(lines[1].text, "Done Loading Scenario.");
    EXPECT_EQ(lines[1].x, 101);
    EXPECT_EQ(lines[2].text, "Caf\xE9 at 12:30, 45% (ok)?");
    EXPECT_EQ(lines[2].y - lines[1].y, 14);
    EXPECT_EQ(lines[3].text, "Difficulty Setting");
    EXPECT_EQ(lines[3].XOf("Setting"), 104 + 11 * 8);
}

// A pull-down's items beside a window's lines that stand a few rows lower: both read, each on its own line.
TEST_F(TextReadBack, WordsSideBySideOnRowsAFewPixelsApartBothRead)
{
    Clear();
    display->DrawText(kScreenIdAll, 230, 22, "Status Bar", &white);
    display->DrawText(kScreenIdAll, 230, 40, "Unit Status", &white);
    display->DrawText(kScreenIdAll, 470, 26, "Game Status", &white);
    display->DrawText(kScreenIdAll, 403, 47, "Time: 00:34:00", &white);
    const std::vector<TextLine> lines = Read(15);
    ASSERT_EQ(lines.size(), 4u) << JoinedText(lines);
    EXPECT_EQ(lines[0].text, "Status Bar");
    EXPECT_EQ(lines[0].x, 230);
    EXPECT_EQ(lines[1].text, "Game Status");
    EXPECT_EQ(lines[2].text, "Unit Status");
    EXPECT_EQ(lines[3].text, "Time: 00:34:00");
}

TEST_F(TextReadBack, EveryPrintableCharacterReadsAsItself)
{
    // Printable ASCII and the small Western letters, in rows of 64. (The capitals' accents stand in the
    // glyph rows above the text box and are clipped with it: they read as the plain letter.)
    std::string all;
    for (int c = 0x21; c < 0x7F; ++c) all += static_cast<char>(c);
    for (int c = 0xDF; c < 0x100; ++c) all += static_cast<char>(c);
    for (std::size_t at = 0; at < all.size(); at += 64) {
        const std::string row = all.substr(at, 64);
        SCOPED_TRACE(row);
        Clear();
        display->DrawText(kScreenIdAll, 64, 100, row.c_str(), &white, -1, false, false, nullptr, 1 | kFontNoHotKey);
        const std::vector<TextLine> lines = Read(15);
        ASSERT_EQ(lines.size(), 1u) << JoinedText(lines);
        EXPECT_EQ(lines[0].text, row);
    }
}

TEST(TextReadBackInput, TooSmallOrShortPicturesReadNothing)
{
    const std::vector<Rgb> few(10, Rgb{255, 255, 255});
    EXPECT_TRUE(DecodeText(few, 8, 16, Rgb{255, 255, 255}, ProgramGlyphs()).empty());
    EXPECT_TRUE(DecodeText(few, 2, 5, Rgb{255, 255, 255}, ProgramGlyphs()).empty());
}

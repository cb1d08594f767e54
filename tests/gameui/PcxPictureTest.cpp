// PCX pictures: the decoder's table of header and run cases, the encoder read back, the palettes, and
// the names and timing of screenshots and movie frames.
#include <gtest/gtest.h>

#include <filesystem>

#include "gameui/CheckAllocation.h"
#include "gameui/PcxPicture.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/Screenshots.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"

namespace {
/// A PCX header followed by data bytes (no palette unless given).
std::string Pcx(int xmax, int ymax, int bytesPerLine, const std::string& data, int bitsPerPixel = 8, int planes = 1)
{
    std::string b(128, '\0');
    b[0] = 10;
    b[1] = 5;
    b[2] = 1;
    b[3] = static_cast<char>(bitsPerPixel);
    b[8] = static_cast<char>(xmax);
    b[10] = static_cast<char>(ymax);
    b[65] = static_cast<char>(planes);
    b[66] = static_cast<char>(bytesPerLine);
    return b + data;
}

std::string Palette768(std::uint8_t first)
{
    std::string p;
    for (int i = 0; i < 256; ++i) p += std::string{static_cast<char>(first + i), static_cast<char>(i), static_cast<char>(255 - i)};
    return p;
}

TEST(PcxPicture, DecoderCases)
{
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        std::vector<std::uint8_t> pixels;  // when decoded
    };
    const std::string pal = Palette768(0);
    const Case cases[] = {
        {"first byte not 10", "\x0b" + Pcx(0, 0, 2, "\x01\x02").substr(1) + pal, 4, {}},
        {"1 bit, 1 plane", Pcx(0, 0, 2, "\x01\x02", 1, 1) + pal, 5, {}},
        {"shorter than a header", Pcx(0, 0, 2, "").substr(0, 100), 4, {}},
        {"xmax below xmin", [] { std::string b = Pcx(0, 0, 2, "\x01\x02"); b[4] = 3; return b; }() + pal, 4, {}},
        {"width over bytes per line", Pcx(4, 0, 2, "\x01\x02") + pal, 4, {}},
        {"runs past the input", Pcx(1, 1, 2, "\xC2\x07\xC1", 4, 1), 4, {}},
        {"no palette after the pixels", Pcx(1, 0, 2, "\x01\x02"), 4, {}},
        // 3 x 2 with 4 bytes per line: the fourth byte of each line is padding.
        {"padding", Pcx(2, 1, 4, "\x01\x02\x03\x09\x04\x05\x06\x09") + pal, 0, {1, 2, 3, 4, 5, 6}},
        // 0xC5 0x07: five pixels of 7; the run's surplus past the line is dropped.
        {"runs", Pcx(2, 1, 4, "\xC5\x07\x01\x02\x03\x04") + pal, 0, {7, 7, 7, 1, 2, 3}},
        {"a run byte as a value", Pcx(1, 0, 2, "\xC1\xC8\xC1\xFF") + pal, 0, {0xC8, 0xFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcxPicture p(std::string_view(c.bytes), false, nullptr);
        EXPECT_EQ(p.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(p.pixels, c.pixels);
        }
        EXPECT_EQ(p.bitmap, nullptr);
    }
}

TEST(PcxPicture, PalettesAndTheEncoder)
{
    std::vector<std::uint8_t> pixels(13 * 5);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 37);
    const std::string pal = Palette768(4);
    const std::string file = EncodePcx(pixels.data(), 13, 5, reinterpret_cast<const std::uint8_t*>(pal.data()));

    PcxPicture own(std::string_view(file), false, nullptr);
    ASSERT_EQ(own.status, PcxPicture::kDecoded);
    EXPECT_EQ(own.width, 13);
    EXPECT_EQ(own.bytesPerLine, 14);
    EXPECT_EQ(own.colourCount, 256);
    EXPECT_EQ(own.pixels, pixels);
    // Its own palette, reduced to 0..63 and marked.
    EXPECT_EQ(own.palette[4 * 10 + 0], (4 + 10) >> 2);
    EXPECT_EQ(own.palette[4 * 10 + 2], (255 - 10) >> 2);
    EXPECT_EQ(own.palette[3], 255);

    // The program palette instead: the picture's palette bytes are not looked at.
    ProgramPalette()[4 * 10] = 77;
    PcxPicture program(std::string_view(file), true, nullptr);
    ASSERT_EQ(program.status, PcxPicture::kDecoded);
    EXPECT_EQ(program.palette[4 * 10], 77);
    EXPECT_EQ(program.pixels, pixels);

    // With a library the pixels land in its bitmap too.
    MemoryGraphics library;
    PcxPicture drawn(std::string_view(file), false, &library);
    ASSERT_NE(drawn.bitmap, nullptr);
    EXPECT_EQ(library.GetPixel(drawn.bitmap, 12, 4), pixels[4 * 13 + 12]);
}

TEST(PcxPicture, MissingResource)
{
    PcxPicture p(0x9FFFF, false, nullptr);
    EXPECT_EQ(p.status, PcxPicture::kMissing);
}

TEST(Screenshots, FirstFreeNumberAndFrameNames)
{
    TempFolder folder("shots");
    const std::string prefix = folder.Dir() + "Orvanel3ScreenShot";
    for (const char* n : {"1", "2", "4"}) folder.Write(std::string("Orvanel3ScreenShot") + n + ".PCX", "x");
    EXPECT_EQ(FirstFreeShotNumber(prefix, 1, 1), 3u);

    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    {
        MovieMaker alpha("Alpha");
        EXPECT_EQ(alpha.Prefix(), "TimedSnapShots/Alpha/Alpha");
        EXPECT_TRUE(std::filesystem::is_directory("TimedSnapShots/Alpha"));
        for (int i = 1; i <= 11; ++i) folder.Write("TimedSnapShots/Alpha/Alpha" + std::string(i < 10 ? "000" : "00") + std::to_string(i) + ".PCX", "x");
        EXPECT_EQ(FirstFreeShotNumber(alpha.Prefix(), 1, 4), 12u);
        MovieMaker unnamed("");
        EXPECT_EQ(unnamed.Prefix(), "TimedSnapShots/NoName");
    }
    std::filesystem::current_path(old);
}

TEST(Screenshots, SnapshotIntervalRule)
{
    TempFolder folder("movie");
    const auto old = std::filesystem::current_path();
    std::filesystem::current_path(folder.Path());
    MovieMaker maker("Beta", 60);
    // Without a display no frame is written, but the timing rule still runs.
    EXPECT_EQ(maker.NextSnapshotTime(), 0u);
    maker.Refresh(0);
    EXPECT_EQ(maker.NextSnapshotTime(), 60u);
    maker.Refresh(59);
    EXPECT_EQ(maker.NextSnapshotTime(), 60u);
    maker.Refresh(61);
    EXPECT_EQ(maker.NextSnapshotTime(), 121u);
    MovieMaker every("Gamma", 0);
    every.Refresh(5);
    EXPECT_EQ(every.NextSnapshotTime(), 5u);  // interval 0: a frame at every redraw
    std::filesystem::current_path(old);
}

TEST(CheckAllocationDeath, NullEndsTheProgram)
{
    int value = 3;
    EXPECT_EQ(CheckAllocation(&value), &value);
    EXPECT_DEATH(CheckAllocation(static_cast<int*>(nullptr)), "");
}
}  // namespace

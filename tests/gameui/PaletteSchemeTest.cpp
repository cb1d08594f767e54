// Colour schemes: 115 records of 37 bytes (screen, the kit's object colours, 77 map colours); a short
// file leaves the colours it does not reach; the default palettes item k leaves scheme k applied; the
// hardware palette from resource 0x10008 is reduced to the library's 6-bit values.
#include <gtest/gtest.h>

#include <string>

#include "common/ByteWriter.h"
#include "common/GameErrors.h"
#include "gameui/PaletteFile.h"
#include "gameui/PcxPicture.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "support/TempFolder.h"
#include "uikit/KitPaletteTable.h"
#include "uikit/UIWindowObject.h"
#include "zephlib/Logger.h"

namespace {
class PaletteScheme : public testing::Test {
protected:
    void SetUp() override { Restore(); }
    void TearDown() override
    {
        Restore();
        ResetPaletteFile();
    }
    static void Restore()
    {
        ResetKitPaletteMap();
        ScreenBackgroundPalette() = UI_PALETTE{1, 0, 0, 1, 1, 0, 0};
        for (int i = 0; i < kMapColorCount; ++i) {
            const int slot = kFirstMapSlot + i < 256 ? kFirstMapSlot + i : 15;
            MapColorTable()[i] = UI_PALETTE{1, slot, slot, 15, 1, slot, slot};
        }
    }
    // A scheme whose screen colour, first kit colour and last map colour are `tag`.
    static std::string Scheme(int tag)
    {
        ScreenBackgroundPalette().colorBackground = tag;
        EditableKitPaletteMap()[0].palette.colorForeground = tag;
        MapColorTable()[kSchemeMapColours - 1].colorBackground = tag;
        ByteWriter w;
        WritePaletteColors(w);
        Restore();
        return w.Data();
    }
};

TEST_F(PaletteScheme, ASchemeIs115RecordsOf37Bytes)
{
    EXPECT_EQ(KitPaletteMapCount(), 37u);
    EXPECT_EQ(PaletteSchemeRecords(), 115u);
    const std::string bytes = Scheme(200);
    ASSERT_EQ(bytes.size(), 4255u);
    EXPECT_EQ(bytes[0], ' ');
    EXPECT_TRUE(ReadPaletteColors(bytes));
    EXPECT_EQ(ScreenBackgroundPalette().colorBackground, 200);
    EXPECT_EQ(KitPaletteMap()[0].palette.colorForeground, 200);
    EXPECT_EQ(MapColorTable()[kSchemeMapColours - 1].colorBackground, 200);
    EXPECT_EQ(MapColorTable()[kSchemeMapColours].colorBackground, kFirstMapSlot + kSchemeMapColours);  // not in a scheme
}

TEST_F(PaletteScheme, AShortOrDamagedFileLeavesWhatItDoesNotReach)
{
    const std::string bytes = Scheme(99);
    // Screen record and half of the second: the kit's colours stay.
    EXPECT_FALSE(ReadPaletteColors(bytes.substr(0, 37 + 20)));
    EXPECT_EQ(ScreenBackgroundPalette().colorBackground, 99);
    EXPECT_EQ(KitPaletteMap()[0].palette.colorForeground, 1);
    EXPECT_FALSE(ReadPaletteColors(bytes.substr(0, bytes.size() - 1)));
    EXPECT_EQ(KitPaletteMap()[0].palette.colorForeground, 99);
    EXPECT_NE(MapColorTable()[kSchemeMapColours - 1].colorBackground, 99);
    // Colour numbers past the display's 256 are passed over, not taken.
    std::string bad = bytes;
    bad[1 + 4 + 4 + 4] = '\x7F', bad[1 + 4 + 4 + 4 + 3] = '\x7F';
    Restore();
    EXPECT_TRUE(ReadPaletteColors(bad));
    EXPECT_EQ(ScreenBackgroundPalette().colorBackground, 0);
}

TEST_F(PaletteScheme, DefaultPaletteItemKLeavesSchemeKApplied)
{
    TempFolder dir{"palettes"};
    std::string five;
    for (int k = 0; k < 5; ++k) five += Scheme(100 + k);
    dir.Write("pal.bin", five);
    SetDefaultPalettesPath(dir.File("pal.bin"));
    for (int k : {0, 3, 4}) {
        EXPECT_TRUE(LoadDefaultPaletteSet(k));
        EXPECT_EQ(ScreenBackgroundPalette().colorBackground, 100 + k) << k;
    }
    // A file of two schemes: asking for the fourth leaves the second.
    dir.Write("two.bin", five.substr(0, 2 * 4255));
    SetDefaultPalettesPath(dir.File("two.bin"));
    EXPECT_TRUE(LoadDefaultPaletteSet(3));
    EXPECT_EQ(ScreenBackgroundPalette().colorBackground, 101);
    SetDefaultPalettesPath(dir.File("missing.bin"));
    EXPECT_FALSE(LoadDefaultPaletteSet(0));
}

TEST_F(PaletteScheme, SavedAndLoadedThroughFiles)
{
    TempFolder dir{"palettefiles"};
    const std::string scheme = Scheme(77);
    ASSERT_TRUE(ReadPaletteColors(scheme));
    SavePaletteAs(dir.File("mine.pal"));
    EXPECT_EQ(dir.Read("mine.pal"), scheme);
    Restore();
    LoadPaletteFile(dir.File("mine.pal"));
    EXPECT_EQ(ScreenBackgroundPalette().colorBackground, 77);
    EXPECT_EQ(PaletteFolder(), dir.File(""));
    testing::internal::CaptureStderr();
    LoadPaletteFile(dir.File("none.pal"));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not open file. Palette not loaded."), std::string::npos);
}

TEST(HardwarePalette, ResourceColoursReachTheHardwareReducedToSixBits)
{
    ProgramPaletteTable builtIn{};
    FillBuiltInPalette(builtIn);
    ProgramPalette() = builtIn;
    ForgetHardwarePalette();
    std::string resource(4, '\0');
    for (int i = 0; i < 256; ++i) resource += std::string{static_cast<char>(i), static_cast<char>(255 - i), static_cast<char>(0x80)};
    ResourceLoader::Register(0x10008, resource);
    LoadDefaultPalette();
    const PaletteBytes hardware = CurrentHardwarePalette();
    for (int i : {0, 1, 15, 100, 255}) {
        EXPECT_EQ(hardware[4 * i], i >> 2) << i;
        EXPECT_EQ(hardware[4 * i + 1], (255 - i) >> 2) << i;
        EXPECT_EQ(hardware[4 * i + 2], 0x80 >> 2) << i;
    }
    // Under 772 bytes: the built-in colours stay.
    ProgramPalette() = builtIn;
    ResourceLoader::Register(0x10008, resource.substr(0, 771));
    LoadDefaultPalette();
    EXPECT_EQ(ProgramPalette(), builtIn);
    ResourceLoader::Unregister(0x10008);
    ProgramPalette() = builtIn;
    ForgetHardwarePalette();
}
}  // namespace

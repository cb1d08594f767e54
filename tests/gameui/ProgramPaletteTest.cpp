// The built-in palette the program draws with until a palette is read: the kit's sixteen colours in
// slots 0 to 15 (the window kit draws in 1, 4, 7, 8 and 15), the map colour table in its own slots; a
// palette file that is missing or short leaves it and says why in the debug log.
#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <string>
#include <vector>

#include "common/GameErrors.h"
#include "gameui/PaletteFile.h"
#include "gameui/ProgramPalettes.h"
#include "support/TempFolder.h"
#include "zephlib/Logger.h"

namespace {
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
Rgb Slot(const ProgramPaletteTable& p, int slot) { return {p[4 * slot], p[4 * slot + 1], p[4 * slot + 2]}; }

TEST(ProgramPalette, TheKitsColoursAndTheMapsOwnSlots)
{
    ProgramPaletteTable p{};
    FillBuiltInPalette(p);
    struct Case {
        int slot;
        Rgb rgb;
    };
    for (const Case& c : {Case{0, {0, 0, 0}}, Case{1, {0, 0, 0xAA}}, Case{4, {0xAA, 0, 0}}, Case{7, {0xAA, 0xAA, 0xAA}},
                          Case{8, {0x55, 0x55, 0x55}}, Case{15, {0xFF, 0xFF, 0xFF}}}) {
        EXPECT_EQ(Slot(p, c.slot), c.rgb) << c.slot;
    }
    // Sixteen different kit colours; no grey ramp (colour i is not grey i).
    std::set<std::tuple<int, int, int>> kit;
    for (int i = 0; i < 16; ++i) kit.insert({Slot(p, i).r, Slot(p, i).g, Slot(p, i).b});
    EXPECT_EQ(kit.size(), 16u);
    EXPECT_EQ(p[3], 0) << "not converted to 6-bit values yet";
    // The map colour table draws in the map's own slots: sea, coast and land apart, none a kit colour
    // the windows use.
    const auto& table = MapColorTable();
    for (int entry : {kMapBackground, kMapCoastlines, kMapBorders, kMapIce, kMapDepth100, kMapElevation0, kMapThreatZones}) {
        SCOPED_TRACE(entry);
        const int slot = table[entry].colorForeground;
        EXPECT_EQ(slot, kFirstMapSlot + entry);
        EXPECT_EQ(kit.count({Slot(p, slot).r, Slot(p, slot).g, Slot(p, slot).b}), 0u);
    }
    EXPECT_NE(Slot(p, table[kMapBackground].colorForeground), Slot(p, table[kMapElevation0].colorForeground));
    EXPECT_NE(Slot(p, table[kMapCoastlines].colorForeground), Slot(p, table[kMapBackground].colorForeground));
    // What one map shows together stays apart on the six-bit display (and from the sea and the grid).
    struct Together {
        const char* what;
        std::vector<int> entries;
    };
    const Together groups[] = {
        {"symbols of the four side relations with and without an area, paths, marks, reference points, areas",
         {0, 1, 3, 6, 7, 8, 9, 33, 34, 35, 36, 20, 21, 22, 23, 37, 38, 43}},
        {"range rings around a friendly unit", {0, 1, 3, 6, 21, 27, 28, 29, 39, 40, 41, 42}},
        {"cloud, weather and wind layers", {0, 1, 3, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76}},
        {"communication lines and the selected path", {0, 3, 6, 7, 20, 25, 26, 47}},
    };
    for (const Together& g : groups) {
        SCOPED_TRACE(g.what);
        std::set<std::tuple<int, int, int>> shown;
        for (int entry : g.entries) {
            const Rgb c = Slot(p, table[entry].colorForeground);
            shown.insert({c.r >> 2, c.g >> 2, c.b >> 2});
        }
        EXPECT_EQ(shown.size(), g.entries.size());
    }
    // No entry a map draws in is left on the spare grey ramp.
    for (int entry = 0; entry <= 76; ++entry) {
        if (entry == 9 || entry == 20 || entry == 24 || entry == 36) continue;  // white and greys by choice
        const Rgb c = Slot(p, table[entry].colorForeground);
        EXPECT_FALSE(c.r == c.g && c.g == c.b && c.r != 0) << "entry " << entry << " is grey";
    }
}

TEST(ProgramPalette, AMissingOrShortPaletteFileKeepsTheBuiltInColoursAndSaysWhy)
{
    TempFolder dir{"palette"};
    const std::string log = dir.File("debug.txt");
    Logger::InitializeTextLog(log);
    SetDebugLogName(log);
    ProgramPaletteTable builtIn{};
    FillBuiltInPalette(builtIn);
    ProgramPalette() = builtIn;
    dir.Write("short.pal", std::string(100, '\x11'));
    EXPECT_TRUE(OpenPaletteFile(dir.File("short.pal")));
    EXPECT_FALSE(OpenPaletteFile(dir.File("missing.pal")));
    EXPECT_EQ(ProgramPalette(), builtIn);  // a scheme file holds no hardware colours
    ProgramPalette() = builtIn;
    SetDebugLogName("");
    Logger::Release(log);
    const std::string text = dir.Read("debug.txt");
    EXPECT_NE(text.find("short.pal holds 100 bytes, not a colour scheme of 4255: the colours it does not hold are kept."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("missing.pal not found: the built-in colours are used."), std::string::npos) << text;
    ResetPaletteFile();
}
}  // namespace

// The map draws each unit with the symbol of its platform type: in the sample, with Blue's Show All
// view, the carrier with the carrier's, the destroyer and the oiler with the surface ship's, Red's boat
// with the hostile submarine's, Red's patrolling fighter with the hostile fixed-wing aircraft's and a
// Blue helicopter in the air with the friendly helicopter's. Each symbol's stroke ends are read back
// in its colour on the memory display, the units moved apart over open sea so none covers another.
#include <gtest/gtest.h>

#include "Arena/Arena.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map.h"
#include "Map/Map_Window.h"
#include "common/SmallMath.h"
#include "gameui/GameErrors.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/GameWindows.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/SideSelection.h"
#include "gameui/SidesWindow.h"
#include "gameui/SymbolSets.h"
#include "gameui/UserEventQueue.h"
#include "support/AnnexTestData.h"
#include "support/LabelCheckWorld.h"

namespace {
class MapSymbols : public LabelCheckWorld {
protected:
    void TearDown() override
    {
        SetShowAllView(false);
        LabelCheckWorld::TearDown();
    }
    /// The pixel's palette entry on the memory display's back buffer.
    int Pixel(int x, int y)
    {
        return memory.GetPixel(InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer), x, y);
    }
    /// Every stroke end of the symbol drawn at (x, y) with size factor m, as DrawIcon lays them.
    static std::vector<std::pair<int, int>> StrokeEnds(int slot, int x, int y, int m)
    {
        std::vector<std::pair<int, int>> ends;
        const std::string* image = SymbolImage(slot);
        if (!image) return ends;
        int ax = 0, ay = 0;
        bool down = true;
        for (std::size_t i = 0; i + 1 < image->size(); i += 2) {
            const auto dx = static_cast<std::int8_t>((*image)[i]), dy = static_cast<std::int8_t>((*image)[i + 1]);
            if (dx == -128 && dy == -127) break;
            if (dx == -128) {
                down = !down;
                if (down) ends.push_back({x + (ax >> 2), y + (ay >> 2)});  // where the line starts
                continue;
            }
            ax += dx * m;
            ay += dy * m;
            if (down) ends.push_back({x + (ax >> 2), y + (ay >> 2)});
        }
        return ends;
    }
};
}  // namespace

TEST_F(MapSymbols, EachUnitIsDrawnWithItsPlatformTypesSymbol)
{
    StartSampleAsBlue();
    if (HasFatalFailure()) return;
    auto* map = dynamic_cast<Map_Window*>(FindWindowById(InterfaceWindowManager(), 10));
    ASSERT_NE(map, nullptr);
    Arena& world = *CurrentWorld();
    // A Blue helicopter up from the carrier.
    auto helicopter = std::make_unique<Plane>(annexdata::id::kHelicopter, 90, annexdata::id::kAsw);
    helicopter->sideId = sample::kBlue;
    helicopter->networkId = sample::kBlueNetwork;
    world.Units().Insert(std::move(helicopter));
    // The class texts alerts and dialogs print are the class records', not the units' own names.
    EXPECT_EQ(ContactFacts().ClassName(*FindUnit(sample::kDestroyerNorth)), "Kestrel");
    EXPECT_EQ(ContactFacts().ClassName(*FindUnit(90)), "Seahawk");
    struct Case {
        const char* what;
        std::uint16_t unit;
        std::uint16_t typeGroup;
        int symbol;  // the Part's table: friendly column 2, hostile column 1
    };
    const Case cases[] = {
        {"destroyer", sample::kDestroyerNorth, 0x1000, 21}, {"carrier", sample::kCarrier, 0x2000, 24},
        {"oiler", sample::kOiler, 0x1000, 21},              {"submarine", sample::kSubmarine, 0x3000, 1},
        {"fighter", sample::kPatrol, 0x5000, 2},            {"helicopter", 90, 0x6000, 25},
    };
    // Over open sea south of Hispaniola, a degree and a half apart; no course vectors, labels or rings.
    int k = 0;
    for (const Case& c : cases) {
        Unit* u = FindUnit(c.unit);
        ASSERT_NE(u, nullptr) << c.what;
        EXPECT_EQ(game2ui::UnitTypeCode(*u) & 0xFE00, c.typeGroup) << c.what << " display flags " << u->displayFlags.Get() << " class " << u->databaseId.Get();
        EXPECT_EQ(game2ui::GetIconIndex(u->sideId, game2ui::UnitTypeCode(*u), true, false), c.symbol) << c.what;
        u->SetLocation(LatLonPoint{static_cast<std::int32_t>((13.0 + (k % 2) * 1.5) * 245760), static_cast<std::int32_t>((-80.0 + (k / 2) * 2.0) * 245760)});
        u->orderedSpeed = 0;
        ++k;
    }
    SetShowAllView(true);
    map->displayFlags &= ~(mapflags::kAllLabels | mapflags::kSelectedLabel | mapflags::kAllPaths | mapflags::kSelectedPath);
    map->unitLayerValue = 0;
    map->MapUpdate_Window(map->screenRegion, true);
    const int m = map->UnitsPerPixel() < 2000 ? 6 : 4;
    for (const Case& c : cases) {
        const Unit* u = FindUnit(c.unit);
        XYPoint xy, s;
        CurrentMap()->ToMapXY(u->location, xy);
        map->WorldToScreen(s, xy);
        const std::vector<std::pair<int, int>> ends = StrokeEnds(c.symbol, s.x, s.y, m);
        ASSERT_GE(ends.size(), 3u) << c.what << ": symbol " << c.symbol << " has no strokes";
        const int colour = MapIconColour(c.symbol);
        int inked = 0;
        for (const auto& [x, y] : ends) inked += Pixel(x, y) == MapColorTable()[colour].colorForeground;
        EXPECT_EQ(inked, static_cast<int>(ends.size())) << c.what << ": symbol " << c.symbol << " at " << s.x << "," << s.y;
    }
    SaveScreen("map-symbols");
}

// The sample's start with every datablock shown: the carrier group's ships stand close together, yet no
// block prints over another, and the selected carrier's is among them.
TEST_F(MapSymbols, TheSampleGroupsDatablocksPrintClearOfEachOther)
{
    StartSampleAsBlue();
    if (HasFatalFailure()) return;
    auto* map = dynamic_cast<Map_Window*>(FindWindowById(InterfaceWindowManager(), 10));
    ASSERT_NE(map, nullptr);
    map->displayFlags = (map->displayFlags & ~mapflags::kSelectedLabel) | mapflags::kAllLabels;
    SetSelectedUnitId(sample::kCarrier);
    map->MapUpdate_Window(map->screenRegion, true);
    const std::vector<UI_REGION>& boxes = map->LabelBoxes();
    ASSERT_GE(boxes.size(), 3u) << "the group and its neighbours print blocks";
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            EXPECT_FALSE(RectanglesIntersect(boxes[i], boxes[j])) << "blocks " << i << " and " << j;
    const Unit* carrier = FindUnit(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    XYPoint xy, s;
    CurrentMap()->ToMapXY(carrier->location, xy);
    map->WorldToScreen(s, xy);
    const int m = map->UnitsPerPixel() < 2000 ? 6 : 4;
    EXPECT_EQ(boxes.front().left, s.x + 4 * m) << "the selected carrier's block prints first";
    EXPECT_EQ(boxes.front().top, s.y - 16);
    SaveScreen("map-datablocks");
    SetSelectedUnitId(0);
}

// The game program started on the sample scenario under a private Xvfb: its main map shows the islands'
// coast at the vertices of the map data's tiles, open sea in the background colour, the Blue group's
// symbols in the friendly colour at their projected points and Blue's contact on the Red boat in the
// hostile colour shifted for its area, inside the area's outline. The expected pixels come from the same
// scenario opened here on a memory display of the program's size. Writes screens/map-sample.png.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Map/Map.h"
#include "Map/MapTile.h"
#include "Map/Map_Poly.h"
#include "Map/Map_Window.h"
#include "Map/Uncertain_Poly.h"
#include "common/IniFile.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/MessageWindow.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/ResourceLoader.h"
#include "gameui/SymbolSets.h"
#include "programs/ProgramRun.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/SampleWorld.h"
#include "support/TempFolder.h"
#include "support/WorldFixture.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"
#include "uikit/XWindowReader.h"
#include "uikit/XvfbServer.h"

namespace {
using Clock = std::chrono::steady_clock;
const char* const kTitle = "Orvanel 3 CA Version 3.10.1.0 Release Version";
constexpr int kWidth = 640, kHeight = 480;
constexpr int kFriendly = 6, kHostileWithArea = 7 + 27, kCoast = 1, kSea = 0;


/// 8-bit palette colour as the window shows it (six bits a channel, 63 shown as 255).
Rgb Shown(int slot)
{
    ProgramPaletteTable table{};
    FillBuiltInPalette(table);
    auto scale = [](int v) { return (v / 4) * 255 / 63; };
    return {scale(table[4 * slot]), scale(table[4 * slot + 1]), scale(table[4 * slot + 2])};
}
int SlotOf(int entry) { return MapColorTable()[entry].colorForeground; }

class MapSampleScreen : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        programdata::IniKeys keys;
        keys.extra = sample::MapIniKeys();
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        scenario = sample::WriteSampleScenario(folder.Dir() + "SCENARIO/", sample::DefaultMapDataFolder(), error);
        ASSERT_FALSE(scenario.empty()) << error;
        annexdata::FillFixtureAnnexes();
        RegisterVesselClasses();
        InstallAircraftAndWeaponModels();
        folder.Write("resources.ini", "[Orvanel3]\nResDirCount=1\nResDir1=" + folder.Dir() + "RESOURCE\n");
        IniFile ini(folder.File("resources.ini"));
        ASSERT_EQ(ResourceLoader::Initialize(ini, "Orvanel3", folder.Dir(), ""), ResourceLoader::kUsable);
        // What the program reads from the sample's keys.
        Game().mapPreferences = (7 | 0x8 | 0x20 | 0x20000 | 0x2000000) | 0x18881u;
        Game().latLonIncrement = 5;
        Game().symbolSet = 1;
    }
    void TearDown() override
    {
        DestroyInterface();
        FreeSymbolSet();
        CloseCurrentSession();
        ResourceLoader::Shutdown();
        RegisterUnitClass('S', {});
        RegisterUnitClass('U', {});
        RegisterUnitClass('P', {});
        RegisterUnitClass('W', {});
        annexdata::ResetAnnexes();
        ResetGameSettings();
        WorldFixture::TearDown();
    }

    /// The sample opened here as the program opens it, drawn on a memory display of the program's size.
    void OpenHere()
    {
        ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
        InterfaceSettings settings;
        settings.width = kWidth, settings.height = kHeight;
        ASSERT_TRUE(CreateDisplayAndDevices(memory, input, settings).displayReady);
        OpenGameWindows();
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* m = dynamic_cast<Map_Window*>(o)) map = m;
        ASSERT_NE(map, nullptr);
        map->MapUpdate_Window(map->screenRegion, true);
        ASSERT_TRUE(map->ClientArea(client));
    }
    int Here(int x, int y) { return memory.GetPixel(InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer), x, y); }
    XYPoint ScreenOf(const LatLonPoint& p)
    {
        XYPoint xy, s;
        CurrentMap()->ToMapXY(p, xy);
        map->WorldToScreen(s, xy);
        return s;
    }
    bool Inside(int x, int y) const { return x > client.left && x < client.right && y > client.top && y < client.bottom; }

    TempFolder folder{"mapsample"};
    std::string scenario;
    MemoryGraphics memory;
    ScriptedInputSource input;
    Map_Window* map = nullptr;
    UI_REGION client{};
};

struct Captured {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    bool Is(int x, int y, const Rgb& c) const
    {
        const Rgb p = At(x, y);
        auto near = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
        return near(p.r, c.r) && near(p.g, c.g) && near(p.b, c.b);
    }
    /// Pixels of colour c in the box of half-size r around (x, y).
    int CountNear(int x, int y, int r, const Rgb& c) const
    {
        int n = 0;
        for (int j = std::max(0, y - r); j <= std::min(height - 1, y + r); ++j)
            for (int i = std::max(0, x - r); i <= std::min(width - 1, x + r); ++i) n += Is(i, j, c);
        return n;
    }
};
}  // namespace

TEST_F(MapSampleScreen, CoastSeaTheGroupAndTheContactWithItsArea)
{
    OpenHere();
    if (HasFatalFailure()) return;
    std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
    ProgramRun game(folder.Dir(), {"-T", "Sample.scn"});
    ASSERT_GT(game.Pid(), 0);
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, kWidth, kHeight, std::chrono::seconds(120));
    ASSERT_NE(window, 0u);

    // Open sea at a cell's centre between the grid's points, away from every symbol.
    const XYPoint sea = ScreenOf(DegPoint(13.25, -80.25));
    ASSERT_EQ(Here(sea.x, sea.y), SlotOf(kSea));
    Rgb seen{};
    ASSERT_TRUE(reader.WaitForColour(window, sea.x, sea.y, Shown(SlotOf(kSea)), seen, std::chrono::seconds(120)))
        << "the map never showed: " << seen.r << "," << seen.g << "," << seen.b << "\n" << folder.Read("stderr.txt");
    // The map is fully drawn once the group's symbol shows too.
    const XYPoint group = ScreenOf(DegPoint(15.5, -77.0));
    Captured shot;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    } while (shot.CountNear(group.x, group.y, 12, Shown(SlotOf(kFriendly))) == 0 && Clock::now() < deadline);
    EXPECT_TRUE(reader.SaveScreenshot(window, "map-sample"));
    ASSERT_EQ(shot.width, kWidth);

    // Coast vertices of the tiles (inside the tile, not on its border) that the map here shows in the
    // coast colour, away from the symbols, labels, paths and the extent text; each shows it there too.
    const Map& m = *CurrentMap();
    std::vector<XYPoint> busy;
    for (const LatLonPoint& p : {DegPoint(15.5, -77.0), DegPoint(15.8, -71.5), DegPoint(15.5, -74.0), DegPoint(18.0, -67.8)})
        busy.push_back(ScreenOf(p));
    auto quiet = [&](const XYPoint& s) {
        if (!Inside(s.x, s.y) || (s.x < client.left + 120 && s.y < client.top + 50)) return false;
        for (const XYPoint& b : busy)
            if (std::abs(s.x - b.x) < 80 && std::abs(s.y - b.y) < 40) return false;
        return true;
    };
    int checked = 0, shown = 0;
    std::string missed;
    for (const MapTile& tile : m.Tiles()) {
        const Map_Poly* polys = tile.Polys(MapKind::Coast);
        for (int k = 0; polys && k < tile.Count(MapKind::Coast) && checked < 60; ++k) {
            const Map_Poly& poly = polys[k];
            for (std::uint16_t i = 0; i < poly.Count(); i += 7) {
                const LatLonPoint& v = poly.GeoVertex(i);
                const std::int32_t north = std::int32_t{tile.North()} * 245760, west = std::int32_t{tile.West()} * 245760;
                const std::int32_t margin = 245760 / 20;
                if (v.latitude > north - margin || v.latitude < north - 245760 + margin) continue;
                if (v.longitude < west + margin || v.longitude > west + 245760 - margin) continue;
                const XYPoint s = ScreenOf(v);
                if (!quiet(s) || Here(s.x, s.y) != SlotOf(kCoast)) continue;
                ++checked;
                if (shot.Is(s.x, s.y, Shown(SlotOf(kCoast))))
                    ++shown;
                else
                    missed += " " + std::to_string(s.x) + "," + std::to_string(s.y);
                break;  // one vertex an outline
            }
        }
    }
    EXPECT_GE(checked, 10);
    EXPECT_EQ(shown, checked) << "coast vertices without the coast colour:" << missed;
    EXPECT_TRUE(shot.Is(sea.x, sea.y, Shown(SlotOf(kSea))));

    // The Blue group: its symbols' strokes in the friendly colour around its point, drawn here alike.
    EXPECT_GT(shot.CountNear(group.x, group.y, 12, Shown(SlotOf(kFriendly))), 8);
    int friendlyHere = 0, friendlyThere = 0;
    for (int y = group.y - 12; y <= group.y + 12; ++y)
        for (int x = group.x - 12; x <= group.x + 12; ++x)
            if (Here(x, y) == SlotOf(kFriendly)) ++friendlyHere, friendlyThere += shot.Is(x, y, Shown(SlotOf(kFriendly)));
    EXPECT_GT(friendlyHere, 8);
    EXPECT_EQ(friendlyThere, friendlyHere);

    // The contact on the boat: the hostile colour shifted for its area, inside the area's outline (the
    // newest area colour) on the row east of it.
    const XYPoint contact = ScreenOf(DegPoint(15.8, -71.5));
    EXPECT_GT(shot.CountNear(contact.x, contact.y, 12, Shown(SlotOf(kHostileWithArea))), 4);
    const double east = sample::kContactAreaRadius / 4096.0 / 60.0 / std::cos(15.8 * M_PI / 180.0);
    const XYPoint edge = ScreenOf(DegPoint(15.8, -71.5 + east));
    const Rgb outline = Shown(SlotOf(Uncertain_Poly::kFirstColour));
    int nearest = 99;
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (shot.Is(edge.x + dx, edge.y + dy, outline)) nearest = std::min(nearest, std::abs(dx));
    EXPECT_LE(nearest, 4) << "area outline near " << edge.x << "," << edge.y;
    EXPECT_GT(edge.x, contact.x + 12) << "the area reaches past the symbol";
}

TEST_F(MapSampleScreen, ASecondLoadKeepsItsOwnLoadingLines)
{
    InterfaceSettings settings;
    settings.width = kWidth, settings.height = kHeight;
    ASSERT_TRUE(CreateDisplayAndDevices(memory, input, settings).displayReady);
    ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
    // The second read runs beside the first game, whose windows close (and log empties) only after it.
    ASSERT_TRUE(LoadScenarioFile(scenario)) << (errors.empty() ? "" : errors.back());
    const Message_Window* log = FindMessageWindow(InterfaceWindowManager());
    ASSERT_NE(log, nullptr);
    const std::string text = log->Log().Text();
    const std::size_t loading = text.find("Loading Interface...\n"), done = text.find("Done Loading Scenario.\n");
    ASSERT_NE(loading, std::string::npos) << text;
    ASSERT_NE(done, std::string::npos) << text;
    EXPECT_LT(done, loading) << "newest first: the read's lines, then the end of the load";
    EXPECT_EQ(text.find("Done Loading Scenario.\n", done + 1), std::string::npos) << "the first game's lines went with it:\n" << text;
}

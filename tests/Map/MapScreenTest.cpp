// The main map of a loaded game on a real X window: the island's coast vertices show the coast colour,
// open sea the map background, the friendly ship's strokes its colour at its projected point, the hostile
// contact's symbol the hostile colour shifted for its area inside the area's outline; after the window
// moves the vertex shows at its new pixel. Writes screens/map-window.png (5-degree grid, wind).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "../uikit/ScreenEnvironment.h"
#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/GameSettings.h"
#include "Arena/Session.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Map/Map_Window.h"
#include "Map/Uncertain_Poly.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/ResourceLoader.h"
#include "gameui/SideSelectionLeast.h"
#include "gameui/SymbolSets.h"
#include "scenario/SideManager.h"
#include "scenario/Weather.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
constexpr int kSea = 0, kCoast = 1, kGrid = 3, kFriendly = 6, kHostileArea = 34, kUncertain = 43;
constexpr std::pair<int, Rgb> kColours[] = {{kSea, {0, 0, 112}},        {kCoast, {255, 255, 0}},   {kGrid, {128, 128, 128}},
                                            {kFriendly, {0, 255, 0}},   {kHostileArea, {255, 0, 0}}, {kUncertain, {255, 128, 0}},
                                            {20, {255, 255, 255}},      {71, {0, 255, 255}},        {72, {0, 200, 255}}};
Rgb ColourOf(int entry) {
    for (const auto& [e, rgb] : kColours)
        if (e == entry) return rgb;
    return {0, 0, 0};
}

class MapScreen : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ScreenEnvironment::library);
        UseProgramColours(kSea, kColours);
        for (int i = 0; i < kMapColorCount; ++i) MapColorTable()[i] = UI_PALETTE{1, i, i, 15, 1, i, i};
        // Every symbol: right two steps, pen up, down two, pen down, left two.
        std::string strokes;
        for (int v : {8, 0, -128, 0, 0, 8, -128, 1, -8, 0, -128, -127}) strokes.push_back(static_cast<char>(v));
        for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, strokes);
        FreeSymbolSet();
        Game().latLonIncrement = 5;
        Game().mapPreferences = 7 | 0x18881 | mapflags::kWindLayer;
        ASSERT_TRUE(CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{}).displayReady);
        ASSERT_TRUE(reader.Connected());
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        BuildGame();
    }
    void TearDown() override {
        DestroyInterface();
        SetCurrentSession(nullptr);
        session.reset();
        FreeSymbolSet();
        for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, {});
        SetWeatherFactory(nullptr);
        ResetGameSettings();
    }

    // A Caribbean corner: an island, a friendly ship on the player's network, a hostile contact with its
    // area, and wind over the sea.
    void BuildGame() {
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        session->map = std::make_unique<Map>();
        MapTestData d(20, -70, 10, -60);
        d.Add(MapKind::Coast, 16, -65,
              MapTestData::Outline({{15.8, -64.8}, {15.8, -64.2}, {15.2, -64.2}, {15.2, -64.8}, {15.8, -64.8}}));
        ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
        SideManager& sides = session->arena->Sides();
        sides.AddSide(1, "Blue");
        sides.AddSide(2, "Red");
        sides.SetCurrentSide(1);
        Unit* ship = session->arena->Units().Insert(std::make_unique<Unit>(10, 'S'));
        ship->sideId = 1;
        ship->location = DegPoint(13, -66);
        Network* net = Network::CreateFor(*ship);
        ASSERT_NE(net, nullptr);
        SetCurrentNetwork(net);
        Unit* enemy = session->arena->Units().Insert(std::make_unique<Unit>(20, 'S'));
        enemy->sideId = 2;
        enemy->location = DegPoint(17.5, -62);
        auto contact = std::make_unique<Contact>(*enemy, 1);
        contact->markedHostile = 1;
        contact->TakeArea(Uncertain_Poly::Circle(4096 * 40, enemy->location));
        net->Contacts().Insert(std::move(contact));
        auto grid = std::make_unique<WeatherGrid>(session->map->Boundary(), false);
        for (std::int32_t r = 0; r < grid->Rows(); ++r)
            for (std::int32_t c = 0; c < grid->Columns(); ++c) grid->Cell(r, c).windSpeed = 20480 * (1 + (r + c) % 8);
        session->weather.weather = std::move(grid);
        session->weather.present = 1;
        OpenGameWindows();
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* m = dynamic_cast<Map_Window*>(o)) map = m;
        ASSERT_NE(map, nullptr);
    }
    XYPoint ScreenOf(const LatLonPoint& p) {
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        map->WorldToScreen(s, xy);
        return s;
    }
    bool Shows(int x, int y, int entry, Rgb& seen) {
        const Rgb want = ShownColour(ColourOf(entry));
        auto near = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
        return PumpMainLoop([&] {
            return reader.Pixel(window, x, y, seen) && near(seen.r, want.r) && near(seen.g, want.g) && near(seen.b, want.b);
        });
    }
    void ExpectShows(int x, int y, int entry, const char* what) {
        Rgb seen{-1, -1, -1};
        EXPECT_TRUE(Shows(x, y, entry, seen)) << what << " at " << x << "," << y << " saw " << seen.r << "," << seen.g << "," << seen.b;
    }

    ScriptedInputSource input;
    XWindowReader reader;
    unsigned long window = 0;
    TempFolder dir{"mapscreen"};
    std::unique_ptr<Session> session;
    Map_Window* map = nullptr;
};
}  // namespace

TEST_F(MapScreen, CoastUnitsContactAndMove) {
    ASSERT_TRUE(IsWindowOpen(Map_Window::kMainMapId));
    EXPECT_EQ(map->screenRegion.left, 0);
    EXPECT_EQ(map->screenRegion.top, 22);
    UI_REGION client{};
    ASSERT_TRUE(map->ClientArea(client));
    // Vertices off the tile's border, so a neighbouring line cannot cover them.
    const XYPoint vertex = ScreenOf(DegPoint(15.8, -64.8));
    ExpectShows(vertex.x, vertex.y, kCoast, "coast vertex");
    const XYPoint vertex2 = ScreenOf(DegPoint(15.2, -64.2));
    ExpectShows(vertex2.x, vertex2.y, kCoast, "coast vertex");
    const XYPoint sea = ScreenOf(DegPoint(12.3, -68.7));
    ExpectShows(sea.x, sea.y, kSea, "open sea");
    const XYPoint ship = ScreenOf(DegPoint(13, -66));
    const int step = map->UnitsPerPixel() < 2000 ? 12 : 8;
    ExpectShows(ship.x + step / 2, ship.y, kFriendly, "ship stroke");
    ExpectShows(ship.x + step / 2, ship.y + step, kFriendly, "ship stroke");
    const XYPoint hostile = ScreenOf(DegPoint(17.5, -62));
    ExpectShows(hostile.x + step / 2, hostile.y, kHostileArea, "contact symbol");
    // The area's outline: somewhere along the row east of the symbol, 40 nm out.
    const XYPoint edge = ScreenOf(DegPoint(17.5, -62 + 40.0 / 60 / 0.9537));
    bool outline = false;
    const Rgb want = ShownColour(ColourOf(kUncertain));
    int nearest = 99;
    for (int dx = -8; dx <= 8; ++dx) {
        Rgb seen;
        auto near = [](int a, int b) { return a - b <= 4 && b - a <= 4; };
        if (reader.Pixel(window, edge.x + dx, edge.y, seen) && near(seen.r, want.r) && near(seen.g, want.g) && near(seen.b, want.b))
            nearest = std::min(nearest, std::abs(dx));
    }
    outline = nearest <= 4;
    EXPECT_TRUE(outline) << "area outline near " << edge.x << "," << edge.y;
    EXPECT_GT(edge.x, hostile.x + step);
    EXPECT_TRUE(reader.SaveScreenshot(window, "map-window"));

    // The window moved right by 30 pixels: the world stays, the vertex follows.
    const XYRect before = map->WorldRect();
    map->screenRegion.left += 30;
    map->screenRegion.right += 30;
    map->relativeRegion = map->screenRegion;
    map->ApplyResize();
    map->MapUpdate_Window(map->screenRegion, true);
    EXPECT_EQ(map->WorldRect(), before);
    const XYPoint moved = ScreenOf(DegPoint(15.8, -64.8));
    EXPECT_EQ(moved.x, vertex.x + 30);
    ExpectShows(moved.x, moved.y, kCoast, "coast vertex after the move");
}

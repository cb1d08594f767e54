// The main map of a loaded game on a real X window: the island's coast vertices show the coast colour,
// open sea the map background, the friendly ship's strokes its colour at its projected point, the hostile
// contact's symbol the hostile colour shifted for its area inside the area's outline; after the window
// moves the vertex shows at its new pixel. Writes screens/map-window.png (5-degree grid, wind). A client's
// path plotted with xdotool goes to its server and the ship keeps its old path (screens/client-path.png).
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
#include "Map/MapProjection.h"
#include "Map/Map_Window.h"
#include "Map/Uncertain_Poly.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/SymbolSets.h"
#include "scenario/SideManager.h"
#include "scenario/Weather.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/MapTestData.h"
#include "support/AnnexTestData.h"
#include "Arena/Entities/Ship.h"
#include "support/TempFolder.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"
#include "common/ByteWriter.h"
#include "common/ByteReader.h"
#include "uikit/UIMenu.h"
#include "navigation/PathPoint.h"
#include "gameui/OperationButton.h"
#include "support/MpTestServer.h"
#include "MPLR/Messages.h"
#include "MPLR/MessageQueue.h"
#include "MISSION/MissionBuild.h"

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
        ASSERT_TRUE(CreateDisplayAndDevices(*ScreenEnvironment::library, Input(), InterfaceSettings{}).displayReady);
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

    /// The devices' source of input: scripted unless a test drives the window with xdotool.
    virtual InputSource& Input() { return input; }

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

namespace {
class ClientMapScreen : public MapScreen {
protected:
    InputSource& Input() override { return xinput; }
    // A click that the loaded screen may lose is given again until it took.
    bool Click(int x, int y, const std::function<bool()>& done)
    {
        const std::string id = std::to_string(window);
        for (int attempt = 0; attempt < 3; ++attempt)
            if (DriveWithXdotool(id, {{"mousemove", "--window", id, std::to_string(x), std::to_string(y)}, {"mousedown", "1"}, {"mouseup", "1"}},
                                 done))
                return true;
        return false;
    }
    AllegroInputSource xinput;
};
}  // namespace

TEST_F(ClientMapScreen, APathPlottedOnAClientGoesToItsServerAndTheShipKeepsItsOldPath)
{
    mptest::MpTestServer hub;
    ASSERT_TRUE(hub.Listening());
    session->name = "Alpha";
    session->arena->Sides().Find(1)->playerFlag = 1;
    // A destroyer of the player's network, which can be given a path at sea.
    annexdata::FillFixtureAnnexes();
    struct Annexes {
        ~Annexes() { annexdata::ResetAnnexes(); }
    } annexes;
    auto* ship = static_cast<Ship*>(session->arena->Units().Insert(std::make_unique<Ship>(11, annexdata::id::kDestroyer)));
    ship->sideId = 1;
    ship->SetLocation(DegPoint(12.5, -64));
    ship->navigationFlags = 0xF0000FFF;
    GetCurrentNetwork()->AddMember(11);
    ship->networkId = GetCurrentNetwork()->GetId();
    const LatLonPoint old = DegPoint(12.5, -67);
    auto* leg = new PathPoint();
    leg->SetLocation(old);
    ship->SetPath(leg);
    MessageQueue::Settings settings;
    settings.ownName = "Bob";
    settings.host = "127.0.0.1";
    settings.port = std::to_string(hub.Port());
    auto queue = std::make_unique<MessageQueue>(settings);
    ASSERT_TRUE(hub.Accept());
    struct ClientBuild {
        ClientBuild() { missions::SetBuild(missions::Build::Client); }
        ~ClientBuild() { missions::SetBuild(missions::Build::Game); }
    } client;
    UI_REGION area{};
    ASSERT_TRUE(map->ClientArea(area));

    // The ship clicked, then the bar's Path button, then a point of open sea.
    const XYPoint at = ScreenOf(DegPoint(12.5, -64));
    ASSERT_TRUE(Click(at.x + 2, at.y + 2, [] { return SelectedUnitId() == 11; }));
    Operation_Button* path = nullptr;
    for (UI_WINDOW_OBJECT* o = map->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* bar = dynamic_cast<UIW_TOOL_BAR*>(o))
            for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b))
                if (auto* op = dynamic_cast<Operation_Button*>(b); op && op->Kind() == Operation_Button::kEditPath) path = op;
    ASSERT_NE(path, nullptr);
    ASSERT_TRUE(Click((path->screenRegion.left + path->screenRegion.right) / 2, (path->screenRegion.top + path->screenRegion.bottom) / 2,
                      [] { return MapCommandMode() == Operation_Button::kEditPathMode; }));
    const XYPoint sea = ScreenOf(DegPoint(12, -68));
    LatLonPoint clicked;
    XYPoint world;
    map->ScreenToWorld(world, sea.x, sea.y);
    session->map->Projection()->XY_to_LatLon(world, clicked);
    const auto plottedThere = [&] {
        for (const PathPoint* p = EditedPathHead(); p; p = p->Next())
            if (p->location == clicked) return true;
        return false;
    };
    ASSERT_TRUE(Click(sea.x, sea.y, plottedThere));

    // The Path button told the server the ship was given orders (it joins the plotted mission there).
    const mptest::Received given = hub.Next(14);
    ASSERT_EQ(given.type, 14u);
    EXPECT_EQ(given.body, std::string("\x0B\x00", 2));
    // The last path order names the ship and carries the plotted point.
    mptest::Received order;
    for (mptest::Received r = hub.Next(8); r.type == 8; r = hub.Next(8, std::chrono::milliseconds(500))) order = std::move(r);
    ASSERT_EQ(order.type, 8u);
    EXPECT_EQ(order.group, "Alpha");
    const std::unique_ptr<MessageBase> read = order.Decode();
    ASSERT_NE(read, nullptr);
    ByteReader body(order.body);
    EXPECT_EQ(body.u16(), 11);
    ByteWriter plotted;
    clicked.Write(plotted);
    EXPECT_NE(order.body.find(plotted.Data()), std::string::npos) << "the clicked point travels";

    // Until the server's update the ship keeps the path it had.
    ASSERT_EQ(ship->path.Count(), 1u);
    EXPECT_EQ(ship->path.First()->location, old);
    const auto shown = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    PumpMainLoop([&] { return std::chrono::steady_clock::now() > shown; });
    EXPECT_TRUE(reader.SaveScreenshot(window, "client-path"));
    SetMapCommandMode(0);
    SetSelectedUnitId(0);
    DeleteEditedPath();
}

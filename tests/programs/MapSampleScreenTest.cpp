// The game program started on the sample scenario under a private Xvfb: its main map shows the islands'
// coast at the vertices of the map data's tiles, open sea in the background colour, relief on
// Hispaniola, the Blue group's symbols in the friendly colour at their projected points with a
// destroyer's weapon ring, and Blue's contact on the Red boat in the hostile colour shifted for its
// area, inside the area's outline; a drag of the map's edge shrinks it to the world's shape and moves
// every coast vertex to its new pixel. The expected pixels come from the same scenario opened here on a
// memory display of the program's size. Writes screens/map-sample.png and map-sample-resized.png.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Arena/CurrentSession.h"
#include "Arena/GameFile.h"
#include "Arena/GameSettings.h"
#include "Arena/ProgramSettings.h"
#include "Arena/Session.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Arena.h"
#include "Map/Map.h"
#include "Map/MapProjection.h"
#include "Math/NavMath.h"
#include "Map/MapTile.h"
#include "Map/Map_Poly.h"
#include "Map/Map_Window.h"
#include "Map/Zoom_Window.h"
#include "Map/Legend_Window.h"
#include "gameui/FormWindow.h"
#include "gameui/ActionButton.h"
#include "Map/Uncertain_Poly.h"
#include "common/IniFile.h"
#include "common/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/LaunchACWindow.h"
#include "gameui/DialogWindow.h"
#include "common/DialogSpec.h"
#include "gameui/MissionWindows.h"
#include "gameui/UserEventQueue.h"
#include "gameui/OperationButton.h"
#include "gameui/PcxPicture.h"
#include "gameui/PlatformDisplay.h"
#include "gameui/PatrolTypeLists.h"
#include "gameui/FormWindowState.h"
#include "MISSION/AirFacility.h"
#include "MISSION/PlaneRecRef.h"
#include "uikit/UIButton.h"
#include "uikit/UIMenu.h"
#include "gameui/MessageWindow.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/SymbolSets.h"
#include "gameui/UnitStatusWindow.h"
#include "programs/LabelLog.h"
#include "programs/ProgramRun.h"
#include "programs/SampleMapHere.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/ProgramTestData.h"
#include "support/RunCommand.h"
#include "support/ScreenDriver.h"
#include "support/SampleFixture.h"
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
constexpr int kFriendly = 6, kHostileWithArea = 7 + 27, kCoast = 1, kSea = 0, kPath = 20, kSurfaceWeaponRing = 28,
              kRelief1600 = 16;


using samplemap::Shown;
using samplemap::SlotOf;

/// Whether the Mission pull-down shows. Its first rows are not relied on: the text caret of a field
/// closed before has been seen left standing over "Create Mission" and "Edit Mission".
bool MissionMenuShows(const std::string& text)
{
    return text.find("Move Reference Point") != std::string::npos || text.find("Edit Mission") != std::string::npos;
}

/// Whether the pull-down showed; else it is closed for another try.
bool MenuReadWhole(ScreenDriver& driver, const std::string& menu)
{
    if (MissionMenuShows(menu)) return true;
    driver.Keys({"Escape"});
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    return false;
}

class MapSampleScreen : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        programdata::IniKeys keys;
        // The sample's first staff report would open its alert box over the map being read.
        keys.extra = sample::MapIniKeys() + "ExecutiveOfficerBoxAppears=0\n";
        ASSERT_TRUE(programdata::WriteProgramFolder(folder.Dir(), keys));
        std::string error;
        scenario = sample::InstallSample(folder.Dir() + "SCENARIO/", error);
        ASSERT_FALSE(scenario.empty()) << error;
        ASSERT_TRUE(samplemap::UseSampleFolder(folder));
        labels = std::make_unique<LabelLog>(folder.Dir() + "labels-cut.txt");
    }
    void TearDown() override
    {
        run.reset();
        if (labels) {
            EXPECT_EQ(labels->Cut(), "") << "labels the game drew cut by their boxes";
        }
        labels.reset();

        samplemap::ReleaseSampleMap();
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

    /// The program started on the sample under a private Xvfb, its window found; tests check
    /// HasFatalFailure() after it. The parts go in reverse order: driver, reader, program, server.
    struct Running {
        std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
        ProgramRun game;
        XWindowReader reader;
        unsigned long window = 0;
        std::unique_ptr<ScreenDriver> driver;
        Running(const std::string& dir, std::vector<std::string> args) : game(dir, std::move(args)) {}
    };
    /// Starts the game; with waitForSea, returns once the map's open sea shows (the map is drawn).
    void StartGame(bool waitForSea = true, std::vector<std::string> args = {"-T", "Sample.scn"})
    {
        run = std::make_unique<Running>(folder.Dir(), std::move(args));
        ASSERT_GT(run->game.Pid(), 0);
        ASSERT_TRUE(run->reader.Connected());
        run->window = run->reader.FindWindow(kTitle, kWidth, kHeight, std::chrono::seconds(120));
        ASSERT_NE(run->window, 0u);
        run->driver = std::make_unique<ScreenDriver>(run->reader, run->window, kWidth, kHeight);
        if (!waitForSea) return;
        const XYPoint sea = ScreenOf(DegPoint(13.25, -80.25));
        Rgb seen{};
        ASSERT_TRUE(run->reader.WaitForColour(run->window, sea.x, sea.y, Shown(SlotOf(kSea)), seen, std::chrono::seconds(120)))
            << "the map never showed: " << seen.r << "," << seen.g << "," << seen.b << "\n" << folder.Read("stderr.txt");
    }

    /// The main map's tool-bar button of an action type as the same window here has it (null without one).
    UI_WINDOW_OBJECT* ToolBarButton(int type) const
    {
        for (UI_WINDOW_OBJECT* o = map->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* bar = dynamic_cast<UIW_WINDOW*>(o))
                for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b))
                    if (auto* a = dynamic_cast<Action_Button*>(b); a && a->Type() == type) return b;
        return nullptr;
    }
    /// Clicks a button where its label reads in the game's window (the status board rises on a short
    /// screen to show all its rows, so its buttons stand where those rows put them); false when the label
    /// does not show.
    bool ClickLabel(const std::string& label)
    {
        ScreenDriver& driver = *run->driver;
        const std::vector<TextLine> lines = driver.Lines(driver.Whole(), ScreenDriver::Has(label), std::chrono::seconds(10));
        const auto [x, y] = ScreenDriver::Find(lines, label);
        if (x < 0) return false;
        driver.Click(x + 8, y, 20, 460);
        return true;
    }

    /// The unit status board's place: the right column (on this short screen it rises as far as its
    /// rows need).
    static ScreenDriver::Box StatusBoard() { return {kWidth - Unit_Status_Window::kWidth, 22, Unit_Status_Window::kWidth, kHeight - 22}; }
    /// The unit at (x, y) clicked, then Window > Unit Status, until the board shows `want`; its text.
    /// The board stays in front of the map; the Window menu brings it back once closed. A click where
    /// symbols overlap selects the next of them after the one selected, so a board showing another unit
    /// is closed and the point clicked again at once.
    std::string ShowBoard(int x, int y, const std::string& want, int tries = 5)
    {
        ScreenDriver& driver = *run->driver;
        const ScreenDriver::Box board = StatusBoard();
        const auto drawn = [&want](const std::string& t) {
            return t.find(want) != std::string::npos ||
                   (t.find("DATABASE") != std::string::npos && t.find("REPORT") != std::string::npos && t.find("Status") != std::string::npos);
        };
        std::string text;
        for (int attempt = 0; attempt < tries && text.find(want) == std::string::npos; ++attempt) {
            // A press on the board's title gives it the keys and Esc closes it: what it shows next is the
            // new selection's.
            const auto [titleX, titleY] =
                ScreenDriver::Find(driver.Lines(board, ScreenDriver::Has("Status"), std::chrono::seconds(1)), "Status");
            if (titleX >= 0) {
                driver.Click(titleX, titleY, 20, 460);
                driver.Keys({"Escape"});
                driver.Text(board, ScreenDriver::Lacks("Status"), nullptr, std::chrono::seconds(10));
            }
            driver.Click(map->screenRegion.left + 100, map->screenRegion.top + 10, 20, 460);
            driver.Click(x, y, 20, 460);
            if (!driver.ChooseMenuItem("Window", "Unit Status")) continue;
            text = driver.Text(board, drawn, nullptr, std::chrono::seconds(15));
            // Its rows may follow the buttons by a frame.
            if (text.find(want) == std::string::npos) text = driver.Text(board, ScreenDriver::Has(want), nullptr, std::chrono::seconds(1));
        }
        return text;
    }
    TempFolder folder{"mapsample"};
    std::unique_ptr<LabelLog> labels;
    std::string scenario;
    MemoryGraphics memory;
    ScriptedInputSource input;
    Map_Window* map = nullptr;
    UI_REGION client{};
    std::unique_ptr<Running> run;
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
    /// A range ring's colour at (x, y). The program runs the scenario's first events at its load, which
    /// the map opened here has not: the carrier's aircraft go up with their rings, which may cross a
    /// coast or a ship's symbol there.
    bool RingAt(int x, int y) const
    {
        for (int entry : {27, 28, 29, 39, 40, 41, 42})
            if (Is(x, y, Shown(SlotOf(entry)))) return true;
        return false;
    }
};
}  // namespace

TEST_F(MapSampleScreen, CoastSeaTheGroupAndTheContactWithItsArea)
{
    OpenHere();
    if (HasFatalFailure()) return;
    StartGame(false);
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;

    // Open sea at a cell's centre between the grid's points, away from every symbol.
    const XYPoint sea = ScreenOf(DegPoint(13.25, -80.25));
    ASSERT_EQ(Here(sea.x, sea.y), SlotOf(kSea));
    Rgb seen{};
    ASSERT_TRUE(reader.WaitForColour(window, sea.x, sea.y, Shown(SlotOf(kSea)), seen, std::chrono::seconds(120)))
        << "the map never showed: " << seen.r << "," << seen.g << "," << seen.b << "\n" << folder.Read("stderr.txt");
    // The map is fully drawn once the group's symbol shows too.
    const XYPoint group = ScreenOf(DegPoint(sample::kGroupStart[0], sample::kGroupStart[1]));
    Captured shot;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    } while (shot.CountNear(group.x, group.y, 12, Shown(SlotOf(kFriendly))) == 0 && Clock::now() < deadline);
    EXPECT_TRUE(reader.SaveScreenshot(window, "map-sample"));
    ASSERT_EQ(shot.width, kWidth);

    // Coast vertices of the tiles (inside the tile, not on its border) that the map here shows in the
    // coast colour, away from the symbols, labels, paths, rings and the extent text; each shows it there too.
    const Map& m = *CurrentMap();
    auto coastShown = [&](const Captured& seen) {
        std::vector<XYPoint> busy;
        for (const LatLonPoint& p : {DegPoint(sample::kGroupStart[0], sample::kGroupStart[1]), DegPoint(sample::kBoatStart[0], sample::kBoatStart[1]),
                                      DegPoint(17.1, -69.0), DegPoint(17.5, -68.3), DegPoint(sample::kMonaPoint[0], sample::kMonaPoint[1])})
            busy.push_back(ScreenOf(p));
        auto quiet = [&](const XYPoint& s) {
            if (!Inside(s.x, s.y) || (s.x < client.left + 120 && s.y < client.top + 50)) return false;
            for (const XYPoint& b : busy)
                if (std::abs(s.x - b.x) < 80 && std::abs(s.y - b.y) < 50) return false;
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
                    if (!quiet(s) || Here(s.x, s.y) != SlotOf(kCoast) || seen.RingAt(s.x, s.y)) continue;
                    ++checked;
                    if (seen.Is(s.x, s.y, Shown(SlotOf(kCoast))))
                        ++shown;
                    else
                        missed += " " + std::to_string(s.x) + "," + std::to_string(s.y);
                    break;  // one vertex an outline
                }
            }
        }
        EXPECT_GE(checked, 10);
        EXPECT_EQ(shown, checked) << "coast vertices without the coast colour:" << missed;
    };
    coastShown(shot);
    EXPECT_TRUE(shot.Is(sea.x, sea.y, Shown(SlotOf(kSea))));
    // The main map's tool bar: each button shows its picture, pixel for pixel as here.
    int buttons = 0;
    for (UI_WINDOW_OBJECT* o = map->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* bar = dynamic_cast<UIW_TOOL_BAR*>(o))
            for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b)) {
                auto* button = dynamic_cast<UIW_BUTTON*>(b);
                ASSERT_NE(button, nullptr);
                EXPECT_NE(button->bitmapArray, nullptr) << "button " << buttons;
                const UI_REGION& r = b->screenRegion;
                int ink = 0, differ = 0;  // the pictures' black, blue and red
                for (int y = r.top; y <= r.bottom; ++y)
                    for (int x = r.left; x <= r.right; ++x) {
                        ink += Here(x, y) == 0 || Here(x, y) == 1 || Here(x, y) == 4;
                        differ += !shot.Is(x, y, Shown(Here(x, y)));
                    }
                EXPECT_GT(ink, 10) << "button " << buttons;
                EXPECT_EQ(differ, 0) << "button " << buttons;
                ++buttons;
            }
    EXPECT_EQ(buttons, 10);
    // Relief on the islands: Hispaniola's interior at 1,700 m.
    const XYPoint high = ScreenOf(DegPoint(19.0, -71.0));
    ASSERT_EQ(Here(high.x, high.y), SlotOf(kRelief1600));
    EXPECT_TRUE(shot.Is(high.x, high.y, Shown(SlotOf(kRelief1600))));

    // The Blue group: its symbols' strokes in the friendly colour around its point, drawn here alike (once
    // the clock runs the ships' paths to their stations may cross them, and the rings of the aircraft
    // the program launched).
    EXPECT_GT(shot.CountNear(group.x, group.y, 12, Shown(SlotOf(kFriendly))), 8);
    int friendlyHere = 0, friendlyThere = 0;
    std::string friendlyMissed;
    for (int y = group.y - 12; y <= group.y + 12; ++y)
        for (int x = group.x - 12; x <= group.x + 12; ++x)
            if (Here(x, y) == SlotOf(kFriendly)) {
                ++friendlyHere;
                if (shot.Is(x, y, Shown(SlotOf(kFriendly))) || shot.Is(x, y, Shown(SlotOf(kPath))) || shot.RingAt(x, y))
                    ++friendlyThere;
                else
                    friendlyMissed += " " + std::to_string(x) + "," + std::to_string(y) + " (" + std::to_string(shot.At(x, y).r) + "," +
                                      std::to_string(shot.At(x, y).g) + "," + std::to_string(shot.At(x, y).b) + ")";
            }
    EXPECT_GT(friendlyHere, 8);
    EXPECT_EQ(friendlyThere, friendlyHere) << "friendly pixels drawn otherwise:" << friendlyMissed;

    // The contact on the boat: the hostile colour shifted for its area, inside the area's outline (the
    // newest area colour) on the row east of it.
    const double boatLat = sample::kBoatStart[0], boatLon = sample::kBoatStart[1];
    const XYPoint contact = ScreenOf(DegPoint(boatLat, boatLon));
    EXPECT_GT(shot.CountNear(contact.x, contact.y, 12, Shown(SlotOf(kHostileWithArea))), 4);
    const double east = sample::kContactAreaRadius / 4096.0 / 60.0 / std::cos(boatLat * M_PI / 180.0);
    const XYPoint edge = ScreenOf(DegPoint(boatLat, boatLon + east));
    const Rgb outline = Shown(SlotOf(Uncertain_Poly::kFirstColour));
    int nearest = 99;
    for (int dx = -6; dx <= 6; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (shot.Is(edge.x + dx, edge.y + dy, outline)) nearest = std::min(nearest, std::abs(dx));
    EXPECT_LE(nearest, 4) << "area outline near " << edge.x << "," << edge.y;
    EXPECT_GT(edge.x, contact.x + 12) << "the area reaches past the symbol";

    // The northern destroyer's surface-weapon ring (its anti-ship missile's 60 nm), east of it.
    const Unit* destroyer = CurrentWorld()->Units().Find(sample::kDestroyerNorth);
    ASSERT_NE(destroyer, nullptr);
    LatLonPoint reach;
    NavMath::PointAtRangeBearing(60 * 4096, reach, destroyer->location, 0x3C000 * 90);
    const XYPoint ring = ScreenOf(reach);
    EXPECT_GT(shot.CountNear(ring.x, ring.y, 1, Shown(SlotOf(kSurfaceWeaponRing))), 0) << ring.x << "," << ring.y;

    // The player drags the map's right edge 160 pixels in: the map keeps the world's shape, smaller, and
    // every coast vertex moves to its new pixel. Here the kit gets the same new edge.
    const UI_REGION before = map->screenRegion;
    const int midY = (before.top + before.bottom) / 2;
    const std::string id = std::to_string(window);
    // The program reads the pointer between frames: each step waits for it.
    auto step = [](const std::vector<std::string>& args) {
        RunCommand(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    step({"xdotool", "mousemove", "--window", id, std::to_string(before.right), std::to_string(midY)});
    step({"xdotool", "mousedown", "--window", id, "1"});
    for (int k = 1; k <= 4; ++k) step({"xdotool", "mousemove", "--window", id, std::to_string(before.right - 40 * k), std::to_string(midY)});
    step({"xdotool", "mouseup", "--window", id, "1"});
    map->relativeRegion.right -= 160;
    UI_EVENT create(UIEventCode::Create);
    map->HandleEvent(create);
    map->MapUpdate_Window(map->screenRegion, true);
    ASSERT_TRUE(map->ClientArea(client));
    EXPECT_EQ(map->screenRegion.right, before.right - 160);
    EXPECT_LT(map->screenRegion.bottom, before.bottom) << "the height follows the world's shape";
    // Done once the strip the map left shows no more sea.
    const XYPoint leftBehind{before.right - 60, client.top + 20};
    const auto resized = Clock::now() + std::chrono::seconds(60);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    } while (shot.Is(leftBehind.x, leftBehind.y, Shown(SlotOf(kSea))) && Clock::now() < resized);
    EXPECT_FALSE(shot.Is(leftBehind.x, leftBehind.y, Shown(SlotOf(kSea)))) << "the map kept its width";
    EXPECT_TRUE(reader.SaveScreenshot(window, "map-sample-resized"));
    coastShown(shot);
}

TEST_F(MapSampleScreen, LandShowsItsReliefAndBlueItsWeaponRings)
{
    OpenHere();
    if (HasFatalFailure()) return;
    // The maps draw units again once a file is read, and after a refused one too.
    EXPECT_FALSE(ScenarioLoading());
    const std::string whole = ReadAll(scenario);
    folder.Write("SCENARIO/Short.scn", whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(LoadScenarioFile(folder.File("SCENARIO/Short.scn")));
    EXPECT_FALSE(ScenarioLoading());
    // Relief points on the islands in the elevation colours; the wind marks only the sea. The interior
    // of Hispaniola stands at 1,700 m.
    int relief = 0, offLand = 0;
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x) {
            const int v = Here(x, y);
            if (v < SlotOf(13) || v > SlotOf(18)) continue;
            ++relief;
            XYPoint world;
            map->ScreenToWorld(world, x, y);
            LatLonPoint at;
            CurrentMap()->Projection()->XY_to_LatLon(world, at);
            const double lat = at.latitude / 245760.0, lon = at.longitude / 245760.0;
            // The point nearest the pixel's position on the half-degree grid.
            offLand += CurrentMap()->GetElevation(DegPoint(std::round(lat * 2) / 2, std::round(lon * 2) / 2)) <= 0;
        }
    EXPECT_GT(relief, 100);
    EXPECT_EQ(offLand, 0);
    const XYPoint high = ScreenOf(DegPoint(19.0, -71.0));
    EXPECT_EQ(Here(high.x, high.y), SlotOf(kRelief1600));
    // The northern destroyer's rings: surface weapons at 60 nm (28, the anti-ship missile's reach), air
    // weapons at 90 nm (27), east of it (to the north the other destroyer's rings meet its own).
    const Unit* north = CurrentWorld()->Units().Find(sample::kDestroyerNorth);
    ASSERT_NE(north, nullptr);
    ASSERT_EQ(std::uint16_t(north->surfaceRing), 60);
    ASSERT_EQ(std::uint16_t(north->aircraftRing), 90);
    for (const auto& [nm, entry] : {std::pair{60, 28}, std::pair{90, 27}}) {
        LatLonPoint p;
        NavMath::PointAtRangeBearing(nm * 4096, p, north->location, 0x3C000 * 90);
        const XYPoint s = ScreenOf(p);
        int seen = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) seen += Here(s.x + dx, s.y + dy) == SlotOf(entry);
        EXPECT_GT(seen, 0) << nm << " nm";
    }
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

// The player's map commands on the sample: a ship clicked gets its selection box, keypad * steps the
// datablocks from all to the selected unit's, the tool bar's Zoom button and a dragged box open zoom
// map 1 with the coast where the same zoom opened here draws it, and Alt+Z and its "+" button each
// zoom it a step. Writes screens/map-zoom.png.
TEST_F(MapSampleScreen, AShipClickedIsBoxedAndAZoomBoxOpensAZoomMapThatZoomsByKeyAndButton)
{
    OpenHere();
    if (HasFatalFailure()) return;
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    Captured shot;
    auto capture = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    };
    driver.Focus();

    // A ship of the Blue group clicked: its box in the selection colour.
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    const Rgb box = Shown(SlotOf(mapcolours::kSelectionBox));
    capture();
    const int boxBefore = shot.CountNear(ship.x, ship.y, 16, box);
    int boxAfter = 0;
    // A click too soon after the focus can be lost: one more when no box shows.
    for (int attempt = 0; attempt < 2 && boxAfter <= boxBefore + 4; ++attempt) {
        driver.Click(ship.x, ship.y);
        for (int i = 0; i < 10 && boxAfter <= boxBefore + 4; ++i) {
            capture();
            boxAfter = shot.CountNear(ship.x, ship.y, 16, box);
        }
    }
    EXPECT_GT(boxAfter, boxBefore + 4) << "no selection box around " << ship.x << "," << ship.y;

    // Keypad *: all datablocks, then only the selected unit's, then none. The datablock stands right of
    // its symbol: Palisadoes Field's (alone on Jamaica; the contact on the boat stands inside the group's
    // datablocks) goes with the first press, the selected carrier's with the second.
    capture();
    const Captured allLabels = shot;
    driver.Keys({"KP_Multiply"});
    EXPECT_NE(driver.Text(driver.BottomThird(), ScreenDriver::Has("current unit's datablock")).find("current unit's datablock"),
              std::string::npos);
    capture();
    const Captured selectedLabel = shot;
    driver.Keys({"KP_Multiply"});
    EXPECT_NE(driver.Text(driver.BottomThird(), ScreenDriver::Has("no datablocks")).find("no datablocks"), std::string::npos);
    capture();
    const Captured noLabels = shot;
    auto labelChange = [](const Captured& p, const Captured& q, const XYPoint& at) {
        int n = 0;
        for (int y = std::max(0, at.y - 18); y <= std::min(p.height - 1, at.y + 26); ++y)
            for (int x = std::max(0, at.x + 8); x <= std::min(p.width - 1, at.x + 70); ++x) {
                const Rgb a = p.At(x, y), b = q.At(x, y);
                n += a.r != b.r || a.g != b.g || a.b != b.b;
            }
        return n;
    };
    const Unit* field = CurrentWorld()->Units().Find(sample::kBlueAirfield);
    ASSERT_NE(field, nullptr);
    const XYPoint fieldAt = ScreenOf(field->location);
    EXPECT_GT(labelChange(allLabels, selectedLabel, fieldAt), 20) << "the airfield's datablock stays";
    EXPECT_EQ(labelChange(selectedLabel, noLabels, fieldAt), 0);
    EXPECT_GT(labelChange(selectedLabel, noLabels, ship), 20) << "the selected carrier's datablock was not shown";

    // The Zoom button on the tool bar, then a box dragged over the map: zoom map 1.
    // The button stands where the same window here has it.
    UI_WINDOW_OBJECT* zoomButton = ToolBarButton(Action_Button::kZoomBox);
    ASSERT_NE(zoomButton, nullptr);
    const int x0 = client.left + 150, y0 = client.top + 60, x1 = client.left + 330, y1 = client.top + 170;
    auto step = [](const std::vector<std::string>& args) {
        RunCommand(args);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    };
    const std::string id = std::to_string(window);
    std::string zoomed;
    // Under load a press can fall between the program's mouse polls: the button and drag once more.
    for (int attempt = 0; attempt < 2 && zoomed.find("Zoom Map 1") == std::string::npos; ++attempt) {
        driver.Click((zoomButton->screenRegion.left + zoomButton->screenRegion.right) / 2,
                     (zoomButton->screenRegion.top + zoomButton->screenRegion.bottom) / 2);
        step({"xdotool", "mousemove", "--window", id, std::to_string(x0), std::to_string(y0)});
        step({"xdotool", "mousedown", "1"});
        for (int k = 1; k <= 4; ++k)
            step({"xdotool", "mousemove", "--window", id, std::to_string(x0 + (x1 - x0) * k / 4), std::to_string(y0 + (y1 - y0) * k / 4)});
        step({"xdotool", "mouseup", "1"});
        step({"xdotool", "mousemove", "--window", id, "620", "470"});
        zoomed = driver.Screen(ScreenDriver::Has("Zoom Map 1"), std::chrono::seconds(30));
    }
    EXPECT_NE(zoomed.find("Zoom Map 1"), std::string::npos);

    // The same zoom opened here: its coast vertices where the program draws them.
    XYPoint a, b;
    map->ScreenToWorld(a, x0, y0);
    map->ScreenToWorld(b, x1, y1);
    Zoom_Window* zoom = CreateZoomWindow(*map, a, b);
    ASSERT_NE(zoom, nullptr);
    zoom->MapUpdate_Window(zoom->screenRegion, true);
    UI_REGION zc{};
    ASSERT_TRUE(zoom->ClientArea(zc));
    std::string zoomMissed;
    auto coastInZoom = [&](const Captured& got, int& checked) {
        int shown = 0;
        checked = 0;
        zoomMissed.clear();
        for (const MapTile& tile : CurrentMap()->Tiles()) {
            const Map_Poly* polys = tile.Polys(MapKind::Coast);
            for (int k = 0; polys && k < tile.Count(MapKind::Coast) && checked < 40; ++k)
                for (std::uint16_t i = 0; i < polys[k].Count(); i += 5) {
                    XYPoint xy, s;
                    CurrentMap()->ToMapXY(polys[k].GeoVertex(i), xy);
                    zoom->WorldToScreen(s, xy);
                    if (s.x < zc.left + 4 || s.x > zc.right - 4 || s.y < zc.top + 40 || s.y > zc.bottom - 4) continue;
                    if (Here(s.x, s.y) != SlotOf(kCoast) || got.RingAt(s.x, s.y)) continue;
                    ++checked;
                    if (got.Is(s.x, s.y, Shown(SlotOf(kCoast))))
                        ++shown;
                    else
                        zoomMissed += " " + std::to_string(s.x) + "," + std::to_string(s.y) + " (" + std::to_string(got.At(s.x, s.y).r) + "," +
                                      std::to_string(got.At(s.x, s.y).g) + "," + std::to_string(got.At(s.x, s.y).b) + ")";
                    break;
                }
        }
        return shown;
    };
    int checked = 0, shown = 0;
    for (int i = 0; i < 20; ++i) {
        capture();
        shown = coastInZoom(shot, checked);
        if (checked > 0 && shown == checked) break;
    }
    EXPECT_GE(checked, 3);
    EXPECT_EQ(shown, checked) << "coast vertices of the zoom map off their pixels:" << zoomMissed;
    EXPECT_TRUE(reader.SaveScreenshot(window, "map-zoom"));

    // Alt+Z, then the "+" button: each changes the zoom map's picture.
    auto zoomPixels = [&] {
        capture();
        std::vector<Rgb> part;
        for (int y = zc.top + 40; y < zc.bottom; y += 2)
            for (int x = zc.left; x < zc.right; x += 2) part.push_back(shot.At(x, y));
        return part;
    };
    auto same = [](const std::vector<Rgb>& p, const std::vector<Rgb>& q) {
        for (std::size_t i = 0; i < p.size(); ++i)
            if (p[i].r != q[i].r || p[i].g != q[i].g || p[i].b != q[i].b) return false;
        return true;
    };
    const std::vector<Rgb> opened = zoomPixels();
    std::vector<Rgb> keyed = opened;
    for (int attempt = 0; attempt < 2 && same(keyed, opened); ++attempt) {
        driver.Keys({"alt+z"});
        keyed = zoomPixels();
        for (int i = 0; i < 10 && same(keyed, opened); ++i) keyed = zoomPixels();
    }
    EXPECT_FALSE(same(keyed, opened)) << "Alt+Z did not zoom";
    UI_WINDOW_OBJECT* plus = nullptr;
    for (UI_WINDOW_OBJECT* o = zoom->First(); o && !plus; o = UIW_WINDOW::Next(o))
        if (auto* bar = dynamic_cast<UIW_WINDOW*>(o))
            for (UI_WINDOW_OBJECT* b = bar->First(); b && !plus; b = UIW_WINDOW::Next(b))
                if (auto* z = dynamic_cast<Zoom_Button*>(b); z && z->value == 1) plus = b;
    ASSERT_NE(plus, nullptr);
    std::vector<Rgb> clicked = keyed;
    for (int attempt = 0; attempt < 3 && same(clicked, keyed); ++attempt) {
        // A click on the zoom map's title first closes a menu a stray Alt may have opened over the button.
        driver.Click((zoom->screenRegion.left + zoom->screenRegion.right) / 2, zoom->screenRegion.top + 10);
        driver.Click((plus->screenRegion.left + plus->screenRegion.right) / 2, (plus->screenRegion.top + plus->screenRegion.bottom) / 2);
        clicked = zoomPixels();
        for (int i = 0; i < 15 && same(clicked, keyed); ++i) clicked = zoomPixels();
    }
    EXPECT_FALSE(same(clicked, keyed)) << "the + button at " << plus->screenRegion.left << "," << plus->screenRegion.top
                                       << " did not zoom";
    if (same(clicked, keyed)) reader.SaveScreenshot(window, "map-zoom-plus-missed");

    // A right-click south-east of the centre pans that point to the centre: the coast moves with it.
    const UI_REGION zs = zoom->ScreenRect();
    const int cx = (zs.left + zs.right) / 2, cy = (zs.top + zs.bottom) / 2;
    const int px = cx + (zs.right - zs.left) / 4, py = cy + (zs.bottom - zs.top) / 4;
    capture();
    const Captured before = shot;
    std::vector<Rgb> panned = zoomPixels();
    for (int attempt = 0; attempt < 2 && same(panned, clicked); ++attempt) {
        step({"xdotool", "mousemove", "--window", id, std::to_string(px), std::to_string(py)});
        // Held long enough for the program's mouse poll to see it.
        step({"xdotool", "mousedown", "3"});
        step({"xdotool", "mouseup", "3"});
        step({"xdotool", "mousemove", "--window", id, "620", "470"});
        panned = zoomPixels();
        for (int i = 0; i < 15 && same(panned, clicked); ++i) panned = zoomPixels();
    }
    ASSERT_FALSE(same(panned, clicked)) << "the right-click did not pan";
    const Captured after = shot;
    const Rgb coast = Shown(SlotOf(kCoast));
    int coastPixels = 0, followed = 0;
    for (int y = zc.top + 40; y < zc.bottom - 4; ++y)
        for (int x = zc.left + 4; x < zc.right - 4; ++x) {
            const int nx = x - (px - cx), ny = y - (py - cy);
            if (nx < zc.left + 4 || nx > zc.right - 4 || ny < zc.top + 40 || ny > zc.bottom - 4) continue;
            if (!before.Is(x, y, coast)) continue;
            ++coastPixels;
            followed += after.CountNear(nx, ny, 2, coast) > 0;
        }
    EXPECT_GE(coastPixels, 20) << "coast in the part that stays in view";
    EXPECT_GE(followed * 10, coastPixels * 9) << followed << " of " << coastPixels << " coast pixels moved by the pan";
    if (followed * 10 < coastPixels * 9) reader.SaveScreenshot(window, "map-zoom-pan-missed");
}

TEST_F(MapSampleScreen, AShiftClickedShipJoinsTheMultiSelectionAndASecondShiftClickTakesItOut)
{
    OpenHere();
    if (HasFatalFailure()) return;
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    const Rgb box = Shown(SlotOf(mapcolours::kMultiSelectionBox));
    Captured shot;
    auto boxPixels = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
        return shot.CountNear(ship.x, ship.y, 16, box);
    };
    const std::string id = std::to_string(window);
    auto shiftClick = [&] {
        RunCommand({"xdotool", "mousemove", "--window", id, std::to_string(ship.x), std::to_string(ship.y)});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RunCommand({"xdotool", "keydown", "shift"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        RunCommand({"xdotool", "mousedown", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        RunCommand({"xdotool", "mouseup", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        RunCommand({"xdotool", "keyup", "shift"});
        RunCommand({"xdotool", "mousemove", "--window", id, "620", "300"});
    };
    // Each toggle waits long for its box before a lost click is tried again.
    auto toggleTo = [&](bool boxed, int before) {
        int now = before;
        auto done = [&] { return boxed ? now > before + 4 : now + 4 < before; };
        for (int attempt = 0; attempt < 2 && !done(); ++attempt) {
            shiftClick();
            for (int i = 0; i < 12 && !done(); ++i) now = boxPixels();
        }
        return now;
    };
    const int clear = boxPixels();
    const int boxed = toggleTo(true, clear);
    EXPECT_GT(boxed, clear + 4) << "no multi-selection box around " << ship.x << "," << ship.y;
    EXPECT_TRUE(reader.SaveScreenshot(window, "map-shift-click"));
    const int again = toggleTo(false, boxed);
    EXPECT_LT(again + 4, boxed) << "the second Shift-click left the box";
}

TEST_F(MapSampleScreen, TheLegendOpensFromTheWindowMenuShowsItsSymbolsAndEscClosesIt)
{
    StartGame(false);
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    ASSERT_NE(driver.Text(driver.Bar(), ScreenDriver::Has("Window")).find("Window"), std::string::npos) << folder.Read("stderr.txt");
    driver.Focus();
    ASSERT_TRUE(driver.ChooseMenuItem("Window", "Legend"));
    std::vector<TextLine> lines;
    driver.Text(driver.Whole(), ScreenDriver::Has("Map Legend"), &lines);
    const auto [x, y] = ScreenDriver::Find(lines, "Map Legend", 22);
    ASSERT_GE(x, 0) << "the legend submenu";
    driver.Click(x + 8, y);
    const std::vector<std::string> labels{"HOST", "UNKN", "FRND", "Torpedo", "Carrier", "Communications", "Structure"};
    const ScreenDriver::Box box{Legend_Window::kLeft, Legend_Window::kTop, Legend_Window::kWidth, Legend_Window::kHeight};
    const std::string shown = driver.Text(box, [&](const std::string& t) {
        return std::all_of(labels.begin(), labels.end(), [&](const std::string& l) { return t.find(l) != std::string::npos; });
    }, nullptr, std::chrono::seconds(30));
    for (const std::string& label : labels) EXPECT_NE(shown.find(label), std::string::npos) << label;

    // Symbols in the map's colours on the map background inside the left panel.
    Captured shot;
    ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    const int l = Legend_Window::kLeft, t = Legend_Window::kTop;
    auto count = [&](int column, int colour) {
        int n = 0;
        for (int row = 1; row <= 11; ++row)
            n += shot.CountNear(l + Legend_Window::ColumnOffset(column), t + Legend_Window::RowOffset(row), 8, Shown(SlotOf(colour)));
        return n;
    };
    EXPECT_GT(count(0, 7), 20) << "hostile symbols";
    EXPECT_GT(count(1, 9), 20) << "unidentified symbols";
    EXPECT_GT(count(2, 6), 20) << "friendly symbols";
    EXPECT_GT(shot.CountNear(l + 60, t + 260, 4, Shown(SlotOf(kSea))), 40) << "the panel in the map background";
    EXPECT_TRUE(reader.SaveScreenshot(window, "legend"));

    driver.Keys({"Escape"});
    EXPECT_EQ(driver.Text(box, ScreenDriver::Lacks("Communications")).find("Communications"), std::string::npos) << "Esc closes it";
}

TEST_F(MapSampleScreen, AShipsFormButtonOpensItsGroupsFormationWindow)
{
    OpenHere();
    if (HasFatalFailure()) return;
    {
        // The same here: the carrier's group has a window to open.
        SetSelectedUnitId(sample::kCarrier);
        Form_Window* here = OpenFormationWindow(*map);
        ASSERT_NE(here, nullptr);
        EXPECT_EQ(here->GroupId(), sample::kSurfaceGroup);
        InterfaceWindowManager()->RemoveWindow(here);
        delete here;
        SetSelectedUnitId(0);
    }
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    const Rgb box = Shown(SlotOf(mapcolours::kSelectionBox));
    Captured shot;
    // The window settles into focus before the first click (a click too soon after it can be lost).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    const int boxBefore = shot.CountNear(ship.x, ship.y, 16, box);
    int boxAfter = 0;
    for (int attempt = 0; attempt < 2 && boxAfter <= boxBefore + 4; ++attempt) {
        driver.Click(ship.x, ship.y);
        for (int i = 0; i < 10 && boxAfter <= boxBefore + 4; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
            boxAfter = shot.CountNear(ship.x, ship.y, 16, box);
        }
    }
    ASSERT_GT(boxAfter, boxBefore + 4) << "the carrier is selected";
    // The Form button where the same window here has it.
    UI_WINDOW_OBJECT* form = ToolBarButton(Action_Button::kFormation);
    ASSERT_NE(form, nullptr);
    driver.Click((form->screenRegion.left + form->screenRegion.right) / 2, (form->screenRegion.top + form->screenRegion.bottom) / 2);
    // The program's first formation window: number 1.
    const std::string title = ResourceLoader::Load(FormWindowState::kTitleText) + "1";
    const ScreenDriver::Box titleBar{map->screenRegion.left + 15, map->screenRegion.top + 10, Form_Window::kWidth, 30};
    EXPECT_NE(driver.Text(titleBar, ScreenDriver::Has(title)).find(title), std::string::npos) << "a window titled " << title;
    EXPECT_TRUE(reader.SaveScreenshot(window, "formation"));
}

// The first press on a tool-bar button after the load acts: one click on the map preferences button
// opens "Map Preferences" (no second try), and Esc closes it.
TEST_F(MapSampleScreen, TheFirstToolBarPressAfterTheLoadActs)
{
    OpenHere();
    if (HasFatalFailure()) return;
    const UI_WINDOW_OBJECT* prefs = ToolBarButton(Action_Button::kMapPrefs);
    ASSERT_NE(prefs, nullptr);
    const UI_REGION at = prefs->screenRegion;
    StartGame();
    if (HasFatalFailure()) return;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    // The window settles into focus before the first click (a click too soon after it can be lost).
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    driver.Click((at.left + at.right) / 2, (at.top + at.bottom) / 2, 20, 460);
    const std::string shown = driver.Screen(ScreenDriver::Has("Map Preferences"), std::chrono::seconds(20));
    ASSERT_NE(shown.find("Map Preferences"), std::string::npos) << shown;
    EXPECT_TRUE(run->reader.SaveScreenshot(run->window, "map-preferences"));
    driver.Keys({"Escape"});
    const std::string closed = driver.Screen(ScreenDriver::Lacks("Map Preferences"), std::chrono::seconds(20));
    EXPECT_EQ(closed.find("Map Preferences"), std::string::npos) << closed;
}

// The unit status board from the Window menu: a clicked ship's rows under "Unit Status", its REPORT with
// the mount header, Blue's airfield, then the ship's group under "Group Status".
TEST_F(MapSampleScreen, TheUnitStatusBoardShowsTheClickedShipItsReportTheAirfieldAndTheGroup)
{
    OpenHere();
    if (HasFatalFailure()) return;
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    const std::string shown = ShowBoard(ship.x, ship.y, carrier->name);
    for (const char* label : {"Unit Status", "Name:", "Side:", "Course:", "Speed:", "Blue"})
        EXPECT_NE(shown.find(label), std::string::npos) << label << " in: " << shown;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/unit-status"));

    ASSERT_TRUE(ClickLabel("REPORT")) << shown;
    const std::string report = driver.Screen(ScreenDriver::Has("MOUNT NAME"), std::chrono::seconds(30));
    EXPECT_NE(report.find("MOUNT NAME"), std::string::npos) << report;
    EXPECT_NE(report.find(carrier->name + " Status Report"), std::string::npos) << report;
    EXPECT_NE(report.find("SENSOR NAME"), std::string::npos) << report;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/report"));
    driver.Keys({"Escape"});
    EXPECT_EQ(driver.Screen(ScreenDriver::Lacks("MOUNT NAME")).find("MOUNT NAME"), std::string::npos) << "Esc closes the report";

    // Blue's airfield on Jamaica (a facility, no base group): its runway and ready aircraft.
    const Unit* base = CurrentWorld()->Units().Find(sample::kBlueAirfield);
    ASSERT_NE(base, nullptr);
    const XYPoint field = ScreenOf(base->location);
    const std::string based = ShowBoard(field.x, field.y, base->name);
    for (const char* label : {"Unit Status", "Runway:", "Ready A/C:", "Land Facility"})
        EXPECT_NE(based.find(label), std::string::npos) << label << " in: " << based;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/airfield-status"));

    // The carrier again, then 9 (the map shows groups): its group under "Group Status".
    const Unit* group = CurrentWorld()->Units().Find(sample::kSurfaceGroup);
    ASSERT_NE(group, nullptr);
    std::string grouped;
    // Each try reads the board first: a 9 that went through before shows the group already.
    for (int attempt = 0; attempt < 3 && grouped.find("Group Status") == std::string::npos; ++attempt) {
        grouped = ShowBoard(ship.x, ship.y, "Group Status", 1);
        if (grouped.find("Group Status") != std::string::npos) break;
        driver.Click(map->screenRegion.left + 100, map->screenRegion.top + 10, 20, 460);
        driver.Keys({"9"});
        if (!driver.ChooseMenuItem("Window", "Unit Status")) continue;
        grouped = driver.Text(StatusBoard(), ScreenDriver::Has("Group Status"), nullptr, std::chrono::seconds(15));
    }
    EXPECT_NE(grouped.find("Group Status"), std::string::npos) << grouped;
    EXPECT_NE(grouped.find(group->name), std::string::npos) << grouped;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/group-status"));
}

// The unit status board from the Window menu on the Red boat as Blue holds it: a contact, under
// "Contact Status" with its detect time.
TEST_F(MapSampleScreen, TheUnitStatusBoardShowsTheRedBoatAsAContact)
{
    OpenHere();
    if (HasFatalFailure()) return;
    StartGame();
    if (HasFatalFailure()) return;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const XYPoint boat = ScreenOf(DegPoint(sample::kBoatStart[0], sample::kBoatStart[1]));
    const std::string contact = ShowBoard(boat.x, boat.y, "Contact Status");
    EXPECT_NE(contact.find("Contact Status"), std::string::npos) << contact;
    EXPECT_NE(contact.find("Detect Time:"), std::string::npos) << contact;
    EXPECT_TRUE(run->reader.SaveScreenshot(run->window, "unit-windows/contact-status"));
}

// The platform display from the status board's DATABASE on the carrier: "Data for Albatross platform"
// with its sheet and description; Picture shows the class picture in the "Database Picture" window
// (pixels read back); Mounts lists the carrier's gun mount. Screens in screens/platform-display/.
TEST_F(MapSampleScreen, DatabaseOnTheCarrierOpensThePlatformDisplayAndItsPicture)
{
    OpenHere();
    if (HasFatalFailure()) return;
    // The buttons where the same windows here have them.
    UI_REGION pictureButton{}, mountsButton{};
    {
        Display_Window* display = OpenPlatformDisplay(std::nullopt, 0);
        ASSERT_NE(display, nullptr);
        pictureButton = display->ButtonOf(Display_Window::kPicture)->screenRegion;
        mountsButton = display->ButtonOf(Display_Window::kMounts)->screenRegion;
        InterfaceWindowManager()->RemoveWindow(display);
        delete display;
    }
    const PcxPicture picture(GetMediaKey(annexdata::id::kCarrier, 'S'), true);
    ASSERT_EQ(picture.status, PcxPicture::kDecoded) << "the sample's carrier picture";
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    auto middle = [](const UI_REGION& r) { return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    const std::string want = "Data for Albatross platform";
    std::string shown;
    for (int attempt = 0; attempt < 4 && shown.find(want) == std::string::npos; ++attempt) {
        driver.Click(map->screenRegion.left + 100, map->screenRegion.top + 10, 20, 460);
        driver.Click(ship.x, ship.y, 20, 460);
        if (!driver.ChooseMenuItem("Window", "Unit Status")) continue;
        if (driver.Screen(ScreenDriver::Has(carrier->name), std::chrono::seconds(15)).find(carrier->name) == std::string::npos) continue;
        if (!ClickLabel("DATABASE")) continue;
        shown = driver.Screen(ScreenDriver::Has(want), std::chrono::seconds(15));
    }
    ASSERT_NE(shown.find(want), std::string::npos) << shown;
    EXPECT_NE(shown.find("Class: Albatross"), std::string::npos) << shown;
    EXPECT_NE(shown.find("A fleet carrier"), std::string::npos) << "the sample's description: " << shown;
    EXPECT_TRUE(reader.SaveScreenshot(window, "platform-display/display"));

    // Picture: the class picture in its own window, centred on the screen.
    // The window stands round the centred picture: 7 pixels in from its left, 5 above its bottom.
    const int left = (kWidth - picture.width) / 2 + 7, top = (kHeight - picture.height) / 2 + 28 - 5;
    std::string withPicture;
    // A grid over the picture; its colours seen where the window stands (the ship's as well as the sea's).
    int matching = 0, points = 0;
    std::set<int> coloursMatched;
    std::string misses;
    for (int attempt = 0; attempt < 3 && (matching * 10 < points * 9 || points == 0); ++attempt) {
        const auto [x, y] = middle(pictureButton);
        driver.Click(x, y, 20, 460);
        const ScreenDriver::Box titleBar{left - 7, top - 23, picture.width + 12, 22};
        withPicture = driver.Text(titleBar, ScreenDriver::Has("Database Picture"), nullptr, std::chrono::seconds(15));
        matching = points = 0;
        coloursMatched.clear();
        misses.clear();
        for (int py = 2; py < picture.height; py += 9)
            for (int px = 2; px < picture.width; px += 9) {
                ++points;
                Rgb seen{};
                const Rgb expected = Shown(picture.Pixel(px, py));
                auto near = [](int a, int b) { return std::abs(a - b) <= 2; };
                if (reader.Pixel(window, left + px, top + py, seen) && near(seen.r, expected.r) && near(seen.g, expected.g) &&
                    near(seen.b, expected.b)) {
                    ++matching;
                    coloursMatched.insert(picture.Pixel(px, py));
                } else if (misses.size() < 400) {
                    misses += " (" + std::to_string(px) + "," + std::to_string(py) + "): " + std::to_string(seen.r) + "," +
                              std::to_string(seen.g) + "," + std::to_string(seen.b) + " not " + std::to_string(expected.r) +
                              "," + std::to_string(expected.g) + "," + std::to_string(expected.b);
                }
            }
    }
    EXPECT_NE(withPicture.find("Database Picture"), std::string::npos) << withPicture;
    EXPECT_GE(matching * 10, points * 9) << "the class picture's pixels in the picture window:" << misses;
    EXPECT_GE(coloursMatched.size(), 2u) << "more than its background";
    EXPECT_TRUE(reader.SaveScreenshot(window, "platform-display/picture"));
    driver.Keys({"Escape"});
    const ScreenDriver::Box titleBar{left - 7, top - 23, picture.width + 12, 22};
    EXPECT_EQ(driver.Text(titleBar, ScreenDriver::Lacks("Database Picture")).find("Database Picture"), std::string::npos)
        << "Esc closes it";

    // Mounts: the carrier's gun mount and its sheet.
    std::string mounts;
    for (int attempt = 0; attempt < 3 && mounts.find(" mount") == std::string::npos; ++attempt) {
        const auto [x, y] = middle(mountsButton);
        driver.Click(x, y, 20, 460);
        mounts = driver.Screen(ScreenDriver::Has("Mount Name"), std::chrono::seconds(15));
    }
    EXPECT_NE(mounts.find("Mount Name"), std::string::npos) << mounts;
    EXPECT_NE(mounts.find(" mount"), std::string::npos) << mounts;
    EXPECT_TRUE(reader.SaveScreenshot(window, "platform-display/mounts"));
}

// In windowed play with the media widget registered, Picture shows the carrier's picture in the media
// viewer's own window, and Mounts (a content change) closes the viewer.
TEST_F(MapSampleScreen, PictureWithTheMediaWidgetShowsTheViewerAndMountsClosesIt)
{
    OpenHere();
    if (HasFatalFailure()) return;
    UI_REGION pictureButton{}, mountsButton{};
    {
        Display_Window* display = OpenPlatformDisplay(std::nullopt, 0);
        ASSERT_NE(display, nullptr);
        pictureButton = display->ButtonOf(Display_Window::kPicture)->screenRegion;
        mountsButton = display->ButtonOf(Display_Window::kMounts)->screenRegion;
        InterfaceWindowManager()->RemoveWindow(display);
        delete display;
    }
    const std::uint32_t key = GetMediaKey(annexdata::id::kCarrier, 'S');
    const PcxPicture picture(key, false);
    ASSERT_EQ(picture.status, PcxPicture::kDecoded);
    // The viewer beside the game and the widget in the folder's own registry file, which the game inherits.
    std::filesystem::create_symlink(ORVANEL_VIEWER_PROGRAM, folder.Dir() + "Zelmar");
    ::setenv("ORVANEL_COM_REGISTRY", (folder.Dir() + "com-registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", folder.Path().string().c_str(), 1);
    {
        void* lib = ::dlopen(ORVANEL_ZELMAR, RTLD_NOW);
        ASSERT_NE(lib, nullptr) << ::dlerror();
        auto reg = reinterpret_cast<std::int32_t (*)()>(::dlsym(lib, "DllRegisterServer"));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), 0);
        ::dlclose(lib);
    }
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    auto middle = [](const UI_REGION& r) { return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    const std::string want = "Data for Albatross platform";
    std::string shown;
    for (int attempt = 0; attempt < 4 && shown.find(want) == std::string::npos; ++attempt) {
        driver.Click(map->screenRegion.left + 100, map->screenRegion.top + 10, 20, 460);
        driver.Click(ship.x, ship.y, 20, 460);
        if (!driver.ChooseMenuItem("Window", "Unit Status")) continue;
        if (driver.Screen(ScreenDriver::Has(carrier->name), std::chrono::seconds(15)).find(carrier->name) == std::string::npos) continue;
        if (!ClickLabel("DATABASE")) continue;
        shown = driver.Screen(ScreenDriver::Has(want), std::chrono::seconds(15));
    }
    ASSERT_NE(shown.find(want), std::string::npos) << shown;

    const std::string viewerTitle = "Orvanel Media Viewer - S " + std::to_string(key & 0xFFFF);
    unsigned long viewer = 0;
    for (int attempt = 0; attempt < 3 && viewer == 0; ++attempt) {
        const auto [x, y] = middle(pictureButton);
        driver.Click(x, y, 20, 460);
        viewer = reader.FindWindow(viewerTitle, picture.width, picture.height, std::chrono::seconds(15));
    }
    ASSERT_NE(viewer, 0u) << "the viewer's window, shown with the carrier's picture\n" << folder.Read("stderr.txt");
    int matching = 0, points = 0;
    // The window may be mapped a moment before the viewer has drawn into it: read until it has.
    const auto paintBy = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    do {
        if (points != 0) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        matching = points = 0;
        for (int py = 2; py < picture.height; py += 9)
            for (int px = 2; px < picture.width; px += 9) {
                ++points;
                const std::size_t e = static_cast<std::size_t>(picture.Pixel(px, py)) * 4;
                const bool sixBit = picture.palette[3] == 255 || picture.palette[3] == 254;
                auto c = [&](std::size_t at) { return sixBit ? (picture.palette[at] << 2 | picture.palette[at] >> 4) & 0xFF : picture.palette[at]; };
                Rgb seen{};
                if (reader.Pixel(viewer, px, py, seen) && std::abs(seen.r - c(e)) <= 2 && std::abs(seen.g - c(e + 1)) <= 2 &&
                    std::abs(seen.b - c(e + 2)) <= 2)
                    ++matching;
            }
    } while (matching * 10 < points * 9 && std::chrono::steady_clock::now() < paintBy);
    EXPECT_GE(matching * 10, points * 9) << "the class picture's pixels in the viewer";
    EXPECT_TRUE(reader.SaveScreenshot(viewer, "platform-display/viewer"));

    // Mounts changes the content: the viewer is asked to close and its window goes.
    bool gone = false;
    for (int attempt = 0; attempt < 3 && !gone; ++attempt) {
        const auto [x, y] = middle(mountsButton);
        driver.Click(x, y, 20, 460);
        for (int i = 0; i < 50 && !gone; ++i)
            gone = reader.FindWindow(viewerTitle, picture.width, picture.height, std::chrono::milliseconds(200)) == 0;
    }
    EXPECT_TRUE(gone) << "Mounts closes the viewer";
    ::unsetenv("XDG_RUNTIME_DIR");
}

// The carrier's aircraft from the map bar's Air button: the launch window lists its entries and the
// selected one's description; Launch asks "How many?"; Continue closes the window.
TEST_F(MapSampleScreen, TheAirButtonOpensTheCarriersLaunchWindow)
{
    OpenHere();
    if (HasFatalFailure()) return;
    // The window's buttons and the bar's Air button where the same windows here have them.
    UI_REGION launchButton{}, continueButton{}, air{};
    {
        auto* carrier = dynamic_cast<Ship*>(CurrentWorld()->Units().Find(sample::kCarrier));
        ASSERT_NE(carrier, nullptr);
        auto list = std::make_unique<PlaneRecRefList>();
        for (PlaneRec* e = carrier->aircraft.First(); e; e = PlaneRecList::Next(e))
            list->Insert(std::make_unique<PlaneRecRef>(list->NextFreeId(), *e));
        ASSERT_GT(list->Count(), 0u);
        auto* here = new LaunchACWindow(std::move(list), LaunchACWindow::kLaunch);
        InterfaceWindowManager()->AddWindow(here);
        ASSERT_NE(here->ButtonOf(LaunchACWindow::kOrder), nullptr);
        launchButton = here->ButtonOf(LaunchACWindow::kOrder)->screenRegion;
        continueButton = here->ButtonOf(LaunchACWindow::kContinue)->screenRegion;
        InterfaceWindowManager()->RemoveWindow(here);
        delete here;
        for (UI_WINDOW_OBJECT* o = map->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* bar = dynamic_cast<UIW_WINDOW*>(o))
                for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b))
                    if (auto* op = dynamic_cast<Operation_Button*>(b); op && op->Type() == Operation_Button::kAircraft)
                        air = b->screenRegion;
        ASSERT_GT(air.right, air.left);
    }
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    // The unit at a point, then Air, until the launch window shows `want`. A click where symbols overlap
    // selects the next of them after the one selected: Air on one without aircraft logs "No aircraft
    // available to launch", and the point is clicked again at once.
    const std::string refusal = "No aircraft available to launch";
    const auto refusals = [&](const std::string& t) {
        int n = 0;
        for (auto at = t.find(refusal); at != std::string::npos; at = t.find(refusal, at + 1)) ++n;
        return n;
    };
    const auto openLaunch = [&](const XYPoint& at, const std::string& want) {
        std::string text;
        for (int attempt = 0; attempt < 6 && text.find(want) == std::string::npos; ++attempt) {
            const int before = refusals(driver.Screen(ScreenDriver::Has("Messages"), std::chrono::seconds(5)));
            driver.Click(at.x, at.y, 20, 460);
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            driver.Click((air.left + air.right) / 2, (air.top + air.bottom) / 2);
            text = driver.Screen([&](const std::string& t) { return t.find(want) != std::string::npos || refusals(t) > before; },
                                 std::chrono::seconds(20));
        }
        return text;
    };
    const std::string shown = openLaunch(ship, "Launch/Ready Aircraft");
    ASSERT_NE(shown.find("Launch/Ready Aircraft"), std::string::npos) << shown;
    // The selected row is drawn highlighted; its entry's description is read below it.
    EXPECT_NE(shown.find("Aircraft Information"), std::string::npos) << shown;
    EXPECT_NE(shown.find(carrier->name), std::string::npos) << shown;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/launch"));

    driver.Click((launchButton.left + launchButton.right) / 2, (launchButton.top + launchButton.bottom) / 2);
    const std::string asked = driver.Screen(ScreenDriver::Has("How many"), std::chrono::seconds(20));
    EXPECT_NE(asked.find("How many"), std::string::npos) << asked;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/launch-how-many"));
    driver.Keys({"BackSpace", "BackSpace", "BackSpace", "1", "Return"});
    const std::string counted = driver.Screen(ScreenDriver::Has("No entry selected."), std::chrono::seconds(20));
    EXPECT_NE(counted.find("No entry selected."), std::string::npos) << counted;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/launch-marked"));
    driver.Click((continueButton.left + continueButton.right) / 2, (continueButton.top + continueButton.bottom) / 2);
    const std::string after = driver.Screen(ScreenDriver::Lacks("Launch/Ready Aircraft"), std::chrono::seconds(20));
    EXPECT_EQ(after.find("Launch/Ready Aircraft"), std::string::npos) << "Continue closes the window";
    // One went up (or waits on the deck for its launch, which lists it no more): the carrier's
    // window shows the one left of the two (the other fighters fly the combat air patrol).
    const std::string left = openLaunch(ship, "Launch/Ready Aircraft");
    EXPECT_NE(left.find("1 FA-2 Falcon Air superiority"), std::string::npos) << left;
    EXPECT_EQ(left.find("2 FA-2 Falcon"), std::string::npos) << left;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/launch-after"));
    driver.Keys({"Escape"});
    const std::string shut = driver.Screen(ScreenDriver::Lacks("Launch/Ready Aircraft"), std::chrono::seconds(20));
    EXPECT_EQ(shut.find("Launch/Ready Aircraft"), std::string::npos) << shut;

    // Blue's air base on Jamaica: its parked aircraft, described as based there; Esc closes.
    const Unit* base = CurrentWorld()->Units().Find(sample::kBlueAirfield);
    ASSERT_NE(base, nullptr);
    const XYPoint field = ScreenOf(base->location);
    const std::string based = openLaunch(field, "Based at");
    EXPECT_NE(based.find("Based at " + base->name), std::string::npos) << based;
    EXPECT_NE(based.find("Strike"), std::string::npos) << based;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/launch-base"));
    driver.Keys({"Escape"});
    const std::string closed = driver.Screen(ScreenDriver::Lacks("Launch/Ready Aircraft"), std::chrono::seconds(20));
    EXPECT_EQ(closed.find("Launch/Ready Aircraft"), std::string::npos) << "Esc closes the window";
}

// Started with the overlay access code, the game draws the sample's demo overlay over the map: the
// exercise area's corners in its colour, drawn alike here; M hides it, leaving the map's own colours.
TEST_F(MapSampleScreen, TheDemoOverlayShowsWithTheAccessCodeAndMHidesIt)
{
    struct ModeScope {
        ModeScope() { Program().gisOverlayMode = true; }
        ~ModeScope() { Program().gisOverlayMode = false; }
    } mode;
    std::vector<std::string> posted;
    SetGameMessageListener([&posted](const std::string& t) { posted.push_back(t); });
    OpenHere();
    SetGameMessageListener(nullptr);
    if (HasFatalFailure()) return;
    const auto at = [&posted](const char* line) { return std::find(posted.begin(), posted.end(), line) - posted.begin(); };
    EXPECT_LT(at("Loading Interface..."), at("Setting up GIS Manager..."));
    EXPECT_LT(at("Setting up GIS Manager..."), at("Done Loading Scenario."));
    EXPECT_LT(at("Done Loading Scenario."), static_cast<long>(posted.size()));
    std::vector<XYPoint> corners;
    for (int i = 0; i < 4; ++i) {
        const XYPoint s = ScreenOf(DegPoint(sample::kExerciseArea[i][1], sample::kExerciseArea[i][0]));
        if (Inside(s.x, s.y) && Here(s.x, s.y) == SlotOf(sample::kExerciseColour)) corners.push_back(s);
    }
    ASSERT_GE(corners.size(), 3u) << "the overlay is not drawn here";
    StartGame(false, {"-Z" + std::to_string(kGisOverlayAccessCode), "-T", "Sample.scn"});
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    const Rgb area = Shown(SlotOf(sample::kExerciseColour));
    Rgb seen{};
    ASSERT_TRUE(reader.WaitForColour(window, corners[0].x, corners[0].y, area, seen, std::chrono::seconds(120)))
        << "the overlay never showed: " << seen.r << "," << seen.g << "," << seen.b << "\n" << folder.Read("stderr.txt");
    Captured shot;
    ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    for (const XYPoint& c : corners) EXPECT_TRUE(shot.Is(c.x, c.y, area)) << c.x << "," << c.y;
    EXPECT_TRUE(reader.SaveScreenshot(window, "gis-overlay"));

    // Plain keys reach the map once it is in front: a click on open sea first.
    const std::string id = std::to_string(window);
    const XYPoint sea = ScreenOf(DegPoint(13.25, -80.25));
    RunCommand({"xdotool", "mousemove", "--window", id, std::to_string(sea.x), std::to_string(sea.y)});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RunCommand({"xdotool", "mousedown", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    RunCommand({"xdotool", "mouseup", "1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    RunCommand({"xdotool", "key", "--window", id, "m"});
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
    } while (shot.Is(corners[0].x, corners[0].y, area) && Clock::now() < deadline);
    for (const XYPoint& c : corners) EXPECT_FALSE(shot.Is(c.x, c.y, area)) << c.x << "," << c.y;
    EXPECT_TRUE(reader.SaveScreenshot(window, "gis-overlay-hidden"));
}

// Mission, Create Mission: a Support mission with "Edit now" ticked and no reference point is refused
// with the staff's reason; Mission, Edit Mission opens "Edit Missions"; Cancel closes it.
TEST_F(MapSampleScreen, CreateMissionRefusesAZonedMissionWithoutPointsAndEditMissionsOpens)
{
    OpenHere();
    if (HasFatalFailure()) return;
    // Where the dialog's Support radio, "Edit now" box and Ok button and the editor's Cancel stand: the
    // same windows here on a display of the program's size.
    UI_REGION support{}, editNow{}, ok{}, cancel{};
    {
        OpenCreateMissionDialog();
        Dialog_Window* dialog = nullptr;
        for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o && !dialog; o = UIW_WINDOW::Next(o))
            dialog = dynamic_cast<Dialog_Window*>(o);
        ASSERT_NE(dialog, nullptr);
        int radios = 0, checks = 0;
        for (const Dialog_Window::Control& c : dialog->Controls()) {
            if (c.tag == kTagRadio && radios++ == 9) support = c.object->screenRegion;
            if (c.tag == kTagCheck && checks++ == 0) editNow = c.object->screenRegion;
            if (c.tag == kTagAccept) ok = c.object->screenRegion;
        }
        CloseFrontDialogWindow(false);
        OpenEditMissionWindow(0);
        EditMissionWindow* edit = FindEditMissionWindow();
        ASSERT_NE(edit, nullptr);
        for (UI_WINDOW_OBJECT* o = edit->First(); o; o = UIW_WINDOW::Next(o))
            if (auto* b = dynamic_cast<UIW_BUTTON*>(o); b && b->value == EditMissionWindow::kCancel) cancel = b->screenRegion;
        edit->Press(EditMissionWindow::kCancel);
        RunUserEvents();
        ASSERT_GT(support.right, support.left);
        ASSERT_GT(editNow.right, editNow.left);
        ASSERT_GT(ok.right, ok.left);
        ASSERT_GT(cancel.right, cancel.left);
    }
    std::unique_ptr<XvfbServer> server = std::make_unique<XvfbServer>();
    ProgramRun game(folder.Dir(), {"-T", "Sample.scn"});
    ASSERT_GT(game.Pid(), 0);
    XWindowReader reader;
    ASSERT_TRUE(reader.Connected());
    const unsigned long window = reader.FindWindow(kTitle, kWidth, kHeight, std::chrono::seconds(120));
    ASSERT_NE(window, 0u);
    ScreenDriver driver(reader, window, kWidth, kHeight);
    const XYPoint sea = ScreenOf(DegPoint(13.25, -80.25));
    Rgb seen{};
    ASSERT_TRUE(reader.WaitForColour(window, sea.x, sea.y, Shown(SlotOf(kSea)), seen, std::chrono::seconds(120)))
        << folder.Read("stderr.txt");
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));

    std::string dialog;
    for (int attempt = 0; attempt < 3 && dialog.find("Operation:") == std::string::npos; ++attempt) {
        // The pull-down opens with its first item, "Create Mission", highlighted: Return chooses it.
        const std::vector<TextLine> bar = driver.Lines(driver.Bar(), ScreenDriver::Has("Mission"));
        const auto title = ScreenDriver::Find(bar, "Mission");
        ASSERT_GE(title.first, 0);
        const std::string menu = driver.OpenPullDown(title.first + 4, MissionMenuShows);
        if (!MenuReadWhole(driver, menu)) continue;
        driver.Keys({"Return"});
        dialog = driver.Screen(ScreenDriver::Has("Operation:"), std::chrono::seconds(20));
    }
    ASSERT_NE(dialog.find("Operation:"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Ship Strike"), std::string::npos) << dialog;
    EXPECT_NE(dialog.find("Weapons Free"), std::string::npos) << dialog;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/create-mission"));
    const auto middle = [](const UI_REGION& r) { return std::pair{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
    driver.Click(support.left + 6, middle(support).second);
    driver.Click(editNow.left + 6, middle(editNow).second);
    driver.Click(middle(ok).first, middle(ok).second);

    // A Support mission is a zoned one: with no reference point chosen it is refused, and the staff
    // says why; Edit Mission on the menu then opens the (unchanged) mission list.
    const std::string refused = driver.Screen(ScreenDriver::Has("reference point"), std::chrono::seconds(30));
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/create-mission-refused"));
    EXPECT_NE(refused.find("requires at least 1"), std::string::npos) << refused;
    // Continue closes the staff's alerts (the refusal and the missing points), front first.
    // A click can be lost while the window is busy: each alert's button is clicked until none is left.
    std::string shown;
    for (int click = 0; click < 10; ++click) {
        std::vector<TextLine> lines;
        shown = driver.Text(driver.Whole(), ScreenDriver::Has(""), &lines);
        const auto [x, y] = ScreenDriver::Find(lines, "Continue");
        if (x < 0) break;
        driver.Click(x + 8, y);
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    }
    ASSERT_EQ(shown.find("Continue"), std::string::npos) << shown;
    std::string edit;
    // The window is known by its "Unassigned Units" caption: a stray caret has been seen drawn inside
    // "Assigned Units" under load.
    for (int attempt = 0; attempt < 3 && edit.find("Unassigned Units") == std::string::npos; ++attempt) {
        // Edit Mission is the item under the highlighted Create Mission.
        const std::vector<TextLine> bar = driver.Lines(driver.Bar(), ScreenDriver::Has("Mission"));
        const auto title = ScreenDriver::Find(bar, "Mission");
        ASSERT_GE(title.first, 0);
        const std::string menu = driver.OpenPullDown(title.first + 4, MissionMenuShows);
        if (!MenuReadWhole(driver, menu)) continue;
        driver.Keys({"Down", "Return"});
        edit = driver.Text(driver.Whole(), ScreenDriver::Has("Unassigned Units"), nullptr, std::chrono::seconds(20));
    }
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/edit-missions"));
    ASSERT_NE(edit.find("Edit Missions"), std::string::npos) << edit;
    EXPECT_NE(edit.find("Unassigned Units"), std::string::npos) << edit;
    EXPECT_NE(edit.find("Radar Int"), std::string::npos) << edit;
    driver.Click(middle(cancel).first, middle(cancel).second);
    const std::string after = driver.Screen(ScreenDriver::Lacks("Unassigned Units"), std::chrono::seconds(20));
    EXPECT_EQ(after.find("Unassigned Units"), std::string::npos) << "Cancel closes the window";
}

// The carrier clicked, then the main map's Attack button: the button stays down while the game waits
// for the target's click; Esc gives the pick up and the button shows as before.
TEST_F(MapSampleScreen, EscLetsTheAttackButtonUpAndCancelsItsPick)
{
    OpenHere();
    if (HasFatalFailure()) return;
    UI_REGION attack{};
    for (UI_WINDOW_OBJECT* o = map->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* bar = dynamic_cast<UIW_TOOL_BAR*>(o))
            for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b))
                if (auto* op = dynamic_cast<Operation_Button*>(b); op && op->Type() == Operation_Button::kAttack) attack = b->screenRegion;
    ASSERT_GT(attack.right, attack.left);
    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Captured shot;
    auto face = [&] {
        std::vector<Rgb> pixels;
        EXPECT_TRUE(reader.Capture(run->window, shot.width, shot.height, shot.pixels));
        for (int y = attack.top; y <= attack.bottom; ++y)
            for (int x = attack.left; x <= attack.right; ++x) pixels.push_back(shot.At(x, y));
        return pixels;
    };
    auto same = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
        return true;
    };
    const std::vector<Rgb> up = face();
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    bool down = false;
    // A click too soon after the focus can be lost: the pair once more while the button shows up.
    for (int attempt = 0; attempt < 3 && !down; ++attempt) {
        driver.Click(ship.x, ship.y, 20, 460);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        driver.Click((attack.left + attack.right) / 2, (attack.top + attack.bottom) / 2, 20, 460);
        for (int i = 0; i < 10 && !down; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            down = !same(face(), up);
        }
    }
    ASSERT_TRUE(down) << "the Attack button is down";
    EXPECT_TRUE(reader.SaveScreenshot(run->window, "map-attack-pick"));
    bool released = false;
    for (int attempt = 0; attempt < 2 && !released; ++attempt) {
        driver.Keys({"Escape"});
        for (int i = 0; i < 10 && !released; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            released = same(face(), up);
        }
    }
    EXPECT_TRUE(released) << "Esc lets the button up";
}

// The carrier's formation window zoomed out, its Sector button, then two clicks in it far enough apart:
// each moves a corner of the sector the window draws; the button's second press offers the carrier's
// patrol kinds.
TEST_F(MapSampleScreen, ClicksInTheFormationWindowDrawTheCarriersPatrolSector)
{
    OpenHere();
    if (HasFatalFailure()) return;
    UI_REGION formButton{}, sectorButton{}, zoomOut{}, formArea{};
    XYPoint east, west;
    int zoomSteps = 0;
    {
        if (UI_WINDOW_OBJECT* b = ToolBarButton(Action_Button::kFormation)) formButton = b->screenRegion;
        SetSelectedUnitId(sample::kCarrier);
        Form_Window* here = OpenFormationWindow(*map);
        ASSERT_NE(here, nullptr);
        ASSERT_TRUE(here->ClientArea(formArea));
        std::vector<UI_REGION> zooms;
        const std::function<void(UIW_WINDOW*)> find = [&](UIW_WINDOW* w) {
            for (UI_WINDOW_OBJECT* b = w->First(); b; b = UIW_WINDOW::Next(b)) {
                if (auto* op = dynamic_cast<Operation_Button*>(b); op && op->Type() == Operation_Button::kPatrolSector) sectorButton = b->screenRegion;
                else if (dynamic_cast<Zoom_Button*>(b)) zooms.push_back(b->screenRegion);
                else if (auto* inner = dynamic_cast<UIW_WINDOW*>(b)) find(inner);
            }
        };
        find(here);
        ASSERT_EQ(zooms.size(), 2u) << "in, then out";
        zoomOut = zooms[1];
        // Zoomed out until corners near two opposite edges of the window lie a patrol sector apart.
        east = {formArea.right - 30, formArea.top + 30};
        west = {formArea.left + 30, formArea.bottom - 30};
        const auto apart = [&] {
            XYPoint a, b;
            here->ScreenToWorld(a, east.x, east.y);
            here->ScreenToWorld(b, west.x, west.y);
            LatLonPoint ea, wb;
            CurrentMap()->Projection()->XY_to_LatLon(a, ea);
            CurrentMap()->Projection()->XY_to_LatLon(b, wb);
            return SectorBigEnough(ea, wb);
        };
        for (; zoomSteps < 10 && !apart(); ++zoomSteps) ZoomMapWindow(*here, false);
        ASSERT_TRUE(apart()) << "the window zooms out far enough";
        {
            // The same here: the clicks draw a sector the carrier may patrol.
            Operation_Button* sector = nullptr;
            const std::function<void(UIW_WINDOW*)> button = [&](UIW_WINDOW* w) {
                for (UI_WINDOW_OBJECT* b = w->First(); b; b = UIW_WINDOW::Next(b)) {
                    if (auto* op = dynamic_cast<Operation_Button*>(b); op && op->Type() == Operation_Button::kPatrolSector) sector = op;
                    else if (auto* inner = dynamic_cast<UIW_WINDOW*>(b)) button(inner);
                }
            };
            button(here);
            ASSERT_NE(sector, nullptr);
            sector->Act();
            for (const XYPoint& p : {east, west})
                for (const int raw : {0x1100, 0x1000}) {
                    UI_EVENT e(UIEventCode::Mouse, raw);
                    e.position = {p.x, p.y};
                    here->HandleEvent(e);
                }
            sector->Act();
            EXPECT_TRUE(HasDrawnSector());
            EXPECT_NE(OpenDialog(), nullptr) << "the patrol choice";
            while (OpenDialog()) CancelOpenDialog();
        }
        InterfaceWindowManager()->RemoveWindow(here);
        delete here;
        SetSelectedUnitId(0);
    }
    ASSERT_GT(formButton.right, formButton.left);
    ASSERT_GT(sectorButton.right, sectorButton.left);
    std::string caption = ResourceLoader::Load(patroltypes::kCaptionText);
    if (caption.empty()) caption = "Select Patrol Type";

    StartGame();
    if (HasFatalFailure()) return;
    XWindowReader& reader = run->reader;
    const unsigned long window = run->window;
    ScreenDriver& driver = *run->driver;
    driver.Focus();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Captured shot;
    const auto pixelsOf = [&](const UI_REGION& r) {
        std::vector<Rgb> pixels;
        EXPECT_TRUE(reader.Capture(window, shot.width, shot.height, shot.pixels));
        for (int y = r.top; y <= r.bottom; ++y)
            for (int x = r.left; x <= r.right; ++x) pixels.push_back(shot.At(x, y));
        return pixels;
    };
    const auto same = [](const std::vector<Rgb>& a, const std::vector<Rgb>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b) return false;
        return true;
    };
    // Clicks at (x, y) until the region differs from what it showed before; a lost click is tried
    // again after about six seconds, three times at most.
    const auto clickUntilChanged = [&](int x, int y, const UI_REGION& r) {
        const std::vector<Rgb> before = pixelsOf(r);
        for (int attempt = 0; attempt < 3; ++attempt) {
            driver.Click(x, y, 20, 460);
            for (int i = 0; i < 15; ++i) {
                if (!same(pixelsOf(r), before)) return true;
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
            }
        }
        return false;
    };
    const Unit* carrier = CurrentWorld()->Units().Find(sample::kCarrier);
    ASSERT_NE(carrier, nullptr);
    const XYPoint ship = ScreenOf(carrier->location);
    const std::string title = ResourceLoader::Load(FormWindowState::kTitleText) + "1";
    const ScreenDriver::Box titleBar{map->screenRegion.left + 15, map->screenRegion.top + 10, Form_Window::kWidth, 30};
    std::string opened;
    for (int attempt = 0; attempt < 3 && opened.find(title) == std::string::npos; ++attempt) {
        driver.Click(ship.x, ship.y, 20, 460);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        driver.Click((formButton.left + formButton.right) / 2, (formButton.top + formButton.bottom) / 2, 20, 460);
        opened = driver.Text(titleBar, ScreenDriver::Has(title), nullptr, std::chrono::seconds(15));
    }
    ASSERT_NE(opened.find(title), std::string::npos) << "the carrier's formation window";
    for (int step = 0; step < zoomSteps; ++step)
        ASSERT_TRUE(clickUntilChanged((zoomOut.left + zoomOut.right) / 2, (zoomOut.top + zoomOut.bottom) / 2, formArea)) << "zoom step " << step;
    ASSERT_TRUE(clickUntilChanged((sectorButton.left + sectorButton.right) / 2, (sectorButton.top + sectorButton.bottom) / 2, sectorButton))
        << "the Sector button goes down";
    // Each corner clicked moves the sector the window draws.
    for (const XYPoint& corner : {east, west})
        ASSERT_TRUE(clickUntilChanged(corner.x, corner.y, formArea)) << "a corner at " << corner.x << "," << corner.y;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/sector-drawn"));
    std::string offered;
    for (int attempt = 0; attempt < 2 && offered.find(caption) == std::string::npos; ++attempt) {
        driver.Click((sectorButton.left + sectorButton.right) / 2, (sectorButton.top + sectorButton.bottom) / 2, 20, 460);
        offered = driver.Screen(ScreenDriver::Has(caption), std::chrono::seconds(15));
    }
    EXPECT_NE(offered.find(caption), std::string::npos) << offered;
    EXPECT_TRUE(reader.SaveScreenshot(window, "unit-windows/sector-patrol-choice"));
}

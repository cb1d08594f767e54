// The scenario editor's map keys and clicks on a real X window under Xvfb, typed and clicked with
// xdotool on the main map over the fixture's forces: grey Insert and a click at sea ask for the new
// unit's kind; grey Delete and a click on a submarine delete it. Writes screens/scenario-editor/
// unit-type.png and unit-deleted.png.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../../uikit/ScreenEnvironment.h"
#include "Arena/Arena.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/GameSettings.h"
#include "Map/Map.h"
#include "Map/Zoom_Window.h"
#include "editor/scenario/EditorMapCommands.h"
#include "common/DialogSpec.h"
#include "Arena/EditorBuild.h"
#include "Map/MapDraw.h"
#include "gameui/DialogWindow.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/SideSelection.h"
#include "gameui/UserEventQueue.h"
#include "scenario/SideManager.h"
#include "support/AnnexTestData.h"
#include "support/ScenarioFixtureTest.h"
#include "uikit/InputSource.h"
#include "uikit/UIWindowManager.h"

namespace {
using namespace fixture;

// Gives each test its own scenario file with forces, loaded into a world, and a real window with
// the main map in it. A failed ASSERT in SetUp makes Google Test skip the test body but still run
// TearDown, which is why TearDown uses neither `map` nor `window`: both may still be unset.
class EditorMapScreen : public ScenarioFileTest {
protected:
    void RegisterUnits() override
    {
        testunit::RegisterTestUnits();
        RegisterVesselClasses();
    }
    void SetUp() override
    {
        // The annex tables are filled before the base SetUp and before the scenario is written and
        // loaded, so they are in place for whatever reads them on the way. TearDown resets them
        // last, once the base is done.
        annexdata::FillFixtureAnnexes();
        annexdata::AddSampleFixtureRecords();
        ScenarioFileTest::SetUp();
        ScenarioFixtureOptions options;
        options.name = "Forces";
        options.withForces = true;
        const std::string forces = WriteFixtureScenario(dir.Dir(), options);
        ASSERT_FALSE(forces.empty());
        ASSERT_TRUE(LoadScenarioFile(forces));
        ASSERT_TRUE(ScreenEnvironment::library);
        ASSERT_TRUE(reader.Connected());
        ASSERT_TRUE(CreateDisplayAndDevices(*ScreenEnvironment::library, input, InterfaceSettings{}).displayReady);
        // A result of 0 means that no window was found. The number is also kept as decimal text,
        // the form xdotool takes after --window.
        window = reader.FindWindow(kProgramWindowTitle, 640, 480, kScreenPatience);
        ASSERT_NE(window, 0u);
        id = std::to_string(window);
        UseEditorMapCommands();
        SetShowAllView(true);
        CurrentWorld()->Sides().SetCurrentSide(kBlue);
        map = new Zoom_Window(0, 7, 0, 22, 640, 458, true, 0);
        // The fit needs the world rectangle, so that is set first. With the whole map in view, a
        // position within its boundary has a pixel to click, which ScreenOf depends on.
        map->SetWorldRect(CurrentMap()->XYBoundary());
        map->FitWindowToWorld();
        InterfaceWindowManager()->AddWindow(map);
        // No command is armed at the start, so a later change of mode must come from the key.
        SetMapCommandMode(0);
    }
    void TearDown() override
    {
        // Dialogs are cancelled until none is left, and the queued user events run while the
        // interface still exists. The mode and the two click hooks do not belong to the fixture
        // object and would carry over into the next test if they were not reset here.
        while (CancelOpenDialog()) {}
        RunUserEvents();
        SetMapCommandMode(0);
        Map_Window::UseEditorClicks({});
        Map_Window::UsePlaceUnitClick(nullptr);
        DestroyInterface();
        ResetGameSettings();
        ScenarioFileTest::TearDown();
        annexdata::ResetAnnexes();
    }
    // Projects the position onto the map's plane, then onto pixels of the window; the result
    // serves xdotool and the pixel reader alike. Mind the argument order: ToMapXY takes its output
    // last, WorldToScreen takes it first.
    void ScreenOf(const LatLonPoint& p, int& x, int& y) const
    {
        XYPoint world, screen;
        CurrentMap()->ToMapXY(p, world);
        map->WorldToScreen(screen, world);
        x = screen.x, y = screen.y;
    }
    /// The key with the pointer over the map, then a click at the position; true once `done` holds.
    bool KeyThenClick(const char* key, const LatLonPoint& at, const std::function<bool()>& armed,
                      const std::function<bool()>& done)
    {
        int x = 0, y = 0;
        ScreenOf(at, x, y);
        const std::string sx = std::to_string(x), sy = std::to_string(y);
        // Key and click go out as two batches because the click may follow only once `armed`
        // holds; sent earlier, it would reach the map with no command waiting. If the key has no
        // effect, no click is sent.
        if (!DriveWithXdotool(id, {{"mousemove", "--window", id, sx, sy}, {"key", "--window", id, key}}, armed))
            return false;
        return DriveWithXdotool(id, {{"mousemove", "--window", id, sx, sy}, {"mousedown", "1"}, {"mouseup", "1"},
                                     {"mousemove", "--window", id, "630", "470"}}, done);
    }
    // Keeps the main loop turning for 400 ms so that pending redraws reach the window, then reads
    // the full 640 by 480 area with runs of spaces made one.
    std::string Shown()
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        PumpMainLoop([&] { return std::chrono::steady_clock::now() > until; });
        return std::regex_replace(JoinedText(reader.ReadText(window, 0, 0, 640, 480)), std::regex(" +"), " ");
    }

    XWindowReader reader;
    AllegroInputSource input;
    unsigned long window = 0;
    std::string id;
    Zoom_Window* map = nullptr;
};

TEST_F(EditorMapScreen, InsertAndAClickAtSeaAskForTheKindDeleteAndAClickRemoveTheUnit)
{
    const Unit* ship = FindUnit(kShip);
    ASSERT_NE(ship, nullptr);
    // One degree is 60 * 4096 = 245760 units, so this point lies a quarter of a degree, 61440
    // units, south and west of the ship.
    const LatLonPoint sea{ship->location.latitude - 60 * 4096 / 4, ship->location.longitude - 60 * 4096 / 4};
    ASSERT_TRUE(KeyThenClick("Insert", sea, [] { return MapCommandMode() == editormode::kPlaceUnit; },
                             [] { return OpenDialog() != nullptr; }));
    // The click has used the command up: one key press serves one click.
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(OpenDialog()->title, "Select Unit Type");
    const std::string kinds = Shown();
    EXPECT_NE(kinds.find("Select Unit Type"), std::string::npos) << kinds;
    // The entries (blue on the list's grey buttons) do not read back; the picture shows the sea's three.
    EXPECT_NE(kinds.find("Choose one"), std::string::npos) << kinds;
    EXPECT_EQ(OpenDialog()->lists.at(0).size(), 3u);
    EXPECT_TRUE(reader.SaveScreenshot(window, "scenario-editor/unit-type"));
    while (CancelOpenDialog()) {}
    RunUserEvents();

    // The position is copied out now, because the unit it belongs to is gone once the click has
    // worked.
    const LatLonPoint sub = FindUnit(kDieselSub)->location;
    ASSERT_TRUE(KeyThenClick("Delete", sub, [] { return MapCommandMode() == editormode::kDeleteUnit; },
                             [] { return FindUnit(kDieselSub) == nullptr; }));
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_NE(FindUnit(kShip), nullptr);
    // Called only for its wait, so that the picture shows the map redrawn without the submarine.
    Shown();
    EXPECT_TRUE(reader.SaveScreenshot(window, "scenario-editor/unit-deleted"));
}

// A box dragged on the editor's map stays there, drawn, as the marked rectangle area conditions take.
TEST_F(EditorMapScreen, ABoxDraggedOnTheMapStaysMarked)
{
    EditorBuildScope editor;
    // The marked rectangle is shared state. It is emptied first so that the wait on
    // HasMarkedRectangle is met by this drag alone, and emptied again at the end for the tests
    // that follow.
    MarkedRectangle() = Q7Rect(0, 0, 0, 0);
    const int ax = 200, ay = 120, bx = 420, by = 300;
    // The button stays down through a point on the way, (300, 200), and is released at (420, 300),
    // so the map sees movement during the drag and not just a jump.
    ASSERT_TRUE(DriveWithXdotool(id, {{"mousemove", "--window", id, std::to_string(ax), std::to_string(ay)}, {"mousedown", "1"},
                                      {"mousemove", "--window", id, "300", "200"},
                                      {"mousemove", "--window", id, std::to_string(bx), std::to_string(by)}, {"mouseup", "1"},
                                      {"mousemove", "--window", id, "630", "470"}},
                                 [] { return HasMarkedRectangle(); }));
    map->MapUpdate_Window(map->screenRegion, true);
    Shown();
    // The stored corners are positions, not pixels, so they are projected back and compared with
    // the drag. Rounding on the way there and back accounts for the tolerance of 2 pixels.
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    ScreenOf(MarkedRectangle().corner1, x1, y1);
    ScreenOf(MarkedRectangle().corner2, x2, y2);
    EXPECT_NEAR(x1, ax, 2);
    EXPECT_NEAR(y2, by, 2);
    // Samples the middle of the top edge, about (310, 120), and a point 6 pixels below it, about
    // (310, 126). Different colours mean that a line was drawn there.
    Rgb edge{}, inside{};
    ASSERT_TRUE(reader.Pixel(window, (x1 + x2) / 2, y1, edge));
    ASSERT_TRUE(reader.Pixel(window, (x1 + x2) / 2, y1 + 6, inside));
    EXPECT_FALSE(edge.r == inside.r && edge.g == inside.g && edge.b == inside.b) << "the rectangle's top edge is drawn";
    EXPECT_TRUE(reader.SaveScreenshot(window, "scenario-editor/marked-area"));
    MarkedRectangle() = Q7Rect(0, 0, 0, 0);
}

}  // namespace

// The map window on the memory display: conversions and fits, which part a redraw paints, the throttle,
// resizing against the map boundary, unit symbols with their colours, strokes and marks, the edited path,
// markers and range rings, and the nuclear rings' timing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Arena/Entities/Unit.h"
#include "Event/DeleteUnitEvent.h"
#include "Map/MapDraw.h"
#include "Map/Threat_Poly.h"
#include "Arena/Components/Weapon.h"
#include "Math/NavMath.h"
#include "gameui/Game2UI.h"
#include "gameui/Game2UIQueries.h"
#include "gameui/Game2UISearches.h"
#include "sensors/Contact.h"
#include "sensors/SensorKinds.h"
#include "sensors/SonarData.h"
#include "Arena/Entities/UnitDisplayRanges.h"
#include "gameui/GameErrors.h"
#include "gameui/GameWindows.h"
#include "gameui/GameErrors.h"
#include "gameui/MenuBar.h"
#include "uikit/UIMenu.h"
#include "scenario/ReferencePoint.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/ThreatManager.h"
#include "Map/Map_Window.h"
#include "Map/NukeDisplayManager.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "common/ResourceLoader.h"
#include "gameui/SideSelection.h"
#include "gameui/SymbolSets.h"
#include "navigation/PathPoint.h"
#include "MapWindowFixture.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

namespace {
// Records the kit events a window is sent.
class RecordingMap : public Map_Window {
public:
    using Map_Window::Map_Window;
    // The type is recorded before the base class runs, so an event that the base handler sends to
    // this window in turn lands later in codes. Searches for one code after another depend on that
    // order.
    int HandleEvent(UI_EVENT& event) override {
        codes.push_back(static_cast<int>(event.type));
        return Map_Window::HandleEvent(event);
    }
    // Event types as plain integers in order of arrival. Nothing empties the list by itself, so a
    // test clears it just before the step whose events it wants to judge.
    std::vector<int> codes;
};

class MapWindowTest : public MapWindowFixture {
protected:
    MapWindowTest() : MapWindowFixture("mapwin") {}
    // An ASSERT that fails in the base SetUp returns from that function only, so this one would go
    // on and use a session or map that may not exist. The check on HasFatalFailure stops it there.
    void SetUp() override {
        MapWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        world = session->map->XYBoundary();
        // Show gives the window the whole map as its world and then fits its shape, so the region
        // it ends up with can differ from these numbers. Tests take their pixel positions from
        // Client() for that reason.
        window = Show(new RecordingMap(0, 22, 640, 458, true, 7, 0, 0));
    }
    // The selection, the command mode and the edited path are reached through free functions and
    // are not part of the session that the base class drops. Left set, they would carry over into
    // the next test of the same process.
    void TearDown() override {
        MapWindowFixture::TearDown();
        SetSelectedUnitId(0);
        SetSelectedUnitIds({});
        SetMapCommandMode(0);
        DeleteEditedPath();
    }
    // Reads the back buffer. The fixture fills colour table entry i with the value i, so a pixel's
    // value is the number of the map colour it was drawn in, and the checks can compare with entry
    // numbers directly.
    int Pixel(int x, int y) { return library.GetPixel(Back(), x, y); }
    // Plants a marker value straight in the back buffer. If it is still there after a redraw, that
    // spot was not painted; if it reads 0, the background went over it.
    void Put(int x, int y, int v) { library.PutPixel(Back(), x, y, v); }
    // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
    // returns one. When the window has no client area the caller gets a region of zeros along with
    // the failure.
    UI_REGION Client() {
        UI_REGION c{};
        EXPECT_TRUE(window->ClientArea(c));
        return c;
    }
    // Makes the window the one being drawn, as a redraw leaves it, so the drawing calls can be made alone.
    void Redraw() { window->MapUpdate_Window(window->screenRegion, true); }

    // The map's boundary as it was at SetUp. A test that loads another map has to use the same
    // box, or this value and the window's world rectangle no longer belong to it.
    XYRect world;
    RecordingMap* window = nullptr;
};
}  // namespace

// Runs without the fixture: the conversions need neither a display nor a session, just a world
// rectangle and a window region. The world is 1,000,000 units wide and 500,000 high, with corner1
// at the top left and corner2 at the bottom right.
TEST(MapWindowScale, ScreenAndWorldConvertBothWaysAndFitsFollowTheLimitingSide) {
    Map_Window w(0, 0, 400, 400, false, 7, 0, 0);
    w.SetWorldRect(XYRect(0, 500000, 1000000, 0));
    UI_REGION wide{0, 0, 400, 400};
    w.FitRectToWorld(wide);  // 2500 units a pixel across, 1250 down: the width limits
    EXPECT_EQ(wide.right, 400);
    EXPECT_EQ(wide.bottom, 200);
    // 800 pixels by 100, placed off the origin to show that the fit keeps the left and top edges.
    // At 5000 units a pixel the width becomes 1,000,000 / 5000 = 200, so the right edge goes to
    // 210.
    UI_REGION tall{10, 10, 810, 110};
    w.FitRectToWorld(tall);  // 1250 across, 5000 down: the height limits
    EXPECT_EQ(tall.bottom, 110);
    EXPECT_EQ(tall.right, 10 + 1000000 / 5000);
    w.UpdateScale();
    // The bottom left corner, a point in the interior and a point one unit inside the bottom right
    // corner. Screen positions are whole pixels, so a round trip can come back up to a pixel's
    // worth of units away.
    for (const XYPoint& p : {XYPoint(0, 0), XYPoint(123457, 345679), XYPoint(999999, 1)}) {
        XYPoint s, back;
        w.WorldToScreen(s, p);
        w.ScreenToWorld(back, s.x, s.y);
        EXPECT_LE(std::abs(back.x - p.x), 5000) << p.x;  // one pixel is 5000 units here
        EXPECT_LE(std::abs(back.y - p.y), 5000) << p.y;
    }
    // A window with no height divides by nothing.
    UI_REGION flat{0, 0, 100, 0};
    w.FitRectToWorld(flat);
    EXPECT_EQ(flat.bottom, 0);
}

TEST_F(MapWindowTest, RedrawPaintsTheRequestOrTheWholeClientAreaAndWaitsWhileTheClockRuns) {
    const UI_REGION c = Client();
    // Two spots, each five pixels in from opposite corners of the client area, so that a small
    // request can cover the first and leave the second alone.
    const int inX = c.left + 5, inY = c.top + 5, farX = c.right - 5, farY = c.bottom - 5;
    Put(inX, inY, 99);
    Put(farX, farY, 99);
    window->MapUpdate_Window(UI_REGION{inX - 1, inY - 1, inX + 1, inY + 1}, true);
    EXPECT_EQ(Pixel(inX, inY), 0);
    EXPECT_EQ(Pixel(farX, farY), 99);  // outside the request
    // Both regions have to paint the whole client area: the window's own region, and one whose
    // right edge (0) lies left of its left edge (5), which counts as no particular request.
    for (UI_REGION whole : {window->screenRegion, UI_REGION{5, 5, 0, 9}}) {
        Put(farX, farY, 99);
        window->MapUpdate_Window(whole, true);
        EXPECT_EQ(Pixel(farX, farY), 0);
    }
    // 14 game seconds after a draw a running game skips an unforced redraw; a stopped one does not.
    session->arena->SetGameTime(100);
    // This forced redraw sets the time of the last draw to game second 100, from which the 14
    // seconds below are measured.
    Redraw();
    session->arena->SetGameTime(114);
    // The clock state is shared by the whole process; the base class resets it in SetUp and
    // TearDown.
    TimeCompression().stopped = 0;
    Put(farX, farY, 99);
    // The window's own Redraw is the unforced one, unlike the helper of the same name, which
    // passes true. The marker put down just before shows whether it painted.
    window->Redraw();
    EXPECT_EQ(Pixel(farX, farY), 99);
    TimeCompression().stopped = 1;
    window->Redraw();
    EXPECT_EQ(Pixel(farX, farY), 0);
    // Outside a redraw the pen draws nothing.
    EXPECT_EQ(MainMapPen(), nullptr);
}

// A redraw of part of the window draws each coastline as the whole redraw does: a tile wholly inside the
// window keeps the window's detail level although it straddles the part's edge (drawn with all its
// points there, its line stood a pixel or more aside of the one around it).
TEST_F(MapWindowTest, APartialRedrawDrawsTheCoastAsTheWholeRedrawDoes) {
    // A coast with a point that the whole map's level leaves out, between two it keeps.
    MapTestData d(20, 0, 10, 20);
    // With the three middle points lowered to level 1 the ends alone keep the level given here. At
    // the whole map's detail the line then runs straight along latitude 15.2, and the peak at 15.9
    // stays 0.7 degrees clear of it.
    TileOutline coast = MapTestData::Outline({{15.2, 4.2}, {15.5, 4.4}, {15.9, 4.5}, {15.5, 4.6}, {15.2, 4.8}}, 5);
    coast[1].level = coast[2].level = coast[3].level = 1;
    // A tile is named by its north-west corner, so (16, 4) covers latitude 15 to 16 and longitude
    // 4 to 5, where all five points lie.
    d.Add(MapKind::Coast, 16, 4, coast);
    // The new map has the same box as the fixture's, so the world rectangle the window already
    // holds stays right and no new fit is needed.
    session->map = std::make_unique<Map>();
    ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
    Redraw();
    XYPoint peak, s;
    session->map->ToMapXY(DegPoint(15.9, 4.5), peak);
    window->WorldToScreen(s, peak);
    const UI_REGION c = Client();
    // The peak must be well away from the client edges. Otherwise the part around it could be cut
    // off, and the two redraws would be compared over fewer pixels than meant.
    ASSERT_TRUE(s.x > c.left + 20 && s.x < c.right - 20 && s.y > c.top + 20 && s.y < c.bottom - 20);
    // Around the left-out point, the tile reaching past the part on every side but the top.
    const UI_REGION part{s.x - 6, s.y - 6, s.x + 6, s.y + 6};
    // The part is 13 by 13 pixels, stored row by row. The comparison after the partial redraw
    // walks rows and columns in the same order, so its running index i meets the same pixel.
    std::vector<int> whole;
    for (int y = part.top; y <= part.bottom; ++y)
        for (int x = part.left; x <= part.right; ++x) whole.push_back(Pixel(x, y));
    EXPECT_EQ(std::count(whole.begin(), whole.end(), 1), 0) << "the whole map's level leaves the peak out";
    window->MapUpdate_Window(part, true);
    int differ = 0;
    for (int y = part.top, i = 0; y <= part.bottom; ++y)
        for (int x = part.left; x <= part.right; ++x, ++i) differ += Pixel(x, y) != whole[static_cast<std::size_t>(i)];
    EXPECT_EQ(differ, 0) << "pixels the partial redraw drew otherwise";
    // Guards the premise. If the whole map were shown at level 1 the peak would be drawn in both
    // redraws, and equal pixels would say nothing about the level used for the part.
    EXPECT_GT(Map::DetailLevel(window->WorldUnitsPerPixel()), 1) << "the whole map leaves level-1 points out";
}

TEST_F(MapWindowTest, ResizePastTheBoundaryMovesTheEdgeBackAndAMoveKeepsTheWorld) {
    Redraw();
    const UI_REGION before = window->screenRegion;
    const XYRect w0 = window->WorldRect();
    // Both edges shift by the same 30 pixels, so the size is unchanged and ApplyResize has to
    // treat it as a move: the window shows the same piece of world at another place.
    window->screenRegion.left += 30;
    window->screenRegion.right += 30;
    window->ApplyResize();
    EXPECT_EQ(window->WorldRect(), w0);
    // Wider by 60 pixels to the right: past the boundary, so the edge comes back.
    window->codes.clear();
    // Only the right edge moves this time. The window showed the whole map already, so the wider
    // one would reach east of the boundary, and the world's right edge is expected at the boundary
    // again.
    window->screenRegion.right += 60;
    window->ApplyResize();
    EXPECT_EQ(window->WorldRect().corner2.x, world.corner2.x);
    // The main map is fitted to the clipped world again on the create event: whole units a pixel.
    EXPECT_LE(std::abs(window->screenRegion.right - (before.right + 30)), 2);
    const std::vector<int>& codes = window->codes;
    // The search for -10 starts at the -9 that was found, so a -10 that came before it would not
    // satisfy the check. The list was cleared after the move, so only events of the widening
    // count.
    auto init = std::find(codes.begin(), codes.end(), -9);
    ASSERT_NE(init, codes.end());
    EXPECT_NE(std::find(init, codes.end(), -10), codes.end());
}

namespace {
// Builds a stroke string from signed values, one byte each, so each value must lie within -128 to
// 127. They are read in pairs: a step right and down, or -128 followed by a pen command.
std::string Strokes(std::initializer_list<int> pairs) {
    std::string s;
    for (int v : pairs) s.push_back(static_cast<char>(v));
    return s;
}
}  // namespace

// Steps in a stroke string are quarters of the marker size m: a step of 8 at m = 6 is 8 * 6 / 4 =
// 12 pixels. The pixel offsets checked below come from that.
TEST_F(MapWindowTest, IconColoursStrokesWithPenTogglesAndFlagMarks) {
    // A symbol: right 12 pixels, pen up, down 12, pen down, left 12 (at six units a step, m = 6).
    const std::string symbol = Strokes({8, 0, -128, 0, 0, 8, -128, 1, -8, 0, -128, -127});
    FreeSymbolSet();
    // Each row of the table gets the same strokes, so the icons differ in colour alone and one set
    // of pixel checks fits them all. The row with slot 666 ends the table and must not be
    // registered.
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, symbol);
    SelectSymbolSet(2);
    // The strokes were registered under set1, so set 1 has to be the selected one before anything
    // is drawn; any result but 0 ends the test here.
    ASSERT_EQ(SelectSymbolSet(1), 0);
    // Close enough for the large symbol size.
    window->SetWorldRect(XYRect(world.corner1.x, world.corner1.y, world.corner1.x + (world.corner2.x - world.corner1.x) / 5,
                                world.corner1.y - (world.corner1.y - world.corner2.y) / 5));
    Redraw();
    // MarkerSize gives 6 only below 2000 units a pixel. At a coarser scale the strokes would be
    // shorter and the offsets of 6 and 12 pixels would miss them.
    ASSERT_LT(window->UnitsPerPixel(), 2000);
    const UI_REGION c = Client();
    // The icon numbers sit at both ends of each colour range: 0 to 20 draw in 7, 21 to 40 in 6, 41
    // to 51 in 8, 52 to 71 in 9. The last case repeats an icon of the first range with an area
    // attached, which changes its colour from 7 to 34.
    struct Case {
        int icon;
        bool area;
        int colour;
    } cases[] = {{0, false, 7},  {20, false, 7}, {21, false, 6}, {40, false, 6}, {41, false, 8}, {51, false, 8},
                 {52, false, 9}, {71, false, 9}, {72, false, 37}, {73, false, 38}, {74, false, 37}, {75, false, 6},
                 {76, false, 6}, {7, true, 34}};
    // The icon record holds only a pointer to the area, so the polygon has to outlive the loop
    // that draws with it.
    Poly area(4096, DegPoint(15, 10));
    for (const Case& k : cases) {
        MapIconRecord rec;
        rec.icon = static_cast<std::int16_t>(k.icon);
        window->ScreenToWorld(rec.position, c.left + 100, c.top + 100);
        rec.area = k.area ? &area : nullptr;
        window->DrawIcon(rec);
        XYPoint p;
        // The position went from pixel to world units, so it is turned back to a pixel here
        // instead of assuming the same one; rounding may shift it.
        window->WorldToScreen(p, rec.position);
        // Six pixels along is the middle of the 12-pixel first stroke, and the same place 12
        // pixels lower is the middle of the last. The third check is halfway down the right side,
        // which the pen passes while up.
        EXPECT_EQ(Pixel(p.x + 6, p.y), k.colour) << k.icon;
        EXPECT_EQ(Pixel(p.x + 6, p.y + 12), k.colour) << k.icon;
        EXPECT_NE(Pixel(p.x + 12, p.y + 6), k.colour) << k.icon;  // pen up
    }
    // Flags: "N" (0x20) and the bar (0x10, icon 2), and the label at (4m, -16).
    Redraw();
    MapIconRecord rec;
    rec.icon = 2;
    rec.flags = 0x20 | 0x10;
    window->ScreenToWorld(rec.position, c.left + 200, c.top + 200);
    const std::array<std::string, 4> label{"HMS", "090", "15", ""};
    // Like the area, the label is held by pointer, so the array must live as long as the record is
    // drawn.
    rec.label = &label;
    window->displayFlags |= mapflags::kAllLabels;
    window->DrawIcon(rec);
    XYPoint p;
    window->WorldToScreen(p, rec.position);
    EXPECT_EQ(Pixel(p.x + 8, p.y + 10), 7);
    // The bar stands 6 * 7 >> 2 = 10 pixels above the unit's position, the product being shifted
    // down to a whole pixel.
    EXPECT_EQ(Pixel(p.x, p.y - (6 * 7 >> 2)), 7);
    int labelled = 0;
    // With m = 6 the label starts 4 * 6 = 24 pixels to the right and 16 above. The text's exact
    // pixels depend on the font, so one pixel of colour 7 in this box is enough.
    for (int y = p.y - 16; y < p.y; ++y)
        for (int x = p.x + 24; x < p.x + 48; ++x) labelled += Pixel(x, y) == 7;
    EXPECT_GT(labelled, 0);
    // Out of range: nothing drawn.
    Redraw();
    // 76 is the highest icon in the table above, so 77 is the first one past it; the others are
    // negative. Flags and label are cleared so that nothing but the symbol could leave a pixel.
    for (int icon : {77, -2, -1}) {
        rec.icon = static_cast<std::int16_t>(icon);
        rec.flags = 0;
        rec.label = nullptr;
        window->DrawIcon(rec);
    }
    for (int dx = 0; dx < 16; ++dx) EXPECT_EQ(Pixel(p.x + dx, p.y), 0);
    FreeSymbolSet();
    // Empty strokes take the symbol's place, so a later test that loads the symbol set does not
    // meet this one's shape.
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, {});
}

// Datablocks of units side by side: one that would print over another is left out, so the first reads as
// if alone; one clear of the others prints; the selected unit's prints wherever it stands.
TEST_F(MapWindowTest, ADatablockOverAnotherIsLeftOutUnlessItIsTheSelectedUnits) {
    const UI_REGION c = Client();
    window->displayFlags |= mapflags::kAllLabels;
    const std::array<std::string, 4> alpha{"ALPHA", "090", "0015", ""}, bravo{"BRAVO", "180", "0000", ""};
    // Draws one unit with its datablock directly, outside a redraw. The caller chooses the order,
    // and the order decides which of two overlapping blocks is there first.
    auto draw = [&](std::uint16_t id, int x, int y, const std::array<std::string, 4>& label) {
        MapIconRecord rec;
        rec.icon = 2;
        rec.unitId = id;
        window->ScreenToWorld(rec.position, x, y);
        rec.label = &label;
        window->DrawIcon(rec);
    };
    const int x = c.left + 100, y = c.top + 100;
    // Takes a box of 60 by 40 pixels to the right of the first unit. It also covers the place
    // where the second unit's block would print, but not the third unit, which stands 200 pixels
    // away.
    auto labelPixels = [&] {
        std::vector<int> px;
        for (int j = y - 20; j < y + 20; ++j)
            for (int i = x + 20; i < x + 80; ++i) px.push_back(Pixel(i, j));
        return px;
    };
    SetSelectedUnitId(0);
    Redraw();
    draw(1, x, y, alpha);
    const std::vector<int> alone = labelPixels();
    Redraw();
    draw(1, x, y, alpha);
    // Four pixels right and three down from the first unit, so the two blocks would overlap almost
    // entirely.
    draw(2, x + 4, y + 3, bravo);
    draw(3, x + 200, y, bravo);
    ASSERT_EQ(window->LabelBoxes().size(), 2u) << "the block beside the first is left out";
    EXPECT_TRUE(labelPixels() == alone) << "the first block reads as if alone";
    // The boxes are listed in the order the blocks were printed. The second entry therefore has to
    // belong to the third unit, the second unit's block having been dropped.
    EXPECT_GE(window->LabelBoxes()[1].left, x + 200) << "the block clear of it prints";
    SetSelectedUnitId(2);
    // The redraw has to empty the list of label boxes as well as the picture. With the two boxes
    // from before still in it, the count after these two draws would be 4 instead of 2.
    Redraw();
    draw(1, x, y, alpha);
    draw(2, x + 4, y + 3, bravo);
    EXPECT_EQ(window->LabelBoxes().size(), 2u) << "the selected unit's block prints";
    SetSelectedUnitId(0);
}

TEST_F(MapWindowTest, EditedPathShowsPointMarksAndLegMarks) {
    Redraw();
    const UI_REGION c = Client();
    std::vector<XYPoint> screen;
    PathPoint* head = nullptr;
    // Three points 80 pixels apart on one row, so each leg is horizontal and its middle is easy to
    // find. The points are allocated singly and chained; DeleteEditedPath in TearDown disposes of
    // the path.
    for (int i = 0; i < 3; ++i) {
        XYPoint w, s;
        window->ScreenToWorld(w, c.left + 100 + 80 * i, c.top + 150);
        window->WorldToScreen(s, w);
        screen.push_back(s);
        auto* p = new PathPoint;
        session->map->Projection()->XY_to_LatLon(w, p->location);
        if (head)
            PathPoint::AppendChain(p, PathPoint::GetLast(head));
        else
            head = p;
    }
    // The second argument is the current point of the path, here the middle one. Its mark is
    // expected in colour 23 while the other two have 21.
    SetEditedPath(head, head->Next());
    SetMapCommandMode(8);
    Redraw();  // the marker layer runs in command mode 8
    EXPECT_EQ(Pixel(screen[0].x, screen[0].y - 3), 21);
    EXPECT_EQ(Pixel(screen[1].x, screen[1].y - 3), 23);
    EXPECT_EQ(Pixel(screen[2].x, screen[2].y - 3), 21);
    for (int leg = 0; leg < 2; ++leg) {
        const int mx = (screen[leg].x + screen[leg + 1].x) / 2, my = screen[leg].y;
        int found = 0;
        // The leg's middle in world units may round to the pixel beside the middle of its screen
        // ends, hence one pixel of play on either side.
        for (int dx = -1; dx <= 1; ++dx) found += Pixel(mx + dx, my + 1) == 22;
        EXPECT_GT(found, 0) << leg;
    }
}

// The create event fits the main map without condition. A zoom map is fitted only once its resized
// flag is set, which the event -5 does.
TEST_F(MapWindowTest, TheKitsCreateEventRefitsTheMainMapAndAZoomMapTheUserSized) {
    // Wider and shorter than the world: the height limits, so a fit narrows it.
    auto reshape = [](Map_Window& w) {
        w.screenRegion.right = w.screenRegion.left + 600;
        w.screenRegion.bottom = w.screenRegion.top + 200;
        w.relativeRegion = w.screenRegion;
        UI_REGION fitted = w.screenRegion;
        // A separate window works out the expected region, so that the one under test is not
        // refitted before its event arrives. The check that follows makes sure the new shape
        // really needs a fit; otherwise both outcomes would look alike.
        Map_Window probe(0, 0, 10, 10, false, 7, 0, 0);
        probe.SetWorldRect(w.WorldRect());
        probe.FitRectToWorld(fitted);
        EXPECT_FALSE(SameRegion(fitted, w.screenRegion));
        return std::make_pair(w.screenRegion, fitted);
    };
    auto create = [](Map_Window& w) {
        UI_EVENT e(UIEventCode::Create);
        w.HandleEvent(e);
    };
    auto is = [](const UI_REGION& a, const UI_REGION& b) {
        EXPECT_TRUE(SameRegion(a, b)) << a.left << "," << a.top << "," << a.right << "," << a.bottom << " not " << b.left
                                      << "," << b.top << "," << b.right << "," << b.bottom;
    };
    auto [asSized, fitted] = reshape(*window);
    create(*window);
    is(window->screenRegion, fitted);

    auto* zoom = new RecordingMap(10, 40, 300, 200, false, 7, 0, 0);
    zoom->numberId = 1500;
    zoom->SetWorldRect(world);
    InterfaceWindowManager()->AddWindow(zoom);
    std::tie(asSized, fitted) = reshape(*zoom);
    create(*zoom);
    // The zoom map has not had the event that marks it as sized, so the create event must leave
    // even this ill-fitting shape as it is.
    is(zoom->screenRegion, asSized);  // not sized by the user
    UI_EVENT sized(static_cast<UIEventCode>(-5));
    zoom->HandleEvent(sized);
    EXPECT_EQ(zoom->resized, 1);
    create(*zoom);
    is(zoom->screenRegion, fitted);
}

// Ten digits serve as hot keys: 0 for the main map (id 10) and 1 to 9 for ids 1000 to 1008. Other
// windows, such as 1009 and 13, get their title without a digit.
TEST_F(MapWindowTest, TheMainMapHoldsTheFirstWindowMenuEntryWhileItIsOpen) {
    struct Case {
        int id;
        const char* text;
    } cases[] = {{10, "~0 Sea"}, {1000, "~1 Sea"}, {1008, "~9 Sea"}, {1009, "Sea"}, {13, "Sea"}};
    for (const Case& k : cases) EXPECT_EQ(WindowMenuEntryText(k.id, "Sea"), k.text) << k.id;

    // The fixture's own map has to go first, so that the menu starts without a main map entry.
    // RemoveWindow only takes the window out of the manager; deleting it is up to the caller, and
    // the pointer is cleared so nothing uses it again.
    InterfaceWindowManager()->RemoveWindow(window);
    delete window;
    window = nullptr;
    ASSERT_NE(Menu_Bar::Current(), nullptr);
    // The main map's entries in the menu bar's window menu, and the text of the last.
    std::string text;
    // Goes through the whole menu instead of stopping at the first match, so an entry added twice
    // would show as a count of 2. As a side effect it leaves the text of the last match in text.
    auto mainMapEntries = [&text] {
        int n = 0;
        for (UI_WINDOW_OBJECT* o = Menu_Bar::Current()->WindowMenu()->menu.First(); o; o = UIW_WINDOW::Next(o))
            if (auto* item = dynamic_cast<UIW_POP_UP_ITEM*>(o); item && item->numberId == Map_Window::kMainMapId) {
                ++n;
                text = item->GetText(true);
            }
        return n;
    };
    EXPECT_EQ(mainMapEntries(), 0);
    OpenGameWindows();
    ASSERT_TRUE(IsWindowOpen(Map_Window::kMainMapId));
    ASSERT_EQ(mainMapEntries(), 1);
    EXPECT_EQ(text.substr(0, 2), "0 ");  // the hot-key mark is not shown
    auto* main = dynamic_cast<Map_Window*>(FindWindowById(InterfaceWindowManager(), Map_Window::kMainMapId));
    ASSERT_NE(main, nullptr);
    InterfaceWindowManager()->RemoveWindow(main);
    delete main;
    EXPECT_EQ(mainMapEntries(), 0);
    // The main map closes with the interface, whichever of it and the bar goes first.
    OpenGameWindows();
    // The fixture's TearDown calls DestroyInterface once more, so the call also has to work when
    // the interface is gone already.
    DestroyInterface();
    EXPECT_EQ(Menu_Bar::Current(), nullptr);
}

TEST_F(MapWindowTest, UnitLayerDrawsTargetLinesAndReferencePointsSelectedOrNot) {
    const std::string symbol = Strokes({8, 0, -128, 0, 0, 8, -128, 1, -8, 0, -128, -127});
    FreeSymbolSet();
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, symbol);
    SelectSymbolSet(1);
    SideManager& sides = session->arena->Sides();
    sides.AddSide(1, "Blue");
    sides.SetCurrentSide(1);
    Unit* shooter = session->arena->Units().Insert(std::make_unique<Unit>(5, 'S'));
    Unit* target = session->arena->Units().Insert(std::make_unique<Unit>(6, 'S'));
    for (Unit* u : {shooter, target}) u->sideId = 1;
    // Both units stand on latitude 12, so the target line runs level across the screen and can be
    // looked for on the shooter's row, halfway between them.
    shooter->location = DegPoint(12, 4);
    target->location = DegPoint(12, 12);
    shooter->targetId = 6;
    Network* net = Network::CreateFor(*shooter);
    ASSERT_NE(net, nullptr);
    net->AddMember(6);
    SetCurrentNetwork(net);
    ReferencePoint* plain = sides.Find(1)->AddReferencePoint(DegPoint(17, 4));
    ReferencePoint* picked = sides.Find(1)->AddReferencePoint(DegPoint(17, 12));
    ASSERT_TRUE(plain && picked);
    SetObjectSelection({picked->GetId()});
    auto screen = [&](const LatLonPoint& p) {
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        window->WorldToScreen(s, xy);
        return s;
    };
    const XYPoint a = screen(shooter->location), b = screen(target->location);
    const int mx = (a.x + b.x) / 2;
    // The flag 0x10000 turns the target lines on. A transmitting link changes the line's colour
    // from 25 to 47, and without the flag there must be no line, even though the shooter still has
    // its target.
    struct Case {
        std::uint32_t flags;
        bool linked;
        int line;  // colour on the line between the two, -1 for none
    } cases[] = {{0x10000, false, 25}, {0x10000, true, 47}, {0, false, -1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.flags << " " << k.linked);
        if (k.linked)
            shooter->SetFlags(Unit::kFlagLinkTransmitting);
        else
            shooter->ClearFlags(Unit::kFlagLinkTransmitting);
        window->displayFlags = 7 | k.flags;
        Redraw();
        int onLine = 0;
        for (int dy = -1; dy <= 1; ++dy) onLine += k.line >= 0 && Pixel(mx, a.y + dy) == k.line;
        EXPECT_EQ(onLine > 0, k.line >= 0);
        // With no line expected, the count above cannot say what is there instead, so the three
        // pixels are compared with the background itself.
        if (k.line < 0) {
            for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(Pixel(mx, a.y + dy), 0);
        }
        // Reference points: 72 in 37, the selected one 73 in 38 (the symbol's first stroke to the right).
        const XYPoint p = screen(plain->location), q = screen(picked->location);
        EXPECT_EQ(Pixel(p.x + 6, p.y), 37);
        EXPECT_EQ(Pixel(q.x + 6, q.y), 38);
    }
    SetObjectSelection({});
    // The current network and the selection of reference points are not reset by TearDown, so the
    // test has to clear both.
    SetCurrentNetwork(nullptr);
    FreeSymbolSet();
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, {});
}

TEST_F(MapWindowTest, TheEditedZoneIsNamedBesideItsFirstPointOnlyWithLabels) {
    SideManager& sides = session->arena->Sides();
    sides.AddSide(1, "Blue");
    sides.SetCurrentSide(1);
    const LatLonPoint outline[] = {DegPoint(16, 5), DegPoint(16, 8), DegPoint(14, 8)};
    // The zone carries the id 4. The cases below select it by that number, and 9 stands for an id
    // that no zone has.
    sides.Find(1)->threats.Zones().Insert(std::make_unique<Threat_Poly>(outline, 3, threatmask::kAirThreat, "WWWW", 4));
    std::vector<std::string> posted;
    // The listener writes to the local list by reference, so it has to be removed before the test
    // ends and the list goes away.
    SetGameMessageListener([&](const std::string& text) { posted.push_back(text); });
    auto* head = new PathPoint;
    // The edited path is a single point on the zone's first corner, and the name is expected to
    // the right of it.
    head->location = outline[0];
    SetEditedPath(head, nullptr);
    XYPoint xy, s;
    Redraw();
    session->map->ToMapXY(outline[0], xy);
    window->WorldToScreen(s, xy);
    auto labelPixels = [&] {
        int n = 0;
        for (int y = s.y - 2; y < s.y + 14; ++y)
            for (int x = s.x + 10; x < s.x + 50; ++x) n += Pixel(x, y) == mapcolours::kLabel;
        return n;
    };
    struct Case {
        std::uint16_t poly;
        std::uint32_t flags;
        bool named, missing;
    } cases[] = {{4, mapflags::kAllLabels, true, false}, {4, mapflags::kSelectedLabel, true, false},
                 {4, 0, false, false},                   {9, mapflags::kAllLabels, false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.poly << " " << k.flags);
        posted.clear();
        SetSelectedPolyId(k.poly);
        window->displayFlags = 7 | k.flags;
        Redraw();
        EXPECT_EQ(labelPixels() > 0, k.named);
        // The missing zone must be reported once for a redraw, not once for each label flag or
        // point, and an existing zone not at all, whether or not its name is shown.
        EXPECT_EQ(std::count(posted.begin(), posted.end(), "MapWin::EmbellishCurrentPath: poly is NULL"), k.missing ? 1 : 0);
    }
    SetGameMessageListener(nullptr);
    SetSelectedPolyId(0);
}

// Two zoom maps follow different units, and both units are in the group selection. Deleting one
// must undo just what refers to it: its map stops following, and its id leaves both selections.
TEST_F(MapWindowTest, ADeletedUnitIsForgottenByZoomMapsAndTheSelection) {
    session->arena->Units().Insert(std::make_unique<Unit>(7, 'S'));
    session->arena->Units().Insert(std::make_unique<Unit>(3, 'S'));
    auto* zoom = new RecordingMap(10, 40, 200, 150, false, 7, 0, 0);
    zoom->numberId = 1500;
    zoom->SetWorldRect(world);
    zoom->SetFollow(7, true);
    InterfaceWindowManager()->AddWindow(zoom);
    auto* other = new RecordingMap(220, 40, 200, 150, false, 7, 0, 0);
    other->numberId = 1501;
    other->SetWorldRect(world);
    other->SetFollow(3, true);
    InterfaceWindowManager()->AddWindow(other);
    SetSelectedUnitId(7);
    SetSelectedUnitIds({3, 7});
    SetMapCommandMode(2);  // waiting for a unit: the zoom map is told Esc
    zoom->codes.clear();
    other->codes.clear();

    DeleteUnitEvent(7, 0).HandleEvent();
    EXPECT_EQ(session->arena->Units().Find(7), nullptr);
    EXPECT_FALSE(zoom->Following());
    EXPECT_EQ(zoom->FollowedUnit(), 0);
    EXPECT_TRUE(other->Following()) << "following another unit";
    EXPECT_EQ(other->FollowedUnit(), 3);
    EXPECT_EQ(SelectedUnitId(), 0);
    EXPECT_EQ(SelectedUnitIds(), std::vector<std::uint16_t>{3});
    const int esc = static_cast<int>(UIEventCode::Keyboard);
    // RecordingMap keeps event types only, so this counts keyboard events over both zoom maps. The
    // sum has to be 1: the waiting command is cancelled once, not once for each open map.
    EXPECT_EQ(std::count(zoom->codes.begin(), zoom->codes.end(), esc) + std::count(other->codes.begin(), other->codes.end(), esc), 1);

    // A unit that is not selected leaves the selection alone.
    SetSelectedUnitId(3);
    session->arena->Units().Insert(std::make_unique<Unit>(8, 'S'));
    DeleteUnitEvent(8, 0).HandleEvent();
    EXPECT_EQ(SelectedUnitId(), 3);
}

TEST_F(MapWindowTest, RecenteringMovesOnlyTheZoomMapsFollowingTheUnit) {
    SetShowAllView(true);
    Unit* u = session->arena->Units().Insert(std::make_unique<Unit>(7, 'S'));
    // Latitude 10 is the map's southern boundary, so a view centred on this unit reaches past it.
    // The check on the centre below therefore also demands that the view is not pushed back
    // inside.
    u->location = DegPoint(10, 8);
    XYPoint at;
    session->map->ToMapXY(u->location, at);
    const XYRect corner(world.corner1.x, world.corner1.y, world.corner1.x + 4000, world.corner1.y + 3000);
    // One case moves and three do not, each for a reason of its own: it follows another unit, it
    // has the unit's id but following is off, or its window id, 40000, is outside the zoom maps'
    // range.
    struct Case {
        std::uint16_t id, unit;
        bool follow, moves;
    } cases[] = {{1500, 7, true, true}, {1501, 3, true, false}, {1502, 7, false, false}, {40000, 7, true, false}};
    std::vector<RecordingMap*> maps;
    for (const Case& k : cases) {
        auto* m = new RecordingMap(10, 40, 200, 150, false, 7, 0, 0);
        m->numberId = k.id;
        m->SetWorldRect(corner);
        m->SetFollow(k.unit, k.follow);
        InterfaceWindowManager()->AddWindow(m);
        maps.push_back(m);
    }
    window->SetFollow(7, true);
    const XYRect mainWorld = window->WorldRect();
    // Showing a window drew it, and a drawing follows too: back to the corner.
    std::vector<XYRect> before;
    for (RecordingMap* m : maps) m->SetWorldRect(corner), before.push_back(corner);
    RecenterZoomWindowsOnUnit(7);
    // Unit 0 means no unit, so this second call has to leave the views as the first one set them.
    RecenterZoomWindowsOnUnit(0);
    for (std::size_t i = 0; i < maps.size(); ++i) {
        const XYRect& r = maps[i]->WorldRect();
        SCOPED_TRACE(cases[i].id);
        if (!cases[i].moves) {
            EXPECT_EQ(r, before[i]);
            continue;
        }
        // The corners are added in 64 bits because the sum of two map coordinates may exceed 32.
        // Halving can lose half a unit, hence the tolerance of 1.
        EXPECT_NEAR((std::int64_t{r.corner1.x} + r.corner2.x) / 2, at.x, 1);
        EXPECT_NEAR((std::int64_t{r.corner1.y} + r.corner2.y) / 2, at.y, 1);
        EXPECT_EQ(r.corner2.x - r.corner1.x, before[i].corner2.x - before[i].corner1.x) << "the size stays";
        EXPECT_NE(r, before[i]);
    }
    EXPECT_EQ(window->WorldRect(), mainWorld) << "the main map is no zoom map";
    window->SetFollow(0, false);
    SetShowAllView(false);
}

TEST_F(MapWindowTest, MarkerSizesBoxesAndTheStarInsideTheWorldOnly) {
    // Each pair of scales stands on both sides of a limit: 1999 units a pixel still gives size 6
    // and 2000 already gives 4. The further limits are 4000, 7000 and 9000, and from there on the
    // size is 1.
    struct Size {
        std::int32_t u;
        int s;
    } sizes[] = {{1999, 6}, {2000, 4}, {3999, 4}, {4000, 3}, {6999, 3}, {7000, 2}, {8999, 2}, {9000, 1}};
    for (const Size& k : sizes) EXPECT_EQ(MapDraw::MarkerSize(k.u), k.s) << k.u;

    Redraw();
    const UI_REGION c = Client();
    XYPoint at;
    window->ScreenToWorld(at, c.left + 300, c.top + 200);
    MapDraw::DrawPointOfInterest(6, window, 0, at);
    XYPoint s;
    window->WorldToScreen(s, at);
    // The size 4 belongs to scales from 2000 to 3999 units a pixel, which is where the whole map
    // in this window must lie. The star's top is then 4 * 15 / 4 = 15 pixels above its centre.
    const int v = 4, f = v * 15 / 4;
    EXPECT_EQ(Pixel(s.x, s.y - f), MapDraw::kStarColour);
    // A point 100,000 units east of the world's edge. The last client column on its row must stay
    // empty, so the star is left out and not drawn at the border.
    XYPoint off(window->WorldRect().corner2.x + 100000, at.y);
    Redraw();
    MapDraw::DrawPointOfInterest(6, window, 0, off);
    EXPECT_EQ(Pixel(c.right - 1, s.y), 0);
}

TEST_F(MapWindowTest, RingChordsCrossTheDateLineEastwardsAndSkipWhenBothEndsAreOff) {
    // West-east sorting of corners.
    struct Sort {
        double east, west;
        bool swapped;
    } sorts[] = {{-170, 170, false}, {-10, 10, true}, {170, -170, true}};
    for (const Sort& k : sorts) {
        LatLonPoint e = DegPoint(0, k.east), w = DegPoint(0, k.west);
        EXPECT_EQ(SortCornersWestToEast(e, w), k.swapped) << k.east;
    }
    // A map up to 179.5 E: a chord from 179 E (on it) to 179 W (off it) goes east across the date line.
    session->map = std::make_unique<Map>(Q7Rect(DegToAngle(10), DegToAngle(170), DegToAngle(-10), DegToAngle(179.5)), 1,
                                         DegPoint(0, 175));
    LatLonPoint on = DegPoint(0, 179), offPoint = DegPoint(0, -179);
    ASSERT_TRUE(MakeSegmentDrawable(on, offPoint));
    // -179 is rewritten as 181, the same meridian counted onwards from 179. The chord is then 2
    // degrees long; with -179 it would run 358 degrees back across the whole map.
    EXPECT_EQ(offPoint.longitude, DegToAngle(181));
    LatLonPoint a = DegPoint(0, -179), b = DegPoint(0, -178);
    EXPECT_FALSE(MakeSegmentDrawable(a, b));
    LatLonPoint in1 = DegPoint(0, 171), in2 = DegPoint(0, 172);
    EXPECT_TRUE(MakeSegmentDrawable(in1, in2));
    EXPECT_EQ(in2.longitude, DegToAngle(172));
}

TEST_F(MapWindowTest, SelectionBoxesInTheirColours) {
    Redraw();
    SetShowAllView(true);
    Unit* ship = session->arena->Units().Insert(std::make_unique<Unit>(5, 'S'));
    Unit* sub = session->arena->Units().Insert(std::make_unique<Unit>(6, 'U'));
    ship->location = DegPoint(15, 8);
    sub->location = DegPoint(15, 12);
    SetSelectedUnitId(5);
    SetSelectedUnitIds({6});
    // Kind 0 marks the selected units. The boxes are expected at the units' own positions, not at
    // the point passed here.
    MapDraw::DrawPointOfInterest(0, window, 0, XYPoint(0, 0));
    // 4 * 10 / 4 = 10 pixels from the centre to each side of the box. The unit selected singly has
    // its box in 24, the one in the group selection in 22.
    const int half = 4 * 10 / 4;
    for (auto [id, colour] : {std::pair{5, 24}, std::pair{6, 22}}) {
        XYPoint xy, s;
        session->map->ToMapXY(session->arena->Units().Find(static_cast<std::uint16_t>(id))->location, xy);
        window->WorldToScreen(s, xy);
        EXPECT_EQ(Pixel(s.x, s.y - half), colour) << id;
        EXPECT_EQ(Pixel(s.x - half, s.y), colour) << id;
    }
    SetShowAllView(false);
}

TEST(NukeRings, DrawnFromTheirStartAndRemovedAfterTheirEnd) {
    std::int64_t now = 1000;
    // The clock reads the local variable by reference, so the test can set the time at will. It
    // has to be given back before the variable goes out of scope.
    SetNukeClock([&] { return now; });
    NukeDisplayManager& m = *GetNukeDisplayManager();
    // The manager is shared by the whole process and may hold rings already, so the counts are
    // compared with the number found at the start.
    const std::size_t before = m.Count();
    AddNukeBlast(4096, 5, 0, 15, DegPoint(10, 10));
    // Starts 30 seconds late. The first ring shows from 1000 to 1015 and this one from 1030 to
    // 1045, so at 1016 the first has ended and the second has not begun.
    AddNukeBlast(4096, 5, 30, 15, DegPoint(10, 10));
    const XYRect all(-2000000000, 2000000000, 2000000000, -2000000000);
    m.DrawNukes(all);
    EXPECT_EQ(m.Count(), before + 2);
    now = 1015;  // the end second still shows
    m.DrawNukes(all);
    EXPECT_EQ(m.Count(), before + 2);
    now = 1016;
    m.DrawNukes(all);
    EXPECT_EQ(m.Count(), before + 1);  // the pending one stays
    now = 2000;
    m.DrawNukes(all);
    EXPECT_EQ(m.Count(), before);
    SetNukeClock({});
}

TEST(NukeRings, WithNoMapDrawingOnlyTheRingsStillToShowAreKept) {
    std::int64_t now = 5000;
    SetNukeClock([&] { return now; });
    NukeDisplayManager& m = *GetNukeDisplayManager();
    const std::size_t before = m.Count();
    // A server's hour of blasts: one a minute, each shown for 15 seconds, no map ever drawn.
    for (int minute = 0; minute < 60; ++minute, now += 60) AddNukeBlast(4096, 5, 0, 15, DegPoint(10, 10));
    // A ring lasts 15 seconds and the next blast comes after 60, so each new one finds its
    // predecessor ended. At most the last can be left; the count may even fall below the start,
    // since older rings can end too.
    EXPECT_LE(m.Count(), before + 1) << "the ended rings went as new ones came";
    now += 60;
    m.DrawNukes(XYRect(-2000000000, 2000000000, 2000000000, -2000000000));
    EXPECT_LE(m.Count(), before);
    SetNukeClock({});
}

TEST_F(MapWindowTest, UnitRingsByTheirFlagsInTheirColoursAndNoneWhileAScenarioLoads) {
    SetShowAllView(true);
    Unit* u = session->arena->Units().Insert(std::make_unique<Unit>(5, 'S'));
    u->location = DegPoint(10, 8);
    struct Ring {
        std::uint32_t flag;
        Datatype<std::uint16_t>* member;
        std::uint16_t nm;
        int style;
    } rings[] = {
        {ringflags::kSensor1, &u->surfaceDetectionRange, 40, 39}, {ringflags::kSensor2, &u->airDetectionRange, 80, 40},
        {ringflags::kSonar, &u->subsurfaceDetectionRange, 120, 41}, {ringflags::kSonar, &u->passiveSonarRange, 150, 42},
        {ringflags::kWeapon1, &u->surfaceRing, 20, 28},           {ringflags::kWeapon2, &u->submarineRing, 30, 29},
        {ringflags::kWeapon3, &u->aircraftRing, 50, 27},
    };
    // The ranges are set apart on purpose. Each ring is looked for at its own distance within one
    // pixel, so two of similar size could be taken for one another.
    for (const Ring& r : rings) *r.member = r.nm;
    u->missileRing = 70;  // kept by the unit, not shown
    // Finds the pixel where a ring of this radius crosses the line due north of the unit. Ranges
    // are given at 4096 units to the nautical mile, and the unit stands on the map's southern
    // edge, so the rings' northern halves are in view.
    auto northOf = [&](std::uint16_t nm) {
        LatLonPoint p;
        NavMath::PointAtRangeBearing(std::int32_t{nm} * 4096, p, u->location, 0);
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        window->WorldToScreen(s, xy);
        return s;
    };
    auto near = [&](const XYPoint& s, int colour) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(s.x + dx, s.y + dy) == colour) return true;
        return false;
    };
    for (std::uint32_t flags : {ringflags::kSensor1, ringflags::kSensor2, ringflags::kSonar, ringflags::kWeapon1,
                                ringflags::kWeapon2, ringflags::kWeapon3, 0x7Fu, 0u}) {
        SCOPED_TRACE(flags);
        window->unitLayerValue = flags;
        Redraw();
        // Checked in both directions: a ring whose flag is set must be there, and one whose flag
        // is not set must be absent. The sonar flag governs two rings at once, in 41 and 42.
        for (const Ring& r : rings) EXPECT_EQ(near(northOf(r.nm), r.style), (flags & r.flag) != 0) << r.style;
        const XYPoint missile = northOf(70);
        for (int dy = -1; dy <= 1; ++dy) EXPECT_EQ(Pixel(missile.x, missile.y + dy), 0);
    }
    // A ring wider than half the earth (a ship's fuel range) would fold over itself: none.
    u->surfaceRing = 11000;
    window->unitLayerValue = ringflags::kWeapon1;
    Redraw();
    const UI_REGION c = Client();
    int folded = 0;
    // A folded ring could leave pixels in places that cannot be foretold, so the entire client
    // area is searched for its colour.
    for (int y = c.top; y < c.bottom; ++y)
        for (int x = c.left; x < c.right; ++x) folded += Pixel(x, y) == 28;
    EXPECT_EQ(folded, 0);
    // Back to a range that would be drawn, so that the empty picture below is due to the loading
    // state alone.
    u->surfaceRing = 20;
    // A unit of no range draws no ring; nor does anything while a scenario loads.
    window->unitLayerValue = 0x7F;
    SetScenarioLoading(true);
    Redraw();
    for (const Ring& r : rings) EXPECT_FALSE(near(northOf(r.nm), r.style)) << r.style;
    SetScenarioLoading(false);
    for (const Ring& r : rings) *r.member = 0;
    Redraw();
    // The members are 0 now, but the table keeps the old ranges, so this looks exactly where the
    // rings were before.
    for (const Ring& r : rings) EXPECT_FALSE(near(northOf(r.nm), r.style)) << r.style;
    SetShowAllView(false);
}

// A ring none of whose eight 45-degree points is in view is still drawn as its circle, never as the
// octagon through those points: the octagon's side would cross the map where the circle does not.
TEST_F(MapWindowTest, ARingWithNoEighthPointInViewIsDrawnAsItsCircleNotItsOctagon) {
    SetShowAllView(true);
    Unit* u = session->arena->Units().Insert(std::make_unique<Unit>(5, 'S'));
    u->location = DegPoint(15, 10);  // the map's middle: 10 degrees by 20
    u->surfaceRing = 600;
    // The step is 45 degrees in angle units, and eight of them make the full circle. The range of
    // 600 nautical miles is 10 degrees of arc, as much as the map's height and half its width.
    constexpr std::int32_t range = 600 * 4096, step = 0xA8C000;
    const XYRect view = session->map->XYBoundary();
    auto toMap = [&](std::int32_t r, std::int64_t bearing) {
        LatLonPoint p;
        NavMath::PointAtRangeBearing(r, p, u->location, static_cast<std::int32_t>(bearing));
        XYPoint xy;
        session->map->ToMapXY(p, xy);
        return xy;
    };
    // The map is 20 degrees wide and 10 high, so a 200th of the width and a 100th of the height
    // are both 0.1 degree. Points closer to the border are left out, since rounding could put
    // their pixels off the map.
    const std::int64_t marginX = (view.corner2.x - view.corner1.x) / 200, marginY = (view.corner1.y - view.corner2.y) / 100;
    auto wellInView = [&](const XYPoint& p) {
        return p.x > view.corner1.x + marginX && p.x < view.corner2.x - marginX && p.y < view.corner1.y - marginY &&
               p.y > view.corner2.y + marginY;
    };
    auto inView = [&](const XYPoint& p) {
        return p.x >= view.corner1.x && p.x <= view.corner2.x && p.y <= view.corner1.y && p.y >= view.corner2.y;
    };
    // The premise of the test: if one of the eight points were in view, the ring could count as
    // visible by that point and the case in question would not arise.
    for (int k = 0; k < 8; ++k) ASSERT_FALSE(inView(toMap(range, std::int64_t{k} * step))) << "point " << k;
    // A point of the octagon's north-east side well inside the map.
    const XYPoint a = toMap(range, step), b = toMap(range, 2 * step);
    XYPoint side;
    bool found = false;
    // Walks along the octagon's side from bearing 45 to bearing 90 in fiftieths and stops at the
    // first point well inside the map. The differences are multiplied in 64 bits, as they could
    // exceed 32.
    for (int t = 0; t <= 50 && !found; ++t) {
        side = XYPoint(static_cast<std::int32_t>(a.x + (std::int64_t{b.x} - a.x) * t / 50),
                       static_cast<std::int32_t>(a.y + (std::int64_t{b.y} - a.y) * t / 50));
        found = wellInView(side);
    }
    ASSERT_TRUE(found) << "the octagon's side crosses the map";
    auto near = [&](const XYPoint& xy) {
        XYPoint s;
        window->WorldToScreen(s, xy);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(s.x + dx, s.y + dy) == 28) return true;
        return false;
    };
    window->unitLayerValue = ringflags::kWeapon1;
    Redraw();
    EXPECT_FALSE(near(side)) << "no octagon";
    int drawn = 0;
    // The circle's chords meet every 15 degrees: there it lies on the ring.
    for (std::int64_t bearing = 0; bearing < 8 * std::int64_t{step}; bearing += step / 3)
        if (const XYPoint p = toMap(range, bearing); wellInView(p)) {
            ++drawn;
            EXPECT_TRUE(near(p)) << "the circle at bearing " << bearing;
        }
    // Without this the loop could pass without having examined a single point.
    EXPECT_GT(drawn, 0) << "the circle crosses the map's corners";
    SetShowAllView(false);
}

TEST(SelectableUnits, GroupsMembersFreeUnitsSonobuoysAndContactsByFilter) {
    Session session;
    // The session is a local object, so the current-session pointer has to be cleared before the
    // test returns and the object is destroyed.
    SetCurrentSession(&session);
    Unit* group = session.arena->Units().Insert(std::make_unique<Unit>(9, 'S'));
    group->SetGroupType('G');
    Unit* member = session.arena->Units().Insert(std::make_unique<Unit>(10, 'S'));
    member->groupId = 9;
    Unit* free = session.arena->Units().Insert(std::make_unique<Unit>(11, 'S'));
    Unit* line = session.arena->Units().Insert(std::make_unique<Unit>(12, 'L'));
    // The weapon gets its id and type before it goes into the unit list, which then takes it over;
    // from there on it is used through the returned pointer.
    auto buoy = std::make_unique<Weapon>();
    buoy->SetId(13);
    buoy->weaponType = weapon::kSonobuoy;
    Unit* sonobuoy = session.arena->Units().Insert(std::move(buoy));
    struct Case {
        std::uint32_t filter;
        std::uint16_t groupId;
        bool group, member, free, line, sonobuoy;
    } cases[] = {
        {0, 0, false, true, true, false, false},           // plain units only
        {0x200, 0, false, true, true, false, true},        // sonobuoys too
        {0x100, 0, true, false, true, false, false},       // group display: groups and free units
        {0x2000, 9, false, true, true, false, false},      // members of the given group and free units
        {0x2000, 7, true, false, true, false, false},      // another group's members are not
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << k.filter << " group " << k.groupId);
        EXPECT_EQ(Game2UI2::IsSelectableUnit(group, k.groupId, k.filter), k.group);
        EXPECT_EQ(Game2UI2::IsSelectableUnit(member, k.groupId, k.filter), k.member);
        EXPECT_EQ(Game2UI2::IsSelectableUnit(free, k.groupId, k.filter), k.free);
        EXPECT_EQ(Game2UI2::IsSelectableUnit(line, k.groupId, k.filter), k.line);
        EXPECT_EQ(Game2UI2::IsSelectableUnit(sonobuoy, k.groupId, k.filter), k.sonobuoy);
    }
    // Contacts: a stopped one only under the group filters; a group member's only with a state bit.
    constexpr std::uint16_t kStopped = 0x400;
    // A contact carries its unit's id: 10 is the group's member, 11 a free unit, and 99 has no
    // unit in the session and counts as free. The last case shows that for a member the stopped
    // bit itself is a state bit, so the contact becomes selectable.
    struct ContactCase {
        std::uint16_t id, status;
        std::uint32_t filter;
        bool selectable;
    } contacts[] = {
        {11, 0, 0, true},           {11, kStopped, 0, false},   {10, 0, 0x2100, false},
        {10, Contact::kSpeedKnown, 0x2000, true}, {11, 0, 0x2100, true}, {99, 0, 0x2100, true},
        {10, kStopped, 0x2100, true},
    };
    for (const ContactCase& k : contacts) {
        Contact c;
        c.SetId(k.id);
        c.detectionFlags = k.status;
        EXPECT_EQ(Game2UI2::IsSelectableContact(&c, k.filter), k.selectable) << k.id << " " << k.status << " " << k.filter;
    }
    SetCurrentSession(nullptr);
}

TEST_F(MapWindowTest, AListeningSonarsConvergenceZonesAreRingsAtTheWorldsSpacing) {
    // The same box, 4,000 m deep.
    session->map = std::make_unique<Map>();
    // Depths are given in tens of metres, so -400 is the 4,000 m named above. The box is the
    // fixture's, so the window's world still fits it.
    MapTestData deep(20, 0, 10, 20, 1, -400);
    ASSERT_TRUE(deep.Load(*session->map, dir.Dir()));
    SetShowAllView(true);
    Unit* u = session->arena->Units().Insert(std::make_unique<Unit>(5, 'S'));
    u->location = DegPoint(10, 8);
    auto made = CreateSensor(4);  // a passive sonar, listening
    auto* sonar = static_cast<Sonar*>(made.get());
    sonar->maxRange = 400;
    sonar->bandIndex = 0;
    sonar->capabilities = sensor::kNarrowband;
    // The sonar is set up in full through the plain pointer before its owning pointer is moved
    // into the unit's list.
    sonar->owner = u;
    u->sensors.Insert(std::move(made));
    ASSERT_TRUE(session->arena->Sonar());
    session->arena->Sonar()->SetZoneSpacing(60);  // thousand yards
    // The number of zones is asked for and not written down, and it must be above 0 or the loop
    // below would only check that nothing is drawn.
    const std::uint16_t zones = GetMaxSonarRingCount(*u);
    ASSERT_GT(zones, 0);
    window->unitLayerValue = ringflags::kSonar;
    Redraw();
    // 60,000 yards is 121,340 units (29.6 nm): rings north of the unit at each multiple, none beyond.
    auto northPixel = [&](std::int32_t range) {
        LatLonPoint p;
        NavMath::PointAtRangeBearing(range, p, u->location, 0);
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        window->WorldToScreen(s, xy);
        int hits = 0;
        for (int dy = -1; dy <= 1; ++dy) hits += Pixel(s.x, s.y + dy) == 42;
        return hits > 0;
    };
    // Goes one past the number of zones. For k up to that number the ring must be there, and at
    // the next multiple there must be none.
    for (int k = 1; k <= zones + 1; ++k) EXPECT_EQ(northPixel(k * 121340), k <= zones) << k << " of " << zones;
    window->unitLayerValue = ringflags::kSensor1;
    Redraw();
    EXPECT_FALSE(northPixel(121340));
    SetShowAllView(false);
}

// The player's picture: his own unit in the friendly colour, the network's contact (designated hostile)
// where the network holds it and the enemy unit itself nowhere; in the Show All view every unit at its
// true place and no contact.
TEST_F(MapWindowTest, ShowAllDrawsEveryUnitAndNoContactAndHideUnitsDrawsNeither) {
    const std::string symbol = Strokes({8, 0, -128, 0, 0, 8, -128, 1, -8, 0, -128, -127});
    FreeSymbolSet();
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, symbol);
    SelectSymbolSet(1);
    SideManager& sides = session->arena->Sides();
    sides.AddSide(1, "Blue");
    sides.AddSide(2, "Red");
    sides.SetPosture(1, 2, Posture::Hostile);
    sides.SetCurrentSide(1);
    Unit* own = session->arena->Units().Insert(std::make_unique<Unit>(5, 'S'));
    Unit* enemy = session->arena->Units().Insert(std::make_unique<Unit>(7, 'S'));
    own->sideId = 1;
    enemy->sideId = 2;
    own->location = DegPoint(12, 4);
    enemy->location = DegPoint(12, 12);
    Network* net = Network::CreateFor(*own);
    ASSERT_NE(net, nullptr);
    auto report = std::make_unique<Contact>(*enemy, 1);
    // The contact is put 5 degrees north of the real ship, so the picture tells which of the two
    // was drawn: the network's belief or the truth.
    report->location = DegPoint(17, 12);  // where the network believes it is
    report->markedHostile = 1;
    net->Contacts().Insert(std::move(report));
    SetCurrentNetwork(net);
    // Reads six pixels right of the position. At the whole map's scale the marker size is 4 and
    // the first stroke 8 * 4 / 4 = 8 pixels long, so the spot still lies on it.
    auto at = [&](const LatLonPoint& p) {
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        window->WorldToScreen(s, xy);
        return Pixel(s.x + 6, s.y);  // on the symbol's first stroke
    };
    const std::uint16_t ship = game2ui::TypeCodeForLetter('S');
    // The expected colours come from the same icon and colour functions the game uses, with
    // posture 2 for friendly and 1 for hostile. They must differ, or the checks could not tell the
    // sides apart.
    const int friendly = MapIconColour(game2ui::IconForPosture(ship, 2)), hostile = MapIconColour(game2ui::IconForPosture(ship, 1));
    ASSERT_NE(friendly, hostile);
    window->displayFlags = 7;

    Redraw();
    EXPECT_EQ(at(own->location), friendly);
    EXPECT_EQ(at(DegPoint(17, 12)), hostile);
    EXPECT_EQ(at(enemy->location), 0);

    SetShowAllView(true);
    Redraw();
    EXPECT_EQ(at(own->location), friendly);
    EXPECT_EQ(at(enemy->location), hostile);
    // The contact's place has to be empty again: its symbol from the first redraw must be painted
    // over and not drawn anew, since the enemy unit itself is now shown.
    EXPECT_EQ(at(DegPoint(17, 12)), 0);

    // While a client reads its start data: no unit and no contact, Show All or not.
    SetMapUnitsHidden(true);
    for (const bool all : {true, false}) {
        SetShowAllView(all);
        Redraw();
        EXPECT_EQ(at(own->location), 0) << all;
        EXPECT_EQ(at(enemy->location), 0) << all;
        EXPECT_EQ(at(DegPoint(17, 12)), 0) << all;
    }
    SetMapUnitsHidden(false);
    // Hiding must be a mere switch. With it off again the next redraw brings the player's unit
    // back without anything being loaded or selected anew.
    Redraw();
    EXPECT_EQ(at(own->location), friendly);

    SetShowAllView(false);
    SetCurrentNetwork(nullptr);
    FreeSymbolSet();
    for (const SymbolSetRow* row = SymbolSetTable(); row->slot != 666; ++row) ResourceLoader::Register(row->set1, {});
}

// The map's keyboard and mouse commands on the memory display: the key table (mode, flags, message),
// acting keys in a replay, selection stepping, sonobuoy drops, the group display toggle, the readout,
// pick boxes, and the mouse: picks in order, the selection box, path points dragged by rubber band and
// the armed one-click modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Arena/Components/Mount.h"
#include "Arena/CurrentSession.h"
#include "Arena/Session.h"
#include "Arena/TimeCompression.h"
#include "Arena/Entities/Group.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/Unit.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Event/DropSonoBuoyEvent.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapMouseCommands.h"
#include "Map/Map_Window.h"
#include "gameui/Game2UICommands.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/SideSelectionLeast.h"
#include "gameui/UnitSelection.h"
#include "navigation/PathPoint.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindowManager.h"

namespace {
class MapCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetTimeCompression();
        for (int i = 0; i < kMapColorCount; ++i) MapColorTable()[i] = UI_PALETTE{1, i, i, 15, 1, i, i};
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        session = std::make_unique<Session>();
        SetCurrentSession(session.get());
        session->map = std::make_unique<Map>();
        MapTestData d(20, 0, 10, 20);
        ASSERT_TRUE(d.Load(*session->map, dir.Dir()));
        window = new Map_Window(0, 22, 640, 458, true, 7, 0, 0);
        window->SetWorldRect(session->map->XYBoundary());
        window->FitWindowToWorld();
        InterfaceWindowManager()->AddWindow(window);
        Redraw();
        SideManager& sides = session->arena->Sides();
        sides.AddSide(1, "Blue");
        sides.SetCurrentSide(1);
        sides.Find(1)->playerFlag = 1;
        annexdata::FillFixtureAnnexes();
        for (std::uint16_t id : {5, 6}) {
            auto* s = static_cast<Ship*>(session->arena->Units().Insert(std::make_unique<Ship>(id, annexdata::id::kDestroyer)));
            s->sideId = 1;
            s->SetLocation(DegPoint(15, id));
            s->navigationFlags = 0xF0000FFF;
        }
        net = Network::CreateFor(*FindUnit(5));
        ASSERT_NE(net, nullptr);
        net->AddMember(6);
        SetCurrentNetwork(net);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        CommandRecord().clear();
        SetMouseoverMode(1);
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetCurrentNetwork(nullptr);
        SetMainMapPen(nullptr);
        DestroyInterface();
        SetSelectedUnitId(0);
        SetSelectedUnitIds({});
        SetObjectSelection({});
        SetMapCommandMode(0);
        DeleteEditedPath();
        SetCurrentSession(nullptr);
        session.reset();
        annexdata::ResetAnnexes();
        ResetTimeCompression();
        SetMouseoverMode(1);
    }
    void Redraw() { window->MapUpdate_Window(window->screenRegion, true); }
    int Key(int code, int shift = 0)
    {
        UI_EVENT e(UIEventCode::Keyboard, code);
        e.key = {shift, code & 0xFF};
        bool handled = false;
        int result = 0;
        MapKeyCommand(handled, e, *window, result);
        return result;
    }
    bool Mouse(int raw, int x, int y)
    {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {x, y};
        return MapMouseCommand(e, *window);
    }
    void Click(int x, int y)
    {
        Mouse(0x1100, x, y);
        Mouse(0x1000, x, y);
    }
    XYPoint Screen(const LatLonPoint& p)
    {
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        window->WorldToScreen(s, xy);
        return s;
    }
    std::string Last() const { return messages.empty() ? "" : messages.back(); }
    // An edited path for unit 5 through the points, as the unit's own path too.
    void GivePath(std::initializer_list<LatLonPoint> points)
    {
        PathPoint* head = nullptr;
        PathPoint* last = nullptr;
        for (const LatLonPoint& p : points) {
            auto* n = new PathPoint();
            n->SetLocation(p);
            if (last) PathPoint::AppendChain(n, last);
            else head = n;
            last = n;
        }
        FindUnit(5)->SetPath(PathPoint::CopyPath(head));
        SetSelectedUnitId(5);
        SetEditedPath(head, nullptr);
    }
    std::vector<LatLonPoint> UnitPath()
    {
        std::vector<LatLonPoint> out;
        for (PathPoint* p = FindUnit(5)->path.First(); p; p = p->Next()) out.push_back(p->location);
        return out;
    }

    MemoryGraphics library;
    ScriptedInputSource input;
    TempFolder dir{"mapcmd"};
    std::unique_ptr<Session> session;
    Map_Window* window = nullptr;
    Network* net = nullptr;
    std::vector<std::string> messages;
};
}  // namespace

TEST_F(MapCommandsTest, KeyTableSetsModesFlagsAndMessagesAndReplaysIgnoreActingKeys)
{
    struct Case {
        int code;
        bool acting;
        std::uint16_t mode;  // afterwards; 0xFFFF: unchanged
        std::uint32_t flagsToggled;
        const char* message;  // null: none
    } cases[] = {
        {0x3002, true, 24, 0, "Please click the spot you wish to fire at now."},
        {0x5E00, true, 24, 0, "Please click the spot you wish to fire at now."},
        {0x5300, true, 20, 0, "Now click on object to delete."},
        {0x3400, true, 20, 0, "Now click on object to delete."},
        {0x5200, true, 19, 0, "Now click on spot to place this object."},
        {0x7830, true, 19, 0, "Now click on spot to place this object."},
        {0x1F79, false, 0xFFFF, mapflags::kExtentText, nullptr},
        {0x2C86, false, 0xFFFF, 0, nullptr},  // Z: taken, nothing done
        {0x2D84, false, 0xFFFF, 0, nullptr},  // X
    };
    for (bool replay : {false, true}) {
        session->replayPlayback = replay;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.code << " replay " << replay);
            SetMapCommandMode(0);
            messages.clear();
            const std::uint32_t before = window->displayFlags;
            Key(c.code);
            const bool acts = !(replay && c.acting);
            EXPECT_EQ(MapCommandMode(), acts && c.mode != 0xFFFF ? c.mode : 0);
            EXPECT_EQ(window->displayFlags ^ before, acts ? c.flagsToggled : 0u);
            EXPECT_EQ(Last(), acts && c.message ? c.message : "");
        }
    }
    // The name and number entries; not in a replay.
    session->replayPlayback = 1;
    Key(0x4700);
    EXPECT_TRUE(CommandRecord().empty());
    session->replayPlayback = 0;
    Key(0x4700);
    Key(0x7F23);
    EXPECT_EQ(CommandRecord(), (std::vector<std::string>{"OpenNameOrNumberDialog 1", "OpenNameOrNumberDialog 2"}));
    // Without a side nothing can be placed.
    session->arena->Sides().SetCurrentSide(std::uint16_t{0});
    SetMapCommandMode(0);
    Key(0x5200);
    EXPECT_EQ(MapCommandMode(), 0);
}

TEST_F(MapCommandsTest, DatablockAndPathKeysCycleAllSelectedNoneAndTheReadoutAlternates)
{
    window->displayFlags = 7 | mapflags::kAllLabels;
    const char* labels[] = {"Now showing current unit's datablock.", "Now showing no datablocks.", "Now showing all datablocks."};
    const std::uint32_t labelFlags[] = {mapflags::kSelectedLabel, 0, mapflags::kAllLabels};
    for (int i = 0; i < 3; ++i) {
        session->replayPlayback = i == 1;  // not acting: a replay shows them too
        Key(0x372A);
        EXPECT_EQ(Last(), labels[i]);
        EXPECT_EQ(window->displayFlags & (mapflags::kAllLabels | mapflags::kSelectedLabel), labelFlags[i]);
    }
    session->replayPlayback = 0;
    window->displayFlags = 7;
    const char* paths[] = {"Now showing all paths.", "Now showing selected unit's path.", "Now showing no paths."};
    const std::uint32_t pathFlags[] = {mapflags::kAllPaths, mapflags::kSelectedPath, 0};
    for (int i = 0; i < 3; ++i) {
        Key(0xE02F);
        EXPECT_EQ(Last(), paths[i]);
        EXPECT_EQ(window->displayFlags & (mapflags::kAllPaths | mapflags::kSelectedPath), pathFlags[i]);
    }
    Key(0x3174);
    EXPECT_EQ(MouseoverMode(), 2u);
    EXPECT_EQ(Last(), "Mouseover Text Displaying Lat/Lon");
    Key(0x3174);
    EXPECT_EQ(MouseoverMode(), 1u);
    EXPECT_EQ(Last(), "Mouseover Text Disabled");

    // The readout's lines: half a degree south of the equator, east of Greenwich.
    char lat[64], lon[64];
    FormatCursorReadout(-245760 / 2, 245760 * 12 + 4096 * 7 + 2048, lat, lon);
    EXPECT_STREQ(lat, "Lat:  0D 30M  0S S");
    EXPECT_STREQ(lon, "Lon: 12D  7M 30S E");
    FormatCursorReadout(245760 * 10, -245760 * 190, lat, lon);  // past the date line
    EXPECT_STREQ(lon, "Lon:170D  0M  0S E");
    // With the readout off, pointer moves draw nothing.
    const XYPoint at = Screen(DegPoint(12, 12));
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    auto textPixels = [&] {
        int n = 0;
        for (int y = at.y; y < at.y + 20; ++y)
            for (int x = at.x + 16; x < at.x + 120; ++x) n += library.GetPixel(back, x, y) == mapcolours::kText;
        return n;
    };
    Mouse(0, at.x, at.y);
    EXPECT_EQ(textPixels(), 0);
    SetMouseoverMode(2);
    Mouse(0, at.x, at.y);
    EXPECT_GT(textPixels(), 10);
}

TEST_F(MapCommandsTest, SpaceAndBackspaceStepThroughTheUnitsInViewExceptWhileAPathIsEdited)
{
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 5);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 6);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 5) << "round again";
    Key(0x0E08);
    EXPECT_EQ(SelectedUnitId(), 6);
    SetMapCommandMode(2);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 6);
    // A unit outside the window's world is not stepped to.
    SetMapCommandMode(0);
    FindUnit(6)->SetLocation(DegPoint(15, 16));
    window->SetWorldRect(XYRect(window->WorldRect().corner1.x, window->WorldRect().corner1.y,
                                (window->WorldRect().corner1.x + window->WorldRect().corner2.x) / 2,
                                window->WorldRect().corner2.y));
    SetSelectedUnitId(0);
    Key(0x3920);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 5) << "unit 6 stands east of the half the window shows";
}

TEST_F(MapCommandsTest, BuoyKeysShiftAddsTheBestBitAndADropAtTheCurrentPointKeepsItsIndex)
{
    const struct {
        int code, kind;
    } keys[] = {{0x332C, 0}, {0x1A5B, 1}, {0x342E, 2}, {0x1B5D, 3}, {0x1A7B, 0x20}, {0x1A7D, 0x22}};
    for (const auto& k : keys) {
        EXPECT_EQ(SonobuoyKindOfKey(k.code, 0), k.kind);
        EXPECT_EQ(SonobuoyKindOfKey(k.code, 3), k.kind | 0x20);
        EXPECT_EQ(SonobuoyKindOfKey(k.code, 4), k.kind) << "Ctrl is no Shift";
    }
    EXPECT_EQ(SonobuoyKindOfKey(0x3920, 3), -1);

    Unit& u = *FindUnit(5);
    auto m = std::make_unique<Mount>(u.mounts.NextFreeId());
    m->owner = &u;
    WeaponRec rec;
    rec.weaponId = annexdata::id::kSonobuoy;
    rec.count = 8;
    m->weapons.push_back(rec);
    u.mounts.Insert(std::move(m));

    GivePath({DegPoint(15, 8), DegPoint(14, 9), DegPoint(13, 10)});
    SetEditedPathCurrent(EditedPathHead()->Next());
    Key(0x332C);
    EXPECT_EQ(Last(), "Unit will drop a sonobuoy available at current waypoint.");
    ASSERT_NE(EditedPathCurrent(), nullptr);
    EXPECT_EQ(IndexOfPathPoint(EditedPathCurrent()), 1);
    // The unit's own path holds the drop on its second point.
    PathPoint* second = FindUnit(5)->path.First() ? FindUnit(5)->path.First()->Next() : nullptr;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->events.First(), nullptr);
    EXPECT_EQ(static_cast<DropSonoBuoyEvent*>(second->events.First())->buoyKind, 0);

    // Without a current point the drop is now, queued with its kind.
    SetEditedPathCurrent(nullptr);
    DeleteEditedPath();
    Key(0x332C);
    EXPECT_EQ(Last(), "Unit attempting to drop a passive sonobuoy.");
    EXPECT_NE(FindNextUnitEvent(Code(EventType::DropSonoBuoy), nullptr, 5), nullptr);
    // Off the map nothing is queued.
    RemoveUnitEvents(Code(EventType::DropSonoBuoy), 5);
    u.SetLocation(DegPoint(40, 40));
    Key(0x332C);
    EXPECT_EQ(Last(), "Sonobuoy could not be dropped at this location.");
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::DropSonoBuoy), nullptr, 5), nullptr);
}

TEST_F(MapCommandsTest, Keypad9MovesTheSelectionToTheGroupAndBackToItsLeader)
{
    auto g = std::make_unique<Group>();
    g->SetId(10);
    g->SetGroupId(10);
    g->sideId = 1;
    g->SetLocation(DegPoint(15, 5));
    auto* group = static_cast<Group*>(session->arena->Units().Insert(std::move(g)));
    group->guide = 5;
    FindUnit(5)->SetGroupId(10);
    FindUnit(6)->SetGroupId(10);
    SetSelectedUnitId(5);
    SetSelectedUnitIds({5, 6});
    window->displayFlags &= ~mapflags::kGroupDisplay;
    Key(0x4900);
    EXPECT_EQ(SelectedUnitId(), 10);
    EXPECT_EQ(Last(), "Now displaying groups.");
    EXPECT_TRUE(SelectedUnitIds().empty());
    EXPECT_TRUE(window->displayFlags & mapflags::kGroupDisplay);
    Key(0x8139);
    EXPECT_EQ(SelectedUnitId(), 5);
    EXPECT_EQ(Last(), "Now displaying units.");
    EXPECT_FALSE(window->displayFlags & mapflags::kGroupDisplay);
}

TEST_F(MapCommandsTest, PickBoxIsFivePixelsAtCoarseScalesAndTenAtFineOnes)
{
    XYRect box;
    window->SetPickBox(box, 100, 100);
    ASSERT_GE(window->UnitsPerPixel(), 100);
    XYPoint centre;
    window->ScreenToWorld(centre, 100, 100);
    const std::int32_t upp = window->UnitsPerPixel();
    EXPECT_NEAR(centre.x - box.corner1.x, 5 * upp, upp);
    EXPECT_NEAR(box.corner2.x - centre.x, 5 * upp, upp);
    // Zoomed in below 100 units a pixel: +-10.
    const XYRect& w = window->WorldRect();
    window->SetWorldRect(XYRect(w.corner1.x, w.corner1.y, w.corner1.x + 50 * 600, w.corner1.y - 50 * 400));
    Redraw();
    ASSERT_LT(window->UnitsPerPixel(), 100);
    window->SetPickBox(box, 100, 100);
    window->ScreenToWorld(centre, 100, 100);
    EXPECT_NEAR(centre.x - box.corner1.x, 10 * window->UnitsPerPixel(), window->UnitsPerPixel() + 1);
}

TEST_F(MapCommandsTest, ClicksPickAUnitThenAReferencePointAndABoxSelectsUnitsAndTogglesPoints)
{
    Side& blue = *session->arena->Sides().Find(1);
    ReferencePoint* point = blue.AddReferencePoint(DegPoint(12, 15));
    ASSERT_NE(point, nullptr);
    const XYPoint unit = Screen(DegPoint(15, 5)), ref = Screen(point->location);
    Click(unit.x, unit.y);
    EXPECT_EQ(SelectedUnitId(), 5);
    EXPECT_EQ(MapCommandMode(), 0);
    Click(ref.x, ref.y);
    EXPECT_EQ(ObjectSelection(), std::vector<std::uint16_t>{point->GetId()});
    Click(ref.x, ref.y);
    EXPECT_TRUE(ObjectSelection().empty()) << "a second click takes it out again";

    // Empty sea: a box. Too small a box selects nothing and ends the mode.
    const XYPoint sea = Screen(DegPoint(19, 1));
    Mouse(0x1100, sea.x, sea.y);
    EXPECT_EQ(MapCommandMode(), mapmode::kSelectBox);
    Mouse(0x0100, sea.x + 8, sea.y + 30);
    Mouse(0x1000, sea.x + 8, sea.y + 30);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(SelectedUnitId(), 5) << "the small box changed nothing";
    // A box over both units and the point: the units selected, the point toggled on.
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    const XYPoint corner = Screen(DegPoint(16, 4)), far = Screen(DegPoint(11, 16));
    const int before = library.GetPixel(back, corner.x + 20, corner.y);
    Mouse(0x1100, corner.x, corner.y);
    Mouse(0x0100, far.x, far.y);
    EXPECT_NE(library.GetPixel(back, corner.x + 20, corner.y), before) << "the box is drawn";
    Mouse(0x0100, far.x - 3, far.y - 3);
    Mouse(0x1000, far.x, far.y);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(SelectedUnitId(), 0);
    EXPECT_EQ(SelectedUnitIds(), (std::vector<std::uint16_t>{5, 6}));
    EXPECT_EQ(ObjectSelection(), std::vector<std::uint16_t>{point->GetId()});
}

TEST_F(MapCommandsTest, RubberBandMovesDeletesAndInsertsPathPoints)
{
    const LatLonPoint a = DegPoint(15, 9), b = DegPoint(15, 12), c = DegPoint(15, 15);
    struct Case {
        const char* what;
        LatLonPoint press, release;
        std::vector<LatLonPoint> expected;
    } cases[] = {
        {"an inner point back on its place", b, b, {a, b, c}},
        {"an inner point onto its neighbour", b, c, {a, c}},
        {"an inner point moved", b, DegPoint(17, 12), {a, DegPoint(17, 12), c}},
        {"a leg's midpoint moved", DegPoint(15, 13.5), DegPoint(13, 13.5), {a, b, DegPoint(13, 13.5), c}},
        {"the first leg's midpoint from the unit", DegPoint(15, 7), DegPoint(17, 7), {DegPoint(17, 7), a, b, c}},
        {"the last point onto the one before", c, b, {a, b}},
        {"the last point moved", c, DegPoint(12, 17), {a, b, DegPoint(12, 17)}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GivePath({a, b, c});
        const XYPoint p = Screen(k.press), r = Screen(k.release);
        Mouse(0x1100, p.x, p.y);
        ASSERT_EQ(MapCommandMode(), mapmode::kPointDrag);
        Mouse(0x0100, (p.x + r.x) / 2, (p.y + r.y) / 2);
        Mouse(0x0100, r.x, r.y);
        Mouse(0x1000, r.x, r.y);
        EXPECT_EQ(MapCommandMode(), 0);
        const std::vector<LatLonPoint> got = UnitPath();
        ASSERT_EQ(got.size(), k.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].latitude, k.expected[i].latitude, 245760 / 10) << i;
            EXPECT_NEAR(got[i].longitude, k.expected[i].longitude, 245760 / 10) << i;
        }
        // The edited copy follows the unit's path.
        int n = 0;
        for (PathPoint* q = EditedPathHead(); q; q = q->Next()) ++n;
        EXPECT_EQ(n, static_cast<int>(got.size()));
    }
}

TEST_F(MapCommandsTest, ArmedClicksPlaceAndDeleteReferencePointsAndMode21OnAPointMovesNothing)
{
    Side& blue = *session->arena->Sides().Find(1);
    const XYPoint spot = Screen(DegPoint(18, 3));
    Key(0x5200);
    Click(spot.x, spot.y);
    EXPECT_EQ(MapCommandMode(), 0);
    ASSERT_EQ(blue.referencePoints.Count(), 1);
    ReferencePoint* placed = blue.referencePoints.First();
    EXPECT_NEAR(placed->location.latitude, DegPoint(18, 3).latitude, 245760 / 20);
    // Picked, then mode 21 pressed on the point itself: it stays.
    Click(spot.x, spot.y);
    const LatLonPoint was = placed->location;
    SetMapCommandMode(mapmode::kMoveObject);
    Click(spot.x + 2, spot.y + 1);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(placed->location, was);
    // Mode 21 on open sea moves the picked point there.
    const XYPoint there = Screen(DegPoint(17, 8));
    SetMapCommandMode(mapmode::kMoveObject);
    Click(there.x, there.y);
    EXPECT_NEAR(placed->location.longitude, DegPoint(17, 8).longitude, 245760 / 20);
    // Delete: keypad Del, then a click on it.
    Key(0x5300);
    Click(there.x, there.y);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(blue.referencePoints.Count(), 0);
    EXPECT_TRUE(ObjectSelection().empty());
    // Presses outside the client area do nothing.
    Key(0x5200);
    EXPECT_FALSE(Mouse(0x1100, -50, -50));
    EXPECT_EQ(blue.referencePoints.Count(), 0);
    EXPECT_EQ(MapCommandMode(), mapmode::kPlaceObject);
}

TEST_F(MapCommandsTest, GGroupsTheSelectionIntoOneSelectedGroupAndUReleasesItsMembers)
{
    SetSelectedUnitId(5);
    SetSelectedUnitIds({6});
    session->replayPlayback = 1;
    Key(0x2267);
    EXPECT_EQ(FindUnit(5)->groupId, 0) << "not in a replay";
    session->replayPlayback = 0;
    Key(0x2267);
    EXPECT_EQ(Last(), "Selected units grouped together.");
    const std::uint16_t group = FindUnit(5)->groupId;
    ASSERT_NE(group, 0);
    EXPECT_EQ(SelectedUnitId(), group) << "the one resulting group becomes the selection";
    EXPECT_TRUE(SelectedUnitIds().empty());
    // U on a member: it leaves the group.
    SetSelectedUnitId(5);
    Key(0x1681);
    EXPECT_EQ(FindUnit(5)->groupId, 0);
}

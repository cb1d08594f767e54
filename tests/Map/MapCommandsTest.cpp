// The map's keyboard and mouse commands on the memory display: the key table (mode, flags, message),
// acting keys in a replay, selection stepping, sonobuoy drops, the group display toggle, the readout,
// pick boxes, and the mouse: picks in order, the selection box, path points dragged by rubber band and
// the armed one-click modes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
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
#include "MISSION/MissionBuild.h"
#include "MPLR/ClientData.h"
#include "MPLR/GameEventSender.h"
#include "MPLR/MessageQueue.h"
#include "Map/MapKeyCommand.h"
#include "Map/MapMouseCommands.h"
#include "Map/MapPrefs.h"
#include "Map/MapProjection.h"
#include "Map/Zoom_Window.h"
#include "gameui/DialogWindow.h"
#include "common/DialogSpec.h"
#include "gameui/OperationButton.h"
#include "gameui/PatrolTypeLists.h"
#include "gameui/FormWindow.h"
#include "Arena/Formation/StationRecord.h"
#include "gameui/LaunchACWindow.h"
#include "uikit/UIMenu.h"
#include "gameui/OperationButton.h"
#include "gameui/Game2UIQueries.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Formation/Axis.h"
#include "Math/NavMath.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "Map/Map_Window.h"
#include "gameui/Game2UICommands.h"
#include "gameui/GameErrors.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/ProgramPalettes.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "scenario/ReferencePoint.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "MapWindowFixture.h"
#include "support/MapTestData.h"
#include "support/MpFakeNetwork.h"
#include "support/TempFolder.h"
#include "support/SideTestData.h"
#include "gameui/Game2UIThreats.h"
#include "gameui/MenuBar.h"
#include "gameui/Game2UISearches.h"
#include "uikit/KitClock.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/KitPaletteTable.h"
#include "uikit/UIDataField.h"
#include "uikit/UIEventManager.h"
#include "uikit/UIString.h"
#include "uikit/UIWindowManager.h"

namespace {
// Sets up a map window, side 1 as the player's side, and two ships of that side in one network.
// Ship 5 stands at latitude 15, longitude 5 and ship 6 at latitude 15, longitude 6; many tests
// click on these places by their numbers. The selection, command mode, edited path and message
// listener are program-wide, so TearDown puts them back.
class MapCommandsTest : public MapWindowFixture {
protected:
    MapCommandsTest() : MapWindowFixture("mapcmd") {}
    void SetUp() override
    {
        MapWindowFixture::SetUp();
        // A failed ASSERT in the base class returns only from the base SetUp; without this test
        // the code below would go on with a session or window that may not exist.
        if (HasFatalFailure()) return;
        window = Show(new Map_Window(0, 22, 640, 458, true, 7, 0, 0));
        Redraw();
        SideManager& sides = session->arena->Sides();
        sides.AddSide(1, "Blue");
        sides.SetCurrentSide(1);
        sides.Find(1)->playerFlag = 1;
        annexdata::FillFixtureAnnexes();
        // The id doubles as the longitude, which keeps the two ships one degree apart: far enough
        // for a click on one not to pick the other.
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
        // The listener keeps a pointer to this fixture and writes into its messages, so TearDown
        // has to remove it before the fixture is destroyed.
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        CommandRecord().clear();
        SetMouseoverMode(1);
    }
    void TearDown() override
    {
        SetGameMessageListener(nullptr);
        SetCurrentNetwork(nullptr);
        MapWindowFixture::TearDown();
        // What follows is state that outlives the session. A selection or mode left behind would
        // change what the next test's first key or click does.
        SetSelectedUnitId(0);
        SetSelectedUnitIds({});
        SetObjectSelection({});
        SetMapCommandMode(0);
        DeleteEditedPath();
        annexdata::ResetAnnexes();
        SetMouseoverMode(1);
    }
    void Redraw() { window->MapUpdate_Window(window->screenRegion, true); }
    // Sends one key straight to the map's key command, without the event queue. The low byte of
    // the code becomes the character, so 0x372A carries 0x2A, and shift goes in as the modifier
    // state. The answer is 0 when the command sets no result.
    int Key(int code, int shift = 0)
    {
        UI_EVENT e(UIEventCode::Keyboard, code);
        e.key = {shift, code & 0xFF};
        bool handled = false;
        int result = 0;
        MapKeyCommand(handled, e, *window, result);
        return result;
    }
    // Sends one mouse event to the map and tells whether the map took it. In these tests 0x1100 is
    // a press, 0x0100 a move with the button held, 0x1000 a release and 0 a plain move; the low
    // bits 1, 2 and 3 add Shift or Ctrl.
    bool Mouse(int raw, int x, int y)
    {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {x, y};
        return MapMouseCommand(e, *window);
    }
    // A press can start a drag or a box, so the release has to follow to bring the map out of that
    // mode.
    void Click(int x, int y)
    {
        Mouse(0x1100, x, y);
        Mouse(0x1000, x, y);
    }
    // Goes from degrees to map units and from there to pixels through the window's present view. A
    // result is only good until the view or the session's map changes, and has to be asked for
    // again after that.
    XYPoint Screen(const LatLonPoint& p)
    {
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        window->WorldToScreen(s, xy);
        return s;
    }
    // An empty string stands for no message at all, so tests can compare with "" to check that a
    // command stayed silent.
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
        // The unit gets a copy while the chain built here becomes the edited path. The two must be
        // separate chains, because either one can be changed or deleted without the other. The
        // unit is selected as well, and no point is current.
        FindUnit(5)->SetPath(PathPoint::CopyPath(head));
        SetSelectedUnitId(5);
        SetEditedPath(head, nullptr);
    }
    // Copies the positions out of the unit's own path, not the edited one, so a list taken before
    // a command can be compared with one taken after it. A unit without a path gives an empty
    // list.
    std::vector<LatLonPoint> UnitPath()
    {
        std::vector<LatLonPoint> out;
        for (PathPoint* p = FindUnit(5)->path.First(); p; p = p->Next()) out.push_back(p->location);
        return out;
    }

    Map_Window* window = nullptr;
    Network* net = nullptr;
    std::vector<std::string> messages;
};
}  // namespace

TEST_F(MapCommandsTest, KeyTableSetsModesFlagsAndMessagesAndReplaysIgnoreActingKeys)
{
    // One key and what it should do. A key marked acting changes the game or prepares to, and is
    // ignored in a replay; the others work in both passes.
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
    // Every key runs twice, first in play and then in a replay. Mode and messages are cleared
    // before each press, so nothing from the key before can pass for a result.
    for (bool replay : {false, true}) {
        session->replayPlayback = replay;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << std::hex << c.code << " replay " << replay);
            SetMapCommandMode(0);
            messages.clear();
            const std::uint32_t before = window->displayFlags;
            Key(c.code);
            // For 0x5300 in a replay this is false: the mode stays 0, no flag changes and no
            // message comes. For 0x1F79 it is true in both passes, since that key is not acting,
            // and the extent text flag flips each time.
            const bool acts = !(replay && c.acting);
            EXPECT_EQ(MapCommandMode(), acts && c.mode != 0xFFFF ? c.mode : 0);
            // The exclusive-or leaves just the bits that changed, so a key that flips a further
            // flag fails here as well as one that misses its own.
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
    // Starting from all labels, three presses lead through the selected unit's label and none back
    // to all. Each array below is read by the number of the press.
    window->displayFlags = 7 | mapflags::kAllLabels;
    const char* labels[] = {"Now showing current unit's datablock.", "Now showing no datablocks.", "Now showing all datablocks."};
    const std::uint32_t labelFlags[] = {mapflags::kSelectedLabel, 0, mapflags::kAllLabels};
    for (int i = 0; i < 3; ++i) {
        session->replayPlayback = i == 1;  // not acting: a replay shows them too
        Key(0x372A);
        EXPECT_EQ(Last(), labels[i]);
        // Masked with both label bits, so the test also fails if the old bit stays on beside the
        // new one.
        EXPECT_EQ(window->displayFlags & (mapflags::kAllLabels | mapflags::kSelectedLabel), labelFlags[i]);
    }
    session->replayPlayback = 0;
    // Both path bits are off here, so the cycle starts at none and the first press shows all
    // paths.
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
    // A degree is 245760 units and a minute 4096, so 2048 units are 30 seconds. Minus 122880 is
    // half a degree south, and 12 degrees, 7 minutes and 2048 units read as 12D 7M 30S east.
    FormatCursorReadout(-245760 / 2, 245760 * 12 + 4096 * 7 + 2048, lat, lon);
    EXPECT_STREQ(lat, "Lat:  0D 30M  0S S");
    EXPECT_STREQ(lon, "Lon: 12D  7M 30S E");
    // 190 degrees west is brought back into range by a full turn: 360 - 190 = 170 degrees east.
    FormatCursorReadout(245760 * 10, -245760 * 190, lat, lon);  // past the date line
    EXPECT_STREQ(lon, "Lon:170D  0M  0S E");
    // With the readout off, pointer moves draw nothing.
    const XYPoint at = Screen(DegPoint(12, 12));
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    // Counts text-coloured pixels in a field 104 wide and 20 high that begins 16 pixels right of
    // the pointer, where the readout is expected. Counting avoids depending on the exact shape of
    // the letters.
    auto textPixels = [&] {
        int n = 0;
        for (int y = at.y; y < at.y + 20; ++y)
            for (int x = at.x + 16; x < at.x + 120; ++x) n += library.GetPixel(back, x, y) == mapcolours::kText;
        return n;
    };
    // The key presses above left the mouseover mode at 1, in which a plain move draws no text.
    Mouse(0, at.x, at.y);
    EXPECT_EQ(textPixels(), 0);
    SetMouseoverMode(2);
    Mouse(0, at.x, at.y);
    EXPECT_GT(textPixels(), 10);
}

TEST_F(MapCommandsTest, SpaceAndBackspaceStepThroughTheUnitsInViewExceptWhileAPathIsEdited)
{
    // With nothing selected the first press takes unit 5, the next takes 6, and a third wraps
    // round to 5. Backspace then goes the other way and wraps from 5 to 6.
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 5);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 6);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 5) << "round again";
    Key(0x0E08);
    EXPECT_EQ(SelectedUnitId(), 6);
    // In this mode the same key has to leave the selection alone; unit 6 stays selected where a
    // step would have gone to 5.
    SetMapCommandMode(2);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 6);
    // A unit outside the window's world is not stepped to.
    SetMapCommandMode(0);
    // Longitude 16 lies in the eastern half of the view. The call below pulls the window's right
    // edge to the middle of its world, so unit 6 is still in the game but no longer in view.
    FindUnit(6)->SetLocation(DegPoint(15, 16));
    window->SetWorldRect(XYRect(window->WorldRect().corner1.x, window->WorldRect().corner1.y,
                                (window->WorldRect().corner1.x + window->WorldRect().corner2.x) / 2,
                                window->WorldRect().corner2.y));
    SetSelectedUnitId(0);
    // Two presses are needed: the first takes unit 5 either way, and only the second would move on
    // to unit 6 if units out of view were counted.
    Key(0x3920);
    Key(0x3920);
    EXPECT_EQ(SelectedUnitId(), 5) << "unit 6 stands east of the half the window shows";
}

TEST_F(MapCommandsTest, BuoyKeysShiftAddsTheBestBitAndADropAtTheCurrentPointKeepsItsIndex)
{
    // Shift adds 0x20 with a bitwise or, so kind 1 becomes 0x21, while 0x22, which has the bit
    // already, stays 0x22. The last two codes carry the bit without any shift state.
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
    // Gives unit 5 eight sonobuoys on a mount of their own. The id comes from the unit's mount
    // list so that it does not clash with a mount already there, and the owner is set before the
    // list takes the mount over.
    auto m = std::make_unique<Mount>(u.mounts.NextFreeId());
    m->owner = &u;
    WeaponRec rec;
    rec.weaponId = annexdata::id::kSonobuoy;
    rec.count = 8;
    m->weapons.push_back(rec);
    u.mounts.Insert(std::move(m));

    GivePath({DegPoint(15, 8), DegPoint(14, 9), DegPoint(13, 10)});
    // Makes the second of the three points current; the drop should go there and not to the head
    // of the path.
    SetEditedPathCurrent(EditedPathHead()->Next());
    Key(0x332C);
    EXPECT_EQ(Last(), "Unit will drop a sonobuoy available at current waypoint.");
    ASSERT_NE(EditedPathCurrent(), nullptr);
    // Compared by position in the path and not by pointer, so the check holds even when the
    // command replaces the edited chain with a new copy.
    EXPECT_EQ(IndexOfPathPoint(EditedPathCurrent()), 1);
    // The unit's own path holds the drop on its second point.
    PathPoint* second = FindUnit(5)->path.First() ? FindUnit(5)->path.First()->Next() : nullptr;
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second->events.First(), nullptr);
    EXPECT_EQ(static_cast<DropSonoBuoyEvent*>(second->events.First())->buoyKind, 0);

    // Without a current point the drop is now, queued with its kind.
    SetEditedPathCurrent(nullptr);
    // With neither an edited path nor a current point left, the key has no waypoint to hang the
    // drop on and acts at the unit's present place.
    DeleteEditedPath();
    Key(0x332C);
    EXPECT_EQ(Last(), "Unit attempting to drop a passive sonobuoy.");
    EXPECT_NE(FindNextUnitEvent(Code(EventType::DropSonoBuoy), nullptr, 5), nullptr);
    // Off the map nothing is queued.
    RemoveUnitEvents(Code(EventType::DropSonoBuoy), 5);
    // The earlier drop has just been removed from the queue, as it would otherwise be found by the
    // last check. Latitude 40, longitude 40 is off the test map, which makes the drop impossible.
    u.SetLocation(DegPoint(40, 40));
    Key(0x332C);
    EXPECT_EQ(Last(), "Sonobuoy could not be dropped at this location.");
    EXPECT_EQ(FindNextUnitEvent(Code(EventType::DropSonoBuoy), nullptr, 5), nullptr);
}

TEST_F(MapCommandsTest, Keypad9MovesTheSelectionToTheGroupAndBackToItsLeader)
{
    // Builds the group by hand, with 10 as both its unit id and its group id. Ownership moves to
    // the session's unit list on insertion, so the pointer returned there is the one to use
    // afterwards.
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
    // The key toggles the flag, so it has to start cleared for the first press to lead to the
    // group display.
    window->displayFlags &= ~mapflags::kGroupDisplay;
    Key(0x4900);
    EXPECT_EQ(SelectedUnitId(), 10);
    EXPECT_EQ(Last(), "Now displaying groups.");
    EXPECT_TRUE(SelectedUnitIds().empty());
    EXPECT_TRUE(window->displayFlags & mapflags::kGroupDisplay);
    // This second code for the toggle is pressed while groups are shown, and the selection goes
    // from group 10 to its guide, unit 5.
    Key(0x8139);
    EXPECT_EQ(SelectedUnitId(), 5);
    EXPECT_EQ(Last(), "Now displaying units.");
    EXPECT_FALSE(window->displayFlags & mapflags::kGroupDisplay);
}

TEST_F(MapCommandsTest, PickBoxIsFivePixelsAtCoarseScalesAndTenAtFineOnes)
{
    XYRect box;
    window->SetPickBox(box, 100, 100);
    // Makes sure the fixture's view is coarse enough for the first half of the test; a finer view
    // would call for the larger box.
    ASSERT_GE(window->UnitsPerPixel(), 100);
    XYPoint centre;
    window->ScreenToWorld(centre, 100, 100);
    const std::int32_t upp = window->UnitsPerPixel();
    // At 100 units a pixel, five pixels are 500 units to either side of the centre. One pixel of
    // tolerance covers the rounding between screen and world.
    EXPECT_NEAR(centre.x - box.corner1.x, 5 * upp, upp);
    EXPECT_NEAR(box.corner2.x - centre.x, 5 * upp, upp);
    // Zoomed in below 100 units a pixel: +-10.
    const XYRect& w = window->WorldRect();
    // The new view is 30000 units wide and 20000 high, which over a window of some 600 pixels
    // comes to about 50 units a pixel. The y values shrink downwards, so the lower corner is found
    // by subtracting.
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
    // The unit picked before stays selected: picking a reference point works on its own list,
    // which each click toggles.
    Click(ref.x, ref.y);
    EXPECT_EQ(ObjectSelection(), std::vector<std::uint16_t>{point->GetId()});
    Click(ref.x, ref.y);
    EXPECT_TRUE(ObjectSelection().empty()) << "a second click takes it out again";

    // Empty sea: a box. Too small a box selects nothing and ends the mode.
    const XYPoint sea = Screen(DegPoint(19, 1));
    Mouse(0x1100, sea.x, sea.y);
    EXPECT_EQ(MapCommandMode(), mapmode::kSelectBox);
    // The box is 30 pixels high but only 8 wide, so being small in one direction is enough to have
    // it refused.
    Mouse(0x0100, sea.x + 8, sea.y + 30);
    Mouse(0x1000, sea.x + 8, sea.y + 30);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(SelectedUnitId(), 5) << "the small box changed nothing";
    // A box over both units and the point: the units selected, the point toggled on.
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    // The corners enclose both ships on latitude 15 and the reference point at 12, 15. That point
    // was switched off by the second click above, so the box switches it on again.
    const XYPoint corner = Screen(DegPoint(16, 4)), far = Screen(DegPoint(11, 16));
    // Taken before the press from a place on the box's later top edge, because the outline changes
    // what is there and can only be judged against the old value.
    const int before = library.GetPixel(back, corner.x + 20, corner.y);
    Mouse(0x1100, corner.x, corner.y);
    Mouse(0x0100, far.x, far.y);
    EXPECT_NE(library.GetPixel(back, corner.x + 20, corner.y), before) << "the box is drawn";
    Mouse(0x0100, far.x - 3, far.y - 3);
    Mouse(0x1000, far.x, far.y);
    EXPECT_EQ(MapCommandMode(), 0);
    // A box fills the list of selected units, and the single selected unit is cleared in its
    // favour, even though unit 5 was selected before.
    EXPECT_EQ(SelectedUnitId(), 0);
    EXPECT_EQ(SelectedUnitIds(), (std::vector<std::uint16_t>{5, 6}));
    EXPECT_EQ(ObjectSelection(), std::vector<std::uint16_t>{point->GetId()});
}

// A zoom box while it is dragged: one outline in the box colour, drawn with exclusive-or on every edge,
// and the next drag takes the old outline off before it draws the new one.
TEST_F(MapCommandsTest, AZoomBoxIsAnOutlineInTheBoxColourThatEachDragMoves)
{
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    const XYPoint a = Screen(DegPoint(18, 2)), b = Screen(DegPoint(12, 10));
    // This second corner lies up and to the left of the first, so the box shrinks and its right
    // and bottom edges move to pixels the first box did not touch.
    const XYPoint c{b.x - 30, b.y - 20};
    // The middles of the right and bottom edges, where the two boxes share no pixel.
    auto far = [&](const XYPoint& to) { return std::vector<XYPoint>{{to.x, (a.y + to.y) / 2}, {(a.x + to.x) / 2, to.y}}; };
    auto near = [&](const XYPoint& to) { return std::vector<XYPoint>{{(a.x + to.x) / 2, a.y}, {a.x, (a.y + to.y) / 2}}; };
    // Entries 0 and 1 are the right and bottom edges of the first box, 2 and 3 those of the
    // second, and 4 and 5 the top and left edges that both boxes share.
    std::vector<XYPoint> watched = far(b);
    for (const XYPoint& p : far(c)) watched.push_back(p);
    for (const XYPoint& p : near(c)) watched.push_back(p);
    std::vector<int> before;
    for (const XYPoint& p : watched) before.push_back(library.GetPixel(back, p.x, p.y));
    // One exclusive-or with the box colour is what a pixel under the outline must show. A second
    // one would restore it, which is how an outline is taken off.
    auto boxed = [&](std::size_t k) { return before[k] ^ mapcolours::kDragBox; };

    SetMapCommandMode(mapmode::kZoomArmed);
    Mouse(0x1100, a.x, a.y);
    ASSERT_EQ(MapCommandMode(), mapmode::kZoomDrag);
    Mouse(0x0100, b.x, b.y);
    EXPECT_EQ(library.GetPixel(back, watched[0].x, watched[0].y), boxed(0)) << "right edge";
    EXPECT_EQ(library.GetPixel(back, watched[1].x, watched[1].y), boxed(1)) << "bottom edge";
    // The shared edges are hit three times in all: drawn, taken off and drawn again. That leaves
    // them boxed, while the old right and bottom edges are hit twice and return to their first
    // values.
    Mouse(0x0100, c.x, c.y);
    EXPECT_EQ(library.GetPixel(back, watched[0].x, watched[0].y), before[0]) << "the old right edge is gone";
    EXPECT_EQ(library.GetPixel(back, watched[1].x, watched[1].y), before[1]) << "the old bottom edge is gone";
    for (std::size_t k = 2; k < watched.size(); ++k)
        EXPECT_EQ(library.GetPixel(back, watched[k].x, watched[k].y), boxed(k)) << "edge " << k << " of the moved box";
    Mouse(0x1000, c.x, c.y);
    EXPECT_EQ(MapCommandMode(), 0);
}

TEST_F(MapCommandsTest, RubberBandMovesDeletesAndInsertsPathPoints)
{
    // The points lie on latitude 15 east of unit 5, which stands at longitude 5. The leg from b to
    // c therefore has its midpoint at 13.5, and the leg from the unit to a has it at 7; those are
    // the places pressed in the midpoint cases.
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
        // Each case starts with a fresh path, so the changes of one do not shift the points the
        // next one presses.
        GivePath({a, b, c});
        const XYPoint p = Screen(k.press), r = Screen(k.release);
        Mouse(0x1100, p.x, p.y);
        ASSERT_EQ(MapCommandMode(), mapmode::kPointDrag);
        // A stop halfway makes the band move more than once before the release, so the release
        // point alone has to decide the result.
        Mouse(0x0100, (p.x + r.x) / 2, (p.y + r.y) / 2);
        Mouse(0x0100, r.x, r.y);
        Mouse(0x1000, r.x, r.y);
        EXPECT_EQ(MapCommandMode(), 0);
        const std::vector<LatLonPoint> got = UnitPath();
        // Fatal on purpose: the loop below reads both lists by the same index and would run past
        // the end of the shorter one.
        ASSERT_EQ(got.size(), k.expected.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The release is a whole pixel and not an exact degree, so a tenth of a degree, 24576
            // units, is allowed either way.
            EXPECT_NEAR(got[i].latitude, k.expected[i].latitude, 245760 / 10) << i;
            EXPECT_NEAR(got[i].longitude, k.expected[i].longitude, 245760 / 10) << i;
        }
        // The edited copy follows the unit's path.
        int n = 0;
        for (PathPoint* q = EditedPathHead(); q; q = q->Next()) ++n;
        EXPECT_EQ(n, static_cast<int>(got.size()));
    }
}

TEST_F(MapCommandsTest, APressTriesTheUnitTheZoneThePathPointAndTheReferencePointInThatOrder)
{
    // All four under one spot; each step takes the one that took the click away.
    const LatLonPoint spot = DegPoint(13, 8);
    Side& blue = *session->arena->Sides().Find(1);
    ReferencePoint* point = blue.AddReferencePoint(spot);
    ASSERT_NE(point, nullptr);
    PathPoint* outline = sidetest::Chain({spot, DegPoint(13, 11), DegPoint(11, 11)});
    // An id of 0 asks for a new zone, and its id comes back. The zone's points are its own
    // afterwards, since the outline built here is deleted at once while the zone goes on being
    // used.
    const std::uint16_t zone = Game2UI::SetThreatPoly(0x01000000, 0, outline, 0);
    PathPoint::DeletePath(outline);
    ASSERT_NE(zone, 0);
    FindUnit(6)->SetLocation(spot);
    const XYPoint at = Screen(spot);

    Click(at.x, at.y);
    EXPECT_EQ(SelectedUnitId(), 6) << "the unit first";
    EXPECT_EQ(SelectedPolyId(), 0);

    // Moving ship 6 away and clearing the selection uncovers the zone's first point at the same
    // pixel, so the next click differs from the last one only in what lies under it.
    FindUnit(6)->SetLocation(DegPoint(15, 6));
    SetSelectedUnitId(0);
    Click(at.x, at.y);
    EXPECT_EQ(SelectedPolyId(), zone) << "then the zone by its first point";
    ASSERT_NE(EditedPathHead(), nullptr);
    EXPECT_EQ(EditedPathHead()->location, spot) << "its outline is the edited path";

    SetSelectedPolyId(0);
    // The same call with the zone's id and no outline takes the zone away, which leaves the path
    // point and the reference point under the spot.
    Game2UI::SetThreatPoly(0, zone, nullptr, 0);
    GivePath({DegPoint(15, 7), spot, DegPoint(11, 9)});
    // Press and release are sent apart here because the mode and the current point have to be read
    // while the drag is on.
    Mouse(0x1100, at.x, at.y);
    EXPECT_EQ(MapCommandMode(), mapmode::kPointDrag) << "then the selected unit's path point";
    EXPECT_EQ(IndexOfPathPoint(EditedPathCurrent()), 1);
    Mouse(0x1000, at.x, at.y);
    EXPECT_EQ(UnitPath().size(), 3u) << "released on its place: unchanged";

    SetSelectedUnitId(0);
    // With the unit deselected and the edited path gone, no path point can answer the press, and
    // the reference point is left as the last candidate.
    DeleteEditedPath();
    Click(at.x, at.y);
    EXPECT_EQ(ObjectSelection(), std::vector<std::uint16_t>{point->GetId()}) << "the reference point last";
}

TEST_F(MapCommandsTest, ACrossedZoneOrAnIllegalPathLeavesTheOwnersOwn)
{
    // A square zone; its second corner dragged across the far edge crosses it.
    const LatLonPoint a = DegPoint(15, 8), b = DegPoint(15, 12), c = DegPoint(11, 12), d = DegPoint(11, 8);
    PathPoint* outline = sidetest::Chain({a, b, c, d});
    const std::uint16_t zone = Game2UI::SetThreatPoly(0x01000000, 0, outline, 0);
    PathPoint::DeletePath(outline);
    ASSERT_NE(zone, 0);
    // A copy taken before the drags; it has to be equal point for point once the crossed outline
    // has been refused.
    const std::vector<LatLonPoint> before = GetThreatPoly(0, zone)->points;
    auto drag = [&](const LatLonPoint& from, const LatLonPoint& to) {
        const XYPoint p = Screen(from), r = Screen(to);
        Mouse(0x1100, p.x, p.y);
        Mouse(0x0100, r.x, r.y);
        Mouse(0x1000, r.x, r.y);
    };
    // The first click on a corner selects the zone and makes its outline the edited path. Only
    // then do the drags below move its corners.
    const XYPoint first = Screen(a);
    Click(first.x, first.y);
    ASSERT_EQ(SelectedPolyId(), zone);
    messages.clear();
    // The leg from 15, 8 to 10, 10 passes latitude 11 at longitude 9.6. That lies on the bottom
    // side between 8 and 12, so the outline would cross itself.
    drag(b, DegPoint(10, 10));
    EXPECT_EQ(GetThreatPoly(0, zone)->points, before);
    // Searches all messages instead of the last one, since others may follow the refusal.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Poly Failure : Proposed Poly self-intersects"), messages.end());
    ASSERT_NE(EditedPathHead(), nullptr);
    EXPECT_EQ(EditedPathHead()->Next()->location, b) << "the edit goes on from the zone's own outline";
    // A move that keeps it simple is stored.
    drag(b, DegPoint(16, 12));
    ASSERT_EQ(GetThreatPoly(0, zone)->points.size(), before.size());
    EXPECT_NEAR(GetThreatPoly(0, zone)->points[1].latitude, DegPoint(16, 12).latitude, 245760 / 10);

    // A ship's path point dragged onto land: the unit keeps its path.
    SetSelectedPolyId(0);
    // A new map with raised ground replaces the fixture's. Screen converts through the session's
    // map, so the path and the drags after this are placed on the new one.
    session->map = std::make_unique<Map>();
    MapTestData land(20, 0, 10, 20);
    land.FillElevation(13, 16, 10, 20, 30);
    ASSERT_TRUE(land.Load(*session->map, dir.Dir()));
    GivePath({DegPoint(15, 9), DegPoint(15, 12)});
    const std::vector<LatLonPoint> path = UnitPath();
    drag(DegPoint(15, 12), DegPoint(11, 18));
    // Exact equality, without the tolerance of a pixel: a refused drag must leave the old path as
    // it was and not put nearly the same points back.
    EXPECT_EQ(UnitPath(), path);
    drag(DegPoint(15, 12), DegPoint(17, 12));
    EXPECT_NEAR(UnitPath().back().latitude, DegPoint(17, 12).latitude, 245760 / 10) << "a legal move is kept";
}

TEST_F(MapCommandsTest, ADoubleClickEndsAPathAndABoxOrASecondClickOnTheUnitCompletesAPendingPick)
{
    std::int32_t now = 100000;
    // The clock reads the local variable by reference, so adding to it moves time for the map's
    // double-click test. The last field counts hundredths of a second: 60 is 0.6 seconds and 120
    // is 1.2.
    SetKitClock([&] { return KitNow{2026, 1, 1, now}; });
    struct Call {
        // What the waiting pick was handed: the unit clicked on, or 0 when a box completed it, and
        // the units of the selection.
        std::uint16_t clicked;
        std::vector<std::uint16_t> selection;
    };
    std::vector<Call> calls;
    // Arms a pick whose action records its arguments. A completed pick is no longer pending, so
    // each round has to arm it again.
    auto arm = [&] {
        SetMapClickAction(MapClickActionKind::Replenishment,
                          [&](std::uint16_t c, const std::vector<std::uint16_t>& s) { calls.push_back({c, s}); });
    };

    // A pick waiting shows its pointer where clicks select.
    const UI_EVENT key(UIEventCode::Keyboard, 0x3920);
    // The same event is tried without and with a pick waiting, so the difference in the answer
    // comes from the pick alone.
    EXPECT_FALSE(SetModePointer(key, *window));
    arm();
    EXPECT_TRUE(SetModePointer(key, *window));
    ClearMapClickAction();

    // Path mode: the second click within a second on the first point ends it; a slow one adds a point.
    const XYPoint p = Screen(DegPoint(12, 9)), q = Screen(DegPoint(12, 12));
    // In the slow round 120 hundredths pass, so the second click adds a point, the mode stays and
    // the pick still waits. In the quick round only 60 pass, the path ends and the pick is
    // completed once.
    for (bool quick : {false, true}) {
        SCOPED_TRACE(quick);
        calls.clear();
        arm();
        SetMapCommandMode(mapmode::kEditPath);
        DeleteEditedPath();
        Click(p.x, p.y);
        now += quick ? 60 : 120;
        Click(p.x, p.y);
        EXPECT_EQ(MapCommandMode(), quick ? 0 : mapmode::kEditPath);
        EXPECT_EQ(calls.size(), quick ? 1u : 0u);
        now += 60;
        Click(q.x, q.y);  // elsewhere soon after: never an end
        EXPECT_EQ(calls.size(), quick ? 1u : 0u);
        // Puts more than a double click's time between the rounds, so the first click of the next
        // one does not pair with the last click of this one.
        now += 500;
    }
    ClearMapClickAction();
    SetMapCommandMode(0);
    DeleteEditedPath();

    // A box with a pick waiting hands it the boxed units.
    calls.clear();
    arm();
    // The box spans latitudes 14 to 16 and longitudes 4 to 7, which takes in both ships. It is
    // completed as a box, so the clicked unit is 0 and both ids come in the selection.
    const XYPoint corner = Screen(DegPoint(16, 4)), far = Screen(DegPoint(14, 7));
    Mouse(0x1100, corner.x, corner.y);
    Mouse(0x0100, far.x, far.y);
    Mouse(0x1000, far.x, far.y);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].clicked, 0);
    EXPECT_EQ(calls[0].selection, (std::vector<std::uint16_t>{5, 6}));
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);

    // The selected unit clicked twice within 1.5 s completes the pick with it; slower clicks do not.
    const XYPoint unit = Screen(DegPoint(15, 5));
    // The limit is 150 hundredths, and the two gaps lie on either side of it: 200 is too slow and
    // 140 completes the pick.
    for (std::int32_t gap : {200, 140}) {
        SCOPED_TRACE(gap);
        calls.clear();
        arm();
        SetSelectedUnitIds({});
        SetSelectedUnitId(5);
        // Ten seconds pass before each first click, so it cannot count as the second of an earlier
        // pair.
        now += 1000;
        Click(unit.x, unit.y);
        now += gap;
        Click(unit.x, unit.y);
        EXPECT_EQ(calls.size(), gap < 150 ? 1u : 0u);
        if (!calls.empty()) { EXPECT_EQ(calls[0].clicked, 5); }
    }
    ClearMapClickAction();
    // The clock function refers to a local variable of this test and would read a dead one if it
    // stayed installed.
    SetKitClock({});
}

TEST_F(MapCommandsTest, ShiftOrCtrlClickTogglesTheUnitInTheMultiSelection)
{
    const XYPoint five = Screen(DegPoint(15, 5)), six = Screen(DegPoint(15, 6));
    SetSelectedUnitId(6);
    // The steps build on each other: the list goes from empty to 5, then 5 and 6, then 6 alone and
    // back to empty. They use the modifier bits 1, 2 and both together.
    const struct {
        int raw;
        XYPoint at;
        std::vector<std::uint16_t> expected;
    } steps[] = {
        {0x1101, five, {5}},
        {0x1102, six, {5, 6}},
        {0x1103, five, {6}},
        {0x1101, six, {}},
        {0x1101, Screen(DegPoint(12, 15)), {}},  // open sea: nothing
    };
    for (const auto& s : steps) {
        // The map must report the press as taken wherever the list is not empty afterwards. For
        // the steps that end with an empty list the answer is left open, and only the list is
        // checked.
        EXPECT_TRUE(Mouse(s.raw, s.at.x, s.at.y) || s.expected.empty());
        Mouse(0x1000, s.at.x, s.at.y);
        EXPECT_EQ(SelectedUnitIds(), s.expected);
        EXPECT_EQ(SelectedUnitId(), 0) << "the selected unit gives way to the list";
    }
    EXPECT_EQ(MapCommandMode(), 0);
    // Outside the client area, nothing; in path mode a Shift-click is a click.
    EXPECT_FALSE(Mouse(0x1101, -40, -40));
    SetMapCommandMode(mapmode::kEditPath);
    // In path mode the modifier is ignored: the press adds a point to the edited path and leaves
    // the multi-selection empty.
    Mouse(0x1101, five.x + 30, five.y + 30);
    Mouse(0x1000, five.x + 30, five.y + 30);
    EXPECT_NE(EditedPathHead(), nullptr);
    EXPECT_TRUE(SelectedUnitIds().empty());
}

TEST_F(MapCommandsTest, WithMapPointInformationOnEachPressReportsTheLegFromTheLastOne)
{
    // Forgets a point marked earlier, as the mark outlives a single test and would turn the first
    // press into a report.
    ResetMapPointInfo();
    const XYPoint a = Screen(DegPoint(12, 9)), b = Screen(DegPoint(12, 12));
    MapPointInfoOn() = false;
    Click(a.x, a.y);
    Click(b.x, b.y);
    EXPECT_TRUE(messages.empty()) << "off: nothing";
    MapPointInfoOn() = true;
    // The two clicks made while the mode was off must have left no mark, or this press would
    // already report a leg.
    Click(a.x, a.y);
    EXPECT_TRUE(messages.empty()) << "the first press only marks its point";
    Click(b.x, b.y);
    ASSERT_EQ(messages.size(), 1u);
    LatLonPoint from, to;
    XYPoint xy;
    // The expected ends are worked out from the clicked pixels and not from the round degrees,
    // because the text has to match exactly and a pixel rarely falls on a whole degree.
    window->ScreenToWorld(xy, a.x, a.y);
    session->map->Projection()->XY_to_LatLon(xy, from);
    window->ScreenToWorld(xy, b.x, b.y);
    session->map->Projection()->XY_to_LatLon(xy, to);
    EXPECT_EQ(messages[0], MapPointInfoText(from, to));
    EXPECT_FALSE(Mouse(0x1100, -30, -30)) << "outside the map area";
    EXPECT_EQ(messages.size(), 1u);
    MapPointInfoOn() = false;
    ResetMapPointInfo();
}

TEST_F(MapCommandsTest, TheSonobuoyLineKeySaysWhyItRefusesAndLaysALineFromTheUnit)
{
    auto giveBuoys = [&] {
        Unit& u = *FindUnit(5);
        auto m = std::make_unique<Mount>(u.mounts.NextFreeId());
        m->owner = &u;
        WeaponRec rec;
        rec.weaponId = annexdata::id::kSonobuoy;
        rec.count = 8;
        m->weapons.push_back(rec);
        u.mounts.Insert(std::move(m));
    };
    const LatLonPoint a = DegPoint(15, 8), b = DegPoint(15, 9);
    // One refusal and the state that leads to it. The flags say whether the game is in a replay,
    // unit 5 is selected, it gets a path, it carries buoys, and the path's last point is current.
    struct Case {
        const char* what;
        bool replay, selected, path, buoys, lastCurrent;
        const char* message;
    } cases[] = {
        {"no buoys", false, true, true, false, false, "Unit does not carry sonobuoys, or does not have passive buoys for a line"},
        {"no path", false, true, false, false, false, "Cannot create a sonobuoy line unless the unit already has a path"},
        {"in a replay", true, true, true, false, false, "Cannote create a sonobuoy line for a unit you do not control!"},
        {"no unit", false, false, true, false, false, "Cannote create a sonobuoy line for a unit you do not control!"},
        {"the last point current", false, true, true, true, true, "Must select the unit or the start point for the sonobuoy line"},
    };
    bool armed = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The buoys stay aboard once given, so they are added a single time, and the case that
        // needs them stands last. The cases before it run with no buoys from this test.
        if (c.buoys && !armed) giveBuoys(), armed = true;
        session->replayPlayback = c.replay;
        DeleteEditedPath();
        SetSelectedUnitId(0);
        if (c.path) GivePath({a, b});
        // The path has two points, so its second is the last and no leg starts there for a line to
        // follow.
        if (c.lastCurrent) SetEditedPathCurrent(EditedPathHead()->Next());
        // Set after GivePath, which itself selects unit 5 and would undo the case without a
        // selected unit.
        SetSelectedUnitId(c.selected ? 5 : 0);
        messages.clear();
        Key(0x273A);
        EXPECT_EQ(Last(), c.message);
        EXPECT_EQ(UnitPath().size(), c.path ? 2u : UnitPath().size()) << "the path stays";
    }
    session->replayPlayback = 0;
    // From the unit: the leg starts where the unit is and ends at the path's first point.
    GivePath({a, b});
    messages.clear();
    // No point is current now, so the line starts at the unit. The new path holds the unit's own
    // place in front and keeps b at its end, which makes at least three points.
    Key(0x273A);
    EXPECT_TRUE(messages.empty()) << Last();
    const std::vector<LatLonPoint> flown = UnitPath();
    ASSERT_GE(flown.size(), 3u);
    EXPECT_EQ(flown.front(), FindUnit(5)->location);
    EXPECT_EQ(flown.back(), b);
    PathPoint* first = FindUnit(5)->path.First();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->events.First(), nullptr) << "a drop hung on the line's start";
}

TEST_F(MapCommandsTest, KeysTheMapDoesNotTakeGoToTheMenuBarWhenThereIsOne)
{
    UI_EVENT e(UIEventCode::Keyboard, 0x2F76);  // V
    e.key = {0, 'v'};
    bool handled = false;
    int result = 0;
    // Takes the part of the menu bar under window id 1. It notes the code of each key that reaches
    // it and answers 4242, a value that shows the result came from here. Other events go to the
    // base class.
    struct Bar : UIW_WINDOW {
        Bar() : UIW_WINDOW(0, 0, 100, 20) { numberId = 1; }
        int HandleEvent(UI_EVENT& event) override
        {
            if (event.type != UIEventCode::Keyboard) return UIW_WINDOW::HandleEvent(event);
            seen.push_back(event.rawCode & 0xFFFF);
            return 4242;
        }
        std::vector<int> seen;
    };
    auto* bar = new Bar();
    // The bar is handed to the window manager and is not deleted in this test.
    InterfaceWindowManager()->AddWindow(bar);
    EXPECT_TRUE(MapKeyCommand(handled, e, *window, result));
    EXPECT_TRUE(handled);
    EXPECT_EQ(result, 4242);
    EXPECT_EQ(bar->seen, std::vector<int>{0x2F76});
    // A key the map takes stays with it.
    handled = false;
    UI_EVENT star(UIEventCode::Keyboard, 0x372A);
    // False here means that the key was not passed on, not that it was unknown: the map uses this
    // code for the datablocks, and the bar must not see it.
    EXPECT_FALSE(MapKeyCommand(handled, star, *window, result));
    EXPECT_FALSE(handled);
    EXPECT_EQ(bar->seen.size(), 1u);
    // Without a side, placing is refused with a non-fatal error.
    session->arena->Sides().SetCurrentSide(std::uint16_t{0});
    messages.clear();
    Key(0x5200);
    EXPECT_EQ(Last(), "Cannot create unit, no side currently selected!");
    EXPECT_EQ(MapCommandMode(), 0);
}

TEST_F(MapCommandsTest, DragsPastTheWindowAndReleasesOutsideItKeepPathsAndZoomsOnTheMap)
{
    // Every drag the map draws, taken far outside the window and released there.
    const LatLonPoint a = DegPoint(15, 9), b = DegPoint(15, 12);
    // One kind of drag: the mode to arm before the press, where to press, and the mode that the
    // press must lead to.
    struct Case {
        const char* what;
        std::uint16_t armed;  // mode before the press
        LatLonPoint press;
        std::uint16_t during;  // mode while dragging
    } cases[] = {
        {"selection box", 0, DegPoint(18, 2), mapmode::kSelectBox},
        {"zoom box", mapmode::kZoomArmed, DegPoint(18, 2), mapmode::kZoomDrag},
        {"path point", 0, b, mapmode::kPointDrag},
        {"unit drag", 0, DegPoint(15, 5), mapmode::kUnitDrag},
    };
    // Two targets leave the window at a corner, one only to the left and one only at the bottom,
    // so each coordinate is also out of range alone.
    const XYPoint far[] = {{-5000, -5000}, {5000, 5000}, {-5000, 300}, {320, 9000}};
    for (const Case& c : cases) {
        for (const XYPoint& to : far) {
            SCOPED_TRACE(testing::Message() << c.what << " to " << to.x << "," << to.y);
            GivePath({a, b});
            // The press must pick the unit here, so the selection and the edited path are cleared.
            // The unit keeps the path it was given, and the check after the release still has
            // points to look at.
            if (c.during == mapmode::kUnitDrag) {
                SetSelectedUnitId(0);
                DeleteEditedPath();
            }
            SetMapCommandMode(c.armed);
            const XYPoint p = Screen(c.press);
            Mouse(0x1100, p.x, p.y);
            ASSERT_EQ(MapCommandMode(), c.during);
            Mouse(0x0100, to.x, to.y);
            // Comes back to half the distance before the release, so an outline drawn to a point
            // outside also has to be taken off and drawn again.
            Mouse(0x0100, to.x / 2, to.y / 2);
            Mouse(0x1000, to.x, to.y);
            EXPECT_EQ(MapCommandMode(), 0);
            const std::vector<LatLonPoint> path = UnitPath();
            ASSERT_FALSE(path.empty());
            for (const LatLonPoint& q : path) EXPECT_TRUE(session->map->Contains(q)) << "no point off the map";
        }
    }
    // A zone's corner taken far outside: the zone keeps to the map as well.
    SetSelectedUnitId(0);
    DeleteEditedPath();
    PathPoint* outline = sidetest::Chain({DegPoint(15, 8), DegPoint(15, 12), DegPoint(11, 12)});
    const std::uint16_t zone = Game2UI::SetThreatPoly(0x01000000, 0, outline, 0);
    PathPoint::DeletePath(outline);
    const XYPoint corner = Screen(DegPoint(15, 8));
    Click(corner.x, corner.y);
    ASSERT_EQ(SelectedPolyId(), zone);
    for (const XYPoint& to : far) {
        SCOPED_TRACE(testing::Message() << "zone corner to " << to.x << "," << to.y);
        // The corner may lie on the window's edge now: pressed a pixel inside it.
        UI_REGION client{};
        ASSERT_TRUE(window->ClientArea(client));
        // The corner is looked up anew for each target because the drag before moved it. Clamping
        // to one pixel inside the client area keeps the press on the map, and still close enough
        // to catch a corner lying on the edge.
        const XYPoint on = Screen(GetThreatPoly(0, zone)->points[1]);
        const int fx = std::clamp<int>(on.x, client.left + 1, client.right - 1), fy = std::clamp<int>(on.y, client.top + 1, client.bottom - 1);
        Mouse(0x1100, fx, fy);
        ASSERT_EQ(MapCommandMode(), mapmode::kPointDrag);
        Mouse(0x0100, to.x, to.y);
        Mouse(0x1000, to.x, to.y);
        const std::vector<LatLonPoint> kept = GetThreatPoly(0, zone)->points;
        for (const LatLonPoint& q : kept) EXPECT_TRUE(session->map->Contains(q));
    }
    // The zoom boxes made zoom maps inside the map's boundary.
    int zooms = 0;
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o;) {
        // The next window is read first, since the current one may be removed and deleted in this
        // pass.
        UI_WINDOW_OBJECT* next = UIW_WINDOW::Next(o);
        if (auto* z = dynamic_cast<Zoom_Window*>(o); z && z->IsZoomMap()) {
            ++zooms;
            const XYRect w = z->WorldRect(), m = session->map->XYBoundary();
            // World y grows northwards, so the first corner holds the larger y and the smaller x.
            // The checks that follow keep each side of the zoom within the matching side of the
            // map.
            EXPECT_GE(w.corner1.y, w.corner2.y);
            EXPECT_LE(w.corner1.y, m.corner1.y);
            EXPECT_GE(w.corner1.x, m.corner1.x);
            EXPECT_GE(w.corner2.y, m.corner2.y);
            EXPECT_LE(w.corner2.x, m.corner2.x);
            InterfaceWindowManager()->RemoveWindow(z);
            delete z;
        }
        o = next;
    }
    // Without this the loop would also pass if no zoom window had been opened and nothing had been
    // compared.
    EXPECT_GE(zooms, 1);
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
    // The place clicked is a whole pixel, so a twentieth of a degree, 12288 units, is allowed.
    EXPECT_NEAR(placed->location.latitude, DegPoint(18, 3).latitude, 245760 / 20);
    // Picked, then mode 21 pressed on the point itself: it stays.
    Click(spot.x, spot.y);
    const LatLonPoint was = placed->location;
    SetMapCommandMode(mapmode::kMoveObject);
    // Two pixels across and one down still hits the point itself. The equality below is exact, so
    // even a move by that small distance would fail.
    Click(spot.x + 2, spot.y + 1);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(placed->location, was);
    // Mode 21 on open sea moves the picked point there.
    const XYPoint there = Screen(DegPoint(17, 8));
    SetMapCommandMode(mapmode::kMoveObject);
    // The point is still the picked one from before, and open sea gives it a new place; the mode
    // had to be set again because the click on the point ended it.
    Click(there.x, there.y);
    EXPECT_NEAR(placed->location.longitude, DegPoint(17, 8).longitude, 245760 / 20);
    // Delete: keypad Del, then a click on it.
    Key(0x5300);
    Click(there.x, there.y);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(blue.referencePoints.Count(), 0);
    // The deleted point was also the picked one, so its id has to leave the selection with it.
    EXPECT_TRUE(ObjectSelection().empty());
    // Presses outside the client area do nothing.
    Key(0x5200);
    // The press is not taken and the armed mode stays, so the player can still place the object
    // with a click on the map.
    EXPECT_FALSE(Mouse(0x1100, -50, -50));
    EXPECT_EQ(blue.referencePoints.Count(), 0);
    EXPECT_EQ(MapCommandMode(), mapmode::kPlaceObject);
}

TEST_F(MapCommandsTest, GGroupsTheSelectionIntoOneSelectedGroupAndUReleasesItsMembers)
{
    // Unit 5 is the single selection and 6 is in the list; the command has to join the two
    // sources, or the group would lack a member.
    SetSelectedUnitId(5);
    SetSelectedUnitIds({6});
    session->replayPlayback = 1;
    Key(0x2267);
    EXPECT_EQ(FindUnit(5)->groupId, 0) << "not in a replay";
    session->replayPlayback = 0;
    Key(0x2267);
    EXPECT_EQ(Last(), "Selected units grouped together.");
    // Read from the member because the command gives no id back. It must be the group that is now
    // selected in place of unit 5.
    const std::uint16_t group = FindUnit(5)->groupId;
    ASSERT_NE(group, 0);
    EXPECT_EQ(SelectedUnitId(), group) << "the one resulting group becomes the selection";
    EXPECT_TRUE(SelectedUnitIds().empty());
    // U on a member: it leaves the group.
    SetSelectedUnitId(5);
    Key(0x1681);
    EXPECT_EQ(FindUnit(5)->groupId, 0);
}

TEST_F(MapCommandsTest, AClientsSonobuoyLineAndReleaseKeysAskTheServerAndChangeNothing)
{
    Unit& u = *FindUnit(5);
    auto m = std::make_unique<Mount>(u.mounts.NextFreeId());
    m->owner = &u;
    WeaponRec rec;
    rec.weaponId = annexdata::id::kSonobuoy;
    rec.count = 8;
    m->weapons.push_back(rec);
    u.mounts.Insert(std::move(m));
    const LatLonPoint a = DegPoint(15, 8), b = DegPoint(15, 9);
    // Switches the program to the client build for this test. The destructor switches back even
    // when a failed ASSERT leaves the test early, so later tests do not run as a client.
    struct ClientBuild {
        ClientBuild() { missions::SetBuild(missions::Build::Client); }
        ~ClientBuild() { missions::SetBuild(missions::Build::Game); }
    } client;
    // Throws away whatever was sent so far, so that each count below covers only the key just
    // pressed.
    TakeSentBodies();
    const auto hex = [](const std::string& bytes) {
        std::string out;
        char h[4];
        for (const unsigned char c : bytes) std::snprintf(h, sizeof h, "%02X", c), out += h;
        return out;
    };
    const auto le32 = [&](std::int32_t v) {
        ByteWriter w;
        w.i32(v);
        return hex(w.Data());
    };
    struct Case {
        const char* what;
        int current;  // the edited path's current point: -1 none, else its index
        // The expected bytes in hexadecimal: the unit's id in two bytes, low byte first, so 5
        // reads 0500, then latitude and longitude in four bytes each. Without a current point both
        // coordinates are 0x7FFFFFFF.
        std::string body;
    } cases[] = {
        // The server starts the line at the unit; it also checks the leg, so the last point goes too.
        {"from the unit", -1, "0500FFFFFF7FFFFFFF7F"},
        {"from the first point", 0, "0500" + le32(a.latitude) + le32(a.longitude)},
        {"from the last point", 1, "0500" + le32(b.latitude) + le32(b.longitude)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetSelectedUnitId(0);
        DeleteEditedPath();
        GivePath({a, b});
        if (c.current >= 0) SetEditedPathCurrent(c.current == 0 ? EditedPathHead() : EditedPathHead()->Next());
        SetSelectedUnitId(5);
        messages.clear();
        Key(0x273A);
        EXPECT_TRUE(messages.empty()) << Last();
        const std::vector<SentBody> sent = TakeSentBodies();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, 62);
        EXPECT_EQ(hex(sent[0].body), c.body);
        // The client's own path keeps its two points and gets no event: the key only sends the
        // request.
        EXPECT_EQ(UnitPath().size(), 2u) << "the line comes with the server's update";
        EXPECT_EQ(FindUnit(5)->path.First()->events.First(), nullptr);
    }
    // A refusal is the game's and sends nothing.
    DeleteEditedPath();
    // Both copies of the path are gone now, the edited one and the unit's, so the refusal can be
    // decided without asking the server.
    FindUnit(5)->ClearPath();
    SetSelectedUnitId(5);
    Key(0x273A);
    EXPECT_EQ(Last(), "Cannot create a sonobuoy line unless the unit already has a path");
    EXPECT_TRUE(TakeSentBodies().empty());

    // U: one unit by name; with a multi-selection every unit as the list (the server takes a named
    // unit alone).
    SetSelectedUnitIds({});
    Key(0x1681);
    SetSelectedUnitIds({6});
    Key(0x1681);
    SetSelectedUnitId(0);
    SetSelectedUnitIds({});
    Key(0x1681);
    const std::vector<SentBody> released = TakeSentBodies();
    // Three presses but two messages: the last one had neither a selected unit nor a list and sent
    // nothing.
    ASSERT_EQ(released.size(), 2u);
    EXPECT_EQ(released[0].type, 37);
    // Read as two-byte numbers, low byte first, the first body is 1, 5, 0: unit 5 named and no
    // list. The second is 1, 0, 2, 5, 6: no unit named, then a list of two that holds the selected
    // unit before the listed one.
    EXPECT_EQ(hex(released[0].body), "010005000000");
    EXPECT_EQ(hex(released[1].body), "01000000020005000600");
}

// A client's player without a side only watches: the acting keys and presses do nothing, the view
// keys still work. The rule reads the player's own record: Ann sorts first in the players map, and her
// watching does not stop Bob, who plays a side.
TEST_F(MapCommandsTest, AClientPlayerWithoutASideOnlyWatchesAndOneWithASideActs)
{
    struct ClientBuild {
        ClientBuild() { missions::SetBuild(missions::Build::Client); }
        ~ClientBuild() { missions::SetBuild(missions::Build::Game); }
    } client;
    struct KeyCase {
        const char* what;
        int code;
        bool acting;
        std::uint16_t mode;  // afterwards when it acts; 0xFFFF: unchanged
        std::uint32_t flagsToggled;
        const char* message;  // null: none
        int sentType;         // the order it sends when it acts; 0: none
    } keys[] = {
        {"Ctrl+B", 0x3002, true, 24, 0, "Please click the spot you wish to fire at now.", 0},
        {"keypad Del", 0x5300, true, 20, 0, "Now click on object to delete.", 0},
        {"0", 0x7830, true, 19, 0, "Now click on spot to place this object.", 0},
        {"U", 0x1681, true, 0xFFFF, 0, nullptr, 37},
        {"R", 0x1378, true, 0xFFFF, 0, "Can only toggle recharge for a submarine!", 0},
        {"S", 0x1F79, false, 0xFFFF, mapflags::kExtentText, nullptr, 0},
        {"N", 0x3174, false, 0xFFFF, 0, "Mouseover Text Displaying Lat/Lon", 0},
    };
    // The two players' records and whether Bob, who is the local player, may act. An umpire acts
    // without a side, and so does a player whose record has not arrived yet; a listed one without
    // a side does not.
    struct Player {
        const char* what;
        std::uint32_t annStatus, bobStatus;
        std::uint16_t bobSide;
        bool bobListed, bobActs;
    } players[] = {
        {"Bob watches, Ann plays", 0, ClientData::kNew, 0, true, false},
        {"Bob plays, Ann watches", ClientData::kNew, 0, 1, true, true},
        {"Bob is umpire", ClientData::kNew, ClientData::kUmpire, 0, true, true},
        {"Bob not listed yet, Ann watches", ClientData::kNew, 0, 0, false, true},
    };
    // Declared outside the loop so that it outlives each queue, which holds a pointer to it.
    mptest::FakeNetwork network;
    for (const Player& p : players) {
        SCOPED_TRACE(p.what);
        MessageQueue::Settings settings;
        settings.ownName = "Bob";
        settings.host = "127.0.0.1";
        settings.port = "1";
        settings.network = &network;
        // The queue lives for one pass, so each row starts with its own player list. After the
        // loop there is none, which the last check of the test relies on.
        auto queue = std::make_unique<MessageQueue>(settings);
        for (auto [name, status, side] : {std::tuple{"Ann", p.annStatus, std::uint16_t{1}},
                                          std::tuple{"Bob", p.bobStatus, p.bobSide}}) {
            if (std::string(name) == "Bob" && !p.bobListed) continue;
            auto record = std::make_unique<ClientData>();
            record->name = name;
            record->status = status;
            record->sideId = side;
            queue->AddPlayer(std::move(record));
        }
        EXPECT_EQ(IsLocalSpectator(), !p.bobActs);
        for (const KeyCase& k : keys) {
            SCOPED_TRACE(k.what);
            SetMapCommandMode(0);
            // The N key steps the mouseover mode on from where it stands, so it has to start at 1
            // each time to bring the expected text.
            SetMouseoverMode(1);
            SetSelectedUnitIds({});
            SetSelectedUnitId(5);
            messages.clear();
            TakeSentBodies();
            const std::uint32_t before = window->displayFlags;
            Key(k.code);
            const bool acts = p.bobActs || !k.acting;
            EXPECT_EQ(MapCommandMode(), acts && k.mode != 0xFFFF ? k.mode : 0);
            EXPECT_EQ(window->displayFlags ^ before, acts ? k.flagsToggled : 0u);
            // A row without a text makes no claim about messages, so a key may say something there
            // without failing the test.
            if (k.message) {
                EXPECT_EQ(Last(), acts ? k.message : "");
            }
            const std::vector<SentBody> sent = TakeSentBodies();
            if (acts && k.sentType) {
                ASSERT_EQ(sent.size(), 1u);
                EXPECT_EQ(sent[0].type, k.sentType);
            } else {
                EXPECT_TRUE(sent.empty());
            }
            // Takes the extent text back off, so the flag is the same for every player and does
            // not pile up over the passes.
            if (k.code == 0x1F79) window->displayFlags = before;
        }
        // A press while a path is edited: a path for the server, or nothing at all.
        GivePath({DegPoint(15, 8)});
        // The current point is the path's only one, so an accepted click adds a second behind it.
        // For a player who only watches, the count stays at 1.
        SetEditedPathCurrent(EditedPathHead());
        SetMapCommandMode(mapmode::kEditPath);
        TakeSentBodies();
        const XYPoint at = Screen(DegPoint(14, 8));
        Click(at.x, at.y);
        int points = 0;
        for (PathPoint* q = EditedPathHead(); q; q = q->Next()) ++points;
        EXPECT_EQ(points, p.bobActs ? 2 : 1);
        const std::vector<SentBody> sent = TakeSentBodies();
        ASSERT_EQ(sent.size(), p.bobActs ? 1u : 0u);
        if (p.bobActs) {
            EXPECT_EQ(sent[0].type, 8);
        }
        // Both kinds of player keep the single point in the unit's own path. What an accepted
        // click lengthened is the edited copy.
        EXPECT_EQ(UnitPath().size(), 1u) << "the new path comes with the server's update";
        SetMapCommandMode(0);
        DeleteEditedPath();
        SetSelectedUnitId(0);
    }
    EXPECT_FALSE(IsLocalSpectator()) << "no client queue: nobody watches";
}

// ---- preferences, colour dialogs, drag line and arrow head ----
namespace {
// Returns the first dialog met from the window manager's front, or null when none is open. Other
// windows in the list are passed over.
Dialog_Window* FrontDialog()
{
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* d = dynamic_cast<Dialog_Window*>(o)) return d;
    return nullptr;
}
// Collects the controls that stand for a dialog item, in their order, so that an index in the
// result is the same item's index in the dialog's specification.
std::vector<UI_WINDOW_OBJECT*> Bound(Dialog_Window& w)
{
    std::vector<UI_WINDOW_OBJECT*> out;
    for (const Dialog_Window::Control& c : w.Controls())
        if (IsBindableTag(c.tag)) out.push_back(c.object);
    return out;
}
// Sets the state of a check or radio button directly, without a click. Nothing else reacts, so for
// radios the old choice has to be cleared by a second call.
void Tick(UI_WINDOW_OBJECT* o, bool on)
{
    if (on) o->statusFlags |= WOS_SELECTED;
    else o->statusFlags &= ~WOS_SELECTED;
}
// Counts the events of one kind and empties the whole queue while doing so. Calling it without
// using the answer is therefore a way to start from an empty queue.
int EventsQueued(UIEventCode code)
{
    int n = 0;
    UI_EVENT e;
    while (InterfaceEventManager()->Get(e, kQueueNoWait | kQueueNoPoll) == 0)
        if (e.type == code) ++n;
    return n;
}
}  // namespace

TEST_F(MapCommandsTest, MapPreferencesShowTheWindowsSettingsAndOkKeepsTheBitsItDoesNotEdit)
{
    window->displayFlags = 0x1 | 0x100 | 0x800 | 0x80000 | 0x10 | 0x2000000 | 0x10000;
    window->unitLayerValue = 0x80 | 0x04 | 0x20;
    // Five degrees is the third of the four intervals, so item 8 has to come up ticked.
    window->lineInterval = 5;
    Map_Prefs(999);
    EXPECT_EQ(FrontDialog(), nullptr) << "no window of that id: nothing";
    Map_Prefs(Map_Window::kMainMapId);
    Dialog_Window* d = FrontDialog();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->Spec(), nullptr);
    const DialogSpec& s = *d->Spec();
    EXPECT_EQ(s.layout, 4u);
    ASSERT_EQ(s.order.size(), 29u);
    // Binding order: 6 checks, 4 interval radios, the name, 4 weather radios, 5 zone checks, 7 ranges, 2 more.
    const std::vector<int> values = [&] {
        std::vector<int> v;
        for (std::size_t i = 0; i < s.order.size(); ++i) v.push_back(DialogItemValue(s, i));
        return v;
    }();
    EXPECT_EQ(values, (std::vector<int>{1, 0, 0, 0, 0, 1,  0, 0, 1, 0,  0,  0, 0, 0, 1,  0, 0, 0, 0, 0,
                                        1, 0, 0, 0, 0, 1, 0,  1, 0}));
    EXPECT_EQ(s.order[10].first, DialogItemKind::String);
    // By item number: 0 to 5 are the checks, 6 to 9 the intervals, 10 the name, 11 to 14 the
    // weather, 15 to 19 the zones, 20 to 26 the ranges, and 27 and 28 the last two.
    const std::vector<UI_WINDOW_OBJECT*> c = Bound(*d);
    ASSERT_EQ(c.size(), 29u);
    Tick(c[0], false);           // water depths off
    Tick(c[4], true);            // national borders on
    Tick(c[8], false), Tick(c[9], true);   // 10 degrees
    Tick(c[14], false), Tick(c[11], true); // no weather
    Tick(c[16], true);           // sub threat
    Tick(c[21], true);           // anti-surface
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(window->lineInterval, 10);
    // Against the starting value, 0x10 and 0x80000 are gone with the depths and the weather, and
    // 0x2 and 0x200000 have come with the borders and the threat zone. The other five bits were
    // not touched by the dialog.
    EXPECT_EQ(window->displayFlags, std::uint32_t{0x1 | 0x100 | 0x800 | 0x2 | 0x2000000 | 0x10000 | 0x200000})
        << "bits outside the edited set stay; no weather clears the three layers";
    EXPECT_EQ(window->unitLayerValue, std::uint32_t{0x04 | 0x01 | 0x20}) << "the range flags lose other bits";

    // Cancel changes nothing; a window closed under its open dialog takes no OK.
    Map_Prefs(Map_Window::kMainMapId);
    // The tick would set bit 0x8 if the dialog were confirmed; after a cancel that bit has to be
    // still off.
    Tick(Bound(*FrontDialog())[1], true);
    ASSERT_TRUE(CancelOpenDialog());
    EXPECT_EQ(window->displayFlags & 0x8, 0u);
    // An interval that is none of the four opens no dialog.
    window->lineInterval = 7;
    Map_Prefs(Map_Window::kMainMapId);
    EXPECT_EQ(FrontDialog(), nullptr);
}

TEST_F(MapCommandsTest, MapPreferencesRenameAZoomMapCutToFiftyCharacters)
{
    auto* zoom = new Zoom_Window(0, 7, 40, 40, 300, 200, false, 1);
    InterfaceWindowManager()->AddWindow(zoom);
    // Sixty characters go in and fifty are expected in the dialog's name field, which has room for
    // no more.
    zoom->SetMapTitle(std::string(60, 'x'));
    Map_Prefs(static_cast<std::uint16_t>(zoom->numberId));
    ASSERT_NE(FrontDialog(), nullptr);
    EXPECT_EQ(FrontDialog()->Spec()->strings.at(0).text, std::string(50, 'x'));
    EXPECT_EQ(FrontDialog()->Spec()->radios.at(1), true) << "the 1 degree interval";
    auto* name = dynamic_cast<UIW_STRING*>(Bound(*FrontDialog())[10]);
    ASSERT_NE(name, nullptr);
    name->SetText(50, "Strait");
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(zoom->Title(), "Strait");
    // The window goes while its dialog is open: OK does nothing.
    Map_Prefs(static_cast<std::uint16_t>(zoom->numberId));
    // The dialog stays open while its window is removed and deleted. OK must still close it, and
    // must not reach the window that is gone.
    InterfaceWindowManager()->RemoveWindow(zoom);
    delete zoom;
    EXPECT_TRUE(ConfirmOpenDialog());
}

TEST_F(MapCommandsTest, ColourDialogsListTheirEntriesAndOkWritesBothColourWordsAndAsksForARedraw)
{
    // One colour dialog with its layout, its number of items, the item to change and the palette
    // entry behind that item. An entry of -1 means that the colour belongs to the window kit's own
    // table.
    struct Case {
        void (*show)();
        std::uint32_t layout;
        std::size_t items;
        std::size_t edited;  // item index changed
        int entry;           // display palette entry it drives; -1: a kit row
    } cases[] = {
        {ShowMapColorsDialog, 5, 23, 15, 48},     // threat zones, all
        {ShowUnitColorsDialog, 8, 30, 0, 6},      // friendly unit
        {ShowUnitColorsDialog, 8, 30, 20, 44},    // uncertainty colour 2
        {ShowWindowColorsDialog, 7, 19, 0, -1},
        {ShowWindowObjectColorsDialog, 9, 23, 11, 31},  // inactive keyword
        {ShowWeatherColorsDialog, 21, 21, 20, 76},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.layout);
        // Called only to empty the queue, so the count after OK shows the redraw request of this
        // dialog and no older one.
        EventsQueued(UIEventCode::Redisplay);
        k.show();
        Dialog_Window* d = FrontDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Spec()->layout, k.layout);
        EXPECT_EQ(d->Spec()->numbers.size(), k.items);
        const std::vector<UI_WINDOW_OBJECT*> c = Bound(*d);
        ASSERT_EQ(c.size(), k.items) << "one field per item";
        auto* field = dynamic_cast<UIW_INTEGER*>(c[k.edited]);
        ASSERT_NE(field, nullptr);
        field->SetText(5, "201");
        // Takes the next item, wrapping at the end: the weather dialog edits item 20 of 21, so its
        // neighbour is item 0.
        auto* other = dynamic_cast<UIW_INTEGER*>(c[(k.edited + 1) % k.items]);
        const int otherBefore = d->Spec()->numbers[(k.edited + 1) % k.items];
        other->SetText(5, "300");  // outside the field's range: refused
        ASSERT_TRUE(ConfirmOpenDialog());
        if (k.entry >= 0) {
            EXPECT_EQ(MapColorTable()[k.entry].colorForeground, 201);
            EXPECT_EQ(MapColorTable()[k.entry].colorBackground, 201);
        } else {
            EXPECT_EQ(KitPaletteMap()[21].palette.colorForeground, 201) << "active window borders";
        }
        EXPECT_EQ(EventsQueued(UIEventCode::Redisplay), 1);
        // Open again: the field shows the written value; the refused one kept its old value.
        k.show();
        EXPECT_EQ(FrontDialog()->Spec()->numbers[k.edited], 201);
        // The value 300 was typed but refused, and the item must show what it had before the
        // dialog was first opened.
        EXPECT_EQ(FrontDialog()->Spec()->numbers[(k.edited + 1) % k.items], otherBefore);
        ASSERT_TRUE(CancelOpenDialog());
    }
    // The kit's palette table is shared by all windows, so the changed border colour is taken back
    // for the tests that follow.
    ResetKitPaletteMap();
}

TEST_F(MapCommandsTest, DragLineDrawnTwiceRestoresThePixelsAndShortLinesAreNotDrawn)
{
    GfxBitmap* back = InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer);
    // Reads every second pixel in both directions below the top 22 rows, 320 by 229 samples. That
    // is dense enough to notice a line and cheaper than comparing the whole screen.
    auto snapshot = [&] {
        std::vector<int> px;
        for (int y = 22; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2) px.push_back(library.GetPixel(back, x, y));
        return px;
    };
    const std::vector<int> clean = snapshot();
    // No selected unit: nothing starts.
    SetSelectedUnitId(0);
    StartUnitDrag(*window, 100, 100);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(snapshot(), clean);

    SetSelectedUnitId(5);
    const XYPoint at = Screen(DegPoint(15, 5));
    // Three pixels right and five up is still within the limit on both axes, so the drag begins
    // without a line.
    StartUnitDrag(*window, at.x + 3, at.y - 5);
    EXPECT_EQ(MapCommandMode(), mapmode::kUnitDrag);
    EXPECT_EQ(snapshot(), clean) << "within 5 pixels on both axes: no line";
    MoveUnitDrag(*window, at.x + 60, at.y + 40);
    EXPECT_NE(snapshot(), clean) << "moved out: drawn";
    MoveUnitDrag(*window, at.x + 4, at.y + 4);
    EXPECT_EQ(snapshot(), clean) << "moved back in: erased";
    // Leaves a line on the screen on purpose: the end of the drag has to erase it, where before
    // the line was taken off by a move.
    MoveUnitDrag(*window, at.x - 80, at.y + 10);
    EndUnitDrag(*window);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(snapshot(), clean) << "the end erases it";

    // Arrow heads: the same wings again with reuse (after a scroll), and twice with -1 leaves nothing.
    SetDragEndPoint(300, 200);
    XYPoint p;
    window->ScreenToWorld(p, 200, 200);
    // The last argument is 90 degrees in map units, due east, which matches an end point at the
    // same screen height as the start. The wings therefore differ in y and hardly in x.
    DrawArrowHead(*window, -1, false, p, 60 * 4096, 90 * 60 * 4096);
    XYPoint w1, w2;
    ArrowWings(w1, w2);
    EXPECT_NE(snapshot(), clean);
    EXPECT_NE(w1.y, w2.y) << "the wings stand either side of an eastward line";
    EXPECT_LT(std::abs(w1.x - w2.x), 3);
    // Shifting the world by 5000 units would move freshly worked out wings to other pixels. With
    // reuse on they must stay where they were, as only then does the second drawing erase the
    // first.
    window->SetWorldRect(XYRect(window->WorldRect().corner1.x + 5000, window->WorldRect().corner1.y,
                                window->WorldRect().corner2.x + 5000, window->WorldRect().corner2.y));
    DrawArrowHead(*window, -1, true, p, 60 * 4096, 90 * 60 * 4096);
    XYPoint r1, r2;
    ArrowWings(r1, r2);
    EXPECT_EQ(r1, w1);
    EXPECT_EQ(r2, w2);
    EXPECT_EQ(snapshot(), clean);
}

TEST_F(MapCommandsTest, AUnitDraggedOntoAnotherFarEnoughJoinsItsGroup)
{
    const XYPoint five = Screen(DegPoint(15, 5)), six = Screen(DegPoint(15, 6));
    // A group takes only members of its guide's network.
    FindUnit(6)->networkId = FindUnit(5)->networkId.Get();
    Mouse(0x1100, five.x, five.y);
    EXPECT_EQ(SelectedUnitId(), 5);
    EXPECT_EQ(MapCommandMode(), mapmode::kUnitDrag);
    Mouse(0x0100, (five.x + six.x) / 2, five.y);
    Mouse(0x0100, six.x, six.y);
    Mouse(0x1000, six.x, six.y);
    EXPECT_EQ(MapCommandMode(), 0);
    // Checked before the comparison below, because two units without a group both hold 0 and would
    // count as equal.
    ASSERT_NE(FindUnit(5)->groupId, 0);
    EXPECT_EQ(FindUnit(5)->groupId, FindUnit(6)->groupId);
    EXPECT_EQ(SelectedUnitId(), 5);

    // A unit within 10 pixels of where the drag started: nothing more.
    auto* eight = static_cast<Ship*>(session->arena->Units().Insert(std::make_unique<Ship>(8, annexdata::id::kDestroyer)));
    eight->sideId = 1;
    eight->networkId = FindUnit(5)->networkId.Get();
    net->AddMember(8);
    XYPoint xy;
    window->ScreenToWorld(xy, five.x + 8, five.y);
    LatLonPoint at;
    session->map->Projection()->XY_to_LatLon(xy, at);
    eight->SetLocation(at);
    // Released just past it: only the new ship lies in the pick box, 8 pixels from the drag's start.
    Mouse(0x1100, five.x, five.y);
    Mouse(0x0100, five.x + 6, five.y);
    Mouse(0x1000, five.x + 11, five.y);
    // The new ship lies in the pick box of the release but too near the start of the drag, so the
    // release counts as a slip of the hand and not as a request to join.
    EXPECT_EQ(eight->groupId, 0);
    EXPECT_EQ(MapCommandMode(), 0);

    // In a replay a pick starts no drag.
    SetSelectedUnitId(0);
    session->replayPlayback = 1;
    Mouse(0x1100, six.x, six.y);
    EXPECT_EQ(MapCommandMode(), 0);
    Mouse(0x1000, six.x, six.y);
    session->replayPlayback = 0;
}

// ---- the formation window ----
namespace {
std::int32_t Deg(double d) { return static_cast<std::int32_t>(d * kUnitsPerDegree); }
}  // namespace

// Adds a group of ships 5 and 6 and an open formation window on it to the map fixture. Mouse
// events go to the formation window here, while the inherited Mouse still goes to the map.
class FormationWindowTest : public MapCommandsTest {
protected:
    void SetUp() override
    {
        MapCommandsTest::SetUp();
        if (HasFatalFailure()) return;
        // Set before grouping, because a group only takes members of its guide's network. Ship 6
        // is then moved to a fifth of a degree from ship 5 to stay inside the formation window.
        FindUnit(6)->networkId = FindUnit(5)->networkId.Get();
        FindUnit(6)->SetLocation(DegPoint(15, 5.2));
        GroupUnits({5, 6});
        group = FindUnit(5)->groupId;
        ASSERT_NE(group, 0);
        SetSelectedUnitId(5);
        form = OpenFormationWindow(*window);
        ASSERT_NE(form, nullptr);
        form->MapUpdate_Window(form->screenRegion, true);
    }
    void TearDown() override
    {
        // Drops the formation records before the base class takes the session down, so the next
        // test does not find records of windows that belonged to this one.
        OpenFormWindows().clear();
        MapCommandsTest::TearDown();
    }
    // The screen point at a range and bearing from the group.
    XYPoint At(std::int32_t range, std::int32_t bearing)
    {
        LatLonPoint c, p;
        EXPECT_TRUE(GetDisplayPosition(group, c));
        NavMath::PointAtRangeBearing(range, p, c, bearing);
        XYPoint xy, s;
        session->map->ToMapXY(p, xy);
        form->WorldToScreen(s, xy);
        return s;
    }
    // Goes through the window's own HandleEvent, so the formation's handling comes into play with
    // its order of checks, and not just the map's mouse command.
    void FormMouse(int raw, const XYPoint& p)
    {
        UI_EVENT e(UIEventCode::Mouse, raw);
        e.position = {p.x, p.y};
        form->HandleEvent(e);
    }
    // Passes the midpoint before the target, so each drag moves at least once between the press
    // and the final place.
    void Drag(const XYPoint& from, const XYPoint& to)
    {
        FormMouse(0x1100, from);
        FormMouse(0x0100, {(from.x + to.x) / 2, (from.y + to.y) / 2});
        FormMouse(0x0100, to);
        FormMouse(0x1000, to);
    }
    int FormPixel(const XYPoint& p) { return library.GetPixel(InterfaceDisplay()->Screen().GetDisplayBitmap(ProgramScreen::BackBuffer), p.x, p.y); }

    std::uint16_t group = 0;
    Form_Window* form = nullptr;
};

TEST_F(FormationWindowTest, EditDataComesFromThePendingStationWindowWhileItIsOpen)
{
    const Form_Window::StationEdit values{4096, 8192, 1000, 2000};
    // Starts at -1, so the 2 read back below must have been written by the call.
    form->SetEditedStation(2, values);
    int index = -1;
    Form_Window::StationEdit read{};
    // No station pending, another window's id, then this window's.
    for (const int pending : {0, 10, static_cast<int>(form->numberId) + 1})
    {
        // The station being edited is set the whole time; what decides is whether the pending
        // window's id is this window's.
        SetPendingStation(pending, StationRecord::kCap);
        EXPECT_FALSE(GetFormationEditData(index, read)) << pending;
    }
    SetPendingStation(form->numberId, StationRecord::kCap);
    ASSERT_TRUE(GetFormationEditData(index, read));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(read, values);
    SetPendingStation(0, 0);
}

TEST_F(FormationWindowTest, OpensOnTheSelectedUnitsGroupAndDrawsLabelledRingsAndAxes)
{
    EXPECT_EQ(form->GroupId(), group);
    EXPECT_GE(form->numberId, kFirstFormWindowId);
    // Asked by window id: only a formation window's id answers its group.
    const auto formId = static_cast<std::uint16_t>(form->numberId);
    EXPECT_EQ(GetFormationWindowUnit(formId), group);
    for (std::uint16_t other : {std::uint16_t(0), std::uint16_t(10), std::uint16_t(formId + 1), std::uint16_t(65001)})
        EXPECT_EQ(GetFormationWindowUnit(other), 0) << other;
    EXPECT_EQ(form->displayFlags & 0x9FE, 0u) << "the map's flags less 0x9FE";
    EXPECT_TRUE(form->displayFlags & 0x400) << "with the selected unit's datablock";
    ASSERT_EQ(OpenFormWindows().size(), 1u);
    EXPECT_EQ(OpenFormWindows()[0].windowId, form->numberId);
    // The ring and the axis are placed as fractions of this radius, so the test does not depend on
    // the scale the window chose.
    const std::int32_t arc = form->ArcRadius();
    ASSERT_GT(arc, 0);
    FormWindowState& s = form->State();
    ASSERT_TRUE(s.StoreRangeRing(static_cast<std::uint32_t>(arc / 2)));
    SetGroupAxisBearing(0, Deg(45), group);
    form->MapUpdate_Window(form->screenRegion, true);
    // Bearing 180 is south of the group, whatever the variable is called. The ring is searched in
    // a field of five by five pixels around this point, as rounding may shift it slightly.
    const XYPoint north = At(arc / 2, Deg(180));
    int ringPixels = 0, labelPixels = 0;
    for (int dx = -2; dx <= 2; ++dx)
        for (int dy = -2; dy <= 2; ++dy) ringPixels += FormPixel({north.x + dx, north.y + dy}) == Form_Window::kRingColour;
    EXPECT_GT(ringPixels, 0) << "the ring passes south of the group";
    for (int dx = 2; dx < 30; ++dx)
        for (int dy = 2; dy < 12; ++dy) labelPixels += FormPixel({north.x + dx, north.y + dy}) == Form_Window::kRingColour;
    // Needs more than a few pixels, since the ring itself uses the same colour and may touch the
    // searched field.
    EXPECT_GT(labelPixels, 8) << "its range written beside it";
    const XYPoint onAxis = At(arc, Deg(45));
    int axisPixels = 0;
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) axisPixels += FormPixel({onAxis.x + dx, onAxis.y + dy}) == Form_Window::kAxisColour;
    EXPECT_GT(axisPixels, 0) << "axis 1 drawn at 45 degrees";
    // Preferences: every item ticked gives all display flags and keeps the non-group mode.
    form->displayFlags |= FormWindowState::kNonGroupGrouped;
    form->OpenPreferences();
    DialogSpec* spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->checks.size(), FormWindowState::kPreferenceItems);
    for (UI_WINDOW_OBJECT* o : Bound(*FrontDialog())) Tick(o, true);
    ASSERT_TRUE(ConfirmOpenDialog());
    EXPECT_EQ(form->State().displayFlags, 0xFFFF);
    EXPECT_TRUE(form->displayFlags & FormWindowState::kNonGroupGrouped);
    // The non-group display toggle cycles through three modes.
    form->ToggleGroupDisplay();
    // The two bits of 0x3000 hold the mode. It starts as grouped, is cleared by the first toggle
    // and becomes individual with the second.
    EXPECT_EQ(form->displayFlags & 0x3000, 0u);
    form->ToggleGroupDisplay();
    EXPECT_EQ(form->displayFlags & 0x3000, FormWindowState::kNonGroupIndividual);
}

// The formation window's bar: zoom in and out, preferences, sensors, sector, air sector, axis pick and
// detach; the axis button arms the pick on this window and a second press ends it.
TEST_F(FormationWindowTest, ItsBarHoldsItsButtonsAndTheAxisButtonArmsThePick)
{
    std::vector<int> order;  // zoom buttons -value, operation buttons 100 + kind, action buttons their type
    Operation_Button* axis = nullptr;
    // Walks the window's children for tool bars and then the buttons of each bar in order. The
    // kinds are shifted apart by sign and by 100, so one list can show both the order and the sort
    // of each button.
    for (UI_WINDOW_OBJECT* o = form->First(); o; o = UIW_WINDOW::Next(o))
        if (auto* bar = dynamic_cast<UIW_TOOL_BAR*>(o))
            for (UI_WINDOW_OBJECT* b = bar->First(); b; b = UIW_WINDOW::Next(b)) {
                if (auto* z = dynamic_cast<Zoom_Button*>(b)) order.push_back(-z->value);
                else if (auto* op = dynamic_cast<Operation_Button*>(b)) order.push_back(100 + op->Type());
                else if (auto* a = dynamic_cast<Action_Button*>(b)) order.push_back(a->Type());
                if (auto* op = dynamic_cast<Operation_Button*>(b); op && op->Type() == Operation_Button::kAxisPick) axis = op;
            }
    // The two negative numbers are the zoom buttons, 103, 105 and 104 the operation buttons of
    // kinds 3, 5 and 4, and 16, 17 and 13 the action buttons.
    EXPECT_EQ(order, (std::vector<int>{-1, -2, 16, 17, 103, 105, 104, 13}));
    ASSERT_NE(axis, nullptr);
    axis->Act();
    EXPECT_TRUE(axis->Pressed());
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::AxisPick);
    axis->Act();
    EXPECT_FALSE(axis->Pressed());
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);
}

TEST_F(FormationWindowTest, RingsAndTheCurrentAxisAreDraggedAndAFifthRingIsNotKept)
{
    const std::int32_t arc = form->ArcRadius();
    FormWindowState& s = form->State();
    // Open water measured from the group: a ring at the release's range.
    Drag(At(arc / 3, Deg(200)), At(arc / 2, Deg(200)));
    EXPECT_EQ(form->Dragging(), Form_Window::Drag::None);
    ASSERT_NE(s.rangeRings[0], 0u);
    // The range comes from a pixel, so a twentieth of the radius is allowed for rounding.
    EXPECT_NEAR(static_cast<double>(s.rangeRings[0]), arc / 2.0, arc * 0.05);
    // The ring dragged outwards.
    Drag(At(static_cast<std::int32_t>(s.rangeRings[0]), Deg(200)), At(arc * 3 / 4, Deg(200)));
    EXPECT_NEAR(static_cast<double>(s.rangeRings[0]), arc * 0.75, arc * 0.05);
    EXPECT_EQ(s.rangeRings[1], 0u) << "moved, not copied";
    // Four rings: a fifth measured is not kept.
    for (int k = 0; k < 4; ++k) Drag(At(arc / 3, Deg(230)), At(arc / 10 + k * arc / 40, Deg(230)));
    // One ring was there already, so three of the four drags fill the free places and the last one
    // is dropped. Empty places hold 0 and are not counted.
    int used = 0;
    for (std::uint32_t r : s.rangeRings) used += r != 0;
    EXPECT_EQ(used, 4);

    // The current axis's arc turned by 30 degrees; its edge dragged to 2 degrees from it: 5 degrees wide.
    s.currentAxis = 0;
    // Clears the rings so that the presses below cannot catch a ring lying under the axis.
    s.rangeRings = {};
    SetGroupAxisBearing(0, Deg(60), group);
    SetGroupAxisWidth(0, Deg(30), group);
    form->MapUpdate_Window(form->screenRegion, true);
    Drag(At(arc, Deg(60)), At(arc, Deg(90)));
    EXPECT_NEAR(GetGroupAxisBearing(group, 0), Deg(90), Deg(2));
    // The axis now points to 90 degrees with 30 to either side, so its edge is found at 120.
    // Dragged to 92 it would leave 2 degrees, and the smallest half width is stored instead.
    Drag(At(arc / 2, Deg(120)), At(arc / 2, Deg(92)));
    EXPECT_EQ(GetGroupAxisWidth(group, 0), FormWindowState::kMinAxisHalfWidth);
    // Drawn twice with XOR the drag line is gone: a drag leaves the window as a redraw does.
    EXPECT_EQ(s.rangeRings[0], 0u);
}

TEST_F(FormationWindowTest, AShiftOrCtrlClickOnAMemberTogglesItInTheMultiSelection)
{
    LatLonPoint at;
    ASSERT_TRUE(GetDisplayPosition(6, at));
    XYPoint xy, member;
    session->map->ToMapXY(at, xy);
    form->WorldToScreen(member, xy);
    SetSelectedUnitIds({});
    const std::vector<std::uint16_t> expected[] = {{6}, {}};
    for (int raw : {0x1101, 0x1102}) {
        FormMouse(raw, member);
        FormMouse(0x1000, member);
        // The lowest bit of the code picks the expectation: 0x1101 comes first and adds unit 6,
        // and 0x1102 takes it out again.
        EXPECT_EQ(SelectedUnitIds(), expected[raw & 1 ? 0 : 1]) << std::hex << raw;
        EXPECT_EQ(form->Dragging(), Form_Window::Drag::None) << "no ring is measured";
    }
    EXPECT_EQ(form->State().rangeRings[0], 0u);
}

TEST_F(FormationWindowTest, ThePlaceUnitModeTakesAPressBeforeTheFormationsOwnHandling)
{
    // The game sets no place-unit handler: the press is the window's own (a ring measured).
    const XYPoint water = At(form->ArcRadius() / 3, Deg(200));
    SetMapCommandMode(mapmode::kPlaceUnit);
    FormMouse(0x1100, water);
    // Although the mode is set, the press falls through to the window because nobody is there to
    // place a unit.
    EXPECT_EQ(form->Dragging(), Form_Window::Drag::Measure);
    FormMouse(0x1000, water);

    std::vector<LatLonPoint> placed;
    // The handler writes to a local list, so it has to be removed before the test ends.
    Map_Window::UsePlaceUnitClick([&](std::int32_t lat, std::int32_t lon) { placed.emplace_back(lat, lon); });
    form->State().rangeRings = {};
    LatLonPoint memberAt;
    ASSERT_TRUE(GetDisplayPosition(6, memberAt));
    XYPoint xy, member;
    session->map->ToMapXY(memberAt, xy);
    form->WorldToScreen(member, xy);
    SetSelectedUnitId(5);
    // On open water and on a member alike: the clicked position is placed, nothing selected or measured,
    // and the mode ends.
    for (const XYPoint& p : {water, member}) {
        // Set for each press, since a placed unit ends the mode.
        SetMapCommandMode(mapmode::kPlaceUnit);
        FormMouse(0x1100, p);
        FormMouse(0x1000, p);
        EXPECT_EQ(MapCommandMode(), mapmode::kNone);
        EXPECT_EQ(form->Dragging(), Form_Window::Drag::None);
    }
    ASSERT_EQ(placed.size(), 2u);
    LatLonPoint centre;
    ASSERT_TRUE(GetDisplayPosition(group, centre));
    LatLonPoint expected;
    NavMath::PointAtRangeBearing(form->ArcRadius() / 3, expected, centre, Deg(200));
    // Within three pixels' ground of the point.
    XYPoint w1, w2;
    form->ScreenToWorld(w1, water.x, water.y);
    form->ScreenToWorld(w2, water.x + 3, water.y + 3);
    LatLonPoint g1, g2;
    session->map->Projection()->XY_to_LatLon(w1, g1);
    session->map->Projection()->XY_to_LatLon(w2, g2);
    // The larger of the latitude and longitude covered by three pixels, used as tolerance: a click
    // can only be as exact as the pixels it is made on.
    const std::int32_t pixel = std::max(std::abs(g1.latitude.Get() - g2.latitude.Get()), std::abs(g1.longitude.Get() - g2.longitude.Get()));
    EXPECT_NEAR(placed[0].latitude.Get(), expected.latitude.Get(), pixel);
    EXPECT_NEAR(placed[0].longitude.Get(), expected.longitude.Get(), pixel);
    EXPECT_NEAR(placed[1].latitude.Get(), memberAt.latitude.Get(), pixel);
    EXPECT_EQ(SelectedUnitId(), 5) << "the member under the press is not picked";
    EXPECT_EQ(form->State().rangeRings[0], 0u);

    // Not in the mode: the press is the window's own again.
    FormMouse(0x1100, member);
    FormMouse(0x1000, member);
    EXPECT_EQ(placed.size(), 2u);
    // The same press on the member now picks unit 6, which shows that it was the mode that kept
    // unit 5 selected before.
    EXPECT_EQ(SelectedUnitId(), 6);

    // Without a map projection both coordinates are invalid.
    auto map = std::move(session->map);
    SetMapCommandMode(mapmode::kPlaceUnit);
    EXPECT_TRUE(form->OnClickPlaceUnit(water.x, water.y));
    // The map was only set aside and has to return to the session before anything else converts
    // coordinates through it.
    session->map = std::move(map);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed[2].latitude.Get(), LatLonPoint::kInvalid);
    EXPECT_EQ(placed[2].longitude.Get(), LatLonPoint::kInvalid);
    EXPECT_EQ(MapCommandMode(), mapmode::kNone);
    Map_Window::UsePlaceUnitClick(nullptr);
}

TEST_F(FormationWindowTest, ARecordKeptWithTheGameReopensTheWindow)
{
    FormWindowState& s = form->State();
    s.StoreRangeRing(3 * 4096);
    s.currentAxis = 1;
    form->SetMapTitle("Screen");
    form->MapUpdate_Window(form->screenRegion, true);
    // The record as a save writes it and a load reads it (a fresh id from the counter).
    ByteWriter w;
    // Writes the record through the same call pair as the reading below, with the default scale on
    // both sides so that no sizes are converted.
    s.Write(w, WindowScale{});
    const std::uint16_t oldId = form->numberId;
    InterfaceWindowManager()->RemoveWindow(form);
    // The reference s belongs to the window's state and is not valid after this; the test goes on
    // with the bytes already written.
    delete form;
    EXPECT_TRUE(OpenFormWindows().empty()) << "a closed window leaves no record";
    ByteReader r(w.Data());
    // The id stands in front of the record and is read separately, so ReadBody has to begin right
    // after it.
    EXPECT_EQ(r.u16(), oldId);
    FormWindowState back(0, 0, 0);
    ASSERT_TRUE(back.ReadBody(r, WindowScale{}));
    OpenFormWindows().push_back(back);
    OpenFormationWindowsOfRecords();
    auto* again = dynamic_cast<Form_Window*>(FindWindowById(InterfaceWindowManager(), back.windowId));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GroupId(), group);
    EXPECT_EQ(again->MapTitle(), "Screen");
    EXPECT_EQ(again->State().rangeRings[0], 3u * 4096);
    EXPECT_EQ(again->State().currentAxis, 1);
    // Called a second time with the window already open. It must recognise the record's window by
    // its id, and the count below stays at one.
    OpenFormationWindowsOfRecords();
    int windows = 0;
    for (UI_WINDOW_OBJECT* o = InterfaceWindowManager()->First(); o; o = UIW_WINDOW::Next(o)) windows += dynamic_cast<Form_Window*>(o) != nullptr;
    EXPECT_EQ(windows, 1) << "an open window is not opened twice";
}

TEST_F(FormationWindowTest, ADrawnSectorOpensThePatrolTypeListOfTheGroupsWindow)
{
    auto* bar = new UIW_WINDOW(0, 22, 200, 40);
    auto* sector = static_cast<Operation_Button*>(
        bar->AddObject(new Operation_Button(4, Operation_Button::kPatrolSector, 0x3E00, "Op")));
    InterfaceWindowManager()->AddWindow(bar);
    // The first press of the button arms the mode and the second ends it. In between the corners
    // are set directly, so this test does not depend on clicks on the map.
    const auto drawSector = [&] {
        SetSelectedUnitId(5);
        sector->Act();
        ASSERT_EQ(MapCommandMode(), Operation_Button::kSectorMode);
        MapSectorCorners() = {DegPoint(15, 5), DegPoint(16, 7)};
        sector->Act();
        EXPECT_EQ(MapCommandMode(), 0);
    };
    drawSector();
    DialogSpec* spec = OpenDialog();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->layout, patroltypes::kShipList) << "a ship member";
    // The list carries the formation window's id as its data, which ties the choice to the window
    // it was asked for.
    EXPECT_EQ(spec->data, form->State().windowId);
    EXPECT_EQ(spec->radios.size(), 3u);

    // Without a formation window on the group the request is dropped.
    while (OpenDialog()) CancelOpenDialog();
    InterfaceWindowManager()->RemoveWindow(form);
    delete form;
    // The pointer is cleared because the window is deleted, and the next drawn sector has to find
    // no window for the group.
    form = nullptr;
    drawSector();
    EXPECT_EQ(OpenDialog(), nullptr);
    InterfaceWindowManager()->RemoveWindow(bar);
    delete bar;
}

TEST_F(FormationWindowTest, ClicksOnAMapSetTheSectorsCornersInTurnAndTheListTakesTheDrawnSector)
{
    auto* bar = new UIW_WINDOW(0, 22, 200, 40);
    auto* sector = static_cast<Operation_Button*>(bar->AddObject(new Operation_Button(4, Operation_Button::kPatrolSector, 0x3E00, "Op")));
    auto* air = static_cast<Operation_Button*>(bar->AddObject(new Operation_Button(40, Operation_Button::kAirPatrolSector, 0x3F00, "Air")));
    InterfaceWindowManager()->AddWindow(bar);
    // Equal to within 49152 units, a fifth of a degree, on both axes, which leaves room for the
    // rounding of a click.
    const auto near = [](const LatLonPoint& a, const LatLonPoint& b) {
        return std::abs(a.latitude - b.latitude) < 2 * 4096 * 60 / 10 && std::abs(a.longitude - b.longitude) < 2 * 4096 * 60 / 10;
    };
    // Moves three pixels away and back before the release, as a hand would, so a small drag must
    // still count as one click on the corner.
    const auto clickAt = [&](const LatLonPoint& p) {
        const XYPoint s = Screen(p);
        EXPECT_TRUE(Mouse(0x1100, s.x, s.y)) << "the map takes a sector click";
        Mouse(0x0100, s.x + 3, s.y + 3);
        Mouse(0x0100, s.x, s.y);
        EXPECT_TRUE(Mouse(0x1000, s.x, s.y));
    };
    // A sector button with the mode that waits for the first corner, the mode that waits for the
    // second, and the patrol list that opens at the end.
    struct Case {
        Operation_Button* button;
        std::uint16_t first, second;
        std::uint32_t list;
    };
    for (const Case& c : {Case{sector, Operation_Button::kSectorMode, Operation_Button::kSectorDragMode, patroltypes::kShipList},
                          Case{air, Operation_Button::kAirSectorMode, Operation_Button::kAirSectorDragMode, patroltypes::kAircraftList}}) {
        SCOPED_TRACE(c.first);
        SetSelectedUnitId(5);
        c.button->Act();
        ASSERT_EQ(MapCommandMode(), c.first);
        // A release no press on the map began (the second press of a bar's button) goes on to the kit.
        EXPECT_FALSE(Mouse(0x1000, 300, 200));
        EXPECT_EQ(MapCommandMode(), c.first);
        // The first click moves the first corner, the second the other, a third the first again.
        clickAt(DegPoint(17, 9));
        EXPECT_TRUE(near(MapSectorCorners()[0], DegPoint(17, 9)));
        EXPECT_EQ(MapCommandMode(), c.second);
        clickAt(DegPoint(12, 2));
        EXPECT_TRUE(near(MapSectorCorners()[1], DegPoint(12, 2)));
        EXPECT_EQ(MapCommandMode(), c.first);
        clickAt(DegPoint(16, 8));
        EXPECT_TRUE(near(MapSectorCorners()[0], DegPoint(16, 8)));
        EXPECT_TRUE(near(MapSectorCorners()[1], DegPoint(12, 2))) << "the other corner stays";
        EXPECT_EQ(SelectedUnitId(), 5) << "a sector click picks nothing";
        // Ends the drawing. The corners set last are the ones used, and the list that opens
        // depends on which button was pressed.
        c.button->Act();
        EXPECT_EQ(MapCommandMode(), 0);
        EXPECT_TRUE(near(MapSectorCorners()[0], DegPoint(16, 8))) << "east corner first";
        DialogSpec* spec = OpenDialog();
        ASSERT_NE(spec, nullptr);
        EXPECT_EQ(spec->layout, c.list);
        // The window holds the drawn station: ranges from the group, the east corner's bearing right.
        LatLonPoint centre;
        ASSERT_TRUE(GetDisplayPosition(group, centre));
        RangeBearing east, west;
        NavMath::RangeAndBearing(centre, MapSectorCorners()[0], east);
        NavMath::RangeAndBearing(centre, MapSectorCorners()[1], west);
        RangeBearingPair inner, outer;
        ASSERT_TRUE(GetFormationWindowSector(form->State().windowId, inner, outer));
        // Ranges and bearings are sorted apart: the smaller range goes to the inner pair whichever
        // corner it came from, while the outer pair always has the east corner's bearing and the
        // inner one the west's.
        EXPECT_EQ(inner.range, std::min(east.range, west.range));
        EXPECT_EQ(outer.range, std::max(east.range, west.range));
        // Brings a bearing into the span from 0 up to a full turn, so that -90 degrees becomes 270
        // and both sides can be compared directly.
        const auto turn = [](std::int32_t b) { return (b % Deg(360) + Deg(360)) % Deg(360); };
        EXPECT_EQ(outer.bearing, turn(east.bearing));
        EXPECT_EQ(inner.bearing, turn(west.bearing));
        if (c.list == patroltypes::kShipList) {
            // OK gives the edited member the drawn sector.
            session->arena->Sides().Find(1)->operations.RestoreCurrentUnit(5);
            ASSERT_TRUE(ConfirmOpenDialog());
            RangeBearingPair got0, got1;
            ASSERT_TRUE(GetCurrentMemberStationSector(got0, got1));
            EXPECT_EQ(got0.range, inner.range);
            EXPECT_EQ(got1.range, outer.range);
            // Two units of slack for the bearings, which may be rounded when stored in the
            // station; the ranges have to come back exactly.
            EXPECT_NEAR(got0.bearing, inner.bearing, 2);
            EXPECT_NEAR(got1.bearing, outer.bearing, 2);
        }
        while (OpenDialog()) CancelOpenDialog();
    }

    // Clicks inside the formation window set corners too; a few miles apart they are under the
    // limits, so the second press opens no patrol choice.
    SetSelectedUnitId(5);
    sector->Act();
    FormMouse(0x1100, At(form->ArcRadius() / 2, Deg(30)));
    FormMouse(0x1000, At(form->ArcRadius() / 2, Deg(30)));
    // The click was made in the formation window and still moved the drawing on to the other
    // corner, so both kinds of window share the corners and the mode.
    EXPECT_EQ(MapCommandMode(), Operation_Button::kSectorDragMode);
    EXPECT_EQ(form->Dragging(), Form_Window::Drag::None) << "no ring measured";
    FormMouse(0x1100, At(form->ArcRadius(), Deg(60)));
    FormMouse(0x1000, At(form->ArcRadius(), Deg(60)));
    EXPECT_EQ(form->State().rangeRings[0], 0u);
    sector->Act();
    // Both corners were set, but so close together that they do not count as a sector, and the
    // second press ends without a list.
    EXPECT_FALSE(HasDrawnSector());
    EXPECT_EQ(OpenDialog(), nullptr);
    InterfaceWindowManager()->RemoveWindow(bar);
    delete bar;
}

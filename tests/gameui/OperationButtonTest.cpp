// The operation and action buttons of the map tool bars over a small world on the memory display: the
// path edit given to the unit on the second press, presses during another map operation, the attack,
// replenishment and aircraft buttons' picks, keyboard selects that act every second time, the idle
// re-press of the active button, a group's plane sent home by the air sector button, and the patrol
// sector's size limits.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/GroupServices.h"
#include "Arena/Formation/StationRecord.h"
#include "Math/NavMath.h"
#include "MISSION/LandAircraftEvent.h"
#include "Event/AttackEvents.h"
#include "Game2UIWorld.h"
#include "gameui/ActionButton.h"
#include "gameui/DialogWindow.h"
#include "gameui/Game2Nav.h"
#include "gameui/Game2UICommands.h"
#include "gameui/InterfaceSetup.h"
#include "gameui/OperationButton.h"
#include "Map/Map.h"
#include "navigation/Navigate.h"
#include "navigation/PathPoint.h"
#include "support/MapTestData.h"
#include "support/TempFolder.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "uikit/GraphicsLibrary.h"
#include "uikit/InputSource.h"
#include "uikit/OrvanelDisplay.h"
#include "uikit/UIWindow.h"
#include "uikit/UIWindowManager.h"

namespace g2ui {
namespace {

class OperationButtonTest : public Game2UIWorld {
protected:
    void SetUp() override
    {
        Game2UIWorld::SetUp();
        ASSERT_TRUE(CreateDisplayAndDevices(library, input, InterfaceSettings{}).displayReady);
        bar = new UIW_WINDOW(0, 22, 400, 60);
        for (int type = 1; type <= 8; ++type)
            buttons[type] = static_cast<Operation_Button*>(
                bar->AddObject(new Operation_Button(type * 4, type, 0x3B00 + (type << 8), "Op")));
        zoom = static_cast<Action_Button*>(bar->AddObject(new Action_Button(40, Action_Button::kZoomBox, 0x4400, "Zoom")));
        InterfaceWindowManager()->AddWindow(bar);
        CommandRecord().clear();
        SetMapCommandMode(0);
    }
    void TearDown() override
    {
        ClearMapClickAction();
        SetMapCommandMode(0);
        DeleteEditedPath();
        DestroyInterface();
        CommandRecord().clear();
        Game2UIWorld::TearDown();
    }
    void AddContact(Unit& u)
    {
        auto c = std::make_unique<Contact>(u, 1);
        c->SetId(u.GetId());
        FindNetwork(5)->AddContact(std::move(c));
    }
    static PathPoint* Chain(std::initializer_list<LatLonPoint> points)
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
        return head;
    }
    static std::vector<LatLonPoint> PathOf(std::uint16_t id)
    {
        std::vector<LatLonPoint> out;
        for (PathPoint* p = FindUnit(id)->path.First(); p; p = p->Next()) out.push_back(p->location);
        return out;
    }
    int Key(UI_WINDOW_OBJECT* to, int code)
    {
        UI_EVENT e(UIEventCode::Keyboard, code);
        e.key = {0, code & 0xFF};
        return to->HandleEvent(e);
    }

    MemoryGraphics library;
    ScriptedInputSource input;
    TempFolder dir{"opbutton"};
    UIW_WINDOW* bar = nullptr;
    Operation_Button* buttons[9] = {};
    Action_Button* zoom = nullptr;
};

TEST_F(OperationButtonTest, ThePathButtonPressedTwiceGivesTheUnitTheEditedPath)
{
    // An aircraft over a small map: every point of the map is legal for it.
    session->map = std::make_unique<Map>();
    MapTestData map(20, 0, 0, 20);
    ASSERT_TRUE(map.Load(*session->map, dir.Dir()));
    const LatLonPoint a = DegPoint(5, 5), b = DegPoint(6, 6), c = DegPoint(7, 7);
    struct Flyer : TestUnit {
        using TestUnit::TestUnit;
        int GetNavigationDomain() const override { return static_cast<int>(MovementType::Air); }
    };
    auto flyer = std::make_unique<Flyer>('P', 10);
    flyer->sideId = 1;
    flyer->networkId = 5;
    flyer->location = DegPoint(4, 4);
    FindNetwork(5)->AddMember(10);
    TestUnit& ship = *static_cast<TestUnit*>(World().Units().Insert(std::move(flyer)));
    ship.SetPath(Chain({a, b}));
    FindSide(1)->operations.AssignUnitToMission(10, 1);
    SetSelectedUnitId(10);
    Operation_Button& path = *buttons[Operation_Button::kEditPath];

    path.Act();
    EXPECT_TRUE(path.Pressed());
    EXPECT_EQ(MapCommandMode(), Operation_Button::kEditPathMode);
    EXPECT_EQ(ActiveOperationButton().button, &path);
    EXPECT_EQ(ActiveOperationButton().window, bar);
    EXPECT_TRUE(RepressPending());
    EXPECT_TRUE(PathOf(10).empty()) << "no edit point: the path starts anew";
    EXPECT_EQ(FindSide(1)->operations.MissionOf(10), 2) << "the unit follows the Plotted mission";
    EXPECT_TRUE(ship.Flags() & kFlagManeuversSuspended);

    // The map's clicks build the edited copy.
    PathPoint* edited = Chain({a, b, c});
    SetEditedPath(edited, edited->Next());
    path.Act();
    EXPECT_FALSE(path.Pressed());
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(PathOf(10), (std::vector<LatLonPoint>{a, b, c})) << testing::PrintToString(messages);
    EXPECT_EQ(EditedPathCurrent(), nullptr);
    ASSERT_NE(EditedPathHead(), nullptr);
    EXPECT_EQ(EditedPathHead()->location, a) << "the edited copy renewed from the unit";
    EXPECT_EQ(ActiveOperationButton().button, nullptr);
    EXPECT_FALSE(ship.Flags() & kFlagManeuversSuspended);

    // Pressed again with an edit point: the points after it are cut off and given at once.
    SetEditedPathCurrent(EditedPathHead()->Next());
    path.Act();
    EXPECT_EQ(PathOf(10), (std::vector<LatLonPoint>{a, b}));
    EXPECT_EQ(MapCommandMode(), Operation_Button::kEditPathMode);
}

TEST_F(OperationButtonTest, APressDuringAnotherMapOperationEndsItAndStaysUp)
{
    AddUnit('S', 10);
    SetSelectedUnitId(10);
    for (int type = 2; type <= 8; ++type) {
        SCOPED_TRACE(type);
        SetMapCommandMode(Operation_Button::kEditPathMode);
        buttons[type]->Act();
        EXPECT_FALSE(buttons[type]->Pressed());
        EXPECT_EQ(MapCommandMode(), 0);
        EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);
        EXPECT_EQ(ActiveOperationButton().button, nullptr);
    }
    // The path button refuses a unit the player cannot navigate.
    AddUnit('S', 20, 2, 7);
    SetSelectedUnitId(20);
    buttons[Operation_Button::kEditPath]->Act();
    EXPECT_FALSE(buttons[Operation_Button::kEditPath]->Pressed());
}

TEST_F(OperationButtonTest, AttackNeedsAnAttackerAndOrdersOnTheSecondPressWhenTheSelectionChanged)
{
    AddUnit('S', 10);
    TestUnit& red = AddUnit('S', 20, 2, 7);
    AddContact(red);
    FindSide(1)->operations.AssignUnitToMission(10, 1);
    Operation_Button& attack = *buttons[Operation_Button::kAttack];

    // Only a contact selected, nothing in the list: stays up.
    SetSelectedUnitId(20);
    attack.Act();
    EXPECT_FALSE(attack.Pressed());
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);
    // Nothing selected at all.
    SetSelectedUnitId(0);
    attack.Act();
    EXPECT_FALSE(attack.Pressed());

    SetSelectedUnitId(10);
    attack.Act();
    EXPECT_TRUE(attack.Pressed());
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::Attack);
    EXPECT_EQ(SelectedUnitId(), 0);
    EXPECT_EQ(QueuedEvents(), 0);
    // Ended with the selection unchanged: nothing ordered.
    attack.Act();
    EXPECT_FALSE(attack.Pressed());
    EXPECT_EQ(QueuedEvents(), 0);
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);

    SetSelectedUnitId(10);
    attack.Act();
    SetSelectedUnitIds({20});  // the player picks the contact
    attack.Act();
    auto* e = static_cast<AttackEvent*>(FindNextEvent(nullptr, Code(EventType::Attack)));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attackers, std::vector<std::uint16_t>{10});
    EXPECT_EQ(e->targets, std::vector<std::uint16_t>{20});
    EXPECT_TRUE(SelectedUnitIds().empty());
    EXPECT_FALSE(attack.Pressed());
}

TEST_F(OperationButtonTest, ReplenishmentAndAircraftButtonsHandOnTheirPicks)
{
    AddUnit('S', 10);
    AddUnit('S', 11);
    TestUnit& red = AddUnit('S', 20, 2, 7);
    AddContact(red);
    Operation_Button& replenish = *buttons[Operation_Button::kReplenish];
    SetSelectedUnitId(10);
    SetSelectedUnitIds({11});
    replenish.Act();
    EXPECT_TRUE(replenish.Pressed());
    EXPECT_TRUE(SelectedUnitIds().empty()) << "the list became the targets' list";
    SetSelectedUnitIds({11});
    replenish.Act();
    EXPECT_FALSE(replenish.Pressed());
    // The request went to logistics, which refuses two units that have nothing to hand over.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Unable to execute Logistics Request : No Transfer Possible");

    // The aircraft button on a ship opens its launch choice (here: it has none) and stays up; on a
    // contact with no aircraft to send, nothing opens.
    CommandRecord().clear();
    messages.clear();
    Operation_Button& aircraft = *buttons[Operation_Button::kAircraft];
    SetSelectedUnitIds({});
    aircraft.Act();
    EXPECT_FALSE(aircraft.Pressed());
    EXPECT_EQ(messages, std::vector<std::string>{"No aircraft available to launch"});
    SetSelectedUnitId(20);
    aircraft.Act();
    EXPECT_FALSE(aircraft.Pressed());
    EXPECT_TRUE(CommandRecord().empty());
    // With nothing selected, a plane of the list starts the aircraft action.
    AddUnit('P', 30);
    SetSelectedUnitId(0);
    SetSelectedUnitIds({11, 30});
    aircraft.Act();
    EXPECT_TRUE(aircraft.Pressed());
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::AircraftAction);
    EXPECT_EQ(ActiveOperationButton().button, &aircraft);
    EXPECT_TRUE(SelectedUnitIds().empty());
    aircraft.Act();
    EXPECT_FALSE(aircraft.Pressed());
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);
    EXPECT_EQ(ActiveOperationButton().button, nullptr);
}

TEST_F(OperationButtonTest, KeyboardSelectsActEverySecondTimeAndHotKeysReachSiblings)
{
    // The zoom action button: one completed press sets mode 4 once.
    EXPECT_EQ(zoom->KeySelect(), -2);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(zoom->KeySelect(), 0);
    EXPECT_EQ(MapCommandMode(), 4);
    SetMapCommandMode(0);
    // A key naming the zone button's hot key, sent to another button of the bar.
    const int zoneKey = buttons[Operation_Button::kNewZone]->HotKey();
    EXPECT_EQ(Key(zoom, zoneKey), -2);
    EXPECT_FALSE(buttons[Operation_Button::kNewZone]->Pressed());
    Key(zoom, zoneKey);
    EXPECT_TRUE(buttons[Operation_Button::kNewZone]->Pressed());
    EXPECT_EQ(MapCommandMode(), Operation_Button::kNewZoneMode);
    // A sibling marked unselectable is not pressed by its key.
    buttons[Operation_Button::kAxisPick]->objectFlags |= WOF_NON_SELECTABLE;
    const int axisKey = buttons[Operation_Button::kAxisPick]->HotKey();
    Key(zoom, axisKey);
    Key(zoom, axisKey);
    EXPECT_FALSE(buttons[Operation_Button::kAxisPick]->Pressed());
}

TEST_F(OperationButtonTest, TheIdleRepressEndsTheActiveOperationOnlyWhileItsWindowIsShown)
{
    Operation_Button& zone = *buttons[Operation_Button::kNewZone];
    zone.Act();
    ASSERT_TRUE(RepressPending());
    // Whatever is queued, then one turn with nothing to do.
    const auto idleTurn = [] {
        bool taken = true;
        for (int i = 0; i < 100 && taken; ++i) EXPECT_FALSE(ProcessNextUIEvent(&taken));
    };
    // Idle turns before the map has finished the zone leave it being drawn.
    idleTurn();
    idleTurn();
    EXPECT_TRUE(zone.Pressed());
    EXPECT_EQ(MapCommandMode(), Operation_Button::kNewZoneMode);
    // The map's finish is pressed again by the interface's next idle turn, not inside the map's event.
    ASSERT_TRUE(RunPendingMapOperation(0, {}));
    EXPECT_TRUE(zone.Pressed());
    idleTurn();
    EXPECT_FALSE(zone.Pressed());
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_FALSE(RepressPending());
    // Once only: the zone button pressed anew waits again.
    zone.Act();
    idleTurn();
    EXPECT_TRUE(zone.Pressed());
    zone.Act();
    CancelOpenDialog();

    // The window went: nothing of it is touched, the state is cleared.
    zone.Act();
    SetMapClickAction(MapClickActionKind::Attack, [](std::uint16_t, const std::vector<std::uint16_t>&) {});
    InterfaceWindowManager()->RemoveWindow(bar);
    RepressActiveOperationButton();
    EXPECT_EQ(ActiveOperationButton().button, nullptr);
    EXPECT_EQ(PendingMapClickAction(), MapClickActionKind::None);
    InterfaceWindowManager()->AddWindow(bar);
    // A deleted active button forgets itself.
    zone.ComeUp();
    SetMapCommandMode(0);
    zone.Act();
    ASSERT_EQ(ActiveOperationButton().button, &zone);
    bar->RemoveObject(&zone);
    delete &zone;
    EXPECT_EQ(ActiveOperationButton().button, nullptr);
}

TEST_F(OperationButtonTest, TheMapFinishesAPendingPickFirstThenAPathOrZoneButton)
{
    EXPECT_FALSE(MapOperationPending());
    EXPECT_FALSE(RunPendingMapOperation(0, {}));
    // A zone being drawn: the map's finish presses its button again.
    Operation_Button& zone = *buttons[Operation_Button::kNewZone];
    zone.Act();
    ASSERT_TRUE(MapOperationPending());
    // A map click action waiting as well goes first, with the clicked id and the list.
    std::vector<std::uint16_t> got;
    SetMapClickAction(MapClickActionKind::Replenishment,
                      [&](std::uint16_t clicked, const std::vector<std::uint16_t>& list) {
                          got = list;
                          got.insert(got.begin(), clicked);
                      });
    EXPECT_TRUE(RunPendingMapOperation(7, {8, 9}));
    EXPECT_EQ(got, (std::vector<std::uint16_t>{7, 8, 9}));
    EXPECT_TRUE(zone.Pressed()) << "the zone still waits";
    EXPECT_TRUE(RunPendingMapOperation(0, {}));
    RunPendingIdleAction();
    EXPECT_FALSE(zone.Pressed());
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_FALSE(MapOperationPending());
}

TEST_F(OperationButtonTest, TheAirSectorButtonSendsAGroupsPlaneHomeToLand)
{
    AddUnit('S', 10);
    TestUnit& plane = AddUnit('P', 30);
    plane.homeUnitId = 10;
    Group& group = AddGroup(60);
    group.AddMember(10, nullptr);
    group.AddMember(30, nullptr);
    ASSERT_EQ(plane.groupId, 60);
    SetSelectedUnitId(30);
    Operation_Button& sector = *buttons[Operation_Button::kAirPatrolSector];
    sector.Act();
    EXPECT_FALSE(sector.Pressed()) << "no sector is drawn for a plane";
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(group.members.Find(30), nullptr);
    EXPECT_EQ(plane.groupId, 0);
    auto* land = static_cast<LandAircraftEvent*>(FindNextEvent(nullptr, Code(EventType::LandAircraft)));
    ASSERT_NE(land, nullptr);
    EXPECT_EQ(land->GetUnitId(), 30);
    EXPECT_EQ(land->Host(), 10);

    // A plane of no group: nothing.
    CancelEvent(land);
    delete land;
    SetSelectedUnitId(30);
    sector.Act();
    EXPECT_EQ(FindNextEvent(nullptr, Code(EventType::LandAircraft)), nullptr);
}

TEST_F(OperationButtonTest, ThePatrolSectorStartsFromTheMembersStationSector)
{
    TestUnit& ship = AddUnit('S', 10);
    Group& group = AddGroup(60);
    group.location = LatLonPoint{100000, 200000};
    StationRecord templ;
    templ.innerRange = 4096;
    templ.outerRange = 12288;
    templ.bearingA = 1000000;
    templ.bearingB = 3000000;
    templ.axisIndex = 3;  // bearings from north, no axis
    group.AddMember(10, &templ);
    ASSERT_EQ(ship.groupId, 60);
    GetCurrentSide()->operations.RestoreCurrentUnit(10);
    RangeBearingPair inner, outer;
    ASSERT_TRUE(GetCurrentMemberStationSector(inner, outer));
    SetSelectedUnitId(10);
    Operation_Button& sector = *buttons[Operation_Button::kPatrolSector];
    sector.Act();
    EXPECT_EQ(MapCommandMode(), Operation_Button::kSectorMode);
    LatLonPoint near, far;
    NavMath::PointAtRangeBearing(inner.range, near, group.location, inner.bearing);
    NavMath::PointAtRangeBearing(outer.range, far, group.location, outer.bearing);
    EXPECT_EQ(MapSectorCorners()[0], near);
    EXPECT_EQ(MapSectorCorners()[1], far);
    EXPECT_NE(MapSectorCorners()[0], ship.location) << "not the unit's own place";
    sector.Act();
}

TEST_F(OperationButtonTest, SectorsUnderTheLimitsAreNotPatrolled)
{
    struct Case {
        LatLonPoint a, b;
        bool big;
    } cases[] = {
        {{0, 0}, {102, 245760}, true},
        {{0, 0}, {101, 245760}, false},
        {{0, 0}, {102, 245759}, false},
        {{500, 300000}, {0, 0}, true},
        {{0, 0}, {0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SectorBigEnough(c.a, c.b), c.big) << c.b.latitude << " " << c.b.longitude;
    // Without a map window no sector counts; ending the sector opens no patrol choice then.
    AddUnit('S', 10);
    SetSelectedUnitId(10);
    MapSectorCorners() = {LatLonPoint{0, 0}, LatLonPoint{5000, 5000000}};
    EXPECT_FALSE(HasDrawnSector());
    Operation_Button& sector = *buttons[Operation_Button::kPatrolSector];
    sector.Act();
    EXPECT_EQ(MapCommandMode(), Operation_Button::kSectorMode);
    sector.Act();
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(dynamic_cast<Dialog_Window*>(InterfaceWindowManager()->Front()), nullptr);
}

// A click is the kit's press and release: the release lets the face up before the button acts, so the
// second click must still find its operation on and end it.
TEST_F(OperationButtonTest, ASecondMouseClickOnTheButtonEndsItsOperation)
{
    AddUnit('S', 10);
    SetSelectedUnitId(10);
    Operation_Button& sector = *buttons[Operation_Button::kPatrolSector];
    const auto click = [&] {
        const int x = (sector.screenRegion.left + sector.screenRegion.right) / 2;
        const int y = (sector.screenRegion.top + sector.screenRegion.bottom) / 2;
        for (const int raw : {0x1100, 0x1000}) {
            UI_EVENT e(UIEventCode::Mouse, raw);
            e.position = {x, y};
            sector.HandleEvent(e);
        }
    };
    click();
    EXPECT_TRUE(sector.Pressed());
    EXPECT_TRUE(sector.buttonStatus & kButtonDepressed) << "drawn down";
    EXPECT_EQ(MapCommandMode(), Operation_Button::kSectorMode);
    click();
    EXPECT_FALSE(sector.Pressed());
    EXPECT_FALSE(sector.buttonStatus & kButtonDepressed);
    EXPECT_EQ(MapCommandMode(), 0) << "the sector mode ended";
    click();
    EXPECT_EQ(MapCommandMode(), Operation_Button::kSectorMode) << "and starts again";
}

}  // namespace
}  // namespace g2ui

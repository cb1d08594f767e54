// Movement orders of the screens: events at points of a path, the edited copy kept in step, the
// speed and altitude presets, emission orders by their three deliveries and held mission steps.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Arena/Entities/Group.h"
#include "Event/EventTypes.h"
#include "Event/GameEvent.h"
#include "MISSION/MissionBuild.h"
#include "MPLR/GameEventSender.h"
#include "gameui//Game2Nav.h"
#include "gameui/Game2UIRecorder.h"
#include "gameui/MapMarks.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "gameui/SideSelection.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "sensors/CommStateEvent.h"
#include "sensors/SensorStateEvent.h"
#include "tests/gameui/Game2UIWorld.h"

namespace {

using g2ui::Game2UIWorld;

class Game2NavOrdersTest : public Game2UIWorld {
protected:
    void TearDown() override
    {
        DeleteEditedPath();
        PendingStationOrders().clear();
        SetMapCommandMode(0);
        Game2UIWorld::TearDown();
    }
    // A path of points at (1000 i, 0), i = 1..n.
    static PathPoint* Path(int n)
    {
        PathPoint* last = nullptr;
        PathPoint* first = nullptr;
        for (int i = 1; i <= n; ++i) {
            auto* p = new PathPoint();
            p->location = LatLonPoint{1000 * i, 0};
            if (last) PathPoint::AppendChain(p, last);
            else first = p;
            last = p;
        }
        return first;
    }
    static std::unique_ptr<PathPoint> At(int lat)
    {
        auto p = std::make_unique<PathPoint>();
        p->location = LatLonPoint{lat, 0};
        return p;
    }
    static int EventsAt(Unit& u, int index)
    {
        PathPoint* p = u.path.First();
        for (int i = 0; p && i < index; ++i) p = p->Next();
        return p ? static_cast<int>(p->events.Count()) : -1;
    }
};

TEST_F(Game2NavOrdersTest, EventsAtPointsOfThePathAndTheEditedCopyFollows)
{
    Unit& u = AddUnit('S', 10);
    u.SetPath(Path(3));
    SetSelectedUnitId(10);
    SetEditedPath(PathPoint::CopyPath(u.path.First()), nullptr);
    SetEditedPathCurrent(EditedPathHead()->Next());  // editing the second point
    SetMapCommandMode(7);
    std::vector<std::uint32_t> refreshes;
    SetUICallListener([&](const UICallRecord& r) {
        if (r.call == UICall::Refresh) refreshes.push_back(r.value);
    });

    const auto third = At(3000);
    SetUnitSpeedAtPoint(10, third.get(), 12);
    EXPECT_EQ(EventsAt(u, 2), 1);
    EXPECT_EQ(QueuedEvents(), 0);  // no queued order removed or added
    // The copy was taken anew (it holds the event) and its current point is the third, by place.
    ASSERT_NE(EditedPathCurrent(), nullptr);
    EXPECT_EQ(EditedPathCurrent()->location, LatLonPoint(3000, 0));
    EXPECT_EQ(EditedPathCurrent()->events.Count(), 1u);
    EXPECT_EQ(MapCommandMode(), 0);
    EXPECT_EQ(refreshes, std::vector<std::uint32_t>{1});

    const auto off = At(5000);
    SetUnitAltitudeAtPoint(10, off.get(), -40);  // not on the path: now
    EXPECT_NE(FindNextEvent(nullptr, Code(EventType::SetAlt)), nullptr);
    SetUnitSpeedAtPoint(10, nullptr, 5);   // no point: nothing
    SetUnitSpeedAtPoint(99, third.get(), 5);    // no unit: nothing
    EXPECT_EQ(QueuedEvents(), 1);
    EXPECT_EQ(EventsAt(u, 2), 1);

    // Another unit's path change leaves the edited copy alone.
    Unit& v = AddUnit('S', 11);
    v.SetPath(Path(2));
    PathPoint* copy = EditedPathHead();
    const auto first = At(1000);
    SetUnitSpeedAtPoint(11, first.get(), 7);
    EXPECT_EQ(EditedPathHead(), copy);
    EXPECT_EQ(refreshes.size(), 1u);
    SetUICallListener(nullptr);
}

TEST_F(Game2NavOrdersTest, AltitudeAndDepthPresets)
{
    const std::int32_t E = static_cast<std::int32_t>(0x80000000u), D = 0x7FFFFFFF;
    struct Air {
        std::int32_t lowest, highest, minimum;
        bool lowLevel;
        std::array<std::int32_t, 6> presets;
    };
    const Air air[] = {
        {0, 15000, 0, false, {0, 31, 2001, 7501, 15000, E}},
        {0, 15000, 0, true, {0, 101, 2001, 7501, 15000, E}},
        {50, 60000, 60, false, {E, 31, 2001, 7501, 20001, 50001}},  // the minimum is above 31
        {0, 1500, 0, false, {0, 31, 1500, E, E, E}},
        {0, 20, 0, false, {0, 20, E, E, E, E}},
    };
    for (const Air& c : air) {
        SCOPED_TRACE(c.highest);
        EXPECT_EQ(AircraftAltitudePresets(c.lowest, c.highest, c.minimum, c.lowLevel), c.presets);
    }
    struct Sub {
        std::int32_t deepest;
        bool ice;
        std::array<std::int32_t, 6> presets;
    };
    const Sub sub[] = {
        {-2000, false, {0, -20, -50, -500, -1200, -2000}},
        {-300, false, {0, -20, -50, -300, D, D}},
        {-300, true, {D, -20, -50, -300, D, D}},
        {-30, false, {0, -20, -30, D, D, D}},
    };
    for (const Sub& c : sub) {
        SCOPED_TRACE(c.deepest);
        EXPECT_EQ(SubmarineDepthPresets(c.deepest, c.ice), c.presets);
    }
}

TEST_F(Game2NavOrdersTest, EmissionOrdersByTheirThreeDeliveries)
{
    Unit& u = AddUnit('S', 10);
    u.SetPath(Path(2));
    const IntermittentTiming timing{30, 2, 60, 3};
    // Now: a passive radar order; intermittent sonars carry the four values.
    OrderSensorState(10, 0, 0, nullptr, OrderDelivery::NowOrAtPoint, timing);
    auto* radar = static_cast<SensorStateEvent*>(FindNextEvent(nullptr, Code(EventType::SensorState)));
    ASSERT_NE(radar, nullptr);
    EXPECT_EQ(radar->sensorType, 1u);
    EXPECT_EQ(radar->requestedState, 3u);
    EXPECT_EQ(radar->passiveTime.Get(), 0);
    const auto second = At(2000);
    OrderSensorState(10, 2, 1, second.get(), OrderDelivery::NowOrAtPoint, timing);
    ASSERT_EQ(EventsAt(u, 1), 1);
    auto* sonar = static_cast<SensorStateEvent*>(u.path.First()->Next()->events.First());
    EXPECT_EQ(sonar->sensorType, 5u);
    EXPECT_EQ(sonar->requestedState, 2u);
    EXPECT_EQ(sonar->passiveTime.Get(), 30);
    EXPECT_EQ(sonar->activeVariation.Get(), 3);

    // Pending: kept for the station being set up, comm orders too.
    OrderSensorState(10, 1, 2, nullptr, OrderDelivery::Pending, timing);
    OrderCommState(10, 2, nullptr, OrderDelivery::Pending, timing);
    OrderCommState(10, 0, nullptr, OrderDelivery::Pending, timing);
    ASSERT_EQ(PendingStationOrders().size(), 3u);
    auto* jam = static_cast<SensorStateEvent*>(PendingStationOrders()[0].get());
    EXPECT_EQ(jam->sensorType, 7u);
    auto* comm = static_cast<CommStateEvent*>(PendingStationOrders()[1].get());
    EXPECT_EQ(comm->RequestedState(), CommStateEvent::kActive);
    EXPECT_EQ(comm->PassiveTime(), 30);
    EXPECT_EQ(comm->ActiveTime(), 60);
    EXPECT_EQ(static_cast<CommStateEvent*>(PendingStationOrders()[2].get())->RequestedState(), CommStateEvent::kPassive);

    // With the station: the group's station of the unit holds it; without a group it goes nowhere.
    Group& g = AddGroup(20);
    AddUnit('S', 11);
    g.AddMember(11, nullptr);
    StationRecord* station = g.FindMemberStation(11);
    ASSERT_NE(station, nullptr);
    const auto held = station->events.Count();
    const int queued = QueuedEvents();
    OrderSensorState(11, 1, 0, nullptr, OrderDelivery::WithStation, timing);
    OrderSensorState(10, 1, 0, nullptr, OrderDelivery::WithStation, timing);
    OrderSensorState(99, 1, 0, nullptr, OrderDelivery::Pending, timing);
    EXPECT_EQ(station->events.Count(), held + 1);
    EXPECT_EQ(QueuedEvents(), queued + 1);  // the station hands its unit the order at once too
    EXPECT_EQ(PendingStationOrders().size(), 3u);
}

TEST_F(Game2NavOrdersTest, MissionStepsHeldWhileThePlayerEditsThePath)
{
    Unit& u = AddUnit('S', 10);
    SetSelectedUnitId(10);
    SuspendMissionManeuvers();
    EXPECT_TRUE(u.Flags() & kFlagManeuversSuspended);
    ResumeMissionManeuvers();
    EXPECT_FALSE(u.Flags() & kFlagManeuversSuspended);
    SetSelectedUnitId(77);
    SuspendMissionManeuvers();  // no such unit: nothing
    EXPECT_FALSE(u.Flags() & kFlagManeuversSuspended);
}

// The selected unit's path dropped; a free unit and a group move from no mission to the plotted one, a
// group's member and a unit on another mission stay where they are.
TEST_F(Game2NavOrdersTest, SelectedUnitPathClearedAndUnitsMovedToPlotted)
{
    Unit& u = AddUnit('S', 10);
    u.SetPath(Path(2));
    ASSERT_NE(u.path.First(), nullptr);
    SetSelectedUnitId(10);
    ClearSelectedUnitPath();
    EXPECT_EQ(u.path.First(), nullptr);
    SetSelectedUnitId(0);
    ClearSelectedUnitPath();  // nothing selected: nothing

    OperationsManager& ops = FindSide(1)->operations;
    AddUnit('S', 11);
    AddUnit('S', 12);
    Group& g = AddGroup(20);
    AddUnit('S', 21);
    g.AddMember(21, nullptr);
    for (std::uint16_t id : {10, 11, 20, 21}) ops.AssignUnit(id, OperationsManager::kNoMission);
    ops.AssignUnit(12, OperationsManager::kPlotted);
    struct Row {
        std::uint16_t id, mission;
    };
    // The member first: the group takes its members along when it moves.
    for (const Row& r : {Row{10, OperationsManager::kPlotted}, Row{21, OperationsManager::kNoMission},
                         Row{20, OperationsManager::kPlotted}, Row{12, OperationsManager::kPlotted}}) {
        SCOPED_TRACE(r.id);
        SetSelectedUnitId(r.id);
        MoveSelectedUnitToPlotted();
        EXPECT_EQ(ops.MissionOf(r.id), r.mission);
    }
    EXPECT_EQ(ops.MissionOf(11), OperationsManager::kNoMission) << "only the selected unit moves";
    SetSelectedUnitId(99);
    MoveSelectedUnitToPlotted();  // no such unit: nothing

    // A client tells the server the unit was given orders (14) and moves nothing itself.
    missions::SetBuild(missions::Build::Client);
    TakeSentBodies();
    MoveSelectedUnitToPlotted();
    SetSelectedUnitId(11);
    MoveSelectedUnitToPlotted();
    missions::SetBuild(missions::Build::Game);
    const std::vector<SentBody> sent = TakeSentBodies();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 14);
    EXPECT_EQ(sent[0].body, std::string("\x0B\x00", 2));
    EXPECT_EQ(ops.MissionOf(11), OperationsManager::kNoMission);
}

}  // namespace

namespace {

using MapMarksTest = g2ui::Game2UIWorld;

TEST_F(MapMarksTest, UnitsAndContactsAreMarkedWhereThePlayerSeesThem)
{
    ClearMapMarks();
    Unit& own = AddUnit('S', 10);
    own.location = LatLonPoint{100, 200};
    Unit& red = AddUnit('S', 20, 2, 7);
    red.location = LatLonPoint{300, 400};
    AddUnit('S', 21, 2, 7).location = LatLonPoint{500, 600};
    auto c = std::make_unique<Contact>(red, 1);
    c->SetId(20);
    c->location = LatLonPoint{310, 410};  // the contact's place, not the unit's
    FindNetwork(5)->AddContact(std::move(c));
    std::vector<std::uint32_t> symbols;
    SetUICallListener([&](const UICallRecord& r) {
        if (r.call == UICall::MapMark) symbols.push_back(r.value);
    });
    MarkUnitOnMaps(10);
    MarkUnitOnMaps(20);
    MarkUnitOnMaps(21);  // neither a contact nor in the player's network
    MarkUnitOnMaps(0);
    MarkPointOnMap(LatLonPoint{1, 2});
    MarkPointOnMap(LatLonPoint{});  // no place
    SetUICallListener(nullptr);
    EXPECT_EQ(symbols, (std::vector<std::uint32_t>{6, 6, 5}));
    const auto& marks = PendingMapMarks();
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks[0].at, LatLonPoint(100, 200));
    EXPECT_EQ(marks[1].at, LatLonPoint(310, 410));
    EXPECT_TRUE(marks[2].mainMapOnly);
    // With Show All any unit is marked at its own place.
    SetShowAllView(true);
    MarkUnitOnMaps(21);
    EXPECT_EQ(PendingMapMarks().back().at, LatLonPoint(500, 600));
    ClearMapMarks();
}

}  // namespace

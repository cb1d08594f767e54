// Attack, mission and group orders as the screens give them, the zone outline check of the edit, and a
// sweep of every order over stale, zero, foreign and wrong-kind ids.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Arena/Arena.h"
#include "Event/AttackEvents.h"
#include "Event/EventTypes.h"
#include "MISSION/AirFacility.h"
#include "MISSION/MissionBuild.h"
#include "MISSION/OperationsManager.h"
#include "MPLR/GameEventSender.h"
#include "gameui/Game2Nav.h"
#include "gameui/Game2UIAccess.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/Game2UIThreats.h"
#include "gameui/Game2UIIntercept.h"
#include "common/DialogSpec.h"
#include "sensors/ContactNotices.h"
#include "Arena/Entities/UnitContactFacts.h"
#include "Arena/Formation/StationRecord.h"
#include "Map/Uncertain_Poly.h"
#include "gameui/SideSelection.h"
#include "gameui/UI2SIDE.h"
#include "gameui/Game2UI.h"
#include "navigation/PathPoint.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "tests/gameui/Game2UIOrderSweep.h"
#include "tests/gameui/Game2UIWorld.h"

namespace {

using g2ui::Game2UIWorld;
using testunit::TestUnit;

class Game2UIOrdersTest : public Game2UIWorld {
protected:
    void AddContact(std::uint16_t networkId, Unit& u)
    {
        auto c = std::make_unique<Contact>(u, 1);
        c->SetId(u.GetId());
        FindNetwork(networkId)->AddContact(std::move(c));
    }
    static AttackEvent* QueuedAttack()
    {
        return static_cast<AttackEvent*>(FindNextEvent(nullptr, Code(EventType::Attack)));
    }
    void TearDown() override
    {
        SetMapCommandMode(0);
        Game2UIWorld::TearDown();
    }
};

TEST_F(Game2UIOrdersTest, AttackOrdersStoreTheSelectionInTheNetworkAndQueueOneEvent)
{
    AddUnit('S', 10);
    AddUnit('S', 11);
    AddUnit('S', 12, 1, 6);  // own side, another network: never an attacker here
    TestUnit& red = AddUnit('S', 20, 2, 7);
    AddContact(5, red);
    for (std::uint16_t id : {10, 11, 12}) FindSide(1)->operations.AssignUnitToMission(id, 1);

    OrderAttack(0, {});  // nothing to attack with or at
    EXPECT_EQ(QueuedEvents(), 0);
    EXPECT_EQ(MapCommandMode(), 0);

    OrderAttack(20, {10, 11, 12, 99});
    EXPECT_EQ(MapCommandMode(), kAttackClickMode);
    AttackEvent* e = QueuedAttack();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->attackers, (std::vector<std::uint16_t>{10, 11}));
    EXPECT_EQ(e->targets, std::vector<std::uint16_t>{20});
    EXPECT_EQ(e->side, 1);
    EXPECT_EQ(QueuedEvents(), 1);

    // A target the network does not hold queues nothing.
    const int before = QueuedEvents();
    OrderAttack(21, {10});
    EXPECT_EQ(QueuedEvents(), before);

    // At a point: the selected unit and the selected members in a mission.
    SetSelectedUnitId(11);
    SetSelectedUnitIds({10, 12});
    OrderAttackPosition(LatLonPoint{100, 200});
    Network& net = *FindNetwork(5);
    EXPECT_EQ(net.SelectedMembers().Count(), 2u);
    AttackEvent* at = nullptr;
    for (GameEvent* g = FindNextEvent(nullptr, Code(EventType::Attack)); g; g = FindNextEvent(g, Code(EventType::Attack)))
        if (static_cast<AttackEvent*>(g)->pointLatitude == 100) at = static_cast<AttackEvent*>(g);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->attackers, (std::vector<std::uint16_t>{10, 11}));  // the network keeps ids in order
    EXPECT_EQ(at->pointLongitude, 200);
    EXPECT_TRUE(at->targets.empty());
}

// A client runs the attack order itself (its refusals, the allocation, the dialog); only the launch or
// the retargets it leads to go to the server, so nothing is queued and no order event is dropped.
TEST_F(Game2UIOrdersTest, AClientRunsItsAttackOrderInsteadOfQueueingIt)
{
    AddUnit('S', 10);
    TestUnit& red = AddUnit('S', 20, 2, 7);
    AddContact(5, red);
    FindSide(1)->operations.AssignUnitToMission(10, 1);
    struct ClientBuild {
        ClientBuild() { missions::SetBuild(missions::Build::Client); }
        ~ClientBuild() { missions::SetBuild(missions::Build::Game); }
    } client;
    TakeDroppedGameEventTypes();
    TakeSentBodies();
    OrderAttack(20, {10});
    EXPECT_EQ(QueuedEvents(), 0);
    EXPECT_TRUE(TakeDroppedGameEventTypes().empty()) << "the attack order itself is never sent";
    EXPECT_TRUE(TakeSentBodies().empty()) << "a ship without weapons launches nothing";
    SetSelectedUnitId(10);
    OrderAttackPosition(LatLonPoint{100, 200});
    EXPECT_EQ(QueuedEvents(), 0);
    EXPECT_TRUE(TakeDroppedGameEventTypes().empty());
    // Handled here, the order says why it does nothing as the game's handler would.
    messages.clear();
    AttackEvent none;
    none.attackers = {10};
    EXPECT_FALSE(none.HandleEvent());
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "No Enemy Units or Contacts were selected");
    SetSelectedUnitId(0);
}

TEST_F(Game2UIOrdersTest, MissionAndGroupOrdersOnlyForControlledUnits)
{
    AddUnit('S', 10);
    AddUnit('S', 11, 1, 6);  // not in the shown network
    AddUnit('S', 20, 2, 7);
    OperationsManager& ops = FindSide(1)->operations;
    for (std::uint16_t id : {10, 11}) ops.AssignUnitToMission(id, 1);
    FindSide(2)->operations.AssignUnitToMission(20, 1);
    const std::uint16_t strike = UI2SIDE::CreateNewMission(1, "S", 11, 0, {20}, nullptr);  // ships may join a ship strike

    AssignUnitToMission(10, strike, false);
    AssignUnitToMission(11, strike, false);
    AssignUnitToMission(20, strike, false);
    AssignUnitToMission(10, 77, false);  // no such mission: stays
    EXPECT_EQ(ops.MissionOf(10), strike);
    EXPECT_EQ(ops.MissionOf(11), 1);
    EXPECT_EQ(FindSide(2)->operations.MissionOf(20), 1);

    SetUnitMissionGroup(10, 40);
    ASSERT_NE(GetMissionUnitRec(10), nullptr);
    EXPECT_EQ(GetMissionUnitRec(10)->groupId, 40);

    SetSelectedUnitId(10);
    EXPECT_EQ(SelectCurrentUnitInOperations(), 10);
    SetSelectedUnitId(0);
    EXPECT_EQ(SelectCurrentUnitInOperations(), 0);

    // Intercept: targets seen now, only interceptors of the side in the shown network join.
    TestUnit& red = AddUnit('P', 21, 2, 7);
    AddContact(5, red);
    AddUnit('P', 12);
    AddUnit('P', 13, 1, 6);
    for (std::uint16_t id : {12, 13}) ops.AssignUnitToMission(id, 1);
    EXPECT_EQ(CreateInterceptMission({21}, 1, {}), 0);
    EXPECT_EQ(CreateInterceptMission({}, 1, {12}), 0);
    EXPECT_EQ(CreateInterceptMission({21}, 9, {12}), 0);
    const std::uint16_t intercept = CreateInterceptMission({21}, 1, {12, 13, 20});
    ASSERT_NE(intercept, 0);
    EXPECT_EQ(ops.GetMissionKind(intercept), 7);
    EXPECT_EQ(ops.MissionOf(12), intercept);
    EXPECT_EQ(ops.MissionOf(13), 1);
    // Only the units back in NoMission speak: each says it waits for orders.
    for (const std::string& m : messages) EXPECT_NE(m.find("awaiting orders"), std::string::npos) << m;
}

// A weapon contact whose launcher is a submarine the network does not hold: the submarine becomes a
// contact at the weapon's position, range known within its weapon's reach.
TEST_F(Game2UIOrdersTest, ALaunchingSubmarineIsReportedOnceAtTheWeaponsPosition)
{
    struct Launchers : UnitContactFacts {
        std::uint16_t LauncherId(Unit& u) override { return u.GetId() == 31 ? 30 : u.GetId() == 33 ? 32 : 0; }
    } facts;
    SetUnitContactFacts(&facts);
    AddUnit('U', 30, 2, 7);
    AddUnit('S', 32, 2, 7);
    const LatLonPoint datum{60 * 4096, 30 * 4096};
    for (std::uint16_t w : {31, 33}) {
        TestUnit& weapon = AddUnit('W', w, 2, 7);
        weapon.location = datum;
        AddContact(5, weapon);
        FindNetwork(5)->FindContact(w)->SetLocation(datum);
        FindNetwork(5)->FindContact(w)->classId = 999;  // not in the database
    }
    ReportLaunchingSubmarine(33, 5);  // a surface launcher is not reported this way
    EXPECT_EQ(FindNetwork(5)->FindContact(32), nullptr);
    ReportLaunchingSubmarine(31, 6);  // the network does not track the weapon
    EXPECT_EQ(FindNetwork(6)->FindContact(30), nullptr);

    ReportLaunchingSubmarine(31, 5);
    Contact* sub = FindNetwork(5)->FindContact(30);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->location, datum);
    EXPECT_EQ(sub->rangeKnown, 1);
    EXPECT_EQ(sub->rangeError, 10u);  // unknown weapon class: ten miles
    ASSERT_NE(sub->Area(), nullptr);
    const std::size_t held = FindNetwork(5)->Contacts().Count();
    ReportLaunchingSubmarine(31, 5);
    EXPECT_EQ(FindNetwork(5)->Contacts().Count(), held);
    SetUnitContactFacts(nullptr);
}

TEST_F(Game2UIOrdersTest, AParkedStationKeepsItsKindForTheRestore)
{
    Group& g = AddGroup(40);
    AddUnit('S', 41);
    g.AddMember(41, nullptr);
    FindUnit(41)->groupId = 40;
    ASSERT_NE(g.formation.Find(41), nullptr);
    const std::uint16_t kind = g.formation.Find(41)->kind;
    ASSERT_NE(kind, StationRecord::kAssigned);
    SuspendGroupStation(41, true);
    EXPECT_EQ(g.formation.Find(41)->kind, StationRecord::kAssigned);
    SuspendGroupStation(41, true);  // parked twice: the old kind is still the one kept
    SuspendGroupStation(41, false);
    EXPECT_EQ(g.formation.Find(41)->kind, kind);
    SuspendGroupStation(40, true);  // the group itself, and nothing at all
    SuspendGroupStation(99, true);
    EXPECT_EQ(g.formation.Find(41)->kind, kind);
}

TEST_F(Game2UIOrdersTest, TheInterceptorListOffersControlledAircraftAndMakesTheMission)
{
    TestUnit& red = AddUnit('P', 21, 2, 7);
    red.location = LatLonPoint{10 * 4096, 0};
    AddContact(5, red);
    FindNetwork(5)->FindContact(21)->SetLocation(red.location);
    AddUnit('P', 12);
    TestUnit& broken = AddUnit('P', 13);
    broken.loadoutId = 999;
    AddUnit('P', 14).SetFlags(Unit::kFlagBingo);  // going home: not offered
    AddUnit('S', 15);
    AddUnit('P', 16, 1, 6);  // another network's
    AddUnit('P', 17, 2, 5);  // another side's aircraft in the shown network
    FindUnit(12)->name = "A name longer than twenty-two characters, cut at 32";
    OperationsManager& ops = FindSide(1)->operations;
    for (std::uint16_t id : {12, 13}) ops.AssignUnitToMission(id, 1);

    SetSelectedUnitId(15);  // no contact selected
    EXPECT_EQ(BuildInterceptDialog(), nullptr);
    SetSelectedUnitId(21);
    std::unique_ptr<DialogSpec> spec = BuildInterceptDialog();
    ASSERT_NE(spec, nullptr);
    EXPECT_EQ(spec->value, 21u);
    ASSERT_EQ(spec->lists.size(), 1u);
    const DialogList& lines = spec->lists[0];
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].id, 12u);
    // The name is cut at 32 characters; shorter ones are padded to 22. These aircraft have no class
    // record, so the class name in front is empty (never the unit's own name again).
    EXPECT_EQ(lines[0].text, " A name longer than twenty-two ch Minimal        "
                             "        10 nm  0 min");
    EXPECT_EQ(lines[1].text, " P13                    Loadout Broken!     "
                             "   10 nm  0 min");

    // Nothing chosen: no mission, the close callback still runs once.
    int closed = 0;
    spec->close = [&closed](DialogSpec&) { ++closed; };
    InterceptDialogDone(std::move(spec));
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ops.MissionOf(12), 1);

    spec = BuildInterceptDialog();
    spec->lists[0][0].state = 1;
    spec->close = [&closed](DialogSpec&) { ++closed; };
    InterceptDialogDone(std::move(spec));
    EXPECT_EQ(closed, 2);
    const std::uint16_t mission = ops.MissionOf(12);
    EXPECT_EQ(ops.GetMissionKind(mission), 7);
    EXPECT_EQ(ops.MissionOf(13), 1);

    // A client asks the server for the attack (22: side, then the aircraft, then the target) and
    // makes no mission of its own; with nothing chosen it sends nothing.
    {
        struct ClientBuild {
            ClientBuild() { missions::SetBuild(missions::Build::Client); }
            ~ClientBuild() { missions::SetBuild(missions::Build::Game); }
        } client;
        TakeSentBodies();
        spec = BuildInterceptDialog();
        ASSERT_NE(spec, nullptr);
        InterceptDialogDone(std::move(spec));
        EXPECT_TRUE(TakeSentBodies().empty());
        spec = BuildInterceptDialog();
        ASSERT_NE(spec, nullptr);
        ASSERT_EQ(spec->lists[0].size(), 2u);
        for (dialog_list_member& line : spec->lists[0]) line.state = 1;
        spec->close = [&closed](DialogSpec&) { ++closed; };
        InterceptDialogDone(std::move(spec));
        EXPECT_EQ(closed, 3);
        const std::vector<SentBody> sent = TakeSentBodies();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].type, 22);
        EXPECT_EQ(sent[0].body, std::string("\x01\x00\x0A\x00\x00\x00\x02\x00\x0C\x00\x0D\x00\x01\x00\x15\x00", 16));
        EXPECT_EQ(ops.MissionOf(12), mission);
        EXPECT_EQ(ops.MissionOf(13), 1) << "the aircraft join with the server's update";
    }

    // No aircraft the player commands: no dialog.
    for (std::uint16_t id : {12, 13}) FindUnit(id)->SetFlags(Unit::kFlagBingo);
    EXPECT_EQ(BuildInterceptDialog(), nullptr);
    InterceptDialogDone(nullptr);
}

PathPoint* Outline(std::initializer_list<std::pair<int, int>> corners)
{
    PathPoint* last = nullptr;
    PathPoint* first = nullptr;
    for (const auto& [lat, lon] : corners) {
        auto* p = new PathPoint();
        p->location = LatLonPoint{lat, lon};
        if (last) PathPoint::AppendChain(p, last);
        else first = p;
        last = p;
    }
    return first;
}

TEST_F(Game2UIOrdersTest, ThreatPolyEditValidation)
{
    const std::string few = "Poly Failure : Proposed Poly does not have at least 3 segments";
    const std::string crosses = "Poly Failure : Proposed Poly self-intersects";
    struct Case {
        const char* name;
        std::function<PathPoint*()> make;
        bool ok;
        std::string text;
        int points;  // after the edit closed it
    };
    const Case cases[] = {
        {"none", [] { return nullptr; }, false, few, 0},
        {"two corners", [] { return Outline({{0, 0}, {1000, 0}}); }, false, few, 3},
        {"open triangle", [] { return Outline({{0, 0}, {1000, 0}, {0, 1000}}); }, true, "", 4},
        {"closed triangle", [] { return Outline({{0, 0}, {1000, 0}, {0, 1000}, {0, 0}}); }, true, "", 4},
        {"figure eight", [] { return Outline({{0, 0}, {1000, 1000}, {1000, 0}, {0, 1000}}); }, false, crosses, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.clear();
        SetEditedThreatPoints(c.make());
        EXPECT_EQ(ValidateThreatPolyEdit(), c.ok);
        EXPECT_EQ(messages, c.ok ? std::vector<std::string>{} : std::vector<std::string>{c.text});
        int n = 0;
        for (PathPoint* p = EditedThreatPoints(); p; p = p->Next()) ++n;
        EXPECT_EQ(n, c.points);
        FreeEditedThreatPoints();
    }
}

// Every order the screens give, over ids 0..N+5 of a small world (stale, zero, foreign, wrong kind):
// nothing crashes, and an order refused for its id queues nothing.
TEST_F(Game2UIOrdersTest, EveryOrderSurvivesAnyId)
{
    AddUnit('S', 1);
    AddUnit('U', 2);
    AddUnit('P', 3);
    AddUnit('F', 4);
    AddUnit('S', 5, 1, 6);
    TestUnit& red = AddUnit('S', 6, 2, 7);
    AddUnit('W', 7);
    AddGroup(8);
    AddContact(5, red);
    for (std::uint16_t id : {1, 2, 3, 4, 5}) FindSide(1)->operations.AssignUnitToMission(id, 1);
    g2ui::SweepEveryOrder(8 + 5, 5, 47);
}

}  // namespace

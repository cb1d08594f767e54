// Orders to flying aircraft as the player gives them: aircraft first, then the clicked units decide
// intercept, land or refuel; the filed event turns into landings, an intercept mission or reports.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Arena/Entities/Base.h"
#include "Arena/Entities/Facility.h"
#include "Arena/Entities/Plane.h"
#include "Arena/Entities/PlaneHooks.h"
#include "Arena/Entities/Ship.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/CreateEvent.h"
#include "MISSION/AirFacility.h"
#include "MISSION/AircraftActionEvent.h"
#include "MISSION/LandAircraftEvent.h"
#include "MISSION/OperationsManager.h"
#include "annex/AnnexInstallation.h"
#include "annex/AnnexLists.h"
#include "common/ByteReader.h"
#include "common/ByteWriter.h"
#include "common/GameErrors.h"
#include "gameui/Game2UIOrders.h"
#include "gameui/SideSelection.h"
#include "gameui/Game2UI.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/Network.h"
#include "support/AnnexTestData.h"
#include "support/TestUnit.h"
#include "support/WorldFixture.h"

namespace {

namespace id = annexdata::id;

// Each test plays an order in the steps a player takes: pick the aircraft, complete the action on
// the clicked units, check the AircraftAction event this files, then run it with RunQueuedOrder
// and look at the landings, missions and messages it leaves. Side 1 has ships 50 and 51 on network
// 5, the current network, and side 2 supplies the outsiders. Selections, the map command mode and
// the message listener live outside the fixture, so TearDown has to put them back or they would
// leak into the next test.
class AircraftActionTest : public WorldFixture {
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        annexdata::FillFixtureAnnexes();
        InstallAircraftAndWeaponModels();
        testunit::RegisterTestUnits();
        MakeSession().fileVersion = testunit::CurrentFileVersion();
        World().Sides().AddSide(1, "Blue");
        World().Sides().AddSide(2, "Red");
        World().Sides().SetCurrentSide(1);
        // The network goes in before any unit, because AddShip and AddFighter look up network 5
        // and use the result unchecked.
        World().Networks().Insert(std::make_unique<Network>(5));
        World().SetCurrentNetworkId(5);
        SetGameMessageListener([this](const std::string& t) { messages.push_back(t); });
        carrier = &AddShip(50, id::kCarrier);
        destroyer = &AddShip(51, id::kDestroyer);
        // Ample room by default, so a refused landing comes from the plane or from a limit that
        // the test itself sets. LandingStopsWhenTheDestinationHasNoPlaceLeft lowers this figure
        // again.
        carrier->freeAircraftSpace.SetRaw(40);
        for (AirFacility* f = carrier->airFacilities.First(); f; f = IDListOf<AirFacility>::Next(f))
            std::fill(std::begin(f->capacity), std::end(f->capacity), std::uint8_t{12});
    }
    void TearDown() override
    {
        // The listener captured this fixture, so it is dropped before the fixture goes away; a
        // later message would otherwise write into a dead vector.
        SetGameMessageListener(nullptr);
        SetSelectedUnitIds({});
        SetMapCommandMode(0);
        AircraftActorSelection().RemoveAll();
        AircraftDestinationSelection().RemoveAll();
        testunit::UnregisterTestUnits();
        annexdata::ResetAnnexes();
        WorldFixture::TearDown();
    }
    // Membership is recorded at both ends, in the ship's networkId and in the network's own member
    // list. The world owns the ship after Insert, so the returned reference lasts only as long as
    // the unit stays there.
    Ship& AddShip(std::uint16_t unitId, std::uint16_t cls)
    {
        auto s = std::make_unique<Ship>(unitId, cls);
        s->sideId = 1;
        s->networkId = 5;
        s->SetLocation(LatLonPoint{0, 0});
        FindNetwork(5)->AddMember(unitId);
        return *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    }
    // The name is "F" plus the unit id, which is how the tests tell whose report a message is:
    // plane 60 is reported as "F60 ". A fighter of side 2 is put on network 5 as well, so it
    // differs from the others by side and not by network.
    Plane& AddFighter(std::uint16_t unitId, std::uint16_t side = 1, std::uint16_t home = 50, std::uint16_t cls = id::kFighter)
    {
        auto p = std::make_unique<Plane>(cls, unitId, id::kAirToAir);
        p->sideId = side;
        p->networkId = 5;
        p->name = "F" + std::to_string(unitId);
        p->homeBaseId = home;
        p->SetLocation(LatLonPoint{4096, 4096});
        FindNetwork(5)->AddMember(unitId);
        return *static_cast<Plane*>(World().Units().Insert(std::move(p)));
    }
    // Gathers the queued events of one type by passing the last one found back in as the place to
    // go on from. The pointers are borrowed and go stale once an event is freed.
    std::vector<GameEvent*> Queued(EventType type)
    {
        std::vector<GameEvent*> out;
        for (GameEvent* e = FindNextEvent(nullptr, Code(type)); e; e = FindNextEvent(e, Code(type))) out.push_back(e);
        return out;
    }
    // Runs the one queued order and leaves what it scheduled in the queue.
    void RunQueuedOrder()
    {
        std::vector<GameEvent*> orders = Queued(EventType::AircraftAction);
        ASSERT_EQ(orders.size(), 1u);
        // The unique_ptr takes over the order and CancelEvent takes it off the queue, so no freed
        // event stays queued. The order is gone when this returns; tests must read its fields
        // before calling.
        std::unique_ptr<GameEvent> order(orders.front());
        CancelEvent(order.get());
        EXPECT_FALSE(order->HandleEvent());
    }
    // Keeps the order of the list, so comparisons with these ids check sequence as well as
    // content.
    static std::vector<std::uint16_t> Ids(const IDRecList& list)
    {
        std::vector<std::uint16_t> ids;
        for (const IDRec* r = list.First(); r; r = IDRecList::Next(r)) ids.push_back(r->GetId());
        return ids;
    }
    std::vector<std::string> messages;
    Ship* carrier = nullptr;
    Ship* destroyer = nullptr;
};

TEST_F(AircraftActionTest, ClickingAHostileUnitInterceptsItWithEverySelectedAircraft)
{
    AddFighter(60);
    AddFighter(61);
    AddFighter(62, 2);  // another side's aircraft never joins the order
    auto red = std::make_unique<testunit::TestUnit>('S', 70);
    red->sideId = 2;
    World().Units().Insert(std::move(red));
    // Both planes start on mission 1, so that finding them on another mission afterwards proves
    // the order moved them.
    for (std::uint16_t u : {60, 61}) FindSide(1)->operations.AssignUnitToMission(u, 1);

    // The selection mixes a plane of the side, one of the other side and a ship. Started from 60,
    // the order keeps 60 and 61 and drops 62 and 50.
    SetSelectedUnitIds({61, 62, 50});
    StartAircraftAction(60);
    EXPECT_EQ(Ids(AircraftActorSelection()), (std::vector<std::uint16_t>{60, 61}));
    // Set to a nonzero mode by hand, so the zero below shows that completing the action cleared
    // it.
    SetMapCommandMode(7);
    CompleteAircraftAction(70, {});
    EXPECT_EQ(MapCommandMode(), 0);  // the pending click is over
    EXPECT_EQ(AircraftActorSelection().Count(), 0u);
    auto* order = static_cast<AircraftActionEvent*>(Queued(EventType::AircraftAction).at(0));
    EXPECT_EQ(order->intercept, 1);
    EXPECT_EQ(order->land, 0);
    // An order for several aircraft carries no single unit id; with one actor the id is that
    // plane's, as the test that sends each plane home relies on.
    EXPECT_EQ(order->GetUnitId(), 0);  // two actors

    RunQueuedOrder();
    OperationsManager& ops = FindSide(1)->operations;
    const std::uint16_t mission = ops.MissionOf(60);
    EXPECT_NE(mission, 1);
    EXPECT_EQ(ops.GetMissionKind(mission), 7);
    // One mission is shared by both planes, not one made for each.
    EXPECT_EQ(ops.MissionOf(61), mission);
}

TEST_F(AircraftActionTest, LandingTakesEachPlaneThatFitsAndReportsTheRest)
{
    annexdata::AddAirOperationsFixtureRecords();
    // The carrier has room for both planes, so 60 is refused for lacking kCarrierCapable and not
    // for want of space.
    Plane& land = AddFighter(60, 1, 50, id::kLandFighter);  // not carrier capable: no ship takes it
    Plane& sea = AddFighter(61);
    ASSERT_FALSE(land.planeFlags & Plane::kCarrierCapable);
    StartAircraftAction(60);
    BeginAircraftSelection(60, {61});
    CompleteAircraftAction(50, {});
    auto* order = static_cast<AircraftActionEvent*>(Queued(EventType::AircraftAction).at(0));
    EXPECT_EQ(order->land, 1);
    RunQueuedOrder();
    std::vector<GameEvent*> landings = Queued(EventType::LandAircraft);
    ASSERT_EQ(landings.size(), 1u);
    EXPECT_EQ(landings[0]->GetUnitId(), sea.GetId());
    EXPECT_EQ(static_cast<LandAircraftEvent*>(landings[0])->Host(), 50);
    ASSERT_EQ(messages.size(), 1u);
    // rfind with position 0 can match only at the very start, so this checks that the message
    // begins with the plane's name.
    EXPECT_EQ(messages[0].rfind("F60 ", 0), 0u);
    EXPECT_NE(messages[0].find(" cannot land at any of the selected destinations."), std::string::npos);
}

TEST_F(AircraftActionTest, LandingStopsWhenTheDestinationHasNoPlaceLeft)
{
    AddFighter(60);
    Plane& second = AddFighter(61);
    const std::uint32_t flags = second.planeFlags.Get();
    std::uint16_t room = 0;
    // Finds the smallest raw space that holds one fighter instead of assuming its size: from 0 it
    // grows by 1 until the carrier reports a place. If a fighter took 2 units, the loop would stop
    // at 2 with one place free. The limit of 200 ends the search if no place ever appears, and the
    // assertion then fails.
    carrier->freeAircraftSpace.SetRaw(0);
    while (carrier->GetFreeAircraftSpace(flags) == 0 && room < 200) carrier->freeAircraftSpace.SetRaw(++room);
    ASSERT_EQ(carrier->GetFreeAircraftSpace(flags), 1) << "room for one fighter";
    BeginAircraftSelection(60, {61});
    CompleteAircraftAction(50, {});
    RunQueuedOrder();
    std::vector<GameEvent*> landings = Queued(EventType::LandAircraft);
    ASSERT_EQ(landings.size(), 1u);
    // The single place goes to 60, the first actor. Its landing has to count against the room
    // before 61 is considered, or both would be accepted.
    EXPECT_EQ(landings[0]->GetUnitId(), 60);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("F61 ", 0), 0u);
    EXPECT_NE(messages[0].find(" cannot land at any of the selected destinations."), std::string::npos);
}

TEST_F(AircraftActionTest, LandingAtAFullAirfieldTakesTheOtherFieldOfItsBase)
{
    annexdata::AddAirOperationsFixtureRecords();
    auto made = std::make_unique<Base>();
    made->SetId(80);
    made->sideId = 1;
    made->networkId = 5;
    made->installationId = id::kTwinFieldBase;
    Base& base = *static_cast<Base*>(World().Units().Insert(std::move(made)));
    for (const FacilityPlacement& at : FindAnnexInstallation(id::kTwinFieldBase)->facilities) {
        // Ids follow from the members already in the base: 81 + 0 = 81 for the first field, 81 + 1
        // = 82 for the second. This works only because AddMember closes each pass.
        const auto unitId = static_cast<std::uint16_t>(81 + base.GroupMemberIds().size());
        auto field = std::make_unique<Facility>(at.id);
        field->SetId(unitId);
        field->sideId = 1;
        field->networkId = 5;
        field->SetLocation(LatLonPoint{at.latitude, at.longitude});
        World().Units().Insert(std::move(field));
        FindNetwork(5)->AddMember(unitId);
        base.AddMember(unitId, nullptr);
    }
    ASSERT_EQ(base.GroupMemberIds(), (std::vector<std::uint16_t>{81, 82}));
    // The first field's runway is cratered: no room there for a fighter.
    auto& full = static_cast<Facility&>(*FindUnit(81));
    for (AirFacility* a = full.airFacilities.First(); a; a = IDListOf<AirFacility>::Next(a))
        if (a->type == AirFacility::kRunway) a->usableSizeClass = 0;
    // The fighter starts with no home base, so the 82 found in homeBaseId at the end can only come
    // from the order.
    Plane& f = AddFighter(60, 1, 0, id::kLandFighter);
    ASSERT_EQ(full.GetFreeAircraftSpace(f.planeFlags), 0);
    // The second field must have room, or the landing could not be passed on to it.
    ASSERT_NE(FindUnit(82)->GetFreeAircraftSpace(f.planeFlags), 0);

    BeginAircraftSelection(60, {});
    // Only field 81 is clicked; 82 is reached through the base they share.
    CompleteAircraftAction(81, {});
    RunQueuedOrder();
    std::vector<GameEvent*> landings = Queued(EventType::LandAircraft);
    ASSERT_EQ(landings.size(), 1u);
    EXPECT_EQ(static_cast<LandAircraftEvent*>(landings[0])->Host(), 82) << "the field of the base with room";
    EXPECT_EQ(f.homeBaseId, 82);
    EXPECT_TRUE(messages.empty());
}

TEST_F(AircraftActionTest, ClickingOnlyTheOrderedAircraftSendsEachHome)
{
    AddFighter(60, 1, 50);
    AddFighter(61, 1, 51);
    BeginAircraftSelection(60, {61});
    CompleteAircraftAction(60, {61});
    std::vector<GameEvent*> orders = Queued(EventType::AircraftAction);
    // Planes with different homes need different destinations, so one order is filed for each.
    // RunQueuedOrder expects exactly one order and would not do here.
    ASSERT_EQ(orders.size(), 2u);
    for (GameEvent* e : orders) {
        auto* o = static_cast<AircraftActionEvent*>(e);
        EXPECT_EQ(o->land, 1);
        // The expected home is chosen by the order's own unit id, 50 for plane 60 and 51 for plane
        // 61, so the test doesn't depend on which was queued first.
        EXPECT_EQ(Ids(o->destinations), std::vector<std::uint16_t>{o->GetUnitId() == 60 ? std::uint16_t{50} : std::uint16_t{51}});
        EXPECT_EQ(o->side, 1);
    }
}

TEST_F(AircraftActionTest, RefuellingFromAPlaneThatCannotGiveFuelReportsBoth)
{
    AddFighter(60);
    AddFighter(61);  // fighters carry a probe but no drogue
    BeginAircraftSelection(60, {});
    CompleteAircraftAction(61, {});
    auto* order = static_cast<AircraftActionEvent*>(Queued(EventType::AircraftAction).at(0));
    // The clicked plane is of the same side and not among the actors, so the order is neither an
    // intercept nor a landing; with both flags at 0 it is handled as refuelling.
    EXPECT_EQ(order->intercept, 0);
    EXPECT_EQ(order->land, 0);
    RunQueuedOrder();
    EXPECT_TRUE(Queued(EventType::Tanker).empty());
    ASSERT_EQ(messages.size(), 2u);
    // The plane asked for fuel is reported first, then the one left without a tanker.
    EXPECT_EQ(messages[0].rfind("F61 ", 0), 0u);
    EXPECT_NE(messages[1].find("F60 "), std::string::npos);
    EXPECT_NE(messages[1].find(" cannot refuel from any of the selected units."), std::string::npos);
}

TEST_F(AircraftActionTest, NothingIsFiledWithoutBothSelectionsOrANetwork)
{
    AddFighter(60);
    StartAircraftAction(50);  // a ship is no aircraft
    CompleteAircraftAction(50, {});
    // Plane 60 and carrier 50 would make a valid landing order, so here the missing network alone
    // keeps it from being filed.
    World().SetCurrentNetworkId(0);
    StartAircraftAction(60);
    CompleteAircraftAction(50, {});
    EXPECT_TRUE(Queued(EventType::AircraftAction).empty());
    EXPECT_EQ(AircraftDestinationSelection().Count(), 0u);
}

TEST_F(AircraftActionTest, TheOrderKeepsItsListsThroughTheStream)
{
    AddFighter(60);
    AddFighter(61);
    AircraftActionEvent order(60, 51);
    order.actors.Insert(std::make_unique<IDRec>(61));
    ByteWriter w;
    order.Write(w);
    const std::string& bytes = w.Data();
    ByteReader r(bytes);
    // The type byte is read here to pick the class for CreateEvent; Read begins with the byte
    // after it.
    ASSERT_EQ(r.u8(), Code(EventType::AircraftAction));
    std::unique_ptr<GameEvent> back = CreateEvent(Code(EventType::AircraftAction));
    back->Read(r, testunit::CurrentFileVersion());
    ASSERT_TRUE(r.ok());
    auto& b = static_cast<AircraftActionEvent&>(*back);
    EXPECT_EQ(Ids(b.actors), (std::vector<std::uint16_t>{60, 61}));
    EXPECT_EQ(Ids(b.destinations), std::vector<std::uint16_t>{51});
    // The test sets neither land nor side itself; both follow from the ids given to the
    // constructor.
    EXPECT_EQ(b.land, 1);
    EXPECT_EQ(b.side, 1);

    // A cut record fails the reader instead of reading past its end.
    for (std::size_t n = 1; n + 1 < bytes.size(); ++n) {
        // Skips the type byte and keeps the first n bytes of the body. For a record of 20 bytes
        // the body has 19, and n runs from 1 to 18, so even the longest cut is one byte short and
        // must fail.
        const std::string part = bytes.substr(1, n);
        ByteReader cut(part);
        AircraftActionEvent e;
        e.Read(cut, testunit::CurrentFileVersion());
        EXPECT_FALSE(cut.ok()) << n;
    }
}

}  // namespace

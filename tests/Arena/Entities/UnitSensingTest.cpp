// A unit sensing another: the realism options, detection ranges, track numbers, identified and
// reported contacts; comm links and networks: joining, leaving, linking and merging.
#include <gtest/gtest.h>

#include <algorithm>

#include "Arena/Entities/Group.h"
#include "Arena/Entities/Sub.h"
#include "Arena/Entities/UnitSensingRules.h"
#include "Arena/Entities/WorldAccessors.h"
#include "Arena/Session.h"
#include "Event/DataLinkEvents.h"
#include "Event/DeleteUnitEvent.h"
#include "Event/FixNetworkEvent.h"
#include "MPLR/GameEventSender.h"
#include "scenario/Side.h"
#include "scenario/SideManager.h"
#include "sensors/ContactFixture.h"
#include "sensors/DetectionAttempt.h"
#include "sensors/NewContactEvent.h"
#include "sensors/SensorStateEvent.h"
#include "Arena/ScenarioHeader.h"

namespace {

/// A sensor that finds whatever it is offered.
class SureSensor : public Sensor {
public:
    int attempts = 0;
    // Returns a contact on every call, so a missing report or an attempt count of zero comes from
    // the unit's own rules and not from a failed detection.
    std::unique_ptr<Contact> AttemptDetection(DetectionAttempt& a) override
    {
        ++attempts;
        return std::make_unique<Contact>(a.Target(), 1);
    }
    std::uint16_t GetSensorType() const override { return 1; }
};

// Lets a test set, through plain fields, the target type and facility state that the sensing code
// asks for through virtual calls.
class Sensed : public testunit::TestUnit {
public:
    using TestUnit::TestUnit;
    std::int32_t GetTargetType() override { return targetType; }
    bool IsFacilityUsable() const override { return facilityUsable; }
    std::int32_t targetType = 0;
    bool facilityUsable = false;
};

class UnitSensingTest : public ContactWorld {
protected:
    void SetUp() override
    {
        ContactWorld::SetUp();
        SideManager& sides = World().Sides();
        // Both sides exist before either posture table is added, so each table can cover the other
        // side.
        for (std::uint16_t s : {1, 2}) sides.AddSide(s);
        sides.AddSidePostures(1);
        sides.AddSidePostures(2);
    }

    // Letter 'W' makes the unit a weapon; the linking and leaving rules treat it differently from
    // the default 'S'.
    Sensed& AddWeapon(std::uint16_t id) { return Add(id, 1, 10, 20, 'W'); }
    // Units share one position unless told otherwise, so range is no obstacle. The database id is
    // 100 plus the unit id, which keeps a contact's class from being mistaken for its unit number.
    Sensed& Add(std::uint16_t id, std::uint16_t side = 1, double lat = 10, double lon = 20, char letter = 'S')
    {
        auto u = std::make_unique<Sensed>(letter, id);
        u->SetLocation(LatLonPoint(static_cast<std::int32_t>(lat * kDeg), static_cast<std::int32_t>(lon * kDeg)));
        u->sideId = side;
        u->name = "Unit " + std::to_string(id);
        u->databaseId = static_cast<std::uint16_t>(100 + id);
        // Link attempts run the real linking code. When a test sets this to true they are noted in
        // linkOffers instead.
        u->recordLinks = false;
        return static_cast<Sensed&>(*World().Units().Insert(std::move(u)));
    }
    // The sensor id is fixed at 1, so a unit should be given one of these at most.
    SureSensor& GiveSensor(Unit& u)
    {
        auto s = std::make_unique<SureSensor>();
        s->SetId(1);
        s->capabilities = 0xF;
        s->owner = &u;
        return static_cast<SureSensor&>(*u.sensors.Insert(std::move(s)));
    }
    // The id is one more than the comms already fitted, so repeated calls on one unit give
    // separate comms. State 3 is passive.
    Comm& GiveComm(Unit& u, std::uint32_t state = 3)
    {
        auto c = std::make_unique<Comm>(static_cast<std::uint16_t>(u.comms.Count() + 1));
        c->commType = 16;
        c->range = 100;
        c->channels = 8;
        c->state = state;
        return *u.comms.Insert(std::move(c));
    }
    /// A passive comm and the will to link (0x4000) on each.
    void ReadyToLink(std::initializer_list<Sensed*> units)
    {
        for (Sensed* u : units) {
            GiveComm(*u);
            u->SetFlags(Unit::kFlagMutual);
        }
    }
    // Links are kept on both ends. Code that walks or drops them looks at the partner's comm too,
    // so a one-sided link would be a broken setup.
    static void Link(Unit& a, Comm& ca, Unit& b, Comm& cb)
    {
        ca.AddLink(b.GetId());
        cb.AddLink(a.GetId());
    }
    /// The queued report on unit `about`, null when none.
    const NewContactEvent* QueuedReport(std::uint16_t about)
    {
        // Starts at the head of the queue and resumes after the last hit, passing over events that
        // carry no report. The first match wins, and reports from earlier in the same test are
        // still there.
        for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::NewContact)); e;
             e = World().Events().FindNext(e, Code(EventType::NewContact)))
            if (auto* r = static_cast<NewContactEvent*>(e); r->Report() && r->Report()->GetId() == about) return r;
        return nullptr;
    }
};

// The option word has one bit per rule: 0x1 links friends automatically, 0x2 reveals the side, 0x4
// identifies at once and 0x8 gives perfect knowledge. Each row runs one fresh observer and target,
// and the bits count only while the observer's side is the player's.
TEST_F(UnitSensingTest, RealismOptionsOfThePlayerSide)
{
    struct Case {
        const char* what;
        std::uint16_t options;
        bool player;
        std::uint16_t otherSide;
        bool commsA, commsB;
        bool contact;   // a report on B is queued
        int attempts;   // detection attempts of A's sensor
        bool linkTried; // A offered B a link
        bool sideKnown, named;
    };
    // Side 257 is 0x101, whose low byte is 1. A comparison cut to eight bits would take it for a
    // friend of side 1, offer a link and make no report.
    const Case cases[] = {
        {"full realism", 0, true, 2, true, true, true, 1, false, false, false},
        {"instant side", 0x2, true, 2, false, false, true, 1, false, true, false},
        {"instant identification", 0x4, true, 2, false, false, true, 1, false, false, true},
        {"options of another side do not count", 0x6, false, 2, false, false, true, 1, false, false, false},
        {"automatic links: friends only link", 0x1, true, 1, true, true, false, 0, true, false, false},
        {"automatic links: side 257 is not side 1", 0x1, true, 257, true, true, true, 1, false, false, false},
        {"automatic links need comms on both", 0x1, true, 1, true, false, true, 1, false, false, false},
        {"perfect knowledge without an attempt", 0x8, true, 2, false, false, true, 0, false, false, false},
        {"perfect knowledge: linked friends stay unseen", 0x8, true, 1, true, true, false, 0, false, false, false},
        {"perfect knowledge: a friend without comms is seen", 0x8, true, 1, true, false, true, 0, false, false, false},
    };
    // Runs on across the rows, so each pair is new and a report queued for an earlier row can't be
    // found under a later target's id.
    std::uint16_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        session->realismLevel = c.options;
        // Side 1 is the observer's side in every row, so this flag alone decides whether the
        // realism options apply to it.
        World().Sides().Find(1)->playerFlag = c.player ? 1 : 0;
        Sensed& a = Add(id++);
        Sensed& b = Add(id++, c.otherSide);
        SureSensor& eye = GiveSensor(a);
        if (c.commsA) GiveComm(a);
        if (c.commsB) GiveComm(b);
        // Offers are recorded and not carried out, so a row can check that a link was tried
        // without the two units changing networks.
        a.recordLinks = true;
        a.SetFlags(Unit::kFlagMutual);
        b.SetFlags(Unit::kFlagMutual);

        // The return value has to agree with the queue: true exactly when a report on the target
        // was scheduled.
        EXPECT_EQ(a.SenseUnit(b), c.contact);
        EXPECT_EQ(eye.attempts, c.attempts);
        EXPECT_EQ(a.linkOffers.size(), c.linkTried ? 1u : 0u);
        if (c.linkTried) {
            EXPECT_TRUE(a.linkOffers[0].forced) << "the option word forces the link";
        }
        const NewContactEvent* report = QueuedReport(b.GetId());
        ASSERT_EQ(report != nullptr, c.contact);
        // Rows that expect no contact end here, as the checks below read the report.
        if (!report) continue;
        const Contact& r = *report->Report();
        EXPECT_EQ(report->ReporterId(), a.GetId());
        EXPECT_EQ(r.reportingUnit, a.GetId());
        EXPECT_EQ(r.HasFlags(Contact::kSideKnown, true), c.sideKnown);
        if (c.sideKnown) {
            EXPECT_EQ(r.side, c.otherSide);
        }
        EXPECT_EQ(r.classId == b.databaseId, c.named);
        if (c.named) {
            EXPECT_EQ(r.Name(), "Unit " + std::to_string(b.GetId()));
        }
        if (c.options & 0x8) {
            EXPECT_TRUE(r.HasFlags(0x113, true));
        }
    }
}

TEST_F(UnitSensingTest, MutualSensingReportsBothWaysAndSkipsUnitsOfOneNetwork)
{
    Sensed& a = Add(1);
    Sensed& b = Add(2, 2);
    SureSensor& ea = GiveSensor(a);
    SureSensor& eb = GiveSensor(b);
    EXPECT_TRUE(a.SenseMutually(b));
    // One attempt each way. The total stays at 2 after the units share a network, which shows that
    // the later calls stop before they reach a sensor.
    EXPECT_EQ(ea.attempts + eb.attempts, 2);
    ASSERT_NE(QueuedReport(2), nullptr);
    ASSERT_NE(QueuedReport(1), nullptr);
    EXPECT_EQ(QueuedReport(1)->ReporterId(), 2);

    // Both units now belong to network 5. The two earlier reports stay queued, so the checks that
    // follow use return values and attempt counts.
    AddNetwork(5, {1, 2});
    EXPECT_FALSE(a.SenseMutually(b)) << "members of one network share their picture instead";
    EXPECT_FALSE(a.SenseUnit(b));
    EXPECT_EQ(ea.attempts + eb.attempts, 2);
}

TEST_F(UnitSensingTest, DetectionRangeOfAnAircraftOverAShipIsBothHorizons)
{
    Sensed& ship = Add(1);
    Sensed& plane = Add(2);
    ship.targetType = 1;
    plane.targetType = 4;
    ship.horizonRange = 14;
    plane.horizonRange = 390;
    plane.SetAltitude(30000);
    // The first argument is the target and the second the observer. For a surface target the
    // horizons add up: 14 + 390 = 404.
    EXPECT_EQ(Unit::MaxDetectionRange(ship, plane), 404) << "a ship is no air target: the two horizons";
    EXPECT_EQ(Unit::MaxDetectionRange(plane, ship), 30) << "an air target: base 30";
    // The observer's own air range replaces the base of 30 when it is larger; the two are not
    // added.
    ship.airRange = 120;
    EXPECT_EQ(Unit::MaxDetectionRange(plane, ship), 120) << "the observer's air range when larger";

    // Beyond that range no attempt is made.
    Sensed& far = Add(3, 2, 10, 29);
    far.targetType = 1;
    SureSensor& eye = GiveSensor(ship);
    EXPECT_FALSE(ship.SenseUnit(far));
    EXPECT_EQ(eye.attempts, 0);
}

// Track numbers are written in octal. The block 01000 to 01004 holds five numbers, and a number
// the network already uses for the unit is taken in preference to a new one.
TEST_F(UnitSensingTest, ReportsTakeTrackNumbersFromTheReportingBlock)
{
    Sensed& a = Add(1);
    Sensed& b = Add(2, 2);
    Sensed& c = Add(3, 2);
    GiveSensor(a);
    a.tadilInfo.SetOwnTrackID(TADIL_J::TADILJTrackID15(070));
    a.tadilInfo.SetReportingTrackIDBlock(TADIL_J::TADILJTrackID19(01000), TADIL_J::TADILJTrackID19(01004));
    Network& n = AddNetwork(5, {1});

    DetectionAttempt first(a, b, false);
    EXPECT_EQ(a.AttemptDetection(first)->TrackNumber(), 01000u);
    // The contact just made was thrown away at once, yet its number stays taken, so the next free
    // one is 01001.
    EXPECT_EQ(a.FirstFreeReportingTrackNumber(), 01001u);

    auto held = Report(b);
    // This number lies outside the reporting block, so finding it on the new contact proves that
    // it came from the network.
    held->SetTrackNumber(0123);
    n.AddContact(std::move(held));
    DetectionAttempt again(a, b, false);
    EXPECT_EQ(a.AttemptDetection(again)->TrackNumber(), 0123u) << "the network's number for the unit";

    // Uses up the remaining four numbers. The detection of the third unit must still return a
    // contact, only without a number.
    for (std::uint32_t k = 01001; k <= 01004; ++k) n.UseTrackNumber(k);
    DetectionAttempt full(a, c, false);
    auto none = a.AttemptDetection(full);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->TrackNumber(), 0u) << "a full block gives no number";

    // The craft block is separate from the reporting block, so it still has numbers to give. It
    // holds two, and the third request gets 0.
    a.tadilInfo.SetCraftTrackIDBlock(TADIL_J::TADILJTrackID15(020), TADIL_J::TADILJTrackID15(021));
    EXPECT_EQ(a.AllocateCraftTrackNumber(), 020u);
    EXPECT_EQ(a.AllocateCraftTrackNumber(), 021u);
    EXPECT_EQ(a.AllocateCraftTrackNumber(), 0u);
}

// A usable facility goes straight into the observer's network as a known contact. SenseUnit
// returns false and the sensor isn't used, so the contact can be checked in the network at once
// without handling an event.
TEST_F(UnitSensingTest, AUsableFacilityIsIdentifiedNotDetected)
{
    Sensed& a = Add(1);
    Sensed& f = Add(2, 2);
    f.facilityUsable = true;
    f.SetFlags(Unit::kFlagDetectable);
    SureSensor& eye = GiveSensor(a);
    Network& n = AddNetwork(5, {1});
    World().SetGameTime(100);
    EXPECT_FALSE(a.SenseUnit(f));
    EXPECT_EQ(eye.attempts, 0);
    Contact* c = n.FindContact(2);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->HasFlags(0x153, true));
    EXPECT_EQ(c->side, 2);
    EXPECT_EQ(c->classId, f.databaseId);

    // Sets the age by hand. At 104 the contact is 14 seconds old and stays as it is; at 105 it is
    // 15 seconds old and gets the current time.
    c->lastDetectionTime = 90;
    World().SetGameTime(104);
    a.SenseUnit(f);
    // Asks the network again instead of reading through `c`, so the check holds even if the
    // refresh puts a new contact in place of the old one.
    EXPECT_EQ(n.FindContact(2)->lastDetectionTime, 90u) << "14 seconds old: left alone";
    World().SetGameTime(105);
    a.SenseUnit(f);
    EXPECT_EQ(n.FindContact(2)->lastDetectionTime, 105u);
}

TEST_F(UnitSensingTest, FiringAtAContactMarksItAndMakesItsSideHostile)
{
    Sensed& a = Add(1);
    Sensed& b = Add(2, 2);
    Network& n = AddNetwork(5, {1});
    // Neutral at the start, so the hostile posture at the end can only come from the shot.
    World().Sides().SetPosture(1, 2, Posture::Neutral);
    World().SetGameTime(100);
    auto r = Report(b);
    // The contact must name its side, since that is the side whose posture turns hostile.
    r->SetSideIdentified(2);
    // At time 100 this is 40 seconds old and too stale to be marked. The later value of 70 is
    // exactly 30 seconds old, which still counts.
    r->lastDetectionTime = 60;
    n.AddContact(std::move(r));
    Unit::ReportContact(a, 2);
    EXPECT_EQ(n.FindContact(2)->changeFlags & Contact::kFiring, 0) << "older than 30 seconds";
    n.FindContact(2)->lastDetectionTime = 70;
    Unit::ReportContact(a, 2);
    EXPECT_NE(n.FindContact(2)->changeFlags & Contact::kFiring, 0);
    EXPECT_EQ(n.FindContact(2)->lastDetectionTime, 100u) << "refreshed";
    EXPECT_EQ(n.FindContact(2)->damageFlags & 0x10u, 0u) << "not taken for stopped: it can still be fired back at";
    EXPECT_EQ(World().Sides().GetPosture(1, 2), Posture::Hostile);
    Unit::ReportContact(a, 9);  // no such contact: nothing
}

// The links form a tree: 1 to 2, 1 to 3, and 3 to 4. Leaving has to follow them past the direct
// partners to reach unit 4, while unit 5 stays because it shares the network but no link.
TEST_F(UnitSensingTest, JoiningNoNetworkTakesTheLinkedChainAlong)
{
    Sensed& u1 = Add(1);
    Sensed& u2 = Add(2);
    Sensed& u3 = Add(3);
    Sensed& u4 = Add(4);
    Sensed& u5 = Add(5);  // in the network, not linked
    Comm& c1 = GiveComm(u1, 2);
    // Kept by name because this one comm carries two links, to unit 1 and to unit 4.
    Comm& c3 = GiveComm(u3, 2);
    Link(u1, c1, u2, GiveComm(u2, 2));
    Link(u1, c1, u3, c3);
    Link(u3, c3, u4, GiveComm(u4, 2));
    Network& n = AddNetwork(5, {1, 2, 3, 4, 5});

    u1.JoinNetwork(nullptr, 0);
    for (Sensed* u : {&u1, &u2, &u3, &u4}) EXPECT_EQ(u->networkId, 0) << u->GetId();
    EXPECT_EQ(u2.networkLinkUnitId, 1);
    EXPECT_EQ(u3.networkLinkUnitId, 1);
    EXPECT_EQ(u4.networkLinkUnitId, 3) << "each through the unit before it";
    EXPECT_EQ(u5.networkId, 5);
    // Unit 5 is the one left, so the network's member list has to shrink along with the units' own
    // network ids.
    EXPECT_EQ(n.MemberCount(), 1u);
}

TEST_F(UnitSensingTest, AGroupFollowsItsGuideIntoANewNetwork)
{
    Sensed& guide = Add(1);
    AddNetwork(5, {1});
    auto made = std::make_unique<Group>();
    made->SetId(10);
    made->SetGroupId(10);
    made->sideId = 1;
    Group& g = *static_cast<Group*>(World().Units().Insert(std::move(made)));
    // Adding the guide is what brings the group into network 5. The group is a unit with its own
    // id and its own place in the member list.
    g.AddMember(1, nullptr);
    ASSERT_EQ(g.networkId, 5);
    Network& other = AddNetwork(6, {});
    guide.JoinNetwork(&other, 0);
    EXPECT_EQ(g.networkId, 6);
    EXPECT_TRUE(other.IsMember(10));

    // A group id that finds no unit is cleared during the join, so the unit doesn't go on pointing
    // at a group that is gone.
    guide.groupId = 77;  // names no unit
    guide.JoinNetwork(FindNetwork(5), 0);
    EXPECT_EQ(guide.groupId, 0);
}

// Of two ordinary units the one in the higher network moves to the lower, here from 7 to 3, and a
// queued event merges what is left of network 7. A weapon is the exception and follows its partner
// whatever the numbers.
TEST_F(UnitSensingTest, LinkingUnitsOfTwoNetworksMergesIntoTheLowerOne)
{
    Sensed& a = Add(1);
    Sensed& b = Add(2);
    ReadyToLink({&a, &b});
    AddNetwork(3, {1});
    AddNetwork(7, {2});
    // The first unit is the one that asks for the link and the second is its target.
    DetectionAttempt fromB(b, a, false);
    EXPECT_TRUE(b.LinkWithUnit(fromB, 0));
    EXPECT_EQ(b.networkId, 3);
    EXPECT_EQ(b.networkLinkUnitId, 1);
    EXPECT_TRUE(a.comms.First()->IsLinkedTo(2));
    auto* merge = static_cast<MergeNetworkEvent*>(World().Events().FindNext(nullptr, Code(EventType::MergeNetwork)));
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->absorbedId, 7);
    EXPECT_EQ(merge->absorbingId, 3);

    Sensed& ship = Add(4);
    Sensed& missile = AddWeapon(5);
    ReadyToLink({&ship, &missile});
    // The weapon sits in the lower network on purpose. By number the ship would move to 2; instead
    // the missile has to move to 5.
    AddNetwork(2, {5});
    AddNetwork(5, {4});
    DetectionAttempt fromWeapon(missile, ship, false);
    EXPECT_TRUE(missile.LinkWithUnit(fromWeapon, 0));
    EXPECT_EQ(missile.networkId, 5) << "a weapon gives up its network";

    Sensed& shy = Add(6);
    GiveComm(shy);
    AddNetwork(9, {6});
    // The same attempt is used twice. Unforced it fails, as this unit lacks the 0x4000 flag;
    // forced, it succeeds and the unit goes from network 9 to the lower 3.
    DetectionAttempt unasked(shy, a, false);
    EXPECT_FALSE(shy.LinkWithUnit(unasked, 0)) << "without 0x4000 on both and unforced";
    EXPECT_TRUE(shy.LinkWithUnit(unasked, 1));
    EXPECT_EQ(shy.networkId, 3);
}

TEST_F(UnitSensingTest, LinkingAWeapon)
{
    Sensed& ship = Add(1);
    Sensed& other = Add(2);
    GiveComm(ship);
    GiveComm(other);
    ship.SetFlags(Unit::kFlagMutual);
    other.SetFlags(Unit::kFlagMutual);
    AddNetwork(5, {1});
    // The refusal has to leave no trace: the flag stays set and neither a link nor a network
    // change is made.
    EXPECT_FALSE(ship.LinkWeapon(other));
    EXPECT_NE(other.Flags() & Unit::kFlagMutual, 0u) << "a unit that is no weapon is left alone";
    EXPECT_EQ(ship.comms.First()->linkedUnits.Count(), 0u);

    Sensed& missile = AddWeapon(3);
    GiveComm(missile);
    missile.SetFlags(Unit::kFlagMutual);
    EXPECT_TRUE(ship.LinkWeapon(missile));
    EXPECT_EQ(missile.networkId, 5);
    EXPECT_EQ(missile.networkLinkUnitId, 1);
    EXPECT_EQ(missile.Flags() & Unit::kFlagMutual, 0u) << "it seeks no further link";
}

// What a unit ends up with depends on its state: a removed one gets nothing, a live one that
// joined through nobody has or gets a network of its own, and one that joined through a partner
// ends with none.
TEST_F(UnitSensingTest, LeavingANetwork)
{
    Sensed& removed = Add(1);
    // With the removed flag set, leaving must not create a network for a unit that is about to go.
    removed.SetFlags(Unit::kFlagRemoved);
    removed.LeaveNetwork();
    EXPECT_EQ(removed.networkId, 0);
    EXPECT_EQ(World().Networks().Count(), 0u);

    Sensed& ship = Add(2);
    ship.LeaveNetwork();
    EXPECT_NE(ship.networkId, 0) << "a live ship gets a network of its own";
    ASSERT_NE(FindNetwork(ship.networkId), nullptr);
    EXPECT_TRUE(FindNetwork(ship.networkId)->IsMember(2));

    // Linked partners: a sonobuoy goes at once, another unit gets a network of its own.
    World().SetGameTime(500);
    Sensed& buoy = AddWeapon(3);
    // Keyed by unit id, so this makes unit 3 a sonobuoy. Without it the buoy would be an ordinary
    // weapon and the immediate removal wouldn't be tested.
    facts.weaponType[3] = 256;
    Sensed& escort = Add(4);
    Comm& mine = GiveComm(ship, 2);
    Link(ship, mine, buoy, GiveComm(buoy, 2));
    Link(ship, mine, escort, GiveComm(escort, 2));
    const std::uint16_t net = ship.networkId;
    // Only the units' own fields are set here, so the partners are found through the comm links
    // and not through the network's member list.
    buoy.networkId = net;
    escort.networkId = net;
    ship.LeaveNetwork();
    EXPECT_EQ(mine.linkedUnits.Count(), 0u);
    EXPECT_EQ(escort.comms.First()->linkedUnits.Count(), 0u);
    EXPECT_EQ(buoy.networkId, 0);
    EXPECT_TRUE(buoy.IsRemoved());
    // The buoy is flagged as removed straight away, while the deletion itself is an event at the
    // current time, 500.
    auto* gone = static_cast<DeleteUnitEvent*>(World().Events().FindNext(nullptr, Code(EventType::DeleteUnit)));
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(gone->GetUnitId(), 3);
    EXPECT_EQ(gone->GetTime(), 500u);
    EXPECT_NE(escort.networkId, net);
    EXPECT_NE(escort.networkId, 0);
    EXPECT_EQ(ship.networkId, net) << "joined through nobody: it keeps its network";
    EXPECT_NE(World().Events().FindNext(nullptr, Code(EventType::FixNetwork)), nullptr);

    // Joined through a partner: it ends without a network.
    Sensed& picket = Add(5);
    picket.networkId = net;
    // Names the ship as the unit it joined through, which is what separates this case from the
    // ship's own above.
    picket.networkLinkUnitId = 2;
    FindNetwork(net)->AddMember(5);
    picket.LeaveNetwork();
    EXPECT_EQ(picket.networkId, 0);
    EXPECT_FALSE(FindNetwork(net)->IsMember(5));
}

// The jamming record is kept on the jammed unit under the jammer's unit id. Each sensing of the
// jammer brings it up to date, adding it while the jammer is on and dropping it, with the display
// flag, once it is off.
TEST_F(UnitSensingTest, JammingRecordsFollowTheJammer)
{
    Sensed& a = Add(1);
    Sensed& j = Add(2, 2);
    auto radar = std::make_unique<SureSensor>();
    radar->SetId(1);
    // The same bit as the jammer's frequency below. Jamming needs the two to overlap, so a radar
    // on another band would get no record.
    radar->searchFrequency = 0x4;
    a.sensors.Insert(std::move(radar));
    auto jammer = CreateSensor(7);
    jammer->SetId(1);
    jammer->state.SetRaw(sensor::kActive);
    jammer->illuminateFrequency = 0x4;
    jammer->illuminateSignal = 50;
    jammer->maxRange.SetRaw(100);
    jammer->capabilities = 0xFFF;
    j.sensors.Insert(std::move(jammer));
    j.jammerOn = 1;
    a.SetFlags(0x20000);  // radar on
    // The networks must differ, since units of one network skip sensing each other and the display
    // flag stands for jamming from outside.
    AddNetwork(5, {1});
    AddNetwork(6, {2});
    a.SenseUnit(j);
    ASSERT_NE(a.ecmList.Find(2), nullptr);
    EXPECT_NE(a.displayFlags & 0x40, 0) << "jammed from another network";

    j.jammerOn = 0;
    a.SenseUnit(j);
    EXPECT_EQ(a.ecmList.Find(2), nullptr);
    EXPECT_EQ(a.displayFlags & 0x40, 0);
}

TEST_F(UnitSensingTest, InstalledHooksQueueTheRealEvents)
{
    // Puts the real event-queuing callbacks in place of whatever was set. They are global, so the
    // test clears them again at the end or they would reach into later tests.
    InstallUnitSensingHooks();
    Sub boat;
    // The id is set before the dive because the orders are queued during SetAltitude and carry the
    // id the boat has at that moment.
    boat.SetId(7);
    boat.SetAltitude(-30);
    int orders = 0;
    for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::SensorState)); e;
         e = World().Events().FindNext(e, Code(EventType::SensorState))) {
        ++orders;
        EXPECT_EQ(e->GetUnitId(), 7);
    }
    EXPECT_EQ(orders, 4) << "diving under the snorkel line orders four sensor groups";

    // The group's data-link check is the unit model's link.
    Sensed& lead = Add(1);
    Sensed& member = Add(2);
    ReadyToLink({&lead, &member});
    AddNetwork(3, {1});
    AddNetwork(8, {2});
    DetectionAttempt check(lead, member, false);
    // Goes through the installed hook, so the member moving from network 8 to the lower 3 shows
    // that the hook reaches the real linking code.
    lead.CheckDataLink(check);
    EXPECT_EQ(member.networkId, 3);
    Sub::SetSensorStateSink({});
    SetDataLinkCheck({});
}

TEST_F(UnitSensingTest, EveryQueuedSensorOrderSavesAndLoads)
{
    InstallUnitSensingHooks();
    // Starts from an empty queue, so the count below is exactly four orders from the dive and five
    // from the loop.
    World().Events().Clear();
    Sub boat;
    boat.SetId(7);
    boat.SetAltitude(-30);  // under the snorkel line: radar, eyes, infra-red and ESM
    // Orders of the other kinds a player, a mission or a group gives.
    std::uint16_t unit = 8;  // one unit each: a later order for a unit replaces or splits its earlier ones
    for (const std::uint32_t kind : {0u, 1u, 5u, 7u, 17u}) {
        auto* order = new SensorStateEvent();
        order->SetUnitId(unit++);
        order->sensorType = kind;
        order->requestedState = 3;
        World().Events().Schedule(order, false);
    }
    std::vector<std::uint32_t> kinds;
    for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::SensorState)); e;
         e = World().Events().FindNext(e, Code(EventType::SensorState)))
        kinds.push_back(static_cast<SensorStateEvent*>(e)->sensorType);
    ASSERT_EQ(kinds.size(), 9u);
    ByteWriter w;
    ASSERT_TRUE(World().Events().Save(w));
    // Emptied before loading, so that whatever is found afterwards came out of the saved bytes.
    World().Events().Clear();
    ByteReader r(w.Data());
    ASSERT_TRUE(World().Events().Load(r, ScenarioHeader::GameFormatVersion())) << r.Error();
    std::vector<std::uint32_t> loaded;
    for (GameEvent* e = World().Events().FindNext(nullptr, Code(EventType::SensorState)); e;
         e = World().Events().FindNext(e, Code(EventType::SensorState)))
        loaded.push_back(static_cast<SensorStateEvent*>(e)->sensorType);
    // Sorted because the test is about which orders survive, not the sequence in which the queue
    // returns them.
    std::sort(kinds.begin(), kinds.end());
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(loaded, kinds);
    Sub::SetSensorStateSink({});
    SetDataLinkCheck({});
}

TEST_F(UnitSensingTest, OrdersForEyesInfraRedAndEsmSetThoseSensorsOnly)
{
    Sensed& u = Add(1);
    // One listening sensor of each kind and a radar beside them, all Passive.
    std::uint16_t next = 1;
    // All four report type 1 from GetSensorType, so typeCode is what tells them apart here. An
    // order matched on the reported type would switch the radar as well.
    for (const std::uint16_t code : {2, 3, 6, 1}) {
        auto s = std::make_unique<SureSensor>();
        s->SetId(next++);
        s->typeCode = code;
        s->owner = &u;
        s->state = sensor::kPassive;
        u.sensors.Insert(std::move(s));
    }
    // Returns 0 when no sensor has the code, a value none of the expected states below uses.
    const auto stateOf = [&](std::uint16_t code) {
        for (Sensor* s = u.sensors.First(); s; s = IDListOf<Sensor>::Next(s))
            if (s->typeCode == code) return s->state.Get();
        return 0u;
    };
    for (const std::uint32_t code : {2u, 3u, 6u}) {
        SCOPED_TRACE(code);
        SensorStateEvent order;
        order.SetUnitId(1);
        order.sensorType = code;
        order.requestedState = 5;  // Off, as a diving boat orders its masts' sensors
        EXPECT_FALSE(order.HandleEvent());
        EXPECT_EQ(stateOf(code), 5u);
    }
    EXPECT_EQ(stateOf(1), sensor::kPassive) << "the radar is no part of those orders";
    SensorStateEvent back;
    back.SetUnitId(1);
    back.sensorType = 6;
    // Turns one sensor back on to show that the other kinds keep the state they had; the eyes stay
    // at 5.
    back.requestedState = 3;
    back.HandleEvent();
    EXPECT_EQ(stateOf(6), 3u);
    EXPECT_EQ(stateOf(2), 5u);
}

TEST(SensorOrderRecord, KindsOutsideTheSensorTypesAreRefused)
{
    // Kind 18 is just past 17, which loads in the test above. 0x10000 has its low 16 bits clear,
    // so a reader that cut it to 16 bits would accept it as kind 0.
    for (const std::uint32_t kind : {18u, 255u, 0x10000u}) {
        SensorStateEvent order;
        order.sensorType = kind;
        order.requestedState = 3;
        ByteWriter w;
        order.Write(w);
        // Leaves out the first byte Write puts down, because Read starts at what follows it.
        ByteReader r(std::string_view(w.Data()).substr(1));
        SensorStateEvent back;
        back.Read(r, ScenarioHeader::GameFormatVersion());
        EXPECT_FALSE(r.ok()) << kind;
    }
}

// Handling a repair moves the displayed network to that of the selected unit, but only for the
// side now being viewed. Unit 1 is in network 5 while the view starts on 6, so a change is easy to
// see.
TEST_F(UnitSensingTest, TheNetworkRepairShowsTheSelectedUnitsNetwork)
{
    Add(1);
    AddNetwork(5, {1});
    AddNetwork(6, {});
    World().Sides().SetCurrentSide(1);
    World().Sides().Find(1)->operations.RestoreCurrentUnit(1);
    SetCurrentNetwork(FindNetwork(6));
    FixNetworkEvent(2).HandleEvent();
    EXPECT_EQ(GetCurrentNetwork(), FindNetwork(6)) << "another side's repair leaves the view alone";
    FixNetworkEvent(1).HandleEvent();
    EXPECT_EQ(GetCurrentNetwork(), FindNetwork(5));
}

TEST_F(UnitSensingTest, TheClientSendsWhatTheServerQueues)
{
    // Puts the build setting back in its destructor, so it is restored even when a failed
    // assertion leaves the test early. The setting is global and would change how later tests run.
    struct Restore {
        ~Restore() { sensing::SetBuild(sensing::Build::Game); }
    } restore;
    Sensed& a = Add(1);
    Sensed& b = Add(2, 2);
    GiveSensor(a);
    Sensed& gone = Add(3);
    // Unit 4 doesn't exist yet; only its id is listed. It is added later for the server half of
    // the test.
    Network& n = AddNetwork(5, {3, 4});

    sensing::SetBuild(sensing::Build::Client);
    // The client still reports success though nothing is queued locally, so the caller can't tell
    // the two builds apart by the return value.
    EXPECT_TRUE(a.SenseUnit(b));
    EXPECT_EQ(QueuedReport(2), nullptr);
    // Handed to the sender, which sends no contact: the server's own sensing makes it.
    EXPECT_TRUE(TakeSentGameEvents().empty());
    EXPECT_EQ(TakeDroppedGameEventTypes(), std::vector<std::uint8_t>{Code(EventType::NewContact)});
    // On a client, erasing a unit leaves the network's member list alone. The server half below
    // erases unit 4 and expects the opposite.
    World().Units().Erase(&gone);
    EXPECT_TRUE(n.IsMember(3)) << "the server's update takes it out";

    sensing::SetBuild(sensing::Build::Server);
    EXPECT_TRUE(a.SenseUnit(b));
    EXPECT_NE(QueuedReport(2), nullptr);
    EXPECT_TRUE(TakeSentGameEvents().empty());
    Sensed& four = Add(4);
    // Set by hand because the network was made before this unit was; erasing it has to know which
    // network to take it out of.
    four.networkId = 5;
    World().Units().Erase(&four);
    EXPECT_FALSE(n.IsMember(4));
}

TEST(SensingRules, SidesAreComparedWhole)
{
    Unit a(1, 'S'), b(2, 'S');
    a.sideId = 1;
    // 257 and 1 have the same low byte, so this fails if sides are ever compared as bytes.
    b.sideId = 257;
    EXPECT_FALSE(sensing::SameSide(a, b));
    b.sideId = 1;
    EXPECT_TRUE(sensing::SameSide(a, b));
}

}  // namespace

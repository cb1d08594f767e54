// Strike missions: creation by code and selection, the record (with the old single-id form), the
// target choice and its claims, the air group size, the group pre-step, launch points and launches,
// weapon commitment and the watch over a strike's progress.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Event/EventTypes.h"
#include "Event/MissionEvents.h"
#include "MISSION/AirFacility.h"
#include "annex/AnnexLists.h"
#include "annex/AnnexPlane.h"
#include "MISSION/LaunchAircraftEvent.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "MISSION/StrikeMission.h"
#include "common/PropertySetManager.h"
#include "common/GameErrors.h"
#include "Arena/Entities/WorldAccessors.h"
#include "scenario/Side.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "support/MissionTestData.h"
#include "support/TestUnit.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {
using missiondata::ReadBack;
using missiondata::Written;

using namespace formtest;
using Rec = MissionUnitRec;

/// A ship with a land-attack weapon of a given reach and minimum range (tenths of a nautical mile).
class Striker : public testunit::TestUnit {
public:
    // The speed matters to the launch point test: it hands half of it, 15, to ExecutionStep to
    // work out how far a ship backing off must at least get.
    explicit Striker(std::uint16_t id) : TestUnit('S', id) { maxSpeed = 30; }
    std::uint16_t CountWeapons(std::uint32_t) const override { return 4; }
    // The weapon kind and the category are ignored, so changing reach or minimum changes the
    // answer for whatever weapon the mission asks about.
    std::uint16_t GetWeaponRange(std::uint32_t, int) const override { return reach; }
    std::uint16_t GetMinWeaponRange(std::uint32_t) const override { return minimum; }
    // Reachability is granted unconditionally, so a launch point in these tests is decided by
    // range alone and never turned down for lack of a route.
    bool CanReachWithFlags(const LatLonPoint&, std::uint16_t, double) override { return true; }
    int GetNavigationDomain() const override { return 2; }  // a ship's
    std::uint16_t reach = 500, minimum = 50;  // 50 nm and 5 nm
};

// Tests build their scene from three helpers: Target puts an enemy ship and its contact on network
// 8, Create makes a strike of side 2, and Member puts a unit of side 2 into that strike. Network 8
// is also the current network, so code that asks the world for the shown network and code handed
// net see the same contacts.
class StrikeMissionTest : public FormationFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the side looked up below and the world that
        // receives the network come from it.
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        side = FindSide(2);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests can use
        // side without checking it again.
        ASSERT_NE(side, nullptr);
        World().Networks().Insert(std::make_unique<Network>(8));
        World().SetCurrentNetworkId(8);
        net = FindNetwork(8);
    }
    void TearDown() override
    {
        // The redundancy rule is held outside the fixture and would outlive a test, so it is put
        // back here even when the test that switched it on leaves early.
        GetMissionRules().redundantStrikes = false;
        FormationFixture::TearDown();
    }
    /// An enemy ship (side 1) and its contact of the category in the shown network.
    Contact& Target(std::uint16_t id, std::uint32_t category, LatLonPoint at)
    {
        Ship& s = AddShip(id, at);
        auto c = std::make_unique<Contact>(s, 0);
        c->category = category;
        c->name = "Bandit";
        // The contact carries the same number as its unit, which lets one id serve for
        // FindContact, FindUnit and a strike's target list.
        c->contactNumber = id;
        c->location = at;
        // The network owns the contact from here on. The returned reference holds until the
        // contact is erased from the network.
        return *net->Contacts().Insert(std::move(c));
    }
    // The distance follows from the id, so targets with different ids never share a place: 60 lies
    // 60 nm out and 61 lies 61 nm out.
    Contact& Target(std::uint16_t id, std::uint32_t category) { return Target(id, category, At(sea, id * kNm, 0)); }
    /// Through the operations manager; without a selection (which it refuses) registered directly.
    StrikeMissionRec* Create(std::uint16_t code, const std::vector<std::uint16_t>& selected)
    {
        // CreateMission answers 0 to an empty selection, so a strike without chosen targets is
        // built here and handed to RegisterMission, which gives it an id as well.
        const std::uint16_t id = selected.empty()
                                     ? side->operations.RegisterMission(std::make_unique<StrikeMissionRec>(code, "Strike", side, selected))
                                     : side->operations.CreateMission("Strike", code, selected);
        // Null comes back both for a refused mission (id 0) and for one that is not a strike, so
        // callers assert on the pointer before using it.
        return id ? dynamic_cast<StrikeMissionRec*>(side->operations.FindMission(id)) : nullptr;
    }
    /// A member of side 2 on the shown network.
    Rec& Member(StrikeMissionRec& m, Unit& u, std::uint16_t task)
    {
        // Ships from AddShip start on side 1, so side and network are changed before the
        // operations manager of side 2 is given the unit.
        u.sideId = 2;
        u.networkId = 8;
        net->AddMember(u.GetId());
        // The unit is first entered with the manager as having no mission; the next call then
        // moves it from there into the strike.
        side->operations.AssignUnit(u.GetId(), OperationsManager::kNoMission);
        EXPECT_TRUE(side->operations.AssignUnitToMission(u.GetId(), m.Id()));
        Rec* rec = m.FindUnitRec(u.GetId());
        if (!rec) ADD_FAILURE() << "not a member: mission " << side->operations.MissionOf(u.GetId()) << " of " << m.Id();
        rec->task = task;
        // The record belongs to the mission. A change made through this reference, such as a new
        // task, is what the mission itself reads.
        return *rec;
    }
    Side* side = nullptr;
    Network* net = nullptr;
};

// The mask decides which contact categories a strike goes after. Code 10 covers a span of six
// bits, 0x20 to 0x400, which includes the 0x100 land target used in the launch point test, while
// the other codes have a single bit each.
TEST_F(StrikeMissionTest, EachCodeHasItsMaskAndEveryStrikeIsWeaponsFree)
{
    struct Case {
        std::uint16_t code;
        std::uint32_t mask;
    };
    for (const Case c : {Case{9, 0x4}, Case{10, 0x7E0}, Case{11, 0x1}, Case{12, 0x2}}) {
        // Id 99 only keeps the selection from being empty, so that the mission goes through the
        // operations manager.
        StrikeMissionRec* m = Create(c.code, {99});
        ASSERT_NE(m, nullptr) << c.code;
        EXPECT_EQ(m->kind, 6);
        EXPECT_EQ(m->targetTypes, c.mask) << c.code;
        // Comparing the masked value with the whole mask requires all three bits; a plain non-zero
        // test would pass with just one of them.
        EXPECT_EQ(m->flags & 0x2402u, 0x2402u);
        EXPECT_EQ(m->parameters->GetName(), "MissionDefault_Strike");
        m->SetWeaponsFree(false);
        EXPECT_TRUE(m->IsWeaponsFree());
        EXPECT_NE(m->flags & MissionRec::kWeaponsFree, 0u) << "set whatever the argument";
        // This is the bit a strike sets in a contact's missionTargeted to claim it. The claim
        // tests below write it as 0x4.
        EXPECT_EQ(m->GetClaimBit(), 4u);
        // With the general rule off and the option not yet set, redundancy is refused. Either of
        // the two is enough to allow it: the option is tried next, the rule in the claim test.
        EXPECT_FALSE(m->AllowsRedundantAttacks());
        m->flags.SetBits(MissionRec::kStrikeOption);
        EXPECT_TRUE(m->AllowsRedundantAttacks()) << "the focused option";
    }
    // An air strike takes aircraft only.
    StrikeMissionRec* air = Create(9, {99});
    AddShip(31, sea);
    // The same ship is offered to both strikes, so the different answers can only come from the
    // mission code.
    EXPECT_FALSE(air->AcceptsUnit(31));
    EXPECT_TRUE(Create(11, {99})->AcceptsUnit(31));
}

// Selecting a group is shorthand for its ships: creation adds the members' ids next to the group's
// own. Here 70 brings in 71 and 72, and 73 is listed for itself.
TEST_F(StrikeMissionTest, ASelectedGroupListsItselfAndItsMembersAllMarkedHostile)
{
    Group& g = AddGroup(70, sea);
    g.SetGroupType('S');
    auto contactOf = [&](Unit& u) -> Contact& {
        auto c = std::make_unique<Contact>(u, 0);
        // Category 0x1 is the one a code 11 strike accepts, so none of these contacts can be left
        // out for its class.
        c->category = 0x1;
        return *net->Contacts().Insert(std::move(c));
    };
    Contact& cg = contactOf(g);
    Contact* members[2];
    for (std::uint16_t id : {71, 72}) {
        Ship& s = AddShip(id, At(sea, (id - 70) * kNm, 0));
        // Membership is set on the ship. The selection names only 70, so this is the link by which
        // 71 and 72 are found.
        s.SetGroupId(70);
        members[id - 71] = &contactOf(s);
    }
    Contact& lone = Target(73, 0x1);
    StrikeMissionRec* m = Create(11, {70, 73});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{70, 71, 72, 73}));
    EXPECT_NE(m->flags & StrikeMissionRec::kSpecifiedTargets, 0u);
    EXPECT_TRUE(members[0]->markedHostile && members[1]->markedHostile && lone.markedHostile);
    EXPECT_FALSE(cg.markedHostile) << "the group's own contact is not marked, its members are";
    // Without a selection: any target of the class.
    EXPECT_EQ(side->operations.CreateMission("Strike", 11, {}), 0) << "the manager asks for a selection";
    // Create registers this one directly. The specified-targets flag stays clear, which leaves the
    // strike free to pick targets by category.
    StrikeMissionRec* open = Create(11, {});
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->flags & StrikeMissionRec::kSpecifiedTargets, 0u);
}

// Ids are kept in ascending order whatever the order of selection: 62 and 60 come back as 60, 62.
// Id 62 has neither unit nor contact here and must still survive writing and reading.
TEST_F(StrikeMissionTest, TheRecordKeepsTargetsAndCurrentAndOldFilesHoldOneId)
{
    Target(60, 0x1);
    StrikeMissionRec* m = Create(11, {62, 60});
    ASSERT_NE(m, nullptr);
    m->currentTarget = 60;
    std::string error;
    auto first = ReadBack(Written(*m), &error);
    ASSERT_TRUE(first) << error;
    // The reference bytes are taken from a record that has itself been read, so the comparison
    // further down shows that reading and writing again changes nothing.
    const std::string bytes = Written(*first);
    auto back = ReadBack(bytes, &error);
    ASSERT_TRUE(back) << error;
    auto* strike = dynamic_cast<StrikeMissionRec*>(back.get());
    ASSERT_NE(strike, nullptr);
    EXPECT_EQ(strike->TargetIds(), (std::vector<std::uint16_t>{60, 62}));
    EXPECT_EQ(strike->currentTarget.Get(), 60);
    EXPECT_TRUE(Written(*back) == bytes);
    // A record short by one to six bytes must be refused, not filled up with zeros, because the
    // missing bytes belong to the target data at the end.
    for (std::size_t cut = bytes.size() - 6; cut < bytes.size(); ++cut) EXPECT_FALSE(ReadBack(bytes.substr(0, cut))) << cut;
    std::string bad = bytes;
    // The overwritten pair starts eight bytes from the end, in front of two ids and the current
    // target at two bytes each (2 + 4 + 2 = 8). With 0xFFFF there the reader must give up and name
    // the strike targets in its error.
    bad[bad.size() - 8] = '\xFF';
    bad[bad.size() - 7] = '\xFF';
    EXPECT_FALSE(ReadBack(bad, &error));
    EXPECT_NE(error.find("strike targets"), std::string::npos) << error;

    // A 2.0.9.0 record: the short base layout, then one target id and the current target.
    Session s;
    // ReadBack is given no version, so the old layout is chosen through the current session's file
    // version. It must be set before the record is read.
    s.fileVersion = FormatVersion(2, 0, 9, 0);
    // The session made here is a local, so the earlier one is remembered and made current again
    // before this one goes out of scope.
    Session* before = CurrentSession();
    SetCurrentSession(&s);
    // An old file says "no target" with id 0. That must give an empty list, not a list holding the
    // id 0.
    for (const std::uint16_t one : {std::uint16_t{55}, std::uint16_t{0}}) {
        ByteWriter w;
        w.u16(6);  // kind
        w.u16(5);  // id
        w.u16(11);
        w.u16(0x3);
        w.u16(25);
        w.u8(0);
        for (int i = 0; i < 4; ++i) w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u16(0);
        w.u32(0);
        // The length byte counts the terminator as well: "Old" is three letters and a zero, hence
        // 4 and four bytes.
        w.u8(4);
        w.bytes("Old", 4);
        w.u8(0);
        w.u16(one);
        w.u16(0);
        auto old = ReadBack(w.Data(), &error);
        ASSERT_TRUE(old) << error;
        auto* o = dynamic_cast<StrikeMissionRec*>(old.get());
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->TargetIds(), one ? std::vector<std::uint16_t>{one} : std::vector<std::uint16_t>{});
        // The two records differ only in the target id, so the flag has to be worked out from that
        // id while reading.
        EXPECT_EQ((o->flags & StrikeMissionRec::kSpecifiedTargets) != 0, one != 0);
    }
    SetCurrentSession(before);
}

// The same two changes, a target removed and a new current target, are followed through two
// separate tracks: the replay channel, which can be played in both directions, and the client
// channel, which only goes forward.
TEST_F(StrikeMissionTest, TargetsAndCurrentTargetPlayBothWaysAndReachAClientCopy)
{
    session->state = Session::kStateLoaded;
    side->BindTracker(MemberChangeTracker::kReplayChannel);
    StrikeMissionRec* m = Create(11, {60, 61});
    ASSERT_NE(m, nullptr);
    ByteWriter first;
    // Recording clears what has been noted so far. Without this first pass the frame below would
    // also carry the creation of the mission, and playing it backwards would undo more than the
    // two changes.
    side->Record(first);  // everything new once
    m->targets.Erase(m->targets.Find(60));
    m->currentTarget = 61;
    ByteWriter frame;
    side->Record(frame);
    // Backward comes first because the live mission already stands after the changes. Playing the
    // frame back restores 60 and current target 0; playing it forward then has something to do.
    ByteReader back(frame.Data());
    ASSERT_TRUE(side->PlaybackChecked(back, false)) << back.Error();
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{60, 61}));
    EXPECT_EQ(m->currentTarget.Get(), 0);
    ByteReader forward(frame.Data());
    ASSERT_TRUE(side->PlaybackChecked(forward, true)) << forward.Error();
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{61}));
    EXPECT_EQ(m->currentTarget.Get(), 61);

    // The client delta: the strike's words after the common ones, read whole by a client's copy.
    constexpr MemberChangeTracker::TrackSet kClients = 2;
    // The changes from here on are noted for the client track. The frames above were taken on the
    // replay channel and have no part in what follows.
    side->BindTracker(kClients);
    ByteWriter whole;
    m->WriteClientChanges(whole, kClients);  // everything new once
    m->currentTarget = 62;
    m->targets.Insert(std::make_unique<IDRec>(63));
    ByteWriter delta;
    m->WriteClientChanges(delta, kClients);
    // A word left marked would be sent again with each later delta, so writing must clear the
    // strike's own words along with the common ones.
    EXPECT_FALSE(m->Tracker().IsChanged(kClients)) << "the strike's words are cleared too";
    StrikeMissionRec copy(6, side);
    // The copy is given 61 by hand to match a client that has already received the first, whole
    // message. The delta then has to bring it to 61 and 63.
    copy.targets.Insert(std::make_unique<IDRec>(61));
    copy.BindTracker(kClients);
    ByteReader r(delta.Data());
    copy.ReadClientChanges(r);
    EXPECT_TRUE(r.ok()) << r.Error();
    // Nothing may remain unread: a strike that took fewer words than were written would shift
    // whatever follows it in the same message.
    EXPECT_EQ(r.Left(), 0u);
    EXPECT_EQ(copy.currentTarget.Get(), 62);
    EXPECT_EQ(copy.TargetIds(), (std::vector<std::uint16_t>{61, 63}));
}

// Each round runs the choice twice on the same claimed contact, first with the rule off and then
// with it on, so the rule is the only thing that turns the refusal into a strike.
TEST_F(StrikeMissionTest, AContactAnotherStrikeClaimedIsPassedOverUnlessRedundancyIsOn)
{
    struct Case {
        std::uint16_t code;
        std::uint32_t category;
        std::uint32_t replanDelay;
    };
    const std::uint32_t now = World().GameTime();
    std::uint16_t n = 0;
    for (const Case c : {Case{11, 0x1, 900}, Case{9, 0x4, 60}}) {
        // Units and contacts of the first round stay in the world, so the second round uses new
        // ids: target 60 with member 31, then 61 with 32.
        const std::uint16_t targetId = static_cast<std::uint16_t>(60 + n), memberId = static_cast<std::uint16_t>(31 + n);
        ++n;
        Contact& target = Target(targetId, c.category);
        // The bit is set although this strike has chosen nothing yet, and so it reads as somebody
        // else's claim.
        target.missionTargeted = 0x4;  // another strike's
        StrikeMissionRec* m = Create(c.code, {});
        ASSERT_NE(m, nullptr);
        // An aircraft for the air strike (which takes no ships); boarding always counts as striking.
        auto plane = std::make_unique<testunit::TestUnit>('P', memberId);
        plane->SetLocation(sea);
        Unit& boarder = *World().Units().Insert(std::move(plane));
        Member(*m, boarder, 30);
        // The contact is placed in the engaged list beforehand to show that the refusal also
        // removes it from there, not only that it is not chosen.
        m->engagedTargets = {TargetUnitRec(targetId)};
        EXPECT_FALSE(m->ChooseTarget(*net));
        EXPECT_TRUE(m->engagedTargets.empty()) << "the claimed contact leaves the engaged list";
        EXPECT_EQ(m->currentTarget.Get(), 0);

        GetMissionRules().redundantStrikes = true;
        // The refused attempt emptied the list, so it is filled again to give the second attempt
        // the same start.
        m->engagedTargets = {TargetUnitRec(targetId)};
        EXPECT_TRUE(m->ChooseTarget(*net));
        EXPECT_EQ(m->currentTarget.Get(), targetId);
        EXPECT_NE(m->flags & StrikeMissionRec::kStriking, 0u);
        // The re-plan is asked for after a minute against aircraft, a quarter hour otherwise.
        bool found = false;
        // All queued mission actions are searched, as other events may be waiting too. The first
        // round's re-plan at 900 seconds may still be queued in the second, but it cannot be
        // mistaken for the 60 looked for there.
        for (GameEvent* e = FindNextEvent(nullptr, Code(EventType::MissionAction)); e; e = FindNextEvent(e, Code(EventType::MissionAction)))
            if (e->GetTime() == now + c.replanDelay) found = true;
        EXPECT_TRUE(found) << c.code;
        // A strike in progress ignores the timed re-plan; an idle one asks for it.
        m->flags.ClearBits(~MissionRec::kReplan);
        m->HandleAction(StrikeMissionRec::kActionReplan);
        EXPECT_EQ(m->flags & MissionRec::kReplan, 0u);
        // With kStriking gone the mission is idle, and the same action that was ignored a moment
        // ago now sets the re-plan flag.
        m->flags.ClearBits(~StrikeMissionRec::kStriking);
        m->HandleAction(StrikeMissionRec::kActionReplan);
        EXPECT_NE(m->flags & MissionRec::kReplan, 0u);
        // The next round expects a refusal first, so the rule has to be off again before it
        // starts.
        GetMissionRules().redundantStrikes = false;
    }
}

// The size comes from the mission's property set: one key for ordinary strikes, another once the
// strike option is set. Only the low byte is the size, so 0x105 gives 5, and 0x200, whose low byte
// is 0, gives 1.
TEST_F(StrikeMissionTest, AirGroupSizeByOptionAndCodeWithALowByteOfZeroCountingAsOne)
{
    StrikeMissionRec* m = Create(11, {99});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetAirGroupSize(), 4);
    m->flags.SetBits(MissionRec::kStrikeOption);
    EXPECT_EQ(m->GetAirGroupSize(), 24) << "focused";
    // The option is taken off again, as the focused value would otherwise hide the
    // Mission_AirGroupSize values written below.
    m->flags.ClearBits(~MissionRec::kStrikeOption);
    StrikeMissionRec* sub = Create(12, {99});
    EXPECT_EQ(sub->GetAirGroupSize(), 1) << "the submarine strike's key";
    // The mission gets a set of its own with the default as parent. Keys not set here are still
    // found in the parent, and the shared default stays unchanged for other strikes.
    auto own = AdoptSmart<PropertySet>(new PropertySet);
    own->SetParent(m->parameters);
    own->SetInteger("Mission_AirGroupSize", 0x105);
    m->parameters = own;
    EXPECT_EQ(m->GetAirGroupSize(), 5) << "the low byte";
    own->SetInteger("Mission_AirGroupSize", 0x200);
    EXPECT_EQ(m->GetAirGroupSize(), 1) << "a group of none launched nothing";
}

// When a contact belongs to the same group as the current target, evaluating it adds it to the
// target list and claims it. Group 0 means ungrouped, so two aircraft with group 0 must not be
// taken for companions.
TEST_F(StrikeMissionTest, ThePreStepAdoptsAnAircraftOfTheTargetsGroupOnlyForARealGroup)
{
    Contact& current = Target(60, 0x4);
    Contact& other = Target(61, 0x4);
    StrikeMissionRec* m = Create(9, {60});
    ASSERT_NE(m, nullptr);
    m->currentTarget = 60;
    // Both ungrouped: group 0 on both sides is no shared group.
    m->EvaluateContact(*net, other);
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{60}));
    EXPECT_EQ(other.missionTargeted & 0x4, 0);
    // Both units need the same non-zero group. After that the very call that did nothing before
    // adds 61 and sets the claim bit on its contact.
    FindUnit(60)->SetGroupId(80);
    FindUnit(61)->SetGroupId(80);
    m->EvaluateContact(*net, other);
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{60, 61}));
    EXPECT_NE(other.missionTargeted & 0x4, 0);
    (void)current;
}

// ComputeLaunchPoint returns true when the ship has to move first, closing in from outside the
// ring or backing off from inside the minimum range. It returns false when the ship can fire from
// where it is.
TEST_F(StrikeMissionTest, LaunchPointsAgainstAFixedTarget)
{
    // A land target (soft target, 0x100) and a member ship at three distances from it: beyond the
    // stand-off ring (about 32.7 nm for a 50 nm weapon), inside it beyond the 5 nm minimum, inside that.
    StrikeMissionRec* m = Create(10, {});
    ASSERT_NE(m, nullptr);
    auto owned = std::make_unique<Striker>(31);
    owned->SetLocation(sea);
    owned->navigationFlags = 0xF0000FFF;
    Striker& dd = *static_cast<Striker*>(World().Units().Insert(std::move(owned)));
    Rec& rec = Member(*m, dd, Rec::kTaskAwaiting);
    const std::int32_t standoff = m->GetStandoffRange(dd, 0x100);
    // The ring is 50 nm times 3272, or 163600 range units. NavMath counts 4096 units to the
    // nautical mile, which makes this about four fifths of the weapon's reach.
    ASSERT_EQ(standoff, 50 * 3272);
    struct Case {
        const char* what;
        std::uint16_t id;
        std::int32_t range;
        bool launchPoint;
        bool awayFromTarget;
    };
    for (const Case c : {Case{"outside the ring", 60, standoff + 20 * kNm, true, false}, Case{"inside the ring", 61, 20 * kNm, false, false},
                         Case{"inside the minimum range", 62, 2 * kNm, true, true}}) {
        // The ship never moves during the loop, so the three ranges are measured from one and the
        // same place.
        Contact& land = Target(c.id, 0x100, At(dd.location, c.range, 180 * kDeg));  // away from the land
        LatLonPoint aim;
        std::int32_t level = 0;
        double altitude = 0;
        std::uint32_t time_s = 0;
        EXPECT_EQ(m->ComputeLaunchPoint(aim, land, dd, rec, level, altitude, time_s), c.launchPoint) << c.what;
        if (c.launchPoint) {
            const std::int32_t before = NavMath::RangeFromTo(dd.location, land.location);
            const std::int32_t after = NavMath::RangeFromTo(aim, land.location);
            if (c.awayFromTarget) {
                EXPECT_GT(after, before) << c.what << ": backs away on the reverse bearing";
                // The gain must be at least the smaller of one execution step at half speed (30 /
                // 2 = 15) and 3 nm, less an eighth of a mile for rounding in the position
                // arithmetic.
                EXPECT_GE(after - before, std::min<std::int32_t>(MissionRec::ExecutionStep(static_cast<std::uint16_t>(dd.maxSpeed / 2)),
                                                                 3 * kNm) - kNm / 8)
                    << c.what;
            } else {
                EXPECT_LT(after, before) << c.what;
                EXPECT_GT(time_s, 0u) << c.what;
            }
        } else {
            // Within weapon range the ship stays where it is and counts as striking.
            rec.task = Rec::kTaskAwaiting;
            // A true result with the task still awaiting and no path is the accepted outcome for a
            // ship already in range: it counts for the strike without being given an order to
            // move.
            EXPECT_TRUE(m->StrikeWithMember(land, rec)) << c.what;
            EXPECT_EQ(rec.task.Get(), Rec::kTaskAwaiting);
            EXPECT_EQ(dd.path.First(), nullptr);
        }
    }
}

// Both rounds start from the same eight ready fighters. Against an aircraft the batch is cut to
// the air group size, 4 by default; against a ship all eight are sent.
TEST_F(StrikeMissionTest, ABatchIsTheGroupSizeAgainstAircraftAndTheWholeReferenceAgainstAShip)
{
    struct Case {
        std::uint16_t code;
        std::uint32_t category;
        std::uint16_t loadout;
        std::uint8_t launched;
    };
    std::uint16_t n = 0;
    // A fighter that flies 450 kt up to 15 km at every setting and reaches 1000 nm.
    AnnexPlane* fighter = FindAnnexPlane(annexdata::id::kFighter);
    ASSERT_NE(fighter, nullptr);
    // All sixteen table entries are made equal, so the result does not depend on which altitude or
    // throttle setting the launch code looks up.
    for (int i = 0; i < 16; ++i) {
        fighter->tableAltitude_m[i] = 15000;
        fighter->tableSpeed_kt[i] = 450;
        fighter->tableRange_nm[i] = 1000;
    }
    fighter->range_nm = 1000;
    // The range is raised on each loadout as well as on the aircraft, so the target 60 nm away is
    // within reach whichever of the figures is consulted.
    for (auto& loadout : fighter->loadouts) loadout.range_nm = 1000;
    for (const Case c : {Case{9, 0x4, annexdata::id::kAirToAir, 4}, Case{11, 0x1, annexdata::id::kStrike, 8}}) {
        const std::uint16_t targetId = static_cast<std::uint16_t>(60 + n), hostId = static_cast<std::uint16_t>(50 + n);
        ++n;
        Contact& target = Target(targetId, c.category, At(sea, 60 * kNm, 0));
        // Speed and course count as known only with these flags; the two values below would mean
        // nothing without them.
        target.detectionFlags = Contact::kSpeedKnown | Contact::kCourseKnown;
        target.speed = 20;
        target.course = 180;
        StrikeMissionRec* m = Create(c.code, {});
        ASSERT_NE(m, nullptr);
        auto s = std::make_unique<Ship>(hostId, annexdata::id::kCarrier);
        s->sideId = 2;
        s->SetLocation(sea);
        Ship& cv = *static_cast<Ship*>(World().Units().Insert(std::move(s)));
        auto e = std::make_unique<PlaneRec>(1);
        e->hostId = hostId;
        e->classId = annexdata::id::kFighter;
        e->count = 8;
        e->spaceEach = 2;
        e->loadoutId = c.loadout;
        e->status = PlaneRec::kReadyBits;
        // The entry in the ship's aircraft list names the mission, and the mission's own reference
        // names the ship and the entry number. Both halves are set up before a launch is tried.
        e->missionId = m->Id();
        cv.aircraft.Insert(std::move(e));
        PlaneRecRef* ref = m->AddPlaneRef(hostId, 1, 0);
        ASSERT_NE(ref, nullptr);
        // A loadout with no weapon for this category would make the launch fail for a reason that
        // has nothing to do with batch size, so that is ruled out first.
        ASSERT_NE(ref->GetPlaneRec()->CountAttackWeapons(c.category), 0u) << c.code;
        ASSERT_TRUE(m->LaunchAircraftAt(*ref, target)) << c.code;
        EXPECT_EQ(ref->count.Get(), c.launched) << c.code;
        EXPECT_EQ(ref->launchTask.Get(), 21);
        EXPECT_EQ(ref->launchTarget.Get(), targetId);
        // One event stands for the whole batch, not one for each aircraft.
        EXPECT_EQ(Queued(EventType::LaunchAircraft, hostId).size(), 1u);
    }
}

// Weapons come out of shared pools through the pool pointer, so an assignment shows both in the
// attack's quantity and in the mount's count. The value returned is the longest time to impact
// among the weapons actually assigned.
TEST_F(StrikeMissionTest, TheFirstPassEmptiesEveryNonTorpedoMountAndTorpedoesGoSinglyOnlyWithout)
{
    StrikeMissionRec* m = Create(11, {});
    ASSERT_NE(m, nullptr);
    Ship& dd = AddShip(31, sea);
    Member(*m, dd, Rec::kTaskAwaiting);
    const auto record = [](std::uint32_t type, std::uint32_t time, std::uint16_t damage, VirtualMount& pool) {
        AttackRec a;
        a.attackerId = 31;
        a.targetId = 60;
        a.weaponType = type;
        a.timeToImpact = time;
        a.damageValue = damage;
        // The attack only points at the pool. The mounts declared below must stay alive while the
        // mission works on its attack list.
        a.pool = &pool;
        return a;
    };
    VirtualMount missiles, bombs, torpedoes;
    missiles.count = 4;
    bombs.count = 2;
    torpedoes.count = 5;
    m->attackList = {record(WeaponKind::kMissile, 90, 10, missiles), record(WeaponKind::kBomb, 30, 5, bombs),
                     record(WeaponKind::kTorpedo, 300, 50, torpedoes)};
    TargetUnitRec target(60);
    target.damageCapacity = 1000;
    // The missiles take 90 and the bombs 30, so the answer is 90. The torpedo's 300 does not
    // count, since none was assigned.
    EXPECT_EQ(m->AssignAttacksByWeight(target, nullptr), 90u);
    EXPECT_EQ(m->attackList[0].quantity, 4);
    EXPECT_EQ(m->attackList[1].quantity, 2);
    EXPECT_EQ(m->attackList[2].quantity, 0) << "torpedoes wait while anything else went";
    EXPECT_EQ(missiles.count + bombs.count, 0);
    // Four missiles at 10 and two bombs at 5 make 50 points, far below the capacity of 1000, and
    // still the torpedoes stay behind.
    EXPECT_EQ(target.otherPoints, 50);
    EXPECT_EQ(m->FindUnitRec(31)->task.Get(), Rec::kTaskFiring);

    // Torpedoes alone: one at a time until the target's capacity is met.
    m->attackList = {record(WeaponKind::kTorpedo, 300, 50, torpedoes)};
    TargetUnitRec second(60);
    second.damageCapacity = 120;
    // After two torpedoes the target has 100 points, which is less than 120, so a third goes and
    // brings it to 150. The pool still had all 5 from the first call and is left with 2.
    EXPECT_EQ(m->AssignAttacksByWeight(second, nullptr), 300u);
    EXPECT_EQ(m->attackList[0].quantity, 3);
    EXPECT_EQ(torpedoes.count, 2);
    EXPECT_EQ(second.otherPoints, 150);
}

// CheckTargetProgress is run twice on the same strike, and between the calls only the queued
// launch is taken away. That event alone must therefore decide between waiting and planning again.
TEST_F(StrikeMissionTest, ALaunchStillQueuedKeepsTheStrikeAndWithoutItTheMissionReplans)
{
    Contact& target = Target(60, 0x1);
    target.side = 1;
    target.detectionFlags = Contact::kSideKnown;
    // Side, detection flag and posture are set so that the target still counts as one to be
    // struck, which the assertion on CurrentTargetTask confirms before the real check.
    World().Sides().Find(2)->SetPosture(1, 1);
    StrikeMissionRec* m = Create(11, {});
    ASSERT_NE(m, nullptr);
    auto s = std::make_unique<Ship>(50, annexdata::id::kCarrier);
    s->sideId = 2;
    s->SetLocation(sea);
    Ship& cv = *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    auto e = std::make_unique<PlaneRec>(1);
    e->hostId = 50;
    e->classId = annexdata::id::kFighter;
    e->count = 2;
    e->status = PlaneRec::kReadyBits;
    e->missionId = m->Id();
    cv.aircraft.Insert(std::move(e));
    PlaneRecRef* ref = m->AddPlaneRef(50, 1, 0);
    ASSERT_NE(ref, nullptr);
    // The reference is aimed by hand with the target's category, the task and the target id, as
    // the batch test shows a launch leaving it with task 21.
    ref->SetLaunchTask(0x1, 21, 60);
    m->currentTarget = 60;
    m->flags.SetBits(StrikeMissionRec::kStriking);
    target.missionTargeted = 0x4;
    // kTaskAwaiting from this call would mean the target is finished, and the mission could then
    // plan again for that reason instead of for want of attackers.
    ASSERT_NE(m->CurrentTargetTask(*net), Rec::kTaskAwaiting);
    ScheduleEvent(new LaunchAircraftEvent(50, 1));
    m->CheckTargetProgress(*net);
    EXPECT_EQ(m->flags & MissionRec::kReplan, 0u) << "a launch is pending";
    EXPECT_EQ(ref->launchTask.Get(), 21);
    for (GameEvent* q : Queued(EventType::LaunchAircraft, 50)) CancelAircraftLaunch(static_cast<LaunchAircraftEvent*>(q));
    m->CheckTargetProgress(*net);
    EXPECT_NE(m->flags & MissionRec::kReplan, 0u) << "nobody attacks: choose again";
    EXPECT_EQ(ref->launchTask.Get(), 0);
    // Giving up the target also takes back the claim. If the bit stayed, the contact would be
    // passed over by strikes that do not allow redundancy.
    EXPECT_EQ(target.missionTargeted & 0x4, 0);
}

TEST_F(StrikeMissionTest, ATargetDroppedForWantOfAttackersFreesTheAircraftAimedAtItButNotALaunchStillQueued)
{
    // Aircraft landed during the strike were aimed at its target while not ready; the strike then finds
    // nobody to send and drops the target. Left aimed at it, they would never be launched again.
    Contact& target = Target(60, 0x1);
    StrikeMissionRec* m = Create(11, {});
    ASSERT_NE(m, nullptr);
    auto s = std::make_unique<Ship>(50, annexdata::id::kCarrier);
    s->sideId = 2;
    s->networkId = 8;
    s->SetLocation(sea);
    Ship& cv = *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    net->AddMember(50);
    // Two entries that differ only in their number: one will have a launch event in the queue and
    // the other will not.
    for (const std::uint16_t entry : {1, 2}) {
        auto e = std::make_unique<PlaneRec>(entry);
        e->hostId = 50;
        e->classId = annexdata::id::kFighter;
        e->count = 2;
        e->loadoutId = annexdata::id::kStrike;
        // With no ready bits set neither entry can be sent, and the strike has no other members,
        // so the choice of a target has to fail.
        e->status = 0;  // readying
        e->missionId = m->Id();
        cv.aircraft.Insert(std::move(e));
    }
    m->currentTarget = 60;
    m->flags.SetBits(StrikeMissionRec::kStriking);
    target.missionTargeted = 0x4;
    PlaneRecRef* landed = m->AddPlaneRef(50, 1, 0);
    PlaneRecRef* queued = m->AddPlaneRef(50, 2, 0);
    ASSERT_NE(landed, nullptr);
    ASSERT_NE(queued, nullptr);
    landed->SetLaunchTask(0x1, 2, 60);  // as a reference added during the strike is
    queued->SetLaunchTask(0x1, 21, 60);
    // The event names the ship and entry 2. It is what lets the second reference keep its task
    // while the first one loses it.
    ScheduleEvent(new LaunchAircraftEvent(50, 2));
    // Failing to find attackers does the whole clean-up: the current target and the striking flag
    // go, and references aimed at the target are released unless their launch is still pending.
    EXPECT_FALSE(m->ChooseTarget(*net));
    EXPECT_EQ(m->currentTarget.Get(), 0);
    EXPECT_EQ(m->flags & StrikeMissionRec::kStriking, 0u);
    EXPECT_EQ(landed->launchTask.Get(), 0);
    EXPECT_EQ(landed->launchTarget.Get(), 0);
    EXPECT_EQ(queued->launchTask.Get(), 21) << "its launch is still queued";
    for (GameEvent* q : Queued(EventType::LaunchAircraft, 50)) CancelAircraftLaunch(static_cast<LaunchAircraftEvent*>(q));
}

// Losing the world must not stop the program. The call reports one message and answers as if the
// target were finished, so the strike does not go on with a target it cannot ask about.
TEST_F(StrikeMissionTest, WithoutAWorldTheTargetCountsAsDoneAndTheFaultIsReported)
{
    Target(60, 0x1);
    StrikeMissionRec* m = Create(11, {60});
    ASSERT_NE(m, nullptr);
    m->currentTarget = 60;
    ASSERT_NE(m->CurrentTargetTask(*net), Rec::kTaskAwaiting) << "with a world: still to be struck";
    std::vector<std::string> reports;
    // The listener writes into a local vector and is therefore removed again before the test ends.
    SetGameMessageListener([&](const std::string& text) { reports.push_back(text); });
    Session* s = CurrentSession();
    // The session is absent for this single call only. It is put back before the checks, so that
    // neither they nor the tear-down run without a world.
    SetCurrentSession(nullptr);
    const std::uint16_t task = m->CurrentTargetTask(*net);
    SetCurrentSession(s);
    SetGameMessageListener(nullptr);
    EXPECT_EQ(task, Rec::kTaskAwaiting) << "no side to ask: done, and the program goes on";
    // The size is asserted, not just expected, because the next line reads the first element.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("no world"), std::string::npos) << reports[0];
}

// Id 61 was never created, so the first refresh drops it and makes the remaining 60 the current
// target. Once 60 is gone too the list is empty, and a strike with specified targets then ends
// itself.
TEST_F(StrikeMissionTest, SpecifiedTargetsLeaveWhenGoneAndTheEmptyStrikeDisbands)
{
    Target(60, 0x1);
    StrikeMissionRec* m = Create(11, {60, 61});
    ASSERT_NE(m, nullptr);
    m->RefreshTargets(net);
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{60})) << "61 has neither contact nor unit";
    EXPECT_EQ(m->currentTarget.Get(), 60);
    EXPECT_EQ(m->flags & MissionRec::kEnded, 0u);
    // Both the unit and its contact are removed, the same state 61 was in from the start. The
    // mission must notice this by looking the id up, not by keeping a pointer.
    World().Units().Erase(FindUnit(60));
    net->Contacts().Erase(net->FindContact(60));
    m->RefreshTargets(net);
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

// The table samples the default set instead of listing it whole. Keys with brackets pick a value
// by action and target type, so a misspelt name would show up here as a missing key.
TEST_F(StrikeMissionTest, TheDefaultSetHoldsTheStrikeValues)
{
    SmartPointer<PropertySet> set;
    ASSERT_TRUE(GetPropertySet("MissionDefault_Strike", set));
    struct Case {
        const char* key;
        std::int32_t value;
    };
    for (const Case k : {Case{"ReengageTime[Ignore][Aircraft]", 60}, Case{"ReengageTime[Drop][Mine]", 0},
                         Case{"ReengageTime[Engage][Radar]", 120}, Case{"ReengageTime[Investigate][Runway]", 900},
                         Case{"ReengageTime[Evade][Air-to-Air Missile]", 1}, Case{"Mission_AirGroupSize", 4},
                         Case{"Mission_AirGroupSizeFocused", 24}, Case{"MissionStrike_ActiveGetInfoReengageTime", 45},
                         Case{"MissionTargetPriority_TypeMatch", 70}, Case{"MissionTargetPriority_TypeHelo", 50},
                         Case{"StandardThrottle[Sub]", 1}, Case{"DefaultSonarIntermittanceStandbyVariance", 120}}) {
        // The value starts at -1, which no row expects, so a key that is not found cannot pass by
        // leaving an earlier number in place.
        std::int32_t v = -1;
        EXPECT_TRUE(set->GetInteger(k.key, v)) << k.key;
        EXPECT_EQ(v, k.value) << k.key;
    }
    double altitude = 0;
    EXPECT_TRUE(set->GetReal("StandardAltitude[Sub][Sub]", altitude));
    EXPECT_DOUBLE_EQ(altitude, -500.0);
    // Only the presence of this key is checked; its value is not tied down here.
    EXPECT_TRUE(set->HasProperty("Mission_AttackWait"));
}

}  // namespace

// Although this stands after the closing brace, the fixture and the aliases of the unnamed
// namespace are still visible, because its names can be used in the enclosing scope of the same
// file.
TEST_F(StrikeMissionTest, TheAttackCycleCommitsEveryWeaponAtTheCurrentTargetAndNoneAtAnother)
{
    StrikeMissionRec* m = Create(11, {});
    ASSERT_NE(m, nullptr);
    Ship& dd = AddShip(31, sea);
    Member(*m, dd, Rec::kTaskAwaiting);
    Target(60, 0x1);
    Target(61, 0x1);
    m->currentTarget = 60;
    m->currentNetwork = 8;
    // As planned: the weapons each mount has ready, one mount at each ship.
    const auto planned = [](std::uint16_t target, std::uint16_t mount, std::uint8_t ready) {
        AttackRec a;
        a.attackerId = 31;
        a.targetId = target;
        a.mountId = mount;
        a.weaponId = 7;
        a.weaponType = WeaponKind::kBomb;
        // On entry the quantity is what the mount has ready; after the allocation it is what has
        // been committed. The pool is left unset, since AllocateAttacks has to provide it.
        a.quantity = ready;
        a.timeToImpact = 30;
        a.damageValue = 5;
        return a;
    };
    // The attack on the other ship is put first in both lists, so an allocation that simply went
    // by order would be caught. The current target is the second entry.
    m->attackList = {planned(61, 1, 3), planned(60, 2, 6)};
    m->candidateTargets = {TargetUnitRec(61), TargetUnitRec(60)};
    m->candidateTargets[1].damageCapacity = 1000;
    ASSERT_TRUE(m->AllocateAttacks());
    ASSERT_EQ(m->attackList.size(), 2u);
    EXPECT_EQ(m->attackList[1].quantity, 6) << "all the mount holds";
    ASSERT_NE(m->attackList[1].pool, nullptr);
    EXPECT_EQ(m->attackList[1].pool->count, 0);
    // The three bombs ready for ship 61 are not just left alone: their quantity is brought down to
    // 0, so that nothing is fired at a ship that is not the current target.
    EXPECT_EQ(m->attackList[0].quantity, 0) << "the other ship waits";
    // Six bombs at 5 points each make 30, booked on the candidate entry of ship 60.
    EXPECT_EQ(m->candidateTargets[1].otherPoints, 30);
    EXPECT_EQ(m->FindUnitRec(31)->task.Get(), Rec::kTaskFiring);
}

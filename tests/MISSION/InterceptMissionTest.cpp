// Intercept missions: the record and target list, creation against the shown network, acceptance,
// the end of the mission, the hand-back of references, and the kind's default parameter set.
#include <gtest/gtest.h>

#include "Arena/ScenarioHeader.h"

#include <memory>
#include <string>
#include <vector>

#include "Arena/Components/Weapon.h"
#include "MISSION/AirFacility.h"
#include "Math/NavMath.h"
#include "navigation/PathOrderEvents.h"
#include "navigation/PathPoint.h"
#include "MISSION/InterceptMission.h"
#include "MISSION/MissionSettings.h"
#include "MISSION/OperationsManager.h"
#include "MISSION/PlaneRecRef.h"
#include "common/PropertySetManager.h"
#include "scenario/Side.h"
#include "support/MissionTestData.h"
#include "support/TestUnit.h"
#include "sensors/Contact.h"
#include "sensors/Network.h"
#include "../Arena/Formation/FormationFixture.h"

namespace {
using missiondata::ReadBack;
using missiondata::Written;

// SetUp adds network 8 and makes it the shown one, because intercept creation checks target ids
// against the contacts there. Target supplies a ship and its contact, and each test then creates a
// mission of side 2 directly or through the side's operations and calls its steps by hand.
class InterceptMissionTest : public formtest::FormationFixture {
protected:
    void SetUp() override
    {
        FormationFixture::SetUp();
        InitMissionParameterDefaults();
        side = FindSide(2);
        ASSERT_NE(side, nullptr);
        // The network has to be in the world before its id is made current. The world owns it, and
        // net is only a view of it.
        World().Networks().Insert(std::make_unique<Network>(8));
        World().SetCurrentNetworkId(8);
        net = FindNetwork(8);
    }
    /// An enemy ship and its contact of the category in the shown network.
    Contact& Target(std::uint16_t id, std::uint32_t category)
    {
        // The id is also the distance in nautical miles: ship 60 lies 60 nm from sea on bearing 0,
        // so targets with different ids never share a place.
        Ship& s = AddShip(id, At(sea, id * formtest::kNm, 0));
        auto c = std::make_unique<Contact>(s, 0);
        c->category = category;
        c->name = "Bandit";
        // The number follows the name in mission descriptions, which is why contact 60 reads
        // "Bandit60".
        c->contactNumber = id;
        return *net->Contacts().Insert(std::move(c));
    }
    Side* side = nullptr;
    Network* net = nullptr;
};

TEST_F(InterceptMissionTest, CreationKeepsEveryIdButOnlyShownNonTorpedoContactsCount)
{
    Target(60, 0x4);
    Target(61, 0x800);  // a torpedo
    std::vector<std::uint16_t> given{60, 61, 99};
    // The constructor gets the list by pointer and edits it. 61 is dropped as a torpedo and 99
    // because it has no contact, leaving 60, while the mission copies all three ids for itself.
    InterceptMissionRec m("Intercept", &given, side);
    EXPECT_EQ(m.kind, 7);
    EXPECT_EQ(m.createCode, 8);
    EXPECT_EQ(m.flags.Get(), 0x80002402u);
    EXPECT_EQ(m.GetClaimBit(), 1u);
    EXPECT_EQ(m.parameters->GetName(), "MissionDefault_Intercept");
    EXPECT_EQ(m.TargetIds(), (std::vector<std::uint16_t>{60, 61, 99})) << "the mission's own list keeps them all";
    EXPECT_EQ(given, (std::vector<std::uint16_t>{60})) << "the caller's list is cleaned";
    // Only the contact that counts adds its category, so the torpedo's 0x800 is absent.
    EXPECT_EQ(m.targetTypes, 0x4u);
    // Against air targets no ship, base or land unit joins; anything else does.
    Ship& dd = AddShip(31, sea);
    EXPECT_FALSE(m.AcceptsUnit(31));
    EXPECT_TRUE(m.AcceptsUnit(500)) << "a unit that does not exist";
    // With the type changed from 0x4 to 0x1 the same ship is accepted, so the refusal comes from
    // the target types and not from the ship.
    m.targetTypes = 0x1;
    EXPECT_TRUE(m.AcceptsUnit(dd.GetId()));
    m.BuildDescription();
    // The text is built from the mission's own list, so the torpedo 61 is named too. 99 is left
    // out, having no contact to give a name.
    EXPECT_EQ(m.description.value_or(""), "Intercept: Bandit60, Bandit61");
}

TEST_F(InterceptMissionTest, TheRecordKeepsTheTargetsAndABadCountFailsWithAReason)
{
    Target(60, 0x4);
    // 62 has neither ship nor contact and stands first. It must survive saving all the same, and
    // the ids read back in ascending order.
    std::vector<std::uint16_t> given{62, 60};
    InterceptMissionRec m("Intercept", &given, side);
    std::string error;
    auto first = ReadBack(Written(m), &error);
    ASSERT_TRUE(first) << error;
    const std::string bytes = Written(*first);
    auto back = ReadBack(bytes, &error);
    ASSERT_TRUE(back) << error;
    auto* intercept = dynamic_cast<InterceptMissionRec*>(back.get());
    ASSERT_NE(intercept, nullptr);
    EXPECT_EQ(intercept->TargetIds(), (std::vector<std::uint16_t>{60, 62}));
    EXPECT_TRUE(Written(*back) == bytes);
    // The last four bytes are the two 16-bit target ids, so each cut from four bytes to one leaves
    // the list incomplete.
    for (std::size_t cut = bytes.size() - 4; cut < bytes.size(); ++cut) EXPECT_FALSE(ReadBack(bytes.substr(0, cut))) << cut;
    // A count of 0xFFFF with two ids behind it: refused with the list's name.
    std::string bad = bytes;
    // The count sits just before the four bytes of ids, at six and five from the end. Both of its
    // bytes become 0xFF, so the value is 0xFFFF in either byte order.
    bad[bad.size() - 6] = '\xFF';
    bad[bad.size() - 5] = '\xFF';
    EXPECT_FALSE(ReadBack(bad, &error));
    EXPECT_NE(error.find("intercept targets"), std::string::npos) << error;
}

TEST_F(InterceptMissionTest, WithoutMembersOrTargetsTheMissionEnds)
{
    Target(60, 0x1);
    const std::uint16_t id = side->operations.CreateInterceptMission({60});
    auto* m = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(id));
    ASSERT_NE(m, nullptr);
    // A mission with a target but no member exists and can be found, but does not count as valid.
    // One member is enough to change that.
    EXPECT_FALSE(m->IsValid()) << "no members yet";
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, id));
    EXPECT_TRUE(m->IsValid());
    m->RefreshTargets(net);
    EXPECT_EQ(m->flags & MissionRec::kEnded, 0u) << "its target is still there";
    // The ship and its contact are both removed, so neither the world nor the network still knows
    // the target when the list is refreshed.
    World().Units().Erase(FindUnit(60));
    net->Contacts().Erase(net->FindContact(60));
    m->RefreshTargets(net);
    // The refresh removes the id first and ends the mission because the list is then empty,
    // although ship 31 is still a member.
    EXPECT_TRUE(m->TargetIds().empty());
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

TEST_F(InterceptMissionTest, AnInterceptReadWithoutMembersEndsAtItsSidesNextPass)
{
    Target(60, 0x1);
    const std::uint16_t id = side->operations.CreateInterceptMission({60});
    ASSERT_NE(side->operations.FindMission(id), nullptr);
    // The side's own ship, in no mission: the side's missions are passed over.
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, OperationsManager::kNoMission));
    // As an older save holds it: no member record, no aircraft.
    RegisterVesselClasses();
    session->fileVersion = ScenarioHeader::GameFormatVersion();
    // Loading replaces the world, so pointers and references taken before this line must not be
    // used again. The side is looked up anew for that reason.
    Restart(Save(*session));
    side = FindSide(2);
    ASSERT_NE(side->operations.FindMission(id), nullptr) << "read back as it was";
    // Nothing is called on the mission directly. The clock runs on by 120 so that the side's
    // regular pass finds the mission without members and removes it.
    RunUntil(World().GameTime() + 120);
    MissionRec* left = side->operations.FindMission(id);
    // The mission must be deleted, not merely flagged as ended. The message reads the record only
    // when one was found.
    EXPECT_EQ(left, nullptr) << "ended and deleted; flags " << (left ? left->flags.Get() : 0) << " members " << (left ? left->units.Count() : 0);
    RegisterUnitClass('S', {});
    RegisterUnitClass('U', {});
}

TEST_F(InterceptMissionTest, AnInterceptOrderThatGetsNoMemberLeavesNoMission)
{
    Target(60, 0x4);
    // A unit of another side never joins: no mission is kept.
    Ship& foreign = AddShip(32, sea);
    foreign.sideId = 1;
    // The ids are compared as a whole list, which would also show a mission that was made for the
    // order and then left behind.
    const std::vector<std::uint16_t> before = side->operations.MissionIds();
    // Ship 32 is refused for its side, which leaves the order without any member. It returns 0,
    // the same value as for no mission.
    EXPECT_EQ(side->operations.CreateAirStrike({60}, {32}), 0);
    EXPECT_EQ(side->operations.MissionIds(), before);
    // The one-list creation keeps the mission for the units to come; finishing it without any ends it.
    const std::uint16_t bare = side->operations.CreateInterceptMission({60});
    ASSERT_NE(side->operations.FindMission(bare), nullptr);
    // Finishing is the step that demands a member: it deletes the empty mission and returns 0.
    // Between the two calls the caller may still add units.
    EXPECT_EQ(side->operations.FinishInterceptMission(bare), 0);
    EXPECT_EQ(side->operations.FindMission(bare), nullptr);
    EXPECT_EQ(side->operations.FinishInterceptMission(OperationsManager::kNoMission), 0) << "never a standing mission";
    EXPECT_NE(side->operations.FindMission(OperationsManager::kNoMission), nullptr);

    // With a plane of the side it is kept and described.
    auto plane = std::make_unique<testunit::TestUnit>('P', 40);
    plane->sideId = 2;
    plane->SetLocation(sea);
    World().Units().Insert(std::move(plane));
    // The same foreign ship is listed again beside plane 40. It is passed over without spoiling
    // the order, so the mission has one member.
    const std::uint16_t id = side->operations.CreateAirStrike({60}, {32, 40});
    auto* m = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(id));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(side->operations.MissionOf(40), id);
    EXPECT_EQ(m->units.Count(), 1u);
    EXPECT_EQ(m->description.value_or(""), "Intercept: Bandit60");
}

TEST_F(InterceptMissionTest, ReferencesAreHandedBackOnceAndAGoneHostStillLeaves)
{
    Target(60, 0x1);
    const std::uint16_t id = side->operations.CreateInterceptMission({60});
    MissionRec* m = side->operations.FindMission(id);
    ASSERT_NE(m, nullptr);
    auto s = std::make_unique<Ship>(50, annexdata::id::kCarrier);
    s->sideId = 2;
    Ship& cv = *static_cast<Ship*>(World().Units().Insert(std::move(s)));
    auto e = std::make_unique<PlaneRec>(1);
    e->hostId = 50;
    e->classId = annexdata::id::kFighter;
    e->count = 2;
    e->missionId = id;
    PlaneRec& entry = *cv.aircraft.Insert(std::move(e));
    m->AddPlaneRef(50, 1, 0);
    // This reference is put in by hand, since no unit 77 exists here to hold an entry for it. The
    // 9 is the reference's own id, apart from its host and entry ids.
    auto gone = std::make_unique<PlaneRecRef>(9);  // its host is gone
    gone->hostId = 77;
    gone->entryId = 3;
    gone->count = 1;
    gone->missionId = id;
    m->aircraft.Insert(std::move(gone));
    ASSERT_EQ(m->aircraft.Count(), 2u);
    // One call empties the list. The entry on carrier 50 goes back to NoMission together with a
    // reference to it, and the reference to host 77 is simply removed.
    m->LaunchAircraft();
    EXPECT_EQ(m->aircraft.Count(), 0u);
    EXPECT_EQ(entry.missionId.Get(), OperationsManager::kNoMission);
    MissionRec* none = side->operations.FindMission(OperationsManager::kNoMission);
    ASSERT_NE(none, nullptr);
    EXPECT_NE(none->FindPlaneRef(50, 1), nullptr);
    // Once per hold.
    m->AddPlaneRef(50, 1, 0);
    // The first call left its hold set and nobody cleared it, so the reference added again stays
    // in the mission.
    m->LaunchAircraft();
    EXPECT_EQ(m->aircraft.Count(), 1u);
}

TEST_F(InterceptMissionTest, TheDefaultSetSetsItsOwnValuesAndInheritsTheRest)
{
    SmartPointer<PropertySet> set;
    ASSERT_TRUE(GetPropertySet("MissionDefault_Intercept", set));
    struct Case {
        const char* key;
        std::int32_t value;
    };
    for (const Case k : {Case{"ReengageTime[Ignore][Aircraft]", 60}, Case{"ReengageTime[Engage][Aircraft]", 5},
                         Case{"ReengageTime[Shadow][Torpedo]", 120}, Case{"ReengageTime[Evade][Air-to-Air Missile]", 1},
                         Case{"ReengageTime[Investigate][Surface Vessel]", 45}, Case{"ReengageTime[Investigate][Missile]", 1},
                         Case{"ReengageTime[Engage][Mine]", 15}, Case{"MissionTargetPriority_TypeMatch", 10},
                         Case{"MissionTargetPriority[Torpedo]", 90}, Case{"MissionTargetPriority[Aircraft]", 80},
                         Case{"DefaultRadarIntermittanceStandbyDuration", 1800}, Case{"DefaultECMIntermittanceStandbyVariance", 60},
                         Case{"StandardAltitudeMode[Sub][Air]", 1}, Case{"StandardThrottle[Surface]", 0},
                         Case{"StandardThrottle[Sub]", 0},
                         // Inherited from the standard set.
                         Case{"MissionTargetPriority_TargetMatch", 100}, Case{"MissionTargetConcern", 0x3FFF},
                         Case{"MissionTargetPriority[Surface Vessel]", 10}}) {
        // The start value is -1 because 0 is an expected value here, for both throttle keys. A
        // missing key would otherwise look right.
        std::int32_t v = -1;
        EXPECT_TRUE(set->GetInteger(k.key, v)) << k.key;
        EXPECT_EQ(v, k.value) << k.key;
    }
    for (const char* target : {"None", "Surface", "Sub", "Air"}) {
        double altitude = 0;
        EXPECT_TRUE(set->GetReal(std::string("StandardAltitude[Air][") + target + "]", altitude)) << target;
        EXPECT_DOUBLE_EQ(altitude, 2001.0) << target;
    }
    // Only the presence of these two keys is checked, so their values may change without failing
    // the test.
    EXPECT_TRUE(set->HasProperty("Mission_AttackWait"));
    EXPECT_TRUE(set->HasProperty("Mission_TrackUnengageableTarget"));
}

}  // namespace

namespace {

TEST_F(InterceptMissionTest, AListedHostileItMayNotEngageIsFiledAsEngagedAndAFriendlyOneLeaves)
{
    Contact& hostile = Target(60, 0x1);
    Contact& friendly = Target(61, 0x1);
    Contact& unknown = Target(62, 0x1);
    hostile.markedHostile = 1;
    hostile.side = 1;
    friendly.side = 2;
    // Side 2 is the mission's own side, and the flag makes that side known. Without the flag, as
    // on contact 62, the side does not count.
    friendly.detectionFlags = Contact::kSideKnown;
    unknown.detectionFlags = 0;
    unknown.markedHostile = 0;
    std::vector<std::uint16_t> given{60, 61, 62};
    const std::uint16_t id = side->operations.CreateInterceptMission(given);
    auto* m = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(id));
    ASSERT_NE(m, nullptr);
    side->playerFlag = 1;  // a computer side is always weapons free
    m->SetWeaponsFree(false);
    Ship& dd = AddShip(31, sea);
    dd.sideId = 2;
    ASSERT_TRUE(side->operations.AssignUnitToMission(31, id));
    EXPECT_EQ(m->ClassifyContact(hostile, *net), MissionRec::kInvestigate) << "weapons tight: investigated";
    EXPECT_EQ(m->ClassifyContact(unknown, *net), MissionRec::kInvestigate) << "side not known";
    // With weapons tight the listed hostile contact skips the candidates and goes straight to the
    // engaged targets, so it stays on file without being planned for attack.
    m->EvaluateContact(*net, hostile);
    ASSERT_EQ(m->engagedTargets.size(), 1u);
    EXPECT_EQ(m->engagedTargets[0].targetId, 60);
    EXPECT_TRUE(m->candidateTargets.empty());
    std::int32_t match = 0;
    // The expected priority is read from the mission's own parameters, so the check follows the
    // set instead of a fixed number.
    ASSERT_TRUE(m->parameters->GetInteger("MissionTargetPriority_TargetMatch", match));
    EXPECT_EQ(m->engagedTargets[0].priority, match) << "a listed target's priority";
    // The own side's contact leaves the list at its evaluation.
    m->EvaluateContact(*net, friendly);
    // Evaluating a contact can change the target list: 61 is removed as soon as it is seen to
    // belong to side 2. 62, whose side is unknown, stays.
    EXPECT_EQ(m->TargetIds(), (std::vector<std::uint16_t>{60, 62}));
    // When the others are gone too, the next refresh ends the mission.
    for (const std::uint16_t gone : {60, 62}) {
        World().Units().Erase(FindUnit(gone));
        net->Contacts().Erase(net->FindContact(gone));
    }
    m->RefreshTargets(net);
    EXPECT_NE(m->flags & MissionRec::kEnded, 0u);
}

}  // namespace

namespace {

TEST_F(InterceptMissionTest, FreeMembersGoByThreatAndALoneUnreachableOneIsSentHome)
{
    World().Sides().Find(2)->SetPosture(1, 1);
    Contact& target = Target(60, 0x1);
    target.side = 1;
    target.detectionFlags = Contact::kSideKnown;
    const std::uint16_t id = side->operations.CreateInterceptMission({60});
    auto* m = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(id));
    ASSERT_NE(m, nullptr);
    // Units 31 and 32 stand 2 and 4 nm from sea, as (31 - 30) * 2 = 2 and (32 - 30) * 2 = 4.
    for (std::uint16_t unit = 31; unit <= 32; ++unit) {
        Ship& dd = AddShip(unit, At(sea, (unit - 30) * 2 * formtest::kNm, 90 * formtest::kDeg));
        dd.sideId = 2;
        dd.networkId = 8;
        net->AddMember(unit);
        // The unit enters NoMission before the intercept, so that NoMission is where it returns
        // when it is released.
        side->operations.AssignUnit(unit, OperationsManager::kNoMission);
        ASSERT_TRUE(side->operations.AssignUnitToMission(unit, id));
        // Joining already steps the unit and may leave it with another task, so the waiting state
        // is set afterwards.
        m->FindUnitRec(unit)->task = MissionUnitRec::kTaskAwaiting;
    }
    // The threat below is taken from the destroyer's real weapon count, so one ship is exactly
    // enough. With a count of 0 the threat would be 0 and prove nothing.
    const std::uint16_t each = FindUnit(31)->CountWeapons(0x1);
    ASSERT_GT(each, 0);
    // A mean threat one destroyer's weapons meet.
    target.threatAir = target.threatSurface = target.threatSubsurface = each;
    m->freeUnits = {31, 32};
    // The return value is the weapon strength that was sent. All three threats equal that count,
    // so their mean does too, and the second destroyer can stay free.
    EXPECT_EQ(m->AssignInterceptor(target), each);
    EXPECT_EQ(m->freeUnits.size(), 1u) << "the chosen member leaves the free units";
    // Either destroyer may be picked. Task 17 marks the one that was sent, and the rest of the
    // test follows that choice.
    const std::uint16_t sent = m->FindUnitRec(31)->task == 17 ? 31 : 32;
    EXPECT_EQ(m->FindUnitRec(sent)->taskTarget.Get(), 60);
    // The bit is the mission's claim bit, 1, now set on the contact itself.
    EXPECT_NE(target.missionTargeted & 0x1, 0) << "the intercept's claim";
    // The destroyer left over must not stay on the list, since the second part is about unit 33
    // alone.
    m->freeUnits.clear();

    // A member without weapons against the lone target: tried once, told, and handed to NoMission.
    auto bare = std::make_unique<testunit::TestUnit>('S', 33);
    bare->sideId = 2;
    bare->networkId = 8;
    bare->name = "Tug";
    bare->SetLocation(sea);
    World().Units().Insert(std::move(bare));
    net->AddMember(33);
    side->operations.AssignUnit(33, OperationsManager::kNoMission);
    ASSERT_TRUE(side->operations.AssignUnitToMission(33, id));
    m->FindUnitRec(33)->task = MissionUnitRec::kTaskAwaiting;
    const std::uint16_t other = sent == 31 ? 32 : 31;
    m->FindUnitRec(other)->task = 6;  // busy
    // The target is placed among the engaged ones directly, without an evaluation, and it is the
    // only one the unarmed member could be given.
    m->engagedTargets = {TargetUnitRec(60)};
    // One pass is enough: unit 33 finds no way to engage, is returned to NoMission, and its record
    // leaves the mission at once.
    m->UpdateNetworkTasks(*net);
    EXPECT_EQ(side->operations.MissionOf(33), OperationsManager::kNoMission);
    EXPECT_EQ(m->FindUnitRec(33), nullptr);
}

}  // namespace

namespace {

/// A unit of any letter that keeps the attack role it was given.
class RoleUnit : public testunit::TestUnit {
public:
    using TestUnit::TestUnit;
    void SetAttackRole(std::uint32_t r) override { role = r; }
    std::uint32_t role = 0;
};

// Adds one mission against ship 60 and a way to place members in any state, so that a single
// transition can be tested without playing the steps before it. All members share the one target
// contact.
class InterceptMemberTest : public InterceptMissionTest {
protected:
    void SetUp() override
    {
        InterceptMissionTest::SetUp();
        target = &Target(60, 0x1);
        // Creation returns only an id, so the record is looked up and cast. A failed creation
        // shows as null in the check that follows.
        mission = dynamic_cast<InterceptMissionRec*>(side->operations.FindMission(side->operations.CreateInterceptMission({60})));
        ASSERT_NE(mission, nullptr);
    }
    /// A member of the mission in the task; `armed` makes it a destroyer, else a bare unit of the letter.
    MissionUnitRec& Member(std::uint16_t id, char letter, bool armed, std::uint16_t task)
    {
        Unit* u = nullptr;
        // An armed member is always a ship 2 nm from sea, whatever letter is passed. An unarmed
        // one takes the letter and stands at sea itself.
        if (armed) {
            u = &AddShip(id, At(sea, 2 * formtest::kNm, 90 * formtest::kDeg));
        } else {
            auto bare = std::make_unique<RoleUnit>(letter, id);
            bare->SetLocation(sea);
            u = World().Units().Insert(std::move(bare));
        }
        u->sideId = 2;
        u->networkId = 8;
        net->AddMember(id);
        // As above, passing through NoMission first makes it the unit's home, which the release
        // test relies on.
        side->operations.AssignUnit(id, OperationsManager::kNoMission);
        EXPECT_TRUE(side->operations.AssignUnitToMission(id, mission->Id()));
        MissionUnitRec& rec = *mission->FindUnitRec(id);
        // These fields are written after joining, because the first step on joining could
        // otherwise replace them. The reference is good only while the mission keeps the record.
        rec.task = task;
        rec.taskTarget = 60;
        rec.taskData = 0x1;
        return rec;
    }
    Contact* target = nullptr;
    InterceptMissionRec* mission = nullptr;
};

TEST_F(InterceptMemberTest, AnAssignedAttackMovesTheMemberToFiringOrAwaitingTheOutcome)
{
    struct Case {
        char letter;
        std::uint16_t task;
        bool airLaunch;
        std::uint16_t want;
    };
    std::uint16_t id = 70;
    // The outcome depends on the letter, the task and the launch together. Tasks 0 and 1 become 6.
    // Task 2 becomes 11, except for a plane making an air launch, which stays at 2. Task 17 is not
    // touched at all.
    for (const Case k : {Case{'S', 1, false, 6}, Case{'P', 0, true, 6}, Case{'P', 2, true, 2}, Case{'S', 2, true, 11},
                         Case{'P', 2, false, 11}, Case{'S', 17, false, 17}}) {
        MissionUnitRec& rec = Member(++id, k.letter, false, k.task);
        // The flag is set beforehand so that its clearing can be seen.
        rec.flags = MissionUnitRec::kEmissionsApplied;
        mission->OnAttackAssigned(id, true, target, k.airLaunch);
        EXPECT_EQ(rec.task.Get(), k.want) << k.letter << " task " << k.task << " air launch " << k.airLaunch;
        // This covers the plane that stays at task 2 as well: its task is unchanged, but its
        // emission plan still has to be applied again.
        if (k.want != 17) {
            EXPECT_EQ(rec.flags & MissionUnitRec::kEmissionsApplied, 0) << "the emission plan is applied again";
        }
        if (k.want == 6) {
            EXPECT_EQ(rec.taskTarget.Get(), 60);
        }
    }
    mission->OnAttackAssigned(500, true, target, false);  // no such member: nothing
}

TEST_F(InterceptMemberTest, AReleasedMemberWaitsForItsWeaponsThenClosesAgainOrIsFree)
{
    struct Case {
        std::uint16_t task;
        bool armed, pending, contactEngaged;
        std::uint16_t want;
    };
    std::uint16_t id = 70;
    // Without pending weapons an armed member goes from 6 to 1 and from 11 to 2. A pending attack
    // holds 11, and an engaged contact holds 6. An unarmed member goes to 1 even with an attack
    // pending, and task 2 is left as it is.
    for (const Case k : {Case{6, true, false, false, 1}, Case{11, true, false, false, 2}, Case{11, true, true, false, 11},
                         Case{6, true, false, true, 6}, Case{11, false, true, false, 1}, Case{2, true, false, false, 2}}) {
        MissionUnitRec& rec = Member(++id, 'S', k.armed, k.task);
        Unit& u = *FindUnit(id);
        // The pending attack is aimed at 60, the member's own target.
        if (k.pending) u.pendingAttacks.Insert(std::make_unique<PendingAttack>(60));
        // The contact is shared by all cases, so the field is written each time, to 0 as well, or
        // one case would carry over into the next.
        target->engaged = k.contactEngaged ? 1 : 0;
        mission->OnUnitReleased(rec);
        EXPECT_EQ(rec.task.Get(), k.want) << "task " << k.task << " armed " << k.armed << " pending " << k.pending << " engaged "
                                          << k.contactEngaged;
    }
}

TEST_F(InterceptMemberTest, TheAircraftRoleFollowsTheTargetCategory)
{
    // Neither unit joins the mission, because the role depends only on the unit's kind and the
    // category passed in.
    auto& plane = static_cast<RoleUnit&>(*World().Units().Insert(std::make_unique<RoleUnit>('P', 80)));
    auto& ship = static_cast<RoleUnit&>(*World().Units().Insert(std::make_unique<RoleUnit>('S', 81)));
    struct Case {
        std::uint32_t category, role;
    };
    // Categories are bits and may be combined. Adding 0x10 to 0x1 still gives role 1, but 0x1 and
    // 0x4 together, 0x5, give 16 rather than the role of either.
    for (const Case k : {Case{0x1, 1}, Case{0x11, 1}, Case{0x2, 34}, Case{0x4, 0x20000008}, Case{0x8, 16}, Case{0x2000, 16},
                         Case{0x5, 16}, Case{0x20, 4}, Case{0x0, 0x40000000}}) {
        // 7 is no expected role, so it shows both that the plane's role was written and that the
        // ship's was not.
        plane.role = ship.role = 7;
        mission->SetAircraftTargetRole(plane, k.category);
        mission->SetAircraftTargetRole(ship, k.category);
        EXPECT_EQ(plane.role, k.role) << std::hex << k.category;
        EXPECT_EQ(ship.role, 7u) << "only aircraft take a role";
    }
}

TEST_F(InterceptMemberTest, ReleasedMembersGoHomeAPlaneLandsAndAGoneOneIsDropped)
{
    Member(71, 'S', true, 1);            // home: NoMission
    MissionUnitRec& gone = Member(72, 'S', true, 1);
    gone.homeMission = 40;               // a home mission, but the unit is gone
    World().Units().Erase(FindUnit(72));
    // A plane whose home is another mission lands at its host and returns to that mission.
    const std::uint16_t home = side->operations.CreateInterceptMission({60});
    ASSERT_NE(home, 0);
    // The plane starts in task 17, on its way to the target, so the release has to take it out of
    // a running task.
    MissionUnitRec& flyer = Member(73, 'P', false, 17);
    flyer.homeMission = home;
    // The host is ship 71, which is released in the same call. The landing must be ordered
    // although the host leaves the mission too.
    static_cast<RoleUnit*>(FindUnit(73))->homeUnitId = 71;
    // Releasing removes records, so references such as gone and flyer must not be read after it.
    // The checks below look everything up again by id.
    mission->ReleaseUnits();
    EXPECT_EQ(side->operations.MissionOf(73), home);
    EXPECT_EQ(Queued(EventType::LandAircraft, 73).size(), 1u) << "it lands at its host";
    EXPECT_EQ(side->operations.MissionOf(71), OperationsManager::kNoMission);
    EXPECT_EQ(mission->FindUnitRec(71), nullptr);
    EXPECT_EQ(mission->FindUnitRec(72), nullptr) << "a record whose unit is gone leaves";
}

TEST_F(InterceptMemberTest, AnIdleMemberWaitsOnItsPathAndAPlaneWithoutARouteHeadsForItsHost)
{
    // With a path: the member is stepped again at its first point; without one its emissions start.
    MissionUnitRec& onPath = Member(71, 'S', false, 1);
    Unit& walker = *FindUnit(71);
    auto* point = new PathPoint();
    point->SetLocation(At(sea, 20 * formtest::kNm, 0));
    walker.SetPath(point);
    // The plan counts as applied already, which leaves the event at the path point as the only
    // effect to look for.
    onPath.flags = MissionUnitRec::kEmissionsApplied;
    mission->StepAwaitTask(walker, onPath);
    ASSERT_NE(walker.path.First(), nullptr);
    EXPECT_EQ(walker.path.First()->events.Count(), 1u) << "a step waits at the point";
    MissionUnitRec& idle = Member(72, 'S', false, 1);
    // The flag starts cleared so that the step has to set it itself. This member has no path,
    // which is the case that starts the emissions.
    idle.flags = 0;
    mission->StepAwaitTask(*FindUnit(72), idle);
    EXPECT_EQ(idle.flags & MissionUnitRec::kEmissionsApplied, MissionUnitRec::kEmissionsApplied);
    // A pending path request: nothing yet.
    MissionUnitRec& waiting = Member(73, 'S', false, 1);
    waiting.flags = 0;
    // The flag stands for a route still being worked out. The member has no path yet, as in the
    // case before, but must not be treated as idle.
    FindUnit(73)->SetFlags(Unit::kFlagPathPending);
    mission->StepAwaitTask(*FindUnit(73), waiting);
    EXPECT_EQ(waiting.flags, 0);

    // A plane whose route failed: one point 5 to 14 per cent of the way to its host.
    Ship& host = AddShip(74, At(sea, 100 * formtest::kNm, 90 * formtest::kDeg));
    MissionUnitRec& lost = Member(75, 'P', false, 17);
    auto& plane = static_cast<RoleUnit&>(*FindUnit(75));
    plane.homeUnitId = host.GetId();
    plane.navigationFlags = 0xF0000FFF;
    mission->PathRequestFailed(lost);
    // The navigator plans it: the proposed path runs from the plane to the point.
    const std::vector<GameEvent*> asked = Queued(EventType::ProcessUnitPath, 75);
    ASSERT_EQ(asked.size(), 1u);
    // The route is only proposed at this stage and not yet on the plane, so its last point is read
    // from the queued event.
    const PathPoint* aim = static_cast<ProcessUnitPathEvent*>(asked[0])->Proposed().Last();
    ASSERT_NE(aim, nullptr);
    const std::int32_t run = NavMath::RangeFromTo(plane.location, aim->location);
    // The host is 100 nm away, so 5 to 14 per cent is 5 to 14 nm. The limits of 4 and 15 allow one
    // mile either way for the map's measure.
    EXPECT_GE(run, 4 * formtest::kNm);
    EXPECT_LE(run, 15 * formtest::kNm);
    // The distance alone would accept a point in any direction. This makes sure that it leads
    // towards the host.
    EXPECT_LT(NavMath::RangeFromTo(aim->location, host.location), NavMath::RangeFromTo(plane.location, host.location));
    EXPECT_EQ(lost.task.Get(), 17) << "the task stays";
    // Without a host: the common rule (awaiting a task).
    MissionUnitRec& orphan = Member(76, 'P', false, 17);
    // This plane's home unit was never set, so there is no host to head for, and the fallback
    // applies instead of a new route.
    mission->PathRequestFailed(orphan);
    EXPECT_EQ(orphan.task.Get(), MissionUnitRec::kTaskAwaiting);
}

// ---- Attack planning ----

TEST_F(InterceptMemberTest, AListedTargetIsNotSaturatedForAUnitNotYetAttackingItUnlessATorpedo)
{
    // The mission's list holds only 60 here, so id 60 stands for a listed target and 61 for an
    // unlisted one.
    Unit& u = *FindUnit(Member(71, 'S', true, 1).UnitId());
    struct Case {
        std::uint32_t category;
        bool listed, attacked;
        std::uint16_t missiles, defence, other, capacity;
        bool want;
    };
    // Missiles must exceed the defence: 3 against 0 saturates, 1 against 1 does not. Points need
    // only reach the capacity: 10 of 10 saturates, 9 of 10 does not. A listed target that the unit
    // is not yet attacking is exempt, except a torpedo (0x800), where one missile is enough even
    // against a defence of 5.
    for (const Case k : {Case{0x4, true, false, 3, 0, 0, 0, false}, Case{0x4, true, true, 3, 0, 0, 0, true},
                         Case{0x4, false, false, 3, 0, 0, 0, true}, Case{0x4, false, false, 1, 1, 0, 0, false},
                         Case{0x2008 & 0x2000, true, true, 2, 1, 0, 0, true}, Case{0x800, true, false, 1, 5, 0, 0, true},
                         Case{0x810, true, false, 0, 0, 0, 0, false}, Case{0x2, true, false, 1, 0, 0, 0, false},
                         Case{0x2, false, false, 1, 0, 0, 0, true}, Case{0x1, true, false, 0, 0, 10, 10, false},
                         Case{0x1, true, true, 0, 0, 10, 10, true}, Case{0x1, false, false, 0, 0, 9, 10, false}}) {
        const std::uint16_t id = k.listed ? 60 : 61;
        // The same unit serves every case, so attacks left from the last one are removed before
        // the new one is added.
        u.pendingAttacks.RemoveAll();
        if (k.attacked) u.pendingAttacks.Insert(std::make_unique<PendingAttack>(id));
        TargetUnitRec record(id);
        record.missilesEngaging = k.missiles;
        record.missileDefence = k.defence;
        record.otherPoints = k.other;
        record.damageCapacity = k.capacity;
        EXPECT_EQ(mission->IsTargetSaturated(record, k.category, &u), k.want)
            << std::hex << k.category << " listed " << k.listed << " attacked " << k.attacked;
    }
}

TEST_F(InterceptMemberTest, ACandidateNobodyPlannedIsEngagedWhenListedAndDroppedOtherwise)
{
    World().Sides().Find(2)->SetPosture(1, 1);
    Contact& air = Target(62, 0x4);
    Contact& other = Target(63, 0x1);
    // The mission was created against 60 only, so 62 is added to its list by hand. 63 is left off
    // and serves as the unlisted case.
    mission->targets.Insert(std::make_unique<IDRec>(62));
    Member(71, 'S', true, 1);
    Ship& dd = *static_cast<Ship*>(FindUnit(71));
    dd.SetAllWeaponDisplayRings();
    const std::int32_t reach = static_cast<std::int32_t>(dd.GetWeaponRange(0x4, 0)) * 409;
    ASSERT_GT(reach, 0) << "the destroyer has missiles against aircraft";
    // The aircraft within reach, already engaged by three missiles: still planned by the member.
    air.location = At(dd.location, reach / 2, 0);
    // The ship is moved along with its contact so that the two agree on the position.
    FindUnit(62)->SetLocation(air.location);
    TargetUnitRec engaged(62);
    // Three missiles against a defence of 0 would saturate an unlisted aircraft. This one is
    // listed and unit 71 is not attacking it yet, so it may still be planned.
    engaged.missilesEngaging = 3;
    mission->candidateTargets = {engaged, TargetUnitRec(63)};
    mission->freeUnits = {71};
    // The unlisted ship is put far out so that no member can reach it. Being unlisted, it is then
    // dropped and not moved to the engaged targets.
    other.location = At(dd.location, 400 * formtest::kNm, 0);
    mission->ReviewTargets(*net);
    ASSERT_EQ(mission->candidateTargets.size(), 1u);
    EXPECT_EQ(mission->candidateTargets[0].targetId, 62) << "planned although engaged";
    EXPECT_TRUE(mission->engagedTargets.empty()) << "the unlisted ship out of reach is dropped";
    // Out of reach, the listed one goes to the engaged targets.
    air.location = At(dd.location, 2 * reach, 0);
    mission->candidateTargets = {engaged};
    // Only the contact was moved this time, the ship itself is still within reach. The result
    // therefore follows the contact's position.
    mission->ReviewTargets(*net);
    EXPECT_TRUE(mission->candidateTargets.empty());
    ASSERT_EQ(mission->engagedTargets.size(), 1u);
    EXPECT_EQ(mission->engagedTargets[0].targetId, 62);
}

// Attack fills the mission's attack list by hand, so the two ways of assigning can be tested with
// exact times, damage and stock. The assignment then writes its picks into each record's quantity.
class InterceptAssignmentTest : public InterceptMemberTest {
protected:
    /// An attack record on the target drawing on its own pool of `count`.
    AttackRec& Attack(std::uint16_t targetId, std::uint32_t weaponType, std::uint32_t timeToImpact, std::uint16_t damage,
                      std::uint16_t count = 1)
    {
        // The records hold bare pointers to their pools, so the fixture owns the mounts. Each sits
        // behind its own unique_ptr and keeps its address when the vector grows.
        pools.push_back(std::make_unique<VirtualMount>());
        pools.back()->count = count;
        AttackRec a;
        a.attackerId = 500;  // no member: the pick only counts
        a.targetId = targetId;
        a.weaponType = weaponType;
        a.timeToImpact = timeToImpact;
        a.damageValue = damage;
        a.pool = pools.back().get();
        mission->attackList.push_back(a);
        // The reference is valid only until the list has to grow, which is why the tests reserve
        // space first.
        return mission->attackList.back();
    }
    std::vector<std::unique_ptr<VirtualMount>> pools;
};

TEST_F(InterceptAssignmentTest, ByWeightIgnoresWhatAlreadyEngagesAndSaturatesItsTally)
{
    mission->attackList.reserve(8);
    // Capacity 0: one bomb is still dropped.
    Attack(60, WeaponKind::kBomb, 30, 50);
    TargetUnitRec record(60);
    // The return value is the time to impact of the chosen attack, 30 here. The bomb's damage of
    // 50 is added to the points on the target.
    EXPECT_EQ(mission->AssignAttacksByWeight(record, target), 30u);
    EXPECT_EQ(record.otherPoints, 50);
    EXPECT_EQ(mission->attackList[0].quantity, 1);
    // Points already on the target are not subtracted, and the stored tally stops at 65535.
    mission->attackList.clear();
    Attack(60, WeaponKind::kBomb, 10, 40000, 2);
    // One bomb gives 40000, short of the capacity of 60000, and the second brings 80000, so both
    // are used. Were the 60000 points already on the target counted, none would be needed.
    record = TargetUnitRec(60);
    record.damageCapacity = 60000;
    record.otherPoints = 60000;
    mission->AssignAttacksByWeight(record, target);
    EXPECT_EQ(mission->attackList[0].quantity, 2) << "two bombs for a capacity of 60000";
    // The sum would be 60000 + 2 * 40000 = 140000, which does not fit into 16 bits. The tally
    // stays at the top value instead of wrapping round.
    EXPECT_EQ(record.otherPoints, 0xFFFF);
    // Missiles already engaging do not lower the picks: defence 0 allows one.
    mission->attackList.clear();
    Attack(60, WeaponKind::kMissile, 20, 300, 4);
    record = TargetUnitRec(60);
    record.damageCapacity = 200;
    record.missilesEngaging = 5;
    mission->AssignAttacksByWeight(record, target);
    // Four missiles are in stock and five are already under way, yet exactly one is picked, which
    // raises the tally from 5 to 6.
    EXPECT_EQ(mission->attackList[0].quantity, 1);
    EXPECT_EQ(record.missilesEngaging, 6);
}

TEST_F(InterceptAssignmentTest, ByTimeAgainstAMissileTakesOnlyWhatArrivesFirst)
{
    auto missile = std::make_unique<Weapon>(annexdata::id::kSsm, 65);
    // The missile has 40 left to run, and every attack below is measured against that time.
    missile->timeToGo = 40;
    World().Units().Insert(std::move(missile));
    auto c = std::make_unique<Contact>(*FindUnit(65), 0);
    c->category = 0x8;
    Contact& seen = *net->Contacts().Insert(std::move(c));
    mission->attackList.reserve(4);
    Attack(65, WeaponKind::kMissile, 40, 10);
    Attack(65, WeaponKind::kMissile, 55, 10);
    TargetUnitRec record(65);
    record.missilesEngaging = 5;  // engaging already: not subtracted here
    // The limit is strict: an attack arriving at 40 is as useless as one at 55, because neither
    // comes before the missile. A return of 0 means that nothing was assigned.
    EXPECT_EQ(mission->AssignAttacksByTime(record, &seen), 0u) << "nothing arrives before the missile";
    Attack(65, WeaponKind::kMissile, 30, 10);
    // The list now holds all three attacks, and the one at 30 is chosen although it was added
    // last. The earlier call picked nothing, so the tally rises by just one.
    EXPECT_EQ(mission->AssignAttacksByTime(record, &seen), 30u);
    EXPECT_EQ(mission->attackList[2].quantity, 1);
    EXPECT_EQ(record.missilesEngaging, 6);
}

}  // namespace
